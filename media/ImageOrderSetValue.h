#pragma once
// Sets one address of an ImageOrder; an index outside the list sends `indexOutOfRange`.

#include "engine/fsm/Action.h"

class ImageOrderSetValue : public engine::fsm::Action {
public:
    engine::fsm::Object m_object;
    engine::fsm::Int index;
    engine::fsm::Text value;
    bool everyFrame = false;
    engine::fsm::EventRef indexOutOfRange;

    ImageOrderSetValue();
    void Reset() override;
    void OnEnter() override;
    void OnFrame() override;

private:
    void Apply();
};
