// school-client account <command> [--json]: the account requests of the learning service,
// each run through its public entry point on a real frame loop.

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "accounts/Kelm_Credentials.h"
#include "accounts/Kelm_ErrorHandling.h"
#include "accounts/Kelm_Login.h"
#include "accounts/Kelm_Methods.h"
#include "accounts/Kelm_MySQLFieldMethods.h"
#include "apps/school-client/ClientLoop.h"
#include "apps/school-client/CommandRegistry.h"
#include "engine/data/Text.h"

namespace {

using Methods = Kelm_MySQLFieldMethods;
using Args = std::vector<std::string>;

// One object is shared by the subcommands of a run. Parsing fills only what the chosen subcommand
// declares, and the other members keep these defaults.
struct AccountOptions {
    bool json = false;
    std::string passwordFile;
    std::optional<std::string> password;  // given on the command line
    std::string user, email, fieldToCheck, fieldToReturn;
    int32_t id = 0;
    Args pairs;
};

// Runs one account operation and waits for its callback; nothing when the time ran out.
std::optional<std::string> Await(const std::function<void(Kelm_ResultCallback)>& start) {
    // Optional rather than a plain string, so that an empty text from the service still ends the
    // wait. An error text is a reply too: only a time-out returns nothing, and callers test the
    // text with IsAnError.
    std::optional<std::string> reply;
    start([&](const std::string& text) { reply = text; });
    if (!school::AwaitReply([&] { return reply.has_value(); })) return std::nullopt;
    return reply;
}

// Echo stays off only while the password is typed: a signal that ends the program meanwhile
// (Ctrl-C) puts the terminal back first.
class HiddenInput {
public:
    HiddenInput() {
        if (::tcgetattr(STDIN_FILENO, &saved_) != 0) return;
        termios hidden = saved_;
        hidden.c_lflag &= ~tcflag_t(ECHO);
        active_ = true;
        for (int s : kSignals) previous_[Index(s)] = std::signal(s, &Restore);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &hidden);
    }
    ~HiddenInput() {
        if (!active_) return;
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
        for (int s : kSignals) std::signal(s, previous_[Index(s)]);
        active_ = false;
    }
    HiddenInput(const HiddenInput&) = delete;
    HiddenInput& operator=(const HiddenInput&) = delete;

private:
    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGQUIT, SIGHUP, SIGTSTP};
    static std::size_t Index(int s) {
        for (std::size_t i = 0; i < std::size(kSignals); ++i)
            if (kSignals[i] == s) return i;
        return 0;
    }
    static void Restore(int s) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_);  // async-signal-safe
        std::signal(s, SIG_DFL);
        std::raise(s);
    }
    static inline termios saved_{};
    static inline bool active_ = false;
    static inline void (*previous_[std::size(kSignals)])(int) = {};
};

// The line a person types, without echo when it comes from a terminal. A password on the
// command line is visible to every user of the machine, so it is only the last resort.
// An empty password is never taken: the service would store it, and nobody means one.
std::optional<std::string> ReadPassword(const AccountOptions& options, std::string& problem) {
    if (options.password) {
        school::Warn("a password on the command line can be read by other users of this machine; "
                     "leave it out to be asked for it, or use --password-file FILE or standard input");
        if (options.password->empty()) {
            problem = "the password is empty";
            return std::nullopt;
        }
        return options.password;
    }
    std::string line;
    bool got = false;
    if (!options.passwordFile.empty()) {
        std::ifstream in(options.passwordFile);
        if (!in) {
            problem = "cannot read the password file " + options.passwordFile + ": " + std::strerror(errno);
            return std::nullopt;
        }
        got = static_cast<bool>(std::getline(in, line));
    } else if (::isatty(STDIN_FILENO)) {
        {
            // Echo goes off before the prompt shows, so nothing typed after it is ever echoed.
            HiddenInput hidden;
            std::fputs("Password: ", stderr);
            std::fflush(stderr);
            got = static_cast<bool>(std::getline(std::cin, line));
        }
        std::fputs("\n", stderr);
    } else {
        got = static_cast<bool>(std::getline(std::cin, line));
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!got || line.empty()) {
        problem = !options.passwordFile.empty()
                      ? "the password file " + options.passwordFile + " holds no password on its first line"
                      : "no password: type it at the prompt, or give it with --password-file FILE or on standard input";
        return std::nullopt;
    }
    return line;
}

// The plain shape the sign-up screen asks of an e-mail address: one "@" between a name and a
// dotted host, nothing blank in it.
bool LooksLikeEmail(std::string_view email) {
    const auto at = email.find('@');
    if (at == std::string_view::npos || at == 0 || email.find('@', at + 1) != std::string_view::npos) return false;
    const std::string_view host = email.substr(at + 1);
    const auto dot = host.find('.');
    if (host.empty() || dot == 0 || dot == std::string_view::npos || host.back() == '.') return false;
    for (unsigned char c : email)
        if (c <= ' ' || c == 0x7f) return false;
    return true;
}

// What a subcommand hands to Print. A null pointer means that part is not printed, so a command
// opts in to the field or value list by setting it.
struct Outcome {
    std::string callback;
    std::shared_ptr<Kelm_AccountInfo> record;             // printed for form and download
    std::shared_ptr<std::vector<std::string>> similar;    // printed for similar
};

// NAME=VALUE pairs set on the record; a field the record does not have is a usage error,
// since nothing would be sent for it.
std::optional<std::string> SetFields(Kelm_AccountInfo& record, const Args& pairs, bool digestPassword) {
    for (const auto& pair : pairs) {
        // Splits at the first equals sign: "email=a=b" sets email to "a=b", and "email=" sets it
        // to the empty text. "=x" and "email" are refused.
        const size_t equals = pair.find('=');
        if (equals == std::string::npos || equals == 0) return "expected NAME=VALUE, got \"" + pair + "\"";
        const std::string name = pair.substr(0, equals);
        std::string value = pair.substr(equals + 1);
        // As the account panel does: only the digest of a new password is ever sent.
        if (digestPassword && engine::data::ToLower(name) == "password") {
            value = Kelm_Methods::Hash(value);
        }
        // Pairs before the refused one are already in the record by now. That does no harm, as
        // both callers return at once without sending it.
        if (!Methods::SetFieldValue(record, name, std::move(value))) return "the record has no field \"" + name + "\"";
    }
    return std::nullopt;
}

// Ignores case, like the test in SetFields. A bare "password" without an equals sign counts as
// well: substr then takes the whole text, no prompt appears, and SetFields later refuses the pair
// as malformed.
bool NamesPassword(const Args& pairs) {
    for (const auto& pair : pairs)
        if (engine::data::ToLower(pair.substr(0, pair.find('='))) == "password") return true;
    return false;
}

// In the order the fields are documented, so that a reader of the JSON sees them as listed.
nlohmann::ordered_json FieldsJson(const Kelm_AccountInfo& record) {
    auto fields = nlohmann::ordered_json::array();
    for (const auto& field : record.fields) {
        nlohmann::ordered_json entry;
        entry["name"] = field.name;
        entry["value"] = field.stringValue;
        entry["type"] = std::string(Kelm_MySQLFieldTypeName(field.type));
        entry["mustBeUnique"] = field.mustBeUnique;
        entry["isRequired"] = field.isRequired;
        fields.push_back(std::move(entry));
    }
    return fields;
}

int Print(const Outcome& outcome, bool json) {
    // The outcome of the request is judged from the callback text alone; the exit status and the
    // choice of what to print both follow from it.
    const bool failed = Kelm_ErrorHandling::IsAnError(outcome.callback);
    if (json) {
        nlohmann::ordered_json out = {{"callback", outcome.callback}, {"error", failed}};
        // On an error the lists are left out instead of printed empty or half filled, so a reader
        // of the JSON should look at "error" first.
        if (outcome.record && !failed) out["fields"] = FieldsJson(*outcome.record);
        if (outcome.similar && !failed) out["similar"] = *outcome.similar;
        // Texts from the service need not be valid UTF-8; they are shown, not refused.
        std::printf("%s\n", out.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace).c_str());
        // A failure in JSON mode is reported twice: as the JSON line on stdout for programs, and
        // as the usual message on stderr with exit status 1.
        return failed ? school::Fail(outcome.callback) : 0;
    }
    if (failed) return school::Fail(outcome.callback);
    std::printf("%s\n", outcome.callback.c_str());
    if (outcome.record) {
        for (const auto& field : outcome.record->fields) {
            std::printf("  %-16s %s  (%s%s%s)\n", field.name.c_str(), field.stringValue.c_str(),
                        std::string(Kelm_MySQLFieldTypeName(field.type)).c_str(),
                        field.mustBeUnique ? ", unique" : "", field.isRequired ? ", required" : "");
        }
    }
    if (outcome.similar) {
        for (const auto& value : *outcome.similar) std::printf("  %s\n", value.c_str());
    }
    return 0;
}

void UseService() {
    const auto& options = school::ClientOptions::Current();
    // Tests the flag and not the text, so an explicitly empty --service is applied too. Without
    // the option the location already held by Kelm_Credentials stays in force.
    if (options.serviceGiven) Kelm_Credentials::SetPhpScriptsLocation(options.serviceUrl);
}

// Each subcommand: what it does once its arguments are read. The step that waits for the
// service returns nothing when the time ran out (the reason is on stderr then).
using Step = std::function<int(const AccountOptions&)>;

// A macro because the return must leave the calling function. It returns 1 without a message,
// since AwaitReply has already printed one. The caller's semicolon completes the else branch.
// Commas in the call argument must stand inside parentheses, or the preprocessor splits it; a
// capture list such as [a, b] would break it.
#define AWAIT_OR_FAIL(into, call)                          \
    if (auto reply = Await(call)) into = std::move(*reply); \
    else return 1

int Login(const AccountOptions& o) {
    std::string problem;
    const auto password = ReadPassword(o, problem);
    // The password is settled before any request is made, so a missing one is a usage error with
    // status 2 and costs no time waiting for the service.
    if (!password) return school::UsageError(problem);
    Outcome outcome;
    AWAIT_OR_FAIL(outcome.callback, [&](auto cb) { Methods::TryToLogin(o.user, *password, cb); });
    return Print(outcome, o.json);
}

int Recover(const AccountOptions& o) {
    Outcome outcome;
    AWAIT_OR_FAIL(outcome.callback, [&](auto cb) { Methods::TryToRecoverPassword(o.email, cb); });
    return Print(outcome, o.json);
}

int FormOrRegister(const AccountOptions& o, bool registering) {
    std::optional<std::string> password;
    if (registering && !NamesPassword(o.pairs)) {
        std::string problem;
        AccountOptions asked = o;
        password = ReadPassword(asked, problem);
        if (!password) return school::UsageError(problem);
    } else if (registering) {
        school::Warn("a password on the command line can be read by other users of this machine; "
                     "leave password=... out to be asked for it, or use --password-file FILE or standard input");
    }
    auto form = std::make_shared<Kelm_AccountInfo>();
    Outcome outcome;
    AWAIT_OR_FAIL(outcome.callback, [&](auto cb) { Methods::TryToDownloadRegistrationForm(form, cb); });
    if (!registering) {
        outcome.record = form;
    } else if (!Kelm_ErrorHandling::IsAnError(outcome.callback)) {
        Args pairs = o.pairs;
        if (password) pairs.push_back("password=" + *password);
        if (auto problem = SetFields(*form, pairs, false)) return school::UsageError(*problem);
        // What the app's sign-up screen refuses is refused here too, before anything is sent.
        const std::string typed = Methods::GetFieldValue(*form, "password").value_or("");
        if (typed.empty()) return school::UsageError("the password is empty");
        const std::string email = Methods::GetFieldValue(*form, "email").value_or("");
        if (!email.empty() && !LooksLikeEmail(email)) return school::UsageError("Invalid email..!");
        std::string problem;
        if (!Kelm_Login::CheckFields(*form, typed, email, problem)) return school::UsageError(problem);
        AWAIT_OR_FAIL(outcome.callback, [&](auto cb) { Methods::TryToRegister(form, cb); });
    }
    return Print(outcome, o.json);
}

// Downloads the record first for each of its three commands: download prints it, upload changes
// it, and similar takes it as the account to compare with. A failed download skips the second
// request and is printed as the result.
int WithRecord(const AccountOptions& o, const std::string& command) {
    auto record = std::make_shared<Kelm_AccountInfo>();
    Outcome outcome;
    if (command == "similar") outcome.similar = std::make_shared<std::vector<std::string>>();
    AWAIT_OR_FAIL(outcome.callback, [&](auto cb) { Methods::TryToDownload(record, o.id, cb); });
    if (command == "download") {
        outcome.record = record;
    } else if (!Kelm_ErrorHandling::IsAnError(outcome.callback)) {
        if (command == "upload") {
            // Only the named fields change; the others go back with the values just downloaded. A
            // wrong field name ends the command here, before anything is uploaded.
            if (auto problem = SetFields(*record, o.pairs, true)) return school::UsageError(*problem);
            AWAIT_OR_FAIL(outcome.callback, [&](auto cb) { Methods::TryToUpload(record, o.id, cb); });
        } else {
            AWAIT_OR_FAIL(outcome.callback, [&](auto cb) {
                Methods::TryToGetSimilar(record, o.fieldToCheck, o.fieldToReturn, outcome.similar, cb);
            });
        }
    }
    return Print(outcome, o.json);
}

#undef AWAIT_OR_FAIL

void Define(CLI::App& app) {
    auto options = std::make_shared<AccountOptions>();
    app.require_subcommand(1);
    app.add_flag("--json", options->json, "print the result as one line of JSON");
    auto leaf = [&app, options](const std::string& name, const std::string& summary, Step step) {
        CLI::App* sub = app.add_subcommand(name, summary);
        sub->callback([options, step] {
            school::Choose([options, step] {
                UseService();
                // As the board commands say it: what to do, and a wrong command line.
                if (Kelm_Credentials::phpScriptsLocation().empty())
                    return school::UsageError("no service address: give --service URL or set SCHOOL_SERVICE_URL");
                return step(*options);
            });
        });
        return sub;
    };

    auto* login = leaf("login", "sign in; prints the account id", Login);
    login->add_option("USER", options->user, "the user name")->required();
    login->add_option("PASSWORD", options->password,
                      "the password; better left out: it is then asked for without echo, or read from standard input");
    login->add_option("--password-file", options->passwordFile, "read the password from the first line of FILE")
        ->check(CLI::ExistingFile);
    login->footer("The password is asked for without echo on a terminal, else read from the first line of\n"
                  "standard input, unless --password-file names a file that holds it.");

    leaf("form", "download the registration form", [](const AccountOptions& o) { return FormOrRegister(o, false); });

    auto* reg = leaf("register", "fill in the registration form and register",
                     [](const AccountOptions& o) { return FormOrRegister(o, true); });
    reg->add_option("NAME=VALUE", options->pairs, "fields of the form to fill in (see: account form)")->required();
    reg->add_option("--password-file", options->passwordFile, "read the password from the first line of FILE")
        ->check(CLI::ExistingFile);
    reg->footer("Without password=VALUE among the fields, the password is asked for without echo on a terminal,\n"
                "else read from the first line of standard input, unless --password-file names a file that holds it.");

    auto* recover = leaf("recover", "ask for a password reset e-mail", Recover);
    recover->add_option("EMAIL", options->email, "the account's e-mail address")->required();

    auto* download = leaf("download", "download an account record",
                          [](const AccountOptions& o) { return WithRecord(o, "download"); });
    download->add_option("ID", options->id, "the account id")->required();

    auto* upload = leaf("upload", "change fields of an account record and upload it",
                        [](const AccountOptions& o) { return WithRecord(o, "upload"); });
    upload->add_option("ID", options->id, "the account id")->required();
    upload->add_option("NAME=VALUE", options->pairs, "fields to change (a password is sent as its digest)")->required();

    auto* similar = leaf("similar", "list FIELD_TO_RETURN of the accounts sharing FIELD_TO_CHECK",
                         [](const AccountOptions& o) { return WithRecord(o, "similar"); });
    similar->add_option("ID", options->id, "the account id")->required();
    similar->add_option("FIELD_TO_CHECK", options->fieldToCheck, "the field whose value the accounts share")->required();
    similar->add_option("FIELD_TO_RETURN", options->fieldToReturn, "the field to list")->required();
}

// Constructing this object before main is what adds the command; nothing else refers to it.
const school::CommandRegistrar registrar{"account", "sign in, register and edit accounts on the learning service",
                                         Define};

}  // namespace
