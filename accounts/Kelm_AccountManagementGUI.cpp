#include "accounts/Kelm_AccountManagementGUI.h"

#include "accounts/Kelm_CanvasUI.h"
#include "accounts/Kelm_CustomInfoMethods.h"
#include "accounts/Kelm_ErrorHandling.h"
#include "accounts/Kelm_Methods.h"
#include "accounts/Kelm_MySQLFieldHelper.h"
#include "accounts/Kelm_MySQLFieldMethods.h"
#include "engine/core/SceneObject.h"
#include "engine/data/Text.h"
#include "engine/ui/immediate/ImmediateUi.h"

namespace ui = engine::ui::immediate;

void Kelm_AccountManagementGUI::Begin(int32_t id, std::optional<std::string> host) {
    accountId = id;
    hostUrl = std::move(host);
    DownloadAccountInfo();
}

void Kelm_AccountManagementGUI::DownloadAccountInfo() {
    // Set before the request starts, so a reply that comes back at once is not overwritten by this
    // text.
    message = "Downloading your info..";
    Kelm_MySQLFieldMethods::TryToDownload(accountInfo, accountId, Reply(&Kelm_AccountManagementGUI::Downloaded), hostUrl);
}

void Kelm_AccountManagementGUI::Downloaded(const std::string& m) {
    message = Kelm_ErrorHandling::IsAnError(m) ? "An error occured while Downloading your info: " + m
                                               : "Your info was successfully downloaded!";
}

void Kelm_AccountManagementGUI::UploadAccountInfo() {
    std::string error;
    // The check runs before the password is written, so a rejected upload leaves the record as it
    // was and sends nothing.
    if (!Kelm_MySQLFieldHelper::CheckMySQLFields(accountInfo->fields, error)) {
        message = "Invalid MySQL Field Value:\n" + error;
        return;
    }
    // An empty entry means "keep the password": the record's own value then goes up unchanged.
    if (!newPassword.empty()) Kelm_MySQLFieldMethods::SetFieldValue(*accountInfo, "password", Kelm_Methods::Hash(newPassword));
    message = "Uploading your info..";
    Kelm_MySQLFieldMethods::TryToUpload(accountInfo, accountId, Reply(&Kelm_AccountManagementGUI::Uploaded), hostUrl);
}

void Kelm_AccountManagementGUI::Uploaded(const std::string& m) {
    message = Kelm_ErrorHandling::IsAnError(m) ? "An error occured while Uploading your info. Try again later!"
                                               : "Your info was successfully uploaded!";
    // Cleared after a success, so the next upload does not set the password again; after an error
    // the typed text stays for another try.
    if (!Kelm_ErrorHandling::IsAnError(m)) newPassword.clear();
}

void Kelm_AccountManagementGUI::GetSimilar(const std::string& fieldName) {
    // Each lookup gets a list of its own, which the callback keeps alive through found, so a
    // second click cannot disturb a reply still on its way.
    similar_ = std::make_shared<std::vector<std::string>>();
    auto found = similar_;
    Kelm_MySQLFieldMethods::TryToGetSimilar(
        accountInfo, fieldName, "username", found,
        [self = engine::Ref<Kelm_AccountManagementGUI>(this), found](const std::string& m) {
            if (!self) return;
            if (Kelm_ErrorHandling::IsAnError(m)) {
                self->message = "An error occured while Downloading the similar accounts' info. Try again later!";
            } else if (found->empty()) {
                self->message = "No similar accounts were found!";
            } else {
                std::string names;
                // The separator goes in front of every name but the first: "ann" and "bob" become
                // "ann | bob".
                for (const auto& n : *found) names += (names.empty() ? "" : " | ") + n;
                self->message = std::to_string(found->size()) + " similar account(s) found:\n" + names;
            }
        },
        hostUrl);
}

void Kelm_AccountManagementGUI::Logout() {
    // The canvas hides this panel itself when it enters LoginPrompt; without a canvas above,
    // nothing happens.
    if (auto* canvas = sceneObject().FindAbove<Kelm_CanvasUI>()) canvas->loginState(Kelm_LoginState::LoginPrompt);
}

void Kelm_AccountManagementGUI::OnPanel() {
    if (!ui::BeginWindow("Account", {kInset, kInset})) {
        ui::EndWindow();
        return;
    }
    if (ui::Button(customInfoPage ? "Go to Account Management" : "Go to Custom Info", kButtonWidth))
        customInfoPage = !customInfoPage;
    if (customInfoPage) {
        // The record's custom info object is edited, not its stored text: the upload writes the
        // object into "custominfo", over whatever the text held.
        if (accountInfo->customInfo) Kelm_CustomInfoMethods::CustomInfoOnGUI(*accountInfo->customInfo);
        else ui::Label("This account has no custom info.");
    } else {
        ui::Label("Account Id: " + std::to_string(accountId));
        if (auto status = Kelm_MySQLFieldMethods::GetFieldValue(*accountInfo, "isactive")) ui::Label("Status: " + *status);
        for (auto& field : accountInfo->fields) {
            const std::string lower = engine::data::ToLowerInvariant(field.name);
            if (lower == "id" || lower == "custominfo") continue;
            if (lower == "password") {
                ui::SecretField("New Password", newPassword);
                continue;
            }
            ui::TextField(field.name.c_str(), field.stringValue);
            if (!field.mustBeUnique && ui::Button(("Get similar##" + field.name).c_str(), kButtonWidth)) GetSimilar(field.name);
        }
    }
    if (ui::Button("Download Account Info", kButtonWidth)) DownloadAccountInfo();
    if (ui::Button("Upload Account Info", kButtonWidth)) UploadAccountInfo();
    if (ui::Button("Logout", kButtonWidth)) Logout();
    if (!message.empty()) ui::Label(message);
    ui::EndWindow();
}
