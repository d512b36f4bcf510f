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
    void OnArrived() override { Show(true); }
    void OnLeaving() override { Show(false); }

private:
    void Show(bool show);
};

ENGINE_COMPONENT(LeaveGameButton, leaveButton);
ENGINE_SCENE_FIELD_TYPES(engine::Ref<engine::ui::Button>);

}  // namespace Tovak::Quadrel
