// The learning service's scripts, called directly (no sockets) on a fresh database per input.
// An input is a series of requests, one per line: a script name, a blank, and the query or
// form text exactly as it would arrive ("username=ada&password=..."), read by the same form
// parser the service's HTTP layer uses. A "hash" of "@" is replaced by the right score hash,
// so that score posts get past the check and reach the database.
//
// Beyond "no crash", each reply is held to the forms the client reads: account scripts always
// answer 200 and either an error text or their success form (an account id, a record text the
// client's reader takes, "success..."); leaderboard and progress scripts answer either an
// error status with an error text, or JSON that the client's own record readers take and
// that names the leaderboard, user and student that were asked for. What the scripts store
// holds too: the text fields of an upload come back unchanged in the next download, and a
// page lists its entries best first, numbered without gaps, each where asking for it alone
// puts it.

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "accounts/Kelm_ErrorHandling.h"
#include "accounts/Kelm_Methods.h"
#include "accounts/Kelm_MySQLFieldMethods.h"
#include "engine/data/Text.h"
#include "fuzz/support/FuzzCheck.h"
#include "progress/Leaderboard.h"
#include "progress/ProgressContainer.h"
#include "progress/Score.h"
#include "service/AccountFields.h"
#include "service/AccountScripts.h"
#include "service/FormText.h"
#include "service/LeaderboardScripts.h"
#include "service/MailQueue.h"
#include "service/Outbox.h"
#include "service/PasswordHasher.h"
#include "service/RecordText.h"
#include "service/Reply.h"
#include "service/SqliteStorage.h"

namespace {

using learning::Params;
using learning::Reply;

constexpr std::string_view kSecret = "fuzz secret";

// The databases of this process, removed when it ends.
struct ScratchFolder {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("service-requests-fuzz-" + std::to_string(::getpid()));
    ScratchFolder() { std::filesystem::create_directories(path); }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

const std::filesystem::path& Folder() {
    static const ScratchFolder folder;
    return folder.path;
}

struct Service {
    learning::PasswordHasher hasher{true};
    learning::Outbox outbox{""};
    std::unique_ptr<learning::SqliteStorage> storage;
    std::unique_ptr<learning::MailQueue> mailQueue;
    std::unique_ptr<learning::AccountScripts> accounts;
    std::unique_ptr<learning::LeaderboardScripts> boards;

    Service() {
        // Every input starts from a copy of one empty database made at the first input, which
        // is much quicker than creating the schema each time.
        static const std::filesystem::path empty = [] {
            const auto path = Folder() / "empty.db";
            std::string error;
            FUZZ_REQUIRE(learning::SqliteStorage::Open(path.string(), error), error);
            return path;
        }();
        const auto db = Folder() / "service.db";
        std::error_code ec;
        for (const char* suffix : {"-wal", "-shm"}) std::filesystem::remove(db.string() + suffix, ec);
        std::filesystem::copy_file(empty, db, std::filesystem::copy_options::overwrite_existing, ec);
        FUZZ_REQUIRE(!ec, ec.message());
        std::string error;
        storage = learning::SqliteStorage::Open(db.string(), error);
        FUZZ_REQUIRE(storage, error);
        mailQueue = std::make_unique<learning::MailQueue>(*storage, outbox, nullptr);
        accounts = std::make_unique<learning::AccountScripts>(*storage, outbox, *mailQueue, hasher,
                                                              learning::AccountSettings{.baseUrl = "http://service.test/"}, nullptr);
        boards = std::make_unique<learning::LeaderboardScripts>(*storage, std::string(kSecret), nullptr);
    }
};

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }
bool StartsWith(std::string_view text, std::string_view part) { return text.substr(0, part.size()) == part; }

// A value the reply should repeat; texts that are not UTF-8 come back with replacement
// characters in JSON, so only UTF-8 ones can be compared.
bool Repeats(const std::string& replied, const Params& params, const std::string& key) {
    const std::string asked = learning::Param(params, key);
    return !engine::data::IsValidUtf8(asked) || replied == asked;
}

void CheckAccountReply(std::string_view script, const Reply& reply) {
    FUZZ_REQUIRE(reply.status == 200, std::string(script) + ": " + reply.body);
    if (Kelm_ErrorHandling::IsAnError(reply.body)) return;
    if (script == "checklogin.php") {
        const bool id = !reply.body.empty() && reply.body.find_first_not_of("0123456789") == std::string::npos &&
                        reply.body[0] != '0';
        FUZZ_REQUIRE(reply.body == "-1" || reply.body == "-2" || id, reply.body);
    } else if (script == "getregistrationform.php" || script == "getaccountinfo.php") {
        auto record = Kelm_Methods::ToAccountInfo(reply.body);
        FUZZ_REQUIRE(record && !record->fields.empty(), reply.body);
    } else if (script != "getsimilaraccounts.php") {
        FUZZ_REQUIRE(StartsWith(reply.body, "success"), std::string(script) + ": " + reply.body);
    }
}

void CheckBoardReply(std::string_view script, const Params& params, const Reply& reply) {
    if (reply.status != 200) {
        FUZZ_REQUIRE(reply.status >= 400 && reply.status < 600 && StartsWith(reply.body, "error: "),
                     std::string(script) + ": " + reply.body);
        return;
    }
    if (script == "add.php" || script == "get.php") {
        auto score = pellowen::Score::GetInstance(reply.body);
        FUZZ_REQUIRE(score, reply.body);
        FUZZ_REQUIRE(Repeats(score->leaderboard, params, "leaderboard") && Repeats(score->username, params, "username") &&
                         Repeats(score->student, params, "student"),
                     reply.body);
    } else if (script == "all2.php") {
        auto page = pellowen::Leaderboard::GetInstance(reply.body);
        FUZZ_REQUIRE(page, page.error() + "\n" + reply.body);
        FUZZ_REQUIRE(Repeats(page->leaderboard, params, "leaderboard"), reply.body);
        FUZZ_REQUIRE(page->count >= int32_t(page->resultList.size()), reply.body);
        // Best first, ties in the order reached, numbered without gaps.
        const auto& list = page->resultList;
        for (size_t i = 1; i < list.size(); ++i)
            FUZZ_REQUIRE(list[i - 1].score >= list[i].score && list[i].position == list[i - 1].position + 1, reply.body);
    } else if (script == "getProgress.php") {
        auto container = pellowen::ProgressContainer::GetInstance(reply.body);
        FUZZ_REQUIRE(container, container.error() + "\n" + reply.body);
        FUZZ_REQUIRE(container->count == int32_t(container->results.values.size()), reply.body);
        for (const auto& student : container->results.values)
            FUZZ_REQUIRE(Repeats(student.acount_id, params, "username"), reply.body);
    } else {
        FUZZ_REQUIRE(StartsWith(reply.body, "success"), std::string(script) + ": " + reply.body);
    }
}

// Texts that may have been stored otherwise than the page shows them: the page swaps the
// characters the client's unpacking would break for look-alikes (' for a double quote, / for
// a backslash, a broken bar for |, a blank for a control character), and its JSON writes
// bytes that are not UTF-8 as replacement characters.
bool MayBeAltered(const std::string& text) {
    return text.find("\xC2\xA6") != std::string::npos || text.find("\xEF\xBF\xBD") != std::string::npos ||
           text.find_first_of("'/ ") != std::string::npos;
}

// Each entry of a page, asked for on its own, stands where the page shows it.
void CheckPagePositions(learning::LeaderboardScripts& boards, const std::string& reply) {
    auto page = pellowen::Leaderboard::GetInstance(reply);
    if (!page) return;
    for (const auto& entry : page->resultList) {
        if (MayBeAltered(entry.leaderboard) || MayBeAltered(entry.username) || MayBeAltered(entry.student)) continue;
        const Params query{{"leaderboard", entry.leaderboard}, {"username", entry.username}, {"student", entry.student}};
        const Reply alone = boards.Get(query);
        FUZZ_REQUIRE(alone.status == 200, alone.body);
        auto score = pellowen::Score::GetInstance(alone.body);
        FUZZ_REQUIRE(score && score->position == entry.position && score->score == entry.score,
                     reply + "\n" + alone.body);
    }
}

// What an upload stored is what the next download gives: the text fields come back as sent.
void CheckStored(learning::AccountScripts& accounts, const Params& upload) {
    auto sent = learning::ReadRecordText(learning::Param(upload, "info"));
    const Reply download = accounts.GetAccountInfo(upload);
    auto record = Kelm_Methods::ToAccountInfo(download.body);
    FUZZ_REQUIRE(sent && record, download.body);
    const auto fields = learning::AccountFields();
    for (const auto& field : *sent) {
        auto index = learning::FindAccountField(field.name);
        FUZZ_REQUIRE(index);
        const auto kind = fields[*index].kind;
        if (kind != learning::FieldKind::Text && kind != learning::FieldKind::LongText) continue;
        const std::string stored = Kelm_MySQLFieldMethods::GetFieldValue(record->fields, fields[*index].name);
        FUZZ_REQUIRE(stored == field.value, std::string(fields[*index].name) + ": " + stored);
    }
}

void Request(Service& service, std::string_view line) {
    const size_t blank = line.find(' ');
    const std::string_view script = line.substr(0, blank);
    Params params;
    if (blank != std::string_view::npos) learning::ParseFormText(line.substr(blank + 1), params);
    if (auto hash = params.find("hash"); hash != params.end() && hash->second == "@")
        hash->second = learning::LeaderboardScripts::ScoreHash(learning::Param(params, "leaderboard"),
                                                               learning::Param(params, "username"),
                                                               learning::Param(params, "score"), std::string(kSecret));

    learning::AccountScripts& a = *service.accounts;
    learning::LeaderboardScripts& b = *service.boards;
    if (script == "checklogin.php") return CheckAccountReply(script, a.CheckLogin(params));
    if (script == "getregistrationform.php") return CheckAccountReply(script, a.GetRegistrationForm(params));
    if (script == "register.php") return CheckAccountReply(script, a.Register(params));
    if (script == "requestpasswordreset.php") return CheckAccountReply(script, a.RequestPasswordReset(params));
    if (script == "getaccountinfo.php") return CheckAccountReply(script, a.GetAccountInfo(params));
    if (script == "setaccountinfo.php") {
        const Reply reply = a.SetAccountInfo(params);
        CheckAccountReply(script, reply);
        if (!Kelm_ErrorHandling::IsAnError(reply.body)) CheckStored(a, params);
        return;
    }
    if (script == "getsimilaraccounts.php") return CheckAccountReply(script, a.GetSimilarAccounts(params));
    if (script == "add.php") return CheckBoardReply(script, params, b.Add(params));
    if (script == "get.php") return CheckBoardReply(script, params, b.Get(params));
    if (script == "all2.php") {
        const Reply reply = b.All2(params);
        CheckBoardReply(script, params, reply);
        if (reply.status == 200) CheckPagePositions(b, reply.body);
        return;
    }
    if (script == "update.php") return CheckBoardReply(script, params, b.Update(params));
    if (script == "updateCourse.php") return CheckBoardReply(script, params, b.UpdateCourse(params));
    if (script == "updateProgress.php") return CheckBoardReply(script, params, b.UpdateProgress(params));
    if (script == "getProgress.php") return CheckBoardReply(script, params, b.GetProgress(params));
    // The pages a mailed link opens answer people, not the client: an error status always
    // comes with an error text.
    Reply page;
    if (script == "activate.php") page = a.Activate(params);
    else if (script == "resetpassword.php") page = learning::HasParam(params, "password") ? a.ResetPassword(params)
                                                                                        : a.ResetPasswordForm(params);
    else return;
    FUZZ_REQUIRE(page.status == 200 || Contains(page.body, "error"), page.body);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    Service service;
    for (size_t start = 0; start <= input.size();) {
        size_t end = input.find('\n', start);
        if (end == std::string_view::npos) end = input.size();
        Request(service, input.substr(start, end - start));
        start = end + 1;
    }
    return 0;
}
