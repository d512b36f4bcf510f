#pragma once
// The join-ticket script: a signed-in account gets a short-lived ticket that binds its user
// name, which the shared world's servers check with the service's public key before they
// let a connection speak for anybody.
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

// The ticket text, or empty when the key is not a signing key or the name is unusable.
std::string IssueJoinTicket(std::string_view signingKey, std::int64_t accountId, std::string_view userName,
                            std::int64_t now);

// The script's reply for a login check's reply to the same form (an account id on success,
// "-1" for an account not activated yet, "-2" for a wrong name or password): the ticket, or
// a text holding "error". `userNameOf` reads the account's stored user name.
Reply JoinTicketReply(std::string_view signingKey, const Reply& loginReply,
                      const std::function<std::optional<std::string>(std::int64_t)>& userNameOf, std::int64_t now);

// The stored "username" field of an account; nothing when the account cannot be read.
std::optional<std::string> StoredUserName(Storage& storage, std::int64_t accountId);

}  // namespace learning
