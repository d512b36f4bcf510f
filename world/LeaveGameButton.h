#pragma once

#include "engine/core/ComponentType.h"
#include "engine/core/SceneFieldReaders.h"
#include "engine/core/Ref.h"
#include "engine/net/NetComponent.h"
#include "engine/ui/Button.h"

namespace Tovak::Quadrel {

// A leave button that is shown while this device's client has the object.
class LeaveGameButton : public engine::net::NetComponent {
public:
    engine::Ref<engine::ui::Button> leaveButton;  // may be absent

    // A host stops serving and its own client; a client leaves.
    void LeaveGame();

protected:
    void OnFirstFrame() override;
    void OnArrived() override {
        here_ = true;
        Show(true);
    }
    void OnLeaving() override {
        here_ = false;
        Show(false);
    }

private:
    void Show(bool show);
    bool here_ = false;  // on this device's client now
};

ENGINE_COMPONENT(LeaveGameButton, leaveButton);
ENGINE_SCENE_FIELD_TYPES(engine::Ref<engine::ui::Button>);

}  // namespace Tovak::Quadrel
