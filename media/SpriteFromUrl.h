#pragma once
// Downloads a picture and keeps it as a sprite (pivot at the bottom-left corner) in an object
// variable, as a SpriteObject; Success or Failed moves the state machine on.

#include "engine/fsm/Action.h"

class SpriteFromUrl : public engine::fsm::Action {
public:
    engine::fsm::Text url;
    engine::fsm::Object retrievedSprite;
    engine::fsm::EventRef Success;
    engine::fsm::EventRef Failed;
    engine::RoutineHandle routine;

    SpriteFromUrl();
    void Reset() override;
    void OnEnter() override;
    void OnExit() override;

private:
    engine::Routine Download(std::string address);
};
