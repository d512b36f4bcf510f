/*
 * Hides the end display at creation, then looks under target each frame until a player appears and
 * subscribes to its end and to the replay button.
 */
#include "media/VideoEndController.h"

void VideoEndController::OnCreated() { ShowEnd(false); }

void VideoEndController::ShowEnd(bool shown) {
    if (thumbnail) thumbnail->Activate(shown);
    if (replayButton) replayButton->sceneObject().Activate(shown);
}

void VideoEndController::OnFrame() {
    if (player || !target) return;
    auto* found = target->Find<engine::video::VideoScreen>();
    if (!found) return;
    player = found;
    player->looping = false;
    // The handlers hold a handle instead of this, so a call after the component is gone does
    // nothing.
    engine::Ref<VideoEndController> self(this);
    endHandler_ = player->reachedEnd.Add([self](engine::video::VideoScreen& source) {
        if (self) self->EndReached(source);
    });
    if (replayButton) replayHandler_ = replayButton->clicked.Add([self] {
        if (self) self->OnReply();
    });
}

void VideoEndController::EndReached(engine::video::VideoScreen& source) {
    ShowEnd(true);
    source.reachedEnd.Remove(endHandler_);
    // Zero marks the handler as removed, so OnDestroyed does not remove it a second time.
    endHandler_ = 0;
}

void VideoEndController::OnReply() {
    if (player) player->Begin();
}

void VideoEndController::OnDestroyed() {
    if (player && endHandler_ != 0) player->reachedEnd.Remove(endHandler_);
    if (replayButton && replayHandler_ != 0) replayButton->clicked.Remove(replayHandler_);
}
