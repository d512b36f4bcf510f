#include "tests/service/ServiceFixture.h"

namespace service_test {
namespace {

// An account's record, progress and course answer its own sessions only: a client that knows
// an id but never signed in to it is refused by every script that reads or changes them.
class ServiceSessions : public ServiceFixture {
protected:
    httplib::Result StrangerPost(const std::string& script, const httplib::Params& form,
                                 const httplib::Headers& headers = {}) {
        return stranger_->Post(("//" + script + "?&requiredForMobile=1").c_str(), headers, form);
    }
    httplib::Result StrangerGet(const std::string& pathAndQuery, const httplib::Headers& headers = {}) {
        return stranger_->Get(("/" + pathAndQuery).c_str(), headers);
    }

    std::unique_ptr<httplib::Client> stranger_;
};

TEST_F(ServiceSessions, AStrangerCanNeitherReadNorChangeAnAccountItsProgressOrCourse) {
    Start();
    stranger_ = Stranger();
    const std::string alice = RegisterParent("Alice", "alice@x.org", "secret");
    const std::string mallory = RegisterParent("Mallory", "mallory@x.org", "other");
    ASSERT_EQ(Get("/updateProgress.php?username=" + alice + "&student=1&points=5&course=a%40x.org|Ann&progress=")->status,
              200);
    const std::string progress = Get("/getProgress.php?username=" + alice)->body;
    ASSERT_NE(progress.find("Ann"), std::string::npos);

    // No cookie at all, a made-up one, and Mallory's own session aimed at Alice's id.
    const std::string forged = "school_session_" + alice + "=" + std::string(64, 'a');
    for (const httplib::Headers& headers :
         {httplib::Headers{}, httplib::Headers{{"Cookie", forged}}, SessionOf(mallory)}) {
        auto read = StrangerPost("getaccountinfo.php", {{"id", alice}}, headers);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->status, 200);
        EXPECT_EQ(read->body, "error: sign in to this account first");
        EXPECT_EQ(read->body.find("alice@x.org"), std::string::npos);

        auto write = StrangerPost("setaccountinfo.php",
                                  {{"id", alice}, {"info", ClientRecord({{"password", Digest("mine now")}})}}, headers);
        ASSERT_TRUE(write);
        EXPECT_EQ(write->body, "error: sign in to this account first");

        for (const std::string& query :
             {"/getProgress.php?username=" + alice,
              "/updateProgress.php?username=" + alice + "&student=1&points=0&course=x&progress=",
              "/updateCourse.php?username=" + alice + "&live=x", "/update.php?user=" + alice}) {
            auto res = StrangerGet(query, headers);
            ASSERT_TRUE(res) << query;
            EXPECT_EQ(res->status, 403) << query;
            EXPECT_EQ(res->body, "error: sign in to this account first") << query;
        }
    }
    // Nothing changed: Alice's password, record and progress are hers.
    EXPECT_EQ(Login("Alice", "secret"), alice);
    EXPECT_EQ(Login("Alice", "mine now"), "-2");
    EXPECT_EQ(ValueOf(Download(alice), "email"), "alice@x.org");
    EXPECT_EQ(Get("/getProgress.php?username=" + alice)->body, progress);
}

TEST_F(ServiceSessions, SignInsStartASessionTheOwnerIsServedThrough) {
    Start();
    stranger_ = Stranger();
    const std::string alice = RegisterParent("Alice", "alice@x.org", "secret");
    auto login = StrangerPost("checklogin.php", {{"username", "Alice"}, {"password", Digest("secret")}});
    ASSERT_TRUE(login);
    ASSERT_EQ(login->body, alice);
    const std::string cookie = login->get_header_value("Set-Cookie");
    // Kept by the client only, for the service's own path, for a limited time.
    EXPECT_EQ(cookie.rfind("school_session_" + alice + "=", 0), 0u) << cookie;
    for (const char* attribute : {"; HttpOnly", "; SameSite=Strict", "; Path=/", "; Max-Age="})
        EXPECT_NE(cookie.find(attribute), std::string::npos) << attribute << " in " << cookie;
    EXPECT_EQ(cookie.find("Secure"), std::string::npos) << "served without TLS";
    const httplib::Headers session{{"Cookie", cookie.substr(0, cookie.find(';'))}};

    auto read = StrangerPost("getaccountinfo.php", {{"id", alice}}, session);
    ASSERT_TRUE(read);
    EXPECT_NE(read->body.find("alice@x.org"), std::string::npos);
    EXPECT_EQ(StrangerPost("setaccountinfo.php", {{"id", alice}, {"info", ClientRecord({{"country", "Peru"}})}}, session)
                  ->body,
              "success: account info saved");
    EXPECT_EQ(StrangerGet("/updateProgress.php?username=" + alice + "&student=1&points=3&course=&progress=", session)
                  ->status,
              200);
    EXPECT_NE(StrangerGet("/getProgress.php?username=" + alice, session)->body.find("\"points\":\"3\""),
              std::string::npos);

    // A failed login starts nothing; a registration signs in as well.
    auto wrong = StrangerPost("checklogin.php", {{"username", "Alice"}, {"password", Digest("nope")}});
    EXPECT_FALSE(wrong->has_header("Set-Cookie"));
    auto registered = StrangerPost(
        "register.php", {{"newAccountInfo", ClientRecord({{"username", "Bob"}, {"password", Digest("pw")}, {"email", "b@x.org"}})}});
    ASSERT_TRUE(registered);
    EXPECT_TRUE(registered->has_header("Set-Cookie"));

    // A password reset ends the sessions the old password started.
    ASSERT_EQ(Post("requestpasswordreset.php", {{"email", ClientEscape("alice@x.org")}}),
              "success: a password reset link was mailed");
    const std::string link = OutboxMails().back()["link"];
    const std::string code = link.substr(link.find("code=") + 5);
    auto reset = client_->Post((Prefix() + "/resetpassword.php").c_str(),
                               httplib::Params{{"code", code}, {"password", "new"}, {"confirm", "new"}});
    ASSERT_TRUE(reset);
    ASSERT_EQ(reset->status, 200) << reset->body;
    EXPECT_EQ(StrangerPost("getaccountinfo.php", {{"id", alice}}, session)->body, "error: sign in to this account first");
}

// Progress kept under an id that names no account identifies nobody and stays open to all;
// an account created later under that id starts without it.
TEST_F(ServiceSessions, ProgressUnderAnIdOfNoAccountIsNobodys) {
    Start();
    stranger_ = Stranger();
    EXPECT_EQ(StrangerGet("/updateProgress.php?username=42&student=1&points=3&course=&progress=")->status, 200);
    EXPECT_NE(StrangerGet("/getProgress.php?username=42")->body.find("\"points\":\"3\""), std::string::npos);
    EXPECT_EQ(StrangerGet("/updateCourse.php?username=42&live=x")->status, 200);
}

TEST_F(ServiceSessions, TheSessionCookieIsSecureWhenThePublicAddressIsHttps) {
    options_.publicUrl = "https://school.example/learn";
    Start();
    const std::string alice = RegisterParent("Alice", "alice@x.org", "secret");
    auto login = PostScript("checklogin.php", {{"username", "Alice"}, {"password", Digest("secret")}});
    ASSERT_TRUE(login);
    EXPECT_NE(login->get_header_value("Set-Cookie").find("; Secure"), std::string::npos);
    // For the path the client reaches the scripts at.
    EXPECT_NE(login->get_header_value("Set-Cookie").find("; Path=/learn/;"), std::string::npos);
    // Mailed links begin with the public address, not the one the service listens on.
    ASSERT_EQ(Post("requestpasswordreset.php", {{"email", ClientEscape("alice@x.org")}}),
              "success: a password reset link was mailed");
    const std::string link = OutboxMails().back()["link"];
    EXPECT_EQ(link.rfind("https://school.example/learn/resetpassword.php?code=", 0), 0u) << link;
}

}  // namespace
}  // namespace service_test
