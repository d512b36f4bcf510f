#pragma once
// The keep-alive object named "General" that carries the background music's sound source: the
// first one survives scene changes, later copies remove themselves.

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

class General : public engine::Component {
public:
    static engine::Ref<General> instance;
    // 1 while the letter-tracing game's music button has switched the music off, else 0.
    static int32_t MusicFlag;

protected:
    void OnFirstFrame() override;
    void OnDestroyed() override;
};
