#pragma once
// When a lesson video ends, shows its thumbnail and a replay button; the button plays the
// video again. Only the first end is answered.

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/video/VideoScreen.h"

class VideoEndController : public engine::Component {
public:
    engine::Ref<engine::SceneObject> target;  // where the video service puts the player
    engine::Ref<engine::video::VideoScreen> player;
    engine::Ref<engine::SceneObject> thumbnail;     // may be absent
    engine::Ref<engine::ui::Button> replayButton;  // may be absent

    void OnReply();
    void EndReached(engine::video::VideoScreen& source);

protected:
    void OnCreated() override;
    void OnFrame() override;
    void OnDestroyed() override;

private:
    void ShowEnd(bool shown);

    engine::HandlerId endHandler_ = 0;
    engine::HandlerId replayHandler_ = 0;
};
