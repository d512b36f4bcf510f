#pragma once
// The optional account panel over the login screen: the signed-in account's fields on an
// immediate-mode panel, to download, edit and upload them, look up accounts that share a
// value, and log out.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "accounts/Kelm_AccountInfo.h"
#include "engine/core/Ref.h"
#include "engine/ui/immediate/ImmediatePanel.h"

class Kelm_AccountManagementGUI : public engine::ui::ImmediatePanel {
public:
    int32_t accountId = -1;
    std::shared_ptr<Kelm_AccountInfo> accountInfo = std::make_shared<Kelm_AccountInfo>();
    std::string message;
    std::string newPassword;
    bool customInfoPage = false;
    std::optional<std::string> hostUrl;

    static constexpr float kInset = 10;
    static constexpr float kButtonWidth = 200;

    // Downloads the account and shows the panel for it.
    void Begin(int32_t id, std::optional<std::string> host);

    void DownloadAccountInfo();
    void UploadAccountInfo();
    void GetSimilar(const std::string& fieldName);
    void Logout();

protected:
    void OnPanel() override;

private:
    template <class Member>
    auto Reply(Member member) {
        return [self = engine::Ref<Kelm_AccountManagementGUI>(this), member](const std::string& m) {
            if (self) (self.Get()->*member)(m);
        };
    }
    void Downloaded(const std::string& m);
    void Uploaded(const std::string& m);
    std::shared_ptr<std::vector<std::string>> similar_;
};
