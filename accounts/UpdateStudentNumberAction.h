#pragma once

#include "engine/fsm/Action.h"

namespace pellowen::Action {

// Kept for the screens that still place it: the student count travels with the full upload,
// so this action only reports success.
class UpdateStudentNumberAction : public engine::fsm::Action {
public:
    engine::fsm::Text accountId;
    engine::fsm::Object accountInfo;
    engine::fsm::Int studentNumber;
    engine::fsm::Bool isError;

    UpdateStudentNumberAction() {
        Bind("accountId", accountId);
        Bind("accountInfo", accountInfo);
        Bind("studentNumber", studentNumber);
        Bind("isError", isError);
    }
    void Reset() override {
        accountId = {};
        accountInfo = {};
        studentNumber = {};
        isError = {};
    }
    void OnEnter() override {
        isError.Set(false);
        Finish();
    }
};

}  // namespace pellowen::Action
