/*
 * Turns a login check's reply into a signed ticket. The reply's text is read as an account id, the
 * stored user name is fetched through a callback, and both go to the ticket engine with the key
 * and the time. A step that gives nothing ends in an error text instead of a ticket.
 */
#include "service/JoinTickets.h"

#include <charconv>
#include <limits>

#include "engine/net/JoinTicket.h"
#include "service/AccountFields.h"
#include "service/Storage.h"

namespace learning {

std::string IssueJoinTicket(std::string_view signingKey, std::int64_t accountId, std::string_view userName,
                            std::int64_t now) {
    // The ticket holds a 32-bit id; without this bound the cast below could turn a larger id into
    // another account's.
    if (accountId <= 0 || accountId > std::numeric_limits<std::int32_t>::max() || userName.empty()) return {};
    return engine::net::JoinTicket::Issue(signingKey, static_cast<std::int32_t>(accountId), userName, now);
}

Reply JoinTicketReply(std::string_view signingKey, const Reply& loginReply,
                      const std::function<std::optional<std::string>(std::int64_t)>& userNameOf, std::int64_t now) {
    if (signingKey.empty()) return Reply::Text("error: join tickets are not set up on this service");
    std::int64_t id = 0;
    const std::string& text = loginReply.body;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
    // The whole body must be one positive number: "12 x" stops early and "-1" parses but is not
    // positive, so neither reaches the ticket.
    if (ec != std::errc() || end != text.data() + text.size() || id <= 0) {
        if (text == "-1") return Reply::Text("error: the account is not activated yet");
        if (text == "-2") return Reply::Text("error: wrong user name or password");
        return Reply::Text(text.find("error") != std::string::npos ? text : "error: the login could not be checked");
    }
    const auto name = userNameOf(id);
    if (!name) return Reply::Text("error: the account could not be read");
    std::string ticket = IssueJoinTicket(signingKey, id, *name, now);
    if (ticket.empty()) return Reply::Text("error: no join ticket can be made for this account");
    return Reply::Text(std::move(ticket));
}

std::optional<std::string> StoredUserName(Storage& storage, std::int64_t accountId) {
    auto record = storage.GetAccount(accountId);
    if (record.error != StoreError::None) return std::nullopt;
    const auto fields = AccountFields();
    // Fields and values match by position; the second bound covers a record with fewer values than
    // fields.
    for (std::size_t i = 0; i < fields.size() && i < record.value.values.size(); ++i)
        if (fields[i].name == "username") return record.value.values[i];
    return std::nullopt;
}

}  // namespace learning
