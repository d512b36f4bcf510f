/*
 * Sends the e-mail to TryToRecoverPassword and finishes when the reply arrives, having stored its
 * text and whether it is an error.
 */
#include "accounts/ResetPasswordAction.h"

#include "accounts/Kelm_ErrorHandling.h"
#include "accounts/Kelm_MySQLFieldMethods.h"

namespace pellowen::Action {

ResetPasswordAction::ResetPasswordAction() {
    Bind("email", email);
    Bind("message", message);
    Bind("isError", isError);
}

void ResetPasswordAction::Reset() {
    email = message = {};
    isError = {};
}

void ResetPasswordAction::OnEnter() {
    // An empty e-mail sends no request and leaves message and isError unchanged.
    if (email.Value().empty()) {
        Finish();
        return;
    }
    Kelm_MySQLFieldMethods::TryToRecoverPassword(email.Value(), reply_.Wrap(*this, [this](const std::string& m) {
        message.Set(m);
        isError.Set(Kelm_ErrorHandling::IsAnError(m));
        Finish();
    }));
}

}  // namespace pellowen::Action
