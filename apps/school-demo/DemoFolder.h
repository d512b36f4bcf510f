#pragma once
// The demo's data folder (./.demo-data unless told otherwise): the learning service's
// database, the client's persistent data folder, and two generated secrets that later runs
// reuse: the leaderboard secret that signs score posts, and the demo parent's password.
// The secrets are kept in files only the user can read (mode 0600); they are never printed.

#include <filesystem>
#include <string>

#include "engine/core/Result.h"

namespace demo {

class DemoFolder {
public:
    // Creates what is missing (new folders readable by the user only). Fails with a readable
    // reason when the folder or a secret file cannot be made or read, or a secret file is
    // empty or not a plain file; nothing that is there is ever overwritten.
    static engine::Result<DemoFolder> Open(std::filesystem::path root);

    const std::filesystem::path& Root() const { return root_; }
    std::filesystem::path ServiceDatabase() const { return root_ / "service.db"; }
    std::filesystem::path ClientFolder() const { return root_ / "client"; }
    std::filesystem::path SecretFile() const { return root_ / "leaderboard-secret"; }
    std::filesystem::path PasswordFile() const { return root_ / "parent-password"; }

    const std::string& Secret() const { return secret_; }
    const std::string& ParentPassword() const { return password_; }
    // True when no earlier run left a service database here.
    bool IsNew() const { return isNew_; }

private:
    std::filesystem::path root_;
    std::string secret_;
    std::string password_;
    bool isNew_ = false;
};

}  // namespace demo
