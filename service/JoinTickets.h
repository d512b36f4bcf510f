#pragma once
// The join-ticket script: a signed-in account gets a short-lived ticket that binds its user
// name, the world server it is for and how many sessions the account may hold there (one
// per student: siblings share the account's user name on their own tablets). The shared
// world's servers check it with the service's public key before they let a connection speak
// for anybody, accept each ticket once and keep the account to its sessions.
//
// The signing key is a setting (SCHOOL_TICKET_SECRET_KEY, made once with
// `world-server --new-ticket-keys`), never built in; the servers get the public half.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "service/Reply.h"

namespace learning {

class Storage;

struct JoinTicketSettings {
    std::string signingKey;              // the secret ticket key; empty: no tickets are issued
    std::string worldServer = "school";  // the name of the world server the tickets are for
};

// What a ticket needs of the account's stored record.
struct TicketAccount {
    std::string userName;
    int students = 0;  // as stored; the ticket allows 1 to 5 sessions whatever it says
};

// The ticket text, or empty when the key is not a signing key or a name is unusable.
std::string IssueJoinTicket(const JoinTicketSettings& settings, std::int64_t accountId, const TicketAccount& account,
                            std::int64_t now);

// The script's reply for a login check's reply to the same form (an account id on success,
// "-1" for an account not activated yet, "-2" for a wrong name or password): the ticket, or
// a text holding "error". `accountOf` reads the account's stored record.
Reply JoinTicketReply(const JoinTicketSettings& settings, const Reply& loginReply,
                      const std::function<std::optional<TicketAccount>(std::int64_t)>& accountOf, std::int64_t now);

// The stored user name and student count of an account; nothing when it cannot be read.
std::optional<TicketAccount> StoredTicketAccount(Storage& storage, std::int64_t accountId);
// The stored "username" field of an account; nothing when the account cannot be read.
std::optional<std::string> StoredUserName(Storage& storage, std::int64_t accountId);

}  // namespace learning
