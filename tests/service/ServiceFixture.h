#pragma once
// A learning service on a fresh database in a temporary folder, and a plain HTTP client
// that speaks to it the way the school client does.

#include <gtest/gtest.h>
#include <httplib.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "service/LearningService.h"
#include "service/LeaderboardScripts.h"
#include "service/PasswordHasher.h"
#ifdef SERVICE_STORES_DIR
#include "tests/service/ServerStores.h"
#endif

namespace service_test {

// ClientRecord and ServiceRecord both rely on these separators, and neither escapes them, so a
// value that contains one would be cut in the wrong place.
inline const std::string kNameValue = "$#@(_field_name_value_separator_*&%^";
inline const std::string kFields = "$#@(_fields_separator_*&%^";
// Both options_.secret and the default of PostScore, so posted hashes match. Pass another secret
// to PostScore to get a hash that does not.
inline const std::string kSecret = "fixture secret";

using Form = std::vector<std::pair<std::string, std::string>>;

// The client's own escaping of a value before it goes into a form or a query.
inline std::string ClientEscape(const std::string& text) {
    static const std::string special = "@&;:<>=?\"'/\\!#%+$,{}|^[]`";
    std::string out;
    // Unsigned, because a byte above 0x7F could otherwise be negative and index `hex` wrongly. The
    // UTF-8 bytes C3 A9 become %c3%a9.
    for (unsigned char c : text) {
        // A real plus is among the special characters and becomes %2b, so it cannot be mistaken
        // for a space.
        if (c == ' ') {
            out += '+';
        } else if (c < 0x20 || c > 0x7E || special.find(static_cast<char>(c)) != std::string::npos) {
            static const char* hex = "0123456789abcdef";
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// A record as the client writes it: name and value of each field.
inline std::string ClientRecord(const Form& fields) {
    std::string text;
    for (const auto& [name, value] : fields) {
        if (!text.empty()) text += kFields;
        text += name + kNameValue + value;
    }
    return text;
}

struct ReplyField {
    std::string name, value, type, unique, required;
};

// A record as the service writes it: five parts per field.
inline std::vector<ReplyField> ServiceRecord(const std::string& text) {
    std::vector<ReplyField> fields;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(kFields, start);
        if (end == std::string::npos) end = text.size();
        std::string piece = text.substr(start, end - start);
        // After the last field this lands past the end and stops the loop. A separator at the very
        // end therefore adds no empty field.
        start = end + kFields.size();
        std::vector<std::string> parts;
        std::size_t p = 0;
        while (true) {
            // Empty parts are kept: two separators in a row give an empty text, so a field with an
            // empty value still has five parts.
            std::size_t q = piece.find(kNameValue, p);
            parts.push_back(piece.substr(p, q == std::string::npos ? std::string::npos : q - p));
            if (q == std::string::npos) break;
            p = q + kNameValue.size();
        }
        EXPECT_EQ(parts.size(), 5u) << "in field " << piece;
        // The check above does not stop the test, so a short field is padded to keep the indexes
        // below valid.
        parts.resize(5);
        fields.push_back({parts[0], parts[1], parts[2], parts[3], parts[4]});
    }
    return fields;
}

// The first field of that name wins. A missing one fails the test but lets it run on with an empty
// value.
inline std::string ValueOf(const std::vector<ReplyField>& record, const std::string& name) {
    for (const auto& f : record)
        if (f.name == name) return f.value;
    ADD_FAILURE() << "no field " << name;
    return {};
}

// The digest the client sends for a typed password.
inline std::string Digest(const std::string& typed) { return learning::PasswordHasher::ClientDigest(typed); }

class ServiceFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device random;
        // The random name keeps tests that run at the same time out of each other's folders.
        folder_ = std::filesystem::temp_directory_path() /
                  ("learning-service-test-" + std::to_string(random()) + std::to_string(random()));
        std::filesystem::create_directories(folder_);
        options_.db = (folder_ / "service.db").string();
        options_.secret = kSecret;
        options_.outbox = (folder_ / "outbox.jsonl").string();
        options_.fastPasswordHashing = true;
        options_.threads = 8;
#ifdef SERVICE_STORES_DIR
        // Built for the server stores: the same tests on PostgreSQL, leaderboards in Redis.
        stores_ = FindServerStores();
        // The skip leaves SetUp at once, before a schema exists, and the test body does not run.
        if (!stores_.unavailable.empty()) GTEST_SKIP() << stores_.unavailable;
        // Comes after the defaults above because it replaces options_.db with the schema's
        // address.
        FreshServerSchema();
#endif
    }

    void TearDown() override {
        // The service has to be gone before its folder and schema are removed beneath it.
        client_.reset();
        service_.reset();
        std::error_code ignored;
        // The error code overload reports failure without throwing, so a leftover file does not
        // fail the test.
        std::filesystem::remove_all(folder_, ignored);
#ifdef SERVICE_STORES_DIR
        std::string error;
        // The name is empty when SetUp skipped, and then there is nothing to drop.
        if (!schema_.name.empty()) RunOnServer(stores_.postgres, "DROP SCHEMA " + schema_.name + " CASCADE", error);
#endif
    }

    // An empty database and folder, as before the first start.
    void FreshStore() {
        // Leaves no service running: call Start before the next request. Options such as the
        // secret keep their values.
        client_.reset();
        service_.reset();
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
#ifdef SERVICE_STORES_DIR
        std::string error;
        RunOnServer(stores_.postgres, "DROP SCHEMA " + schema_.name + " CASCADE", error);
        FreshServerSchema();
#endif
    }

#ifdef SERVICE_STORES_DIR
    void FreshServerSchema() {
        schema_ = TestSchema::Make(stores_.postgres);
        std::string error;
        ASSERT_TRUE(RunOnServer(stores_.postgres, "CREATE SCHEMA " + schema_.name, error)) << error;
        options_.db = schema_.url;
        options_.redis = stores_.redis;
        // Tests share one Redis server, so the schema's unique name also keeps their keys apart.
        options_.redisPrefix = schema_.name + ":";
    }

    ServerStores stores_;
    TestSchema schema_;
#endif

    // Starts (or restarts) the service with the current options.
    learning::LearningService& Start() {
        // The old service is destroyed before the new one opens the same database. Stored data
        // stays, so calling this twice tests a restart; references returned earlier become
        // invalid.
        client_.reset();
        service_.reset();
        auto started = learning::LearningService::Start(options_);
        EXPECT_TRUE(started) << started.error;
        // The helpers use service_ and client_ unchecked, so going on without a service would
        // crash somewhere less clear.
        if (!started) std::abort();
        service_ = std::move(started.service);
        client_ = std::make_unique<httplib::Client>("127.0.0.1", service_->Port());
        // Addresses go out exactly as written, the way the school client sends them.
        client_->set_url_encode(false);
        return *service_;
    }

    // The base path ("/" or "/school") as the requests see it.
    std::string Prefix() const {
        std::string base = service_->BaseUrl();
        return base.substr(base.find('/', 7));
    }

    // The session cookie a sign-in of the account gave, as a request header; for no account
    // the latest one, as a client's cookie jar holds it.
    httplib::Headers SessionOf(const std::string& account) const {
        auto it = cookies_.find(account);
        if (it != cookies_.end()) return {{"Cookie", it->second}};
        if (!account.empty() || cookies_.empty()) return {};
        std::string all;
        for (const auto& [id, cookie] : cookies_) all += (all.empty() ? "" : "; ") + cookie;
        return {{"Cookie", all}};
    }
    // A client of its own that has never signed in.
    std::unique_ptr<httplib::Client> Stranger() const {
        auto client = std::make_unique<httplib::Client>("127.0.0.1", service_->Port());
        client->set_url_encode(false);
        return client;
    }
    // Keeps the session a reply starts, for the account it names.
    void Keep(const httplib::Result& res, const std::string& account) {
        if (!res || !res->has_header("Set-Cookie")) return;
        const std::string cookie = res->get_header_value("Set-Cookie");
        const std::string pair = cookie.substr(0, cookie.find(';'));
        // "school_session_<id>=token": the name says whose it is.
        const std::string id = pair.substr(pair.rfind('_', pair.find('=')) + 1, pair.find('=') - pair.rfind('_', pair.find('=')) - 1);
        cookies_[account.empty() ? id : account] = pair;
    }

    // An account script, addressed as the client does: two slashes and a random value. Sent
    // with the session of the account it names, as the client's cookie jar would.
    httplib::Result PostScript(const std::string& script, const Form& form) {
        httplib::Params params(form.begin(), form.end());
        std::string account;
        for (const auto& [name, value] : form)
            if (name == "id") account = value;
        auto res = client_->Post((Prefix() + "/" + script + "?&requiredForMobile=12345").c_str(), SessionOf(account),
                                 params);
        if (script == "checklogin.php" && res) Keep(res, res->body);
        else Keep(res, {});
        return res;
    }
    std::string Post(const std::string& script, const Form& form) {
        auto res = PostScript(script, form);
        EXPECT_TRUE(res) << script;
        if (!res) return "(no response)";
        EXPECT_EQ(res->status, 200) << script;
        return res->body;
    }
    httplib::Result Get(const std::string& pathAndQuery) {
        std::string account;
        for (const char* key : {"?username=", "&username=", "?user=", "&user="}) {
            auto at = pathAndQuery.find(key);
            if (at == std::string::npos) continue;
            at += std::strlen(key);
            account = pathAndQuery.substr(at, pathAndQuery.find('&', at) - at);
            break;
        }
        return client_->Get((Prefix() + pathAndQuery).c_str(), SessionOf(account));
    }

    std::string Register(const Form& fields) { return Post("register.php", {{"newAccountInfo", ClientRecord(fields)}, {"requireEmailActivation", "true"}}); }

    // Registers a parent account with the client's usual fields and returns its id.
    std::string RegisterParent(const std::string& username, const std::string& email, const std::string& password,
                               Form extra = {}) {
        Form fields = {{"id", ""}, {"username", username}, {"password", Digest(password)}, {"email", email},
                       {"country", "Norway"}, {"students", "2"}, {"marketing", "1"}, {"referer", "0"},
                       {"device", " "}, {"student1", "Ann"}, {"student2", "Ben"}, {"avatar1", "1,2,3,4,5"},
                       {"avatar2", "2,2,2,2,2"}, {"studentActive1", "1"}, {"studentActive2", "1"},
                       {"custominfo", "<Kelm_CustomInfo />"}, {"isactive", "TRUE"}};
        // An extra field replaces the default of the same name, or is added at the end: "country"
        // overrides Norway, "student3" is appended.
        for (auto& [name, value] : extra) {
            bool replaced = false;
            for (auto& field : fields)
                if (field.first == name) field.second = value, replaced = true;
            if (!replaced) fields.emplace_back(name, value);
        }
        std::string reply = Register(fields);
        EXPECT_NE(reply.find("success"), std::string::npos) << reply;
        // The id is whatever checklogin.php answers, so a login the service refuses shows up as a
        // wrong id in later calls.
        return Login(username, password);
    }

    std::string Login(const std::string& username, const std::string& password) {
        return Post("checklogin.php", {{"username", username}, {"password", Digest(password)}});
    }

    std::vector<ReplyField> Download(const std::string& id) {
        std::string body = Post("getaccountinfo.php", {{"id", ClientEscape(id)}});
        // The word is searched for in the whole body, so stored values must not contain "error".
        EXPECT_EQ(body.find("error"), std::string::npos) << body;
        return ServiceRecord(body);
    }

    std::string Upload(const std::string& id, const Form& fields) {
        return Post("setaccountinfo.php", {{"id", ClientEscape(id)}, {"info", ClientRecord(fields)}});
    }

    // A leaderboard post exactly as the client builds it.
    httplib::Result PostScore(const std::string& leaderboard, const std::string& username, const std::string& student,
                              const std::string& name, int score, const std::string& secret = kSecret) {
        // One decimal text serves both query and hash. The hash takes the username as typed, while
        // the query carries it escaped.
        const std::string points = std::to_string(score);
        return Get("/add.php?leaderboard=" + leaderboard + "&username=" + ClientEscape(username) +
                   "&student=" + ClientEscape(student) + "&student_name=" + ClientEscape(name) +
                   "&country=" + ClientEscape("Norway") + "&avatar=" + ClientEscape("1,1,1,1,1") +
                   "&score=" + points + "&hash=" +
                   learning::LeaderboardScripts::ScoreHash(leaderboard, username, points, secret));
    }

    nlohmann::json Json(const httplib::Result& res) {
        EXPECT_TRUE(res) << httplib::to_string(res.error());
        if (!res) return {};
        EXPECT_EQ(res->status, 200) << res->body;
        // The false turns off exceptions: a body that is no JSON gives a discarded value instead
        // of throwing.
        return nlohmann::json::parse(res->body, nullptr, false);
    }

    std::vector<nlohmann::json> OutboxMails() const {
        std::vector<nlohmann::json> mails;
        // The outbox holds one JSON document per line. If the file does not exist, the list is
        // simply empty.
        std::ifstream in(options_.outbox);
        for (std::string line; std::getline(in, line);) mails.push_back(nlohmann::json::parse(line, nullptr, false));
        return mails;
    }

    std::filesystem::path folder_;
    learning::ServiceOptions options_;
    std::unique_ptr<learning::LearningService> service_;
    std::unique_ptr<httplib::Client> client_;
    std::map<std::string, std::string> cookies_;  // account id -> "school_session_<id>=…"
};

}  // namespace service_test
