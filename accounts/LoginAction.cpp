/*
 * Passes the credentials to TryToLogin and finishes when the reply arrives; empty input finishes
 * at once with the outputs untouched.
 */
#include "accounts/LoginAction.h"

#include "accounts/Kelm_ErrorHandling.h"
#include "accounts/Kelm_MySQLFieldMethods.h"
#include "engine/data/Numbers.h"

namespace pellowen::Action {

LoginAction::LoginAction() { BindFields(*this); }

void LoginAction::Reset() {
    email = password = message = {};
    accountId = {};
    isError = {};
}

void LoginAction::OnEnter() {
    if (email.Value().empty() || password.Value().empty()) {
        Finish();
        return;
    }
    Kelm_MySQLFieldMethods::TryToLogin(email.Value(), password.Value(), reply_.Wrap(*this, [this](const std::string& m) {
        message.Set(m);
        // A reply that is no error must still parse as a number: "17" sets accountId to 17, other
        // text sets isError and leaves accountId alone.
        const auto id = Kelm_ErrorHandling::IsAnError(m) ? std::nullopt : engine::data::ParseInt32(m);
        if (id) {
            accountId.Set(*id);
            isError.Set(false);
        } else {
            isError.Set(true);
        }
        Finish();
    }));
}

}  // namespace pellowen::Action
