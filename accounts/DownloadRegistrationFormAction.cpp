/*
 * Requests the registration form and, when it arrives, passes the filled record on in a container.
 * The state finishes after the reply, whether it succeeded or not.
 */
#include "accounts/DownloadRegistrationFormAction.h"

#include "accounts/AccountInfoContainer.h"
#include "accounts/Kelm_ErrorHandling.h"
#include "accounts/Kelm_MySQLFieldMethods.h"

namespace pellowen::Action {

DownloadRegistrationFormAction::DownloadRegistrationFormAction() {
    Bind("accountInfo", accountInfo);
    Bind("isError", isError);
}

void DownloadRegistrationFormAction::Reset() {
    accountInfo = {};
    isError = {};
    // A fresh record keeps a form that was already handed on from being filled again by the next
    // download.
    _accountInfo = std::make_shared<Kelm_AccountInfo>();
}

void DownloadRegistrationFormAction::OnEnter() {
    if (!_accountInfo) {
        isError.Set(true);
        Finish();
        return;
    }
    Kelm_MySQLFieldMethods::TryToDownloadRegistrationForm(
        _accountInfo, reply_.Wrap(*this, [this](const std::string& m) {
            if (Kelm_ErrorHandling::IsAnError(m)) {
                isError.Set(true);
            } else {
                isError.Set(false);
                // The output is set only on success; after an error accountInfo keeps its earlier
                // value, so isError has to be checked first.
                accountInfo.Set(AccountInfoContainer::GetInstance(_accountInfo));
            }
            Finish();
        }));
}

}  // namespace pellowen::Action
