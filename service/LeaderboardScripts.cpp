/*
 * Takes scores and course progress from query parameters, keeps them through Storage and answers
 * with JSON or short texts. Each handler checks its parameters before it writes, so a request
 * refused with status 400 or 403 changes nothing. Scores go through Add and come back through
 * ScoreJson, singly from Get or packed into one string by All2. Progress is a course text cut at
 * "|" plus a JSON record, which UpdateProgress checks and GetProgress puts together again, filling
 * gaps from the account. Update copies the account's present names, avatars and country into its
 * entries.
 */
#include "service/LeaderboardScripts.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "service/AccountFields.h"
#include "service/Storage.h"
#include "service/WireText.h"

namespace learning {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::int64_t kMaxPage = 100;

// Writes compact JSON on one line. The replace handler puts a substitute character where a text is
// not valid UTF-8; with the default handler dump would throw and the request would get no reply
// from here.
std::string Dump(const Json& json) { return json.dump(-1, ' ', false, Json::error_handler_t::replace); }

Reply Error(int status, std::string text) { return Reply::Text("error: " + text, status); }

// The client unpacks a page by deleting every backslash and cutting at every "|", so an
// entry may hold neither, nor anything JSON can only write with a backslash. Such
// characters are swapped for look-alikes in the page only; the stored texts stay as posted.
std::string PackSafe(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // The unsigned value matters for the control character test below: where char is signed,
        // the bytes of UTF-8 letters are negative and would count as less than 0x20, so every
        // accented letter would turn into spaces.
        auto byte = static_cast<unsigned char>(c);
        if (c == '\\') out += '/';
        else if (c == '"') out += '\'';
        else if (c == '|') out += "\xC2\xA6";  // broken bar
        else if (byte < 0x20) out += ' ';
        else out += c;
    }
    return out;
}

// Builds the one entry form shared by Add, Get and All2. Pass packed as true only for All2, whose
// client strips backslashes; the other two replies keep the texts as stored. Avatars are numbered
// from 1, so e.avatars[0] becomes "avatar1".
Json ScoreJson(const ScoreEntry& e, bool packed) {
    auto text = [packed](const std::string& s) { return packed ? PackSafe(s) : s; };
    Json json;
    json["score"] = e.score;
    json["badge"] = e.badge;
    json["position"] = e.position;
    json["username"] = text(e.username);
    json["leaderboard"] = text(e.leaderboard);
    json["student"] = text(e.student);
    json["studentName"] = text(e.studentName);
    json["country"] = text(e.country);
    json["avatar"] = text(e.avatar);
    for (std::size_t i = 0; i < e.avatars.size(); ++i) json["avatar" + std::to_string(i + 1)] = text(e.avatars[i]);
    return json;
}

// Empty pieces are kept because callers read the pieces by position: "a||b" gives "a", "" and "b".
// An empty text gives one empty piece, so the result is never empty.
std::vector<std::string> SplitKeepingEmpty(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find(separator, start);
        pieces.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return pieces;
        start = end + 1;
    }
}

std::string Trimmed(const std::string& text) {
    auto begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) return {};
    return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}

// Badge totals are whatever the student's device counted; a text that is no number counts 0.
std::int32_t CountFrom(const std::string& text) {
    std::string t = Trimmed(text);
    // Reading a double lets "12.7" count as 12 and "3e2" as 300, and lets a huge number be cut to
    // the 32-bit maximum before the cast, which would otherwise be undefined. Negative numbers,
    // "inf" and "nan" count as 0, as does "12 badges", because the parse must reach the end of the
    // text.
    double value = 0;
    auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (t.empty() || error != std::errc{} || end != t.data() + t.size() || !std::isfinite(value) || value < 0)
        return 0;
    return static_cast<std::int32_t>(std::min<double>(value, std::numeric_limits<std::int32_t>::max()));
}

// Texts the device keeps with a student's progress, in the order of its progress file.
enum CourseSlot { kEmail, kStudentName, kCountry, kAvatar, kProgressTotal, kBadgesTotal, kCertificatesTotal };

// A name that is no number, an unknown account and a failed read all give nothing. Callers
// therefore use it only for extra details and carry on without them.
std::optional<AccountRecord> AccountOf(Storage& storage, const std::string& username) {
    auto id = ParseDecimal(username);
    if (!id) return std::nullopt;
    auto account = storage.GetAccount(*id);
    if (!account) return std::nullopt;
    return std::move(account.value);
}

std::string AccountValue(const AccountRecord& account, const std::string& field) {
    return account.values[AccountFieldIndex(field)];
}

std::optional<std::size_t> StudentSlot(const std::string& student) {
    // Slots are written "1" to "5" but returned as 0 to 4, so add 1 before building a field name
    // such as "student3". Texts like "03" or "6" give nothing.
    if (student.size() == 1 && student[0] >= '1' && student[0] <= '5') return static_cast<std::size_t>(student[0] - '1');
    return std::nullopt;
}

// Optional numeric query values: absent means the default, anything else must be a number.
bool ReadNumber(const Params& query, const std::string& key, std::int64_t fallback, std::int64_t& out) {
    // An empty value is treated like an absent one and takes the fallback. On a false return out
    // is left unchanged.
    const std::string text = Param(query, key);
    if (text.empty()) {
        out = fallback;
        return true;
    }
    auto value = ParseDecimal(text);
    if (!value) return false;
    out = *value;
    return true;
}

}  // namespace

LeaderboardScripts::LeaderboardScripts(Storage& storage, std::string secret, Log log)
    : storage_(storage), secret_(std::move(secret)), log_(std::move(log)) {}

std::string LeaderboardScripts::ScoreHash(const std::string& leaderboard, const std::string& username,
                                          const std::string& score, const std::string& secret) {
    // The order is fixed: leaderboard "math", username "12" and score "50" hash as "math1250"
    // followed by the secret. Clients must join the same texts in the same order, or Add refuses
    // their scores.
    return Md5Hex(leaderboard + username + score + secret);
}

Reply LeaderboardScripts::StorageFailure(const std::string& detail) {
    // The detail goes to the log only and the client gets a fixed text. The test is needed because
    // calling an empty std::function throws.
    if (log_) log_("storage failure: " + detail);
    return Error(500, "the leaderboard database failed");
}

// Stores one score after three gates: the needed names, the form of the score, and the hash over
// the texts exactly as received. The stored entry is sent back unpacked.
Reply LeaderboardScripts::Add(const Params& query) {
    ScoreSubmission s;
    s.leaderboard = Param(query, "leaderboard");
    s.username = Param(query, "username");
    s.student = Param(query, "student");
    s.studentName = Param(query, "student_name");
    s.country = Param(query, "country");
    s.avatar = Param(query, "avatar");
    const std::string scoreText = Param(query, "score");
    if (s.leaderboard.empty() || s.username.empty()) return Error(400, "a leaderboard and a username are needed");
    // A parent account has five student slots; an entry for any other would be nobody's.
    if (!StudentSlot(s.student)) return Error(400, "the student is not one of the slots 1 to 5");
    auto score = ParseDecimal32(scoreText);
    if (!score) return Error(400, "the score is not a whole number");
    // The hash joins its parts without separators; only the plain form the client writes is
    // taken, so that digits cannot be moved between the score and leading zeros.
    if (std::to_string(*score) != scoreText) return Error(400, "the score is not written as a plain whole number");
    std::string hash = Param(query, "hash");
    // Hex digits may arrive in either case, so they are lowered before the comparison. The
    // unsigned char parameter is required, since tolower is undefined for negative values other
    // than EOF.
    std::transform(hash.begin(), hash.end(), hash.begin(), [](unsigned char c) { return std::tolower(c); });
    if (!SameSecret(hash, ScoreHash(s.leaderboard, s.username, scoreText, secret_)))
        return Error(403, "the score hash does not match");
    s.score = *score;
    // The avatars come from the account record, not from the query. When the username leads to no
    // readable account, the score is still submitted with the avatars at their defaults.
    if (auto account = AccountOf(storage_, s.username)) {
        for (std::size_t i = 0; i < 5; ++i) s.avatars[i] = AccountValue(*account, "avatar" + std::to_string(i + 1));
    }
    auto entry = storage_.SubmitScore(s);
    if (!entry) return StorageFailure(entry.detail);
    return Reply::Json(Dump(ScoreJson(entry.value, false)));
}

Reply LeaderboardScripts::Get(const Params& query) {
    const std::string leaderboard = Param(query, "leaderboard");
    if (leaderboard.empty()) return Error(400, "a leaderboard is needed");
    // The result has two levels: the outer one tells whether the read worked, the inner one
    // whether there is a score. They must be tested in this order to keep a database failure (500)
    // apart from a missing score (404).
    auto entry = storage_.GetScore(leaderboard, Param(query, "username"), Param(query, "student"));
    if (!entry) return StorageFailure(entry.detail);
    if (!entry.value) return Error(404, "no score on this leaderboard for this student");
    return Reply::Json(Dump(ScoreJson(*entry.value, false)));
}

Reply LeaderboardScripts::All2(const Params& query) {
    const std::string leaderboard = Param(query, "leaderboard");
    if (leaderboard.empty()) return Error(400, "a leaderboard is needed");
    std::int64_t start = 0, limit = 0;
    if (!ReadNumber(query, "start", 0, start) || !ReadNumber(query, "limit", 20, limit))
        return Error(400, "start and limit must be whole numbers");
    // A page is what one screen shows; a whole leaderboard in one answer would cost every
    // other client its turn.
    limit = std::clamp<std::int64_t>(limit, 0, kMaxPage);
    // Negative numbers become 0 rather than an error, so start=-5 with limit=500 asks for at most
    // 100 entries from position 0.
    auto page = storage_.GetPage(leaderboard, std::max<std::int64_t>(start, 0), limit);
    if (!page) return StorageFailure(page.detail);
    // The entries are joined into one string, not a JSON array. Dumping that string again puts a
    // backslash before each inner quote, and the client gets the entries back by deleting the
    // backslashes and cutting at "|". This works only because PackSafe has removed both characters
    // from the texts.
    std::string results;
    for (const auto& entry : page.value.entries) {
        if (!results.empty()) results += '|';
        results += Dump(ScoreJson(entry, true));
    }
    Json json;
    json["count"] = page.value.count;
    json["leaderboard"] = leaderboard;
    json["results"] = results;
    return Reply::Json(Dump(json));
}

// Brings the account's entries up to date after its details changed. The country is one value for
// the account, while names and avatars are sent for all five slots.
Reply LeaderboardScripts::Update(const Params& query) {
    const std::string user = Param(query, "user");
    auto id = ParseDecimal(user);
    if (!id) return Error(400, "the user is not an account id");
    auto account = storage_.GetAccount(*id);
    // NotFound has to be tested before the general failure check, which would otherwise answer it
    // with status 500.
    if (account.error == StoreError::NotFound) return Error(404, "there is no account with id " + user);
    if (!account) return StorageFailure(account.detail);
    EntryRefresh refresh;
    refresh.country = AccountValue(account.value, "country");
    for (std::size_t i = 0; i < 5; ++i) {
        refresh.studentNames[i] = AccountValue(account.value, "student" + std::to_string(i + 1));
        refresh.avatars[i] = AccountValue(account.value, "avatar" + std::to_string(i + 1));
    }
    auto refreshed = storage_.RefreshEntries(user, refresh);
    if (!refreshed) return StorageFailure(refreshed.detail);
    return Reply::Text("success: " + std::to_string(refreshed.value) + " leaderboard entries refreshed");
}

Reply LeaderboardScripts::UpdateCourse(const Params& query) {
    const std::string account = Param(query, "username");
    if (account.empty()) return Error(400, "a username is needed");
    // The "live" text is handed over unchecked, so an absent parameter saves an empty course.
    auto saved = storage_.SaveCourse(account, Param(query, "live"));
    if (!saved) return StorageFailure(saved.detail);
    return Reply::Text("success: course saved");
}

namespace {

// The shape every device reads back: {"values": [{"type": text, "values": [text, ...]}, ...]}.
// One upload of another shape (numbers where texts belong, "values" as a text) would make
// every later progress download of the account unreadable.
bool HasProgressShape(const Json& progress) {
    // Text that failed to parse arrives here as a discarded value, which is not an object, so this
    // line refuses broken JSON too. An object without "values" passes, as does a container without
    // "type" or "values".
    if (!progress.is_object()) return false;
    auto values = progress.find("values");
    if (values == progress.end()) return true;
    if (!values->is_array()) return false;
    for (const auto& container : *values) {
        if (!container.is_object()) return false;
        if (auto type = container.find("type"); type != container.end() && !type->is_string()) return false;
        auto items = container.find("values");
        if (items == container.end()) continue;
        if (!items->is_array()) return false;
        for (const auto& item : *items)
            if (!item.is_string()) return false;
    }
    return true;
}

}  // namespace

Reply LeaderboardScripts::UpdateProgress(const Params& query) {
    StudentProgress p;
    p.account = Param(query, "username");
    p.student = Param(query, "student");
    if (p.account.empty() || p.student.empty()) return Error(400, "a username and a student are needed");
    std::int64_t points = 0;
    // Points are read as 64 bits and then held to the 32-bit range, so 3000000000 is refused
    // instead of wrapping. Negative points are allowed.
    if (!ReadNumber(query, "points", 0, points) || points < std::numeric_limits<std::int32_t>::min() ||
        points > std::numeric_limits<std::int32_t>::max())
        return Error(400, "the points are not a whole number");
    p.points = std::to_string(points);
    p.course = Param(query, "course");
    const std::string progressText = Param(query, "progress");
    // The false argument turns parse exceptions off; bad text yields a discarded value for the
    // shape check to refuse. An absent record becomes an empty list.
    Json progress = progressText.empty() ? Json{{"values", Json::array()}} : Json::parse(progressText, nullptr, false);
    // It is answered back inside every progress download, so only the shape devices read is kept.
    if (!HasProgressShape(progress)) return Error(400, "the progress is not a progress record");
    p.progress = Dump(progress);
    auto slots = SplitKeepingEmpty(p.course, '|');
    // Badges are the sixth piece: "|Ann||3|10|4|2" gives 4. A course with fewer than six pieces
    // counts 0 badges, and the course text itself is still saved whole.
    p.badges = slots.size() > kBadgesTotal ? CountFrom(slots[kBadgesTotal]) : 0;
    auto saved = storage_.SaveProgress(p);
    if (!saved) return StorageFailure(saved.detail);
    return Reply::Text("success: progress saved");
}

Reply LeaderboardScripts::GetProgress(const Params& query) {
    const std::string username = Param(query, "username");
    if (username.empty()) return Error(400, "a username is needed");
    auto rows = storage_.LoadProgress(username);
    if (!rows) return StorageFailure(rows.detail);
    // Read once for all rows. The account only fills gaps, so failing to find it does not fail the
    // download.
    const auto account = AccountOf(storage_, username);

    Json values = Json::array();
    for (const auto& row : rows.value) {
        auto slots = SplitKeepingEmpty(row.course, '|');
        // Courses may have fewer pieces than there are slots; a missing piece reads as empty and
        // so takes the same fallback as a blank one.
        auto slot = [&](std::size_t i) { return i < slots.size() ? slots[i] : std::string(); };
        // Texts the device did not send are taken from the account where it has them.
        auto orAccount = [&](std::size_t i, const std::string& field) {
            // The device's own text wins, even if it differs from the account. Only a blank one is
            // replaced, and an empty field name means there is no account field to look in.
            std::string value = slot(i);
            if (Trimmed(value).empty() && account && !field.empty()) value = Trimmed(AccountValue(*account, field));
            return value;
        };
        auto orZero = [&](std::size_t i) {
            std::string value = slot(i);
            return Trimmed(value).empty() ? std::string("0") : value;
        };
        auto studentSlot = StudentSlot(row.student);
        // Becomes the number in field names, so student "2" looks in "student2" and "avatar2". For
        // a student outside the five slots it stays empty, which switches off the name and avatar
        // fallback.
        const std::string n = studentSlot ? std::to_string(*studentSlot + 1) : std::string();

        // A stored record that cannot be read is answered as an empty list, so one bad row does
        // not spoil the download for the other students.
        Json progress = Json::parse(row.progress, nullptr, false);
        if (!progress.is_object()) progress = Json{{"values", Json::array()}};
        Json entry;
        entry["acount_id"] = row.account;
        entry["student"] = row.student;
        entry["points"] = row.points;
        entry["email"] = orAccount(kEmail, "email");
        entry["student_name"] = orAccount(kStudentName, n.empty() ? "" : "student" + n);
        entry["country"] = orAccount(kCountry, "country");
        entry["avatar"] = orAccount(kAvatar, n.empty() ? "" : "avatar" + n);
        entry["progress_total"] = orZero(kProgressTotal);
        entry["badges_total"] = orZero(kBadgesTotal);
        entry["certificates_total"] = orZero(kCertificatesTotal);
        entry["progress"] = std::move(progress);
        entry["last_update"] = row.lastUpdate;
        values.push_back(std::move(entry));
    }
    Json container;
    // The count must be taken before the next line, which moves the array away.
    container["count"] = values.size();
    container["results"] = Json{{"values", std::move(values)}};
    return Reply::Json(Dump(container));
}

}  // namespace learning
