#pragma once
// Replaces the addresses of an ImageOrder with `newSize` empty entries.

#include "engine/fsm/Action.h"

class ImageOrderResize : public engine::fsm::Action {
public:
    engine::fsm::Object m_object;
    engine::fsm::Int newSize;

    ImageOrderResize();
    void Reset() override;
    void OnEnter() override;
};
