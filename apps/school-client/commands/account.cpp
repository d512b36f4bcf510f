// school-client account <command> [--json]: the account requests of the learning service,
// each run through its public entry point on a real frame loop.

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "accounts/Kelm_Credentials.h"
#include "accounts/Kelm_ErrorHandling.h"
#include "accounts/Kelm_Methods.h"
#include "accounts/Kelm_MySQLFieldMethods.h"
#include "apps/school-client/ClientLoop.h"
#include "apps/school-client/CommandRegistry.h"
#include "engine/data/Numbers.h"
#include "engine/data/Text.h"

namespace {

using Methods = Kelm_MySQLFieldMethods;
using Args = std::vector<std::string>;

// Beyond the HTTP client's own time limit, so that a reply or its failure always comes first.
constexpr double kReplyTimeoutSeconds = 330;

constexpr const char* kUsage =
    "usage: school-client [--service URL] [--data DIR] account <command> [--json]\n"
    "  login USER PASSWORD              sign in; prints the account id\n"
    "  form                             download the registration form\n"
    "  register NAME=VALUE...           fill in the registration form and register\n"
    "  recover EMAIL                    ask for a password reset e-mail\n"
    "  download ID                      download an account record\n"
    "  upload ID NAME=VALUE...          change fields of an account record and upload it\n"
    "  similar ID FIELD_TO_CHECK FIELD_TO_RETURN\n"
    "                                   list FIELD_TO_RETURN of the accounts sharing FIELD_TO_CHECK\n";

int Usage(const std::string& problem) {
    if (!problem.empty()) std::fprintf(stderr, "school-client account: %s\n", problem.c_str());
    std::fputs(kUsage, stderr);
    return 2;
}

// Runs one account operation and waits for its callback.
std::string Await(const std::function<void(Kelm_ResultCallback)>& start) {
    std::optional<std::string> reply;
    start([&](const std::string& text) { reply = text; });
    if (!school::RunFramesUntil([&] { return reply.has_value(); }, kReplyTimeoutSeconds)) {
        return "error: no reply from the learning service";
    }
    return *reply;
}

struct Outcome {
    std::string callback;
    std::shared_ptr<Kelm_AccountInfo> record;             // printed for form and download
    std::shared_ptr<std::vector<std::string>> similar;    // printed for similar
};

// NAME=VALUE pairs set on the record; a field the record does not have is a usage error,
// since nothing would be sent for it.
std::optional<std::string> SetFields(Kelm_AccountInfo& record, const Args& pairs, bool digestPassword) {
    for (const auto& pair : pairs) {
        const size_t equals = pair.find('=');
        if (equals == std::string::npos || equals == 0) return "expected NAME=VALUE, got \"" + pair + "\"";
        const std::string name = pair.substr(0, equals);
        std::string value = pair.substr(equals + 1);
        // As the account panel does: only the digest of a new password is ever sent.
        if (digestPassword && engine::data::ToLower(name) == "password") {
            value = Kelm_Methods::Hash(value);
        }
        if (!Methods::SetFieldValue(record, name, std::move(value))) return "the record has no field \"" + name + "\"";
    }
    return std::nullopt;
}

std::optional<int32_t> AccountId(const std::string& text) { return engine::data::ParseInt32(text); }

nlohmann::json FieldsJson(const Kelm_AccountInfo& record) {
    auto fields = nlohmann::json::array();
    for (const auto& field : record.fields) {
        fields.push_back({{"name", field.name},
                          {"value", field.stringValue},
                          {"type", std::string(Kelm_MySQLFieldTypeName(field.type))},
                          {"mustBeUnique", field.mustBeUnique},
                          {"isRequired", field.isRequired}});
    }
    return fields;
}

void Print(const Outcome& outcome, bool json) {
    const bool failed = Kelm_ErrorHandling::IsAnError(outcome.callback);
    if (json) {
        nlohmann::ordered_json out = {{"callback", outcome.callback}, {"error", failed}};
        if (outcome.record) out["fields"] = FieldsJson(*outcome.record);
        if (outcome.similar) out["similar"] = *outcome.similar;
        // Texts from the service need not be valid UTF-8; they are shown, not refused.
        std::printf("%s\n", out.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace).c_str());
        return;
    }
    std::printf("%s\n", outcome.callback.c_str());
    if (outcome.record && !failed) {
        for (const auto& field : outcome.record->fields) {
            std::printf("  %-16s %s  (%s%s%s)\n", field.name.c_str(), field.stringValue.c_str(),
                        std::string(Kelm_MySQLFieldTypeName(field.type)).c_str(),
                        field.mustBeUnique ? ", unique" : "", field.isRequired ? ", required" : "");
        }
    }
    if (outcome.similar && !failed) {
        for (const auto& value : *outcome.similar) std::printf("  %s\n", value.c_str());
    }
}

int Run(const Args& all) {
    Args args;
    bool json = false;
    for (const auto& arg : all) {
        if (arg == "--json") json = true;
        else args.push_back(arg);
    }
    if (args.empty()) return Usage("");
    const std::string command = args[0];
    const Args rest(args.begin() + 1, args.end());

    const auto& options = school::ClientOptions::Current();
    if (options.serviceGiven) Kelm_Credentials::SetPhpScriptsLocation(options.serviceUrl);

    Outcome outcome;
    if (command == "login") {
        if (rest.size() != 2) return Usage("login needs USER and PASSWORD");
        outcome.callback = Await([&](auto cb) { Methods::TryToLogin(rest[0], rest[1], cb); });
    } else if (command == "recover") {
        if (rest.size() != 1) return Usage("recover needs EMAIL");
        outcome.callback = Await([&](auto cb) { Methods::TryToRecoverPassword(rest[0], cb); });
    } else if (command == "form" || command == "register") {
        if (command == "form" && !rest.empty()) return Usage("form takes no arguments");
        if (command == "register" && rest.empty()) return Usage("register needs NAME=VALUE for the fields to fill in");
        auto form = std::make_shared<Kelm_AccountInfo>();
        outcome.callback = Await([&](auto cb) { Methods::TryToDownloadRegistrationForm(form, cb); });
        if (command == "form") {
            outcome.record = form;
        } else if (!Kelm_ErrorHandling::IsAnError(outcome.callback)) {
            if (auto problem = SetFields(*form, rest, false)) return Usage(*problem);
            outcome.callback = Await([&](auto cb) { Methods::TryToRegister(form, cb); });
        }
    } else if (command == "download" || command == "upload" || command == "similar") {
        if (rest.empty()) return Usage(command + " needs an account ID");
        const auto id = AccountId(rest[0]);
        if (!id) return Usage("the account ID must be a whole number, not \"" + rest[0] + "\"");
        if (command == "download" && rest.size() != 1) return Usage("download takes only ID");
        if (command == "upload" && rest.size() < 2) return Usage("upload needs NAME=VALUE for the fields to change");
        if (command == "similar" && rest.size() != 3) return Usage("similar needs ID FIELD_TO_CHECK FIELD_TO_RETURN");
        auto record = std::make_shared<Kelm_AccountInfo>();
        if (command == "similar") outcome.similar = std::make_shared<std::vector<std::string>>();
        outcome.callback = Await([&](auto cb) { Methods::TryToDownload(record, *id, cb); });
        if (command == "download") {
            outcome.record = record;
        } else if (!Kelm_ErrorHandling::IsAnError(outcome.callback)) {
            if (command == "upload") {
                if (auto problem = SetFields(*record, Args(rest.begin() + 1, rest.end()), true)) return Usage(*problem);
                outcome.callback = Await([&](auto cb) { Methods::TryToUpload(record, *id, cb); });
            } else {
                outcome.callback =
                    Await([&](auto cb) { Methods::TryToGetSimilar(record, rest[1], rest[2], outcome.similar, cb); });
            }
        }
    } else {
        return Usage("unknown account command \"" + command + "\"");
    }
    Print(outcome, json);
    return Kelm_ErrorHandling::IsAnError(outcome.callback) ? 1 : 0;
}

const school::CommandRegistrar registrar{"account", "sign in, register and edit accounts on the learning service",
                                         Run};

}  // namespace
