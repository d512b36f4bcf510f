/*
 * Turns the reply of a login check into a join ticket, or into a text that holds "error".
 * JoinTicketReply reads the account id out of the login reply, asks the caller's accountOf for the
 * stored name and student count, and hands both to IssueJoinTicket. StoredTicketAccount has the
 * matching result type for that lookup and reads it from Storage. The signing key and the login
 * reply are checked before the account is read.
 */
#include "service/JoinTickets.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "engine/net/JoinTicket.h"
#include "service/AccountFields.h"
#include "service/Storage.h"

namespace learning {

std::string IssueJoinTicket(const JoinTicketSettings& settings, std::int64_t accountId, const TicketAccount& account,
                            std::int64_t now) {
    // An empty ticket text is the failure signal that JoinTicketReply tests for. The upper bound
    // keeps the cast to 32 bits below from changing the id.
    if (accountId <= 0 || accountId > std::numeric_limits<std::int32_t>::max() || account.userName.empty()) return {};
    engine::net::JoinTicket contents;
    contents.accountId = static_cast<std::int32_t>(accountId);
    contents.userName = account.userName;
    contents.serverName = settings.worldServer;
    // An account that has not named its students yet still has its first player.
    contents.sessions = std::clamp(account.students, 1, engine::net::JoinTicket::kMaxSessions);
    return engine::net::JoinTicket::Issue(settings.signingKey, contents, now);
}

Reply JoinTicketReply(const JoinTicketSettings& settings, const Reply& loginReply,
                      const std::function<std::optional<TicketAccount>(std::int64_t)>& accountOf, std::int64_t now) {
    if (settings.signingKey.empty()) return Reply::Text("error: join tickets are not set up on this service");
    std::int64_t id = 0;
    const std::string& text = loginReply.body;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
    // The whole text has to be a positive number: "42" gives id 42, while "42x" leaves end short
    // of the text. "-1" and "-2" parse well but are not positive, so they are told apart inside
    // this branch.
    if (ec != std::errc() || end != text.data() + text.size() || id <= 0) {
        if (text == "-1") return Reply::Text("error: the account is not activated yet");
        if (text == "-2") return Reply::Text("error: wrong user name or password");
        return Reply::Text(text.find("error") != std::string::npos ? text : "error: the login could not be checked");
    }
    const auto account = accountOf(id);
    if (!account) return Reply::Text("error: the account could not be read");
    std::string ticket = IssueJoinTicket(settings, id, *account, now);
    if (ticket.empty()) return Reply::Text("error: no join ticket can be made for this account");
    return Reply::Text(std::move(ticket));
}

namespace {

std::optional<std::string> StoredField(const AccountRecord& record, std::string_view name) {
    const auto fields = AccountFields();
    // Field names and record values are matched by position, and the shorter list ends the search.
    for (std::size_t i = 0; i < fields.size() && i < record.values.size(); ++i)
        if (fields[i].name == name) return record.values[i];
    return std::nullopt;
}

}  // namespace

std::optional<TicketAccount> StoredTicketAccount(Storage& storage, std::int64_t accountId) {
    auto record = storage.GetAccount(accountId);
    if (record.error != StoreError::None) return std::nullopt;
    auto name = StoredField(record.value, "username");
    if (!name) return std::nullopt;
    TicketAccount account;
    account.userName = std::move(*name);
    if (const auto students = StoredField(record.value, "students")) {
        int n = 0;
        const auto [end, ec] = std::from_chars(students->data(), students->data() + students->size(), n);
        // A text that is not fully a number leaves the count at 0, which IssueJoinTicket raises to
        // one session.
        if (ec == std::errc() && end == students->data() + students->size()) account.students = n;
    }
    return account;
}

std::optional<std::string> StoredUserName(Storage& storage, std::int64_t accountId) {
    auto record = storage.GetAccount(accountId);
    if (record.error != StoreError::None) return std::nullopt;
    return StoredField(record.value, "username");
}

}  // namespace learning
