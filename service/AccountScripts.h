#pragma once
// The account scripts: login, registration form, registration, password reset, account
// download and upload, similar accounts, and the two pages a mailed link opens.
// Every reply is HTTP 200 with one text; failures are texts holding "error" worded so that
// the client's own mapping turns them into its user messages.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>
#include <string>

#include "service/Reply.h"

namespace learning {

class Storage;
class MailQueue;
class Outbox;
class PasswordHasher;

struct AccountSettings {
    std::string baseUrl;  // ends with "/"; links in mails start with it
    bool requireActivation = false;
    std::int64_t activationLifetimeSeconds = 7 * 24 * 3600;
    std::int64_t resetLifetimeSeconds = 3600;
    // Named steps of a registration (see Storage::FaultPoint); tests only.
    std::function<void(const char*)> fault;
};

class AccountScripts {
public:
    using Log = std::function<void(const std::string&)>;
    AccountScripts(Storage& storage, Outbox& outbox, MailQueue& mails, const PasswordHasher& hasher,
                   AccountSettings settings, Log log);

    Reply CheckLogin(const Params& form);
    Reply GetRegistrationForm(const Params& query);
    Reply Register(const Params& form);
    Reply RequestPasswordReset(const Params& form);
    Reply GetAccountInfo(const Params& form);
    Reply SetAccountInfo(const Params& form);
    // `askers`: the accounts whose sessions sent the request.
    Reply GetSimilarAccounts(const Params& form, const std::vector<std::int64_t>& askers = {});

    // Pages opened from mailed links.
    Reply Activate(const Params& query);
    Reply ResetPasswordForm(const Params& query);
    Reply ResetPassword(const Params& form);

private:
    Reply StorageFailure(const std::string& detail);

    Storage& storage_;
    Outbox& outbox_;
    MailQueue& mails_;
    const PasswordHasher& hasher_;
    AccountSettings settings_;
    Log log_;
};

}  // namespace learning
