#pragma once
// The touch controls kept for the whole run: the first instance survives scene changes, later
// copies remove themselves.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

class TouchControlPersistent : public engine::Component {
public:
    static TouchControlPersistent* Instance() { return instance_.Get(); }

protected:
    void OnCreated() override;
    void OnDestroyed() override;

private:
    static engine::Ref<TouchControlPersistent> instance_;
};
