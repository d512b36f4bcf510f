/*
 * Registers the state actions one by one under their class names; a new action needs both its
 * include and a line here before graph files can use it.
 */
#include "media/MediaContentActions.h"

#include "engine/fsm/ActionRegistry.h"
#include "media/AudioManagerPauseMusic.h"
#include "media/AudioManagerResumeMusic.h"
#include "media/ImageOrderResize.h"
#include "media/ImageOrderSetValue.h"
#include "media/SpriteFromUrl.h"
#include "media/VersionChecker.h"

void RegisterMediaContentActions() {
    ENGINE_FSM_ACTION(SpriteFromUrl);
    ENGINE_FSM_ACTION(ImageOrderResize);
    ENGINE_FSM_ACTION(ImageOrderSetValue);
    ENGINE_FSM_ACTION(VersionChecker);
    ENGINE_FSM_ACTION(pellowen::Action::AudioManagerPauseMusic);
    ENGINE_FSM_ACTION(pellowen::Action::AudioManagerResumeMusic);
}
