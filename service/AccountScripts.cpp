/*
 * Answers the account requests: login, registration, reading and changing a record, comparing
 * accounts, activation and password reset. The handlers check their form values, call storage and
 * turn its result into a short reply text. Uploaded records pass through Collect, which resolves
 * their names against the field table before storage sees them. Register and RequestPasswordReset
 * make codes and mail them as links; Activate and ResetPassword find them again by digest and use
 * them up. A reply's signedIn holds the account id after a login, an activation or a registration
 * that needs no activation.
 */
#include "service/AccountScripts.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

#include "service/AccountFields.h"
#include "service/MailQueue.h"
#include "service/Outbox.h"
#include "service/PasswordHasher.h"
#include "service/RecordText.h"
#include "service/Storage.h"
#include "service/WireText.h"

namespace learning {
namespace {

// Texts in the form the client's error mapping reads (it looks for "mysql", "php",
// "1062", "for key '" and "')").
std::string DuplicateEntry(const std::string& value, std::string_view field) {
    // The unpaired ")" at the end belongs to the text the client searches for, so it must stay. A
    // clash on the e-mail address ends in "for key 'email')".
    return "MySQL error 1062: Duplicate entry '" + value + "' for key '" + std::string(field) + "')";
}
std::string UnknownColumn(const std::string& name, std::string_view where) {
    return "MySQL error 1054: Unknown column '" + name + "' in '" + std::string(where) + "'";
}
std::string EmptyColumn(std::string_view name) {
    return "MySQL error 1048: Column '" + std::string(name) + "' cannot be empty";
}
// Not "could not send": the client words that as a doubt about the address, and the
// address is not what is wrong.
constexpr std::string_view kMailNotConfigured = "PHP error: mail is not configured on this service";
constexpr std::string_view kNoSuchEmail = "MySQL error: Could not find the specified email";
constexpr std::string_view kUnreadableRecord = "error: the account record could not be read";
constexpr std::string_view kBadId = "error: the account id is not a number";
constexpr std::string_view kAnotherAccount = "(another account)";

// The unique test covers username and email, and LongText covers custominfo. The length test lets
// student1 to student5 through but not studentActive1, which has 14 characters.
bool IdentifiesAPerson(const AccountField& field) {
    const std::string_view name = field.name;
    return field.kind == FieldKind::Id || field.kind == FieldKind::LongText || field.unique ||
           name == "device" || (name.size() == 8 && name.substr(0, 7) == "student" && name[7] >= '1' && name[7] <= '5');
}

std::string NoAccount(std::int64_t id) { return "error: there is no account with id " + std::to_string(id); }

// Seconds since the Unix epoch. The expiry time of a code is computed from this clock, and
// TakeCode is given the same clock's time, so both must stay in the same unit.
std::int64_t Now() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

std::optional<std::int64_t> AccountId(const Params& form) {
    return ParseDecimal(UnescapeOnce(Param(form, "id")));
}

// The writable values of an uploaded record, checked against the field table. The id and
// the activation state are the service's own and are not taken from a record.
struct Collected {
    // Holds pairs of field index and normalised value. The password text is not among them; the
    // handlers add its hash afterwards.
    AccountChanges changes;
    // Tells a record that sent a password from one that left it out, for which SetAccountInfo sets
    // no new hash.
    bool passwordSent = false;
    std::string password;
    std::optional<std::string> error;
};

// Goes through the record in the order sent and stops at the first problem. The changes gathered
// up to then are still in the result, so a caller must test `error` before using them.
Collected Collect(const std::vector<RecordField>& record, bool registering) {
    const auto fields = AccountFields();
    Collected out;
    std::vector<bool> seen(fields.size(), false);
    for (const auto& sent : record) {
        auto index = FindAccountField(sent.name);
        if (!index) {
            out.error = UnknownColumn(sent.name, "field list");
            return out;
        }
        const AccountField& field = fields[*index];
        // Names are compared without regard to case, so "Email" and "EMAIL" reach the same index
        // and the second one is refused. Without this check the changes could hold two values for
        // one field.
        if (seen[*index]) {
            out.error = "MySQL error 1110: Column '" + std::string(field.name) + "' specified twice";
            return out;
        }
        seen[*index] = true;
        // An id or isactive is dropped without an error, so a client can send back the whole
        // record that GetAccountInfo gave it.
        if (!field.Writable()) continue;
        if (field.kind == FieldKind::Password) {
            out.passwordSent = true;
            out.password = sent.value;
            if (out.password.empty()) {
                out.error = EmptyColumn(field.name);
                return out;
            }
            continue;
        }
        std::string value = sent.value;
        if (auto problem = NormaliseFieldValue(field, value)) {
            out.error = *problem;
            return out;
        }
        // This holds for updates as well: a record may leave out the e-mail address, but may not
        // send it empty.
        if (field.required && value.empty()) {
            out.error = EmptyColumn(field.name);
            return out;
        }
        out.changes.values.emplace_back(*index, std::move(value));
    }
    // A new account needs username, password and email, so a required field that was not sent is
    // reported like an empty one. An update skips this and may carry a few fields alone.
    if (registering) {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (fields[i].required && !seen[i]) {
                out.error = EmptyColumn(fields[i].name);
                return out;
            }
        }
    }
    return out;
}

// Finds the value to quote in a duplicate-entry message. The reference points into `changes`, or
// to the static empty string when the field was not sent, so it must not outlive `changes`.
const std::string& SentValue(const AccountChanges& changes, const std::string& fieldName) {
    static const std::string none;
    auto index = FindAccountField(fieldName);
    for (const auto& [i, value] : changes.values) {
        if (index && i == *index) return value;
    }
    return none;
}

// The title is escaped here but the body is inserted as it stands, so the caller must pass
// finished HTML.
std::string Page(std::string_view title, std::string_view body) {
    return "<!doctype html><html><head><meta charset=\"utf-8\"><title>" + HtmlEscape(title) +
           "</title></head><body>" + std::string(body) + "</body></html>";
}

}  // namespace

AccountScripts::AccountScripts(Storage& storage, Outbox& outbox, MailQueue& mails, const PasswordHasher& hasher,
                               AccountSettings settings, Log log)
    : storage_(storage),
      outbox_(outbox),
      mails_(mails),
      hasher_(hasher),
      settings_(std::move(settings)),
      log_(std::move(log)) {}

// The detail goes to the log alone, while the client gets a fixed text. The log is optional, hence
// the test before the call.
Reply AccountScripts::StorageFailure(const std::string& detail) {
    if (log_) log_("storage failure: " + detail);
    return Reply::Text("MySQL error 1030: Got an error from the storage engine");
}

Reply AccountScripts::CheckLogin(const Params& form) {
    // The login screens send the e-mail address in "username"; both are accepted.
    const std::string name = Param(form, "username");
    // This is the digest the client made of the typed password, not the password itself.
    // ResetPassword builds the same digest before hashing, so that both ways fit the same stored
    // hash.
    const std::string digest = Param(form, "password");
    if (name.empty() || digest.empty()) return Reply::Text("-2");
    auto candidates = storage_.FindLogin(name);
    if (!candidates) return StorageFailure(candidates.detail);
    // With no candidate the loop below does not run, and an unknown name gets the same "-2" as a
    // wrong password.
    if (candidates.value.empty()) hasher_.VerifyNothing(digest);
    // A name can bring several candidates, so a hash that does not fit moves on to the next one.
    // The first that fits decides. "-1" for an inactive account is sent only after its password
    // was right, so a wrong password does not reveal that state.
    for (const auto& candidate : candidates.value) {
        if (!hasher_.Verify(candidate.passwordHash, digest)) continue;
        if (!candidate.active) return Reply::Text("-1");
        Reply reply = Reply::Text(std::to_string(candidate.id));
        reply.signedIn = candidate.id;
        return reply;
    }
    return Reply::Text("-2");
}

Reply AccountScripts::GetRegistrationForm(const Params&) {
    // The defaults stand in for the values, so the form has the same layout as a downloaded
    // account record.
    RecordTextWriter writer;
    for (const auto& field : AccountFields())
        writer.Add(field.name, field.defaultValue, field.sqlType, field.unique, field.required);
    return Reply::Text(writer.Text());
}

Reply AccountScripts::Register(const Params& form) {
    auto record = ReadRecordText(Param(form, "newAccountInfo"));
    if (!record) return Reply::Text(std::string(kUnreadableRecord));
    Collected collected = Collect(*record, true);
    if (collected.error) return Reply::Text(*collected.error);
    // Collect was called for a registration, so a password has been sent and is not empty.
    collected.changes.passwordHash = hasher_.Hash(collected.password);
    if (!collected.changes.passwordHash) return Reply::Text("error: the password could not be stored");

    // Whether a new account must be activated is the service's setting; the flag the
    // client sends along is not trusted with that decision.
    if (!settings_.requireActivation) {
        auto created = storage_.CreateAccount(collected.changes, true);
        // Duplicate is handled before the general failure so that the user learns which field
        // clashed.
        if (created.error == StoreError::Duplicate)
            return Reply::Text(DuplicateEntry(SentValue(collected.changes, created.field), created.field));
        if (!created) return StorageFailure(created.detail);
        Reply reply = Reply::Text("success: new account registered");
        reply.signedIn = created.value;
        return reply;
    }
    // Asked before anything is stored, so that a service without mail does not create an account
    // whose activation link cannot be sent.
    if (!outbox_.CanSend()) return Reply::Text(std::string(kMailNotConfigured));

    const std::string code = NewCode();
    // The link carries the code itself, while the lookup uses its digest: Activate computes the
    // digest again from the code in the link.
    CodeMail activation{CodeKind::Activation, CodeDigest(code), Now() + settings_.activationLifetimeSeconds,
                        Mail{"activation", SentValue(collected.changes, "email"), "Activate your account",
                             "Open this link to activate your account: ",
                             settings_.baseUrl + "activate.php?code=" + code}};
    activation.mail.body += activation.mail.link;
    // Account, code and mail are handed over in one call. The result holds both the new account's
    // id and the queued mail, which the steps below need for sending or for taking the account
    // back.
    auto created = storage_.CreateAccountWithMail(collected.changes, activation);
    if (created.error == StoreError::Duplicate)
        return Reply::Text(DuplicateEntry(SentValue(collected.changes, created.field), created.field));
    if (!created) return StorageFailure(created.detail);
    // An optional hook, called at the point where the account is stored but its mail has not been
    // sent.
    if (settings_.fault) settings_.fault("registration-committed");
    if (!mails_.Send(created.value.mail)) {
        // The outbox refuses it now: take the account back (its code and queued mail go with
        // it), so the user can simply register again instead of holding a name for good.
        (void)storage_.DeleteAccount(created.value.account);
        return Reply::Text("PHP error: Could not send the activation mail");
    }
    return Reply::Text("success: new account registered");
}

Reply AccountScripts::RequestPasswordReset(const Params& form) {
    const std::string email = UnescapeOnce(Param(form, "email"));
    if (email.empty()) return Reply::Text(std::string(kNoSuchEmail));
    auto found = storage_.FindByEmail(email);
    if (!found) return StorageFailure(found.detail);
    if (!found.value) return Reply::Text(std::string(kNoSuchEmail));
    if (!outbox_.CanSend()) return Reply::Text(std::string(kMailNotConfigured));

    const std::string code = NewCode();
    // Kept in a variable of its own because it is needed again to withdraw the code when the mail
    // is refused.
    const std::string digest = CodeDigest(code);
    CodeMail reset{CodeKind::PasswordReset, digest, Now() + settings_.resetLifetimeSeconds,
                   Mail{"password-reset", email, "Reset your password", "Open this link to choose a new password: ",
                        settings_.baseUrl + "resetpassword.php?code=" + code}};
    reset.mail.body += reset.mail.link;
    auto queued = storage_.StoreCodeWithMail(reset, *found.value);
    if (!queued) return StorageFailure(queued.detail);
    // On a refusal the code is used up and the queued mail deleted, so the link cannot arrive or
    // work later. The results are ignored because the user gets the same error either way.
    if (!mails_.Send(queued.value)) {
        (void)storage_.TakeCode(CodeKind::PasswordReset, digest, Now());
        (void)storage_.DeleteQueuedMail(queued.value);
        return Reply::Text("PHP error: Could not send the password reset mail");
    }
    return Reply::Text("success: a password reset link was mailed");
}

Reply AccountScripts::GetAccountInfo(const Params& form) {
    auto id = AccountId(form);
    if (!id) return Reply::Text(std::string(kBadId));
    auto account = storage_.GetAccount(*id);
    if (account.error == StoreError::NotFound) return Reply::Text(NoAccount(*id));
    if (!account) return StorageFailure(account.detail);
    const auto fields = AccountFields();
    RecordTextWriter writer;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const auto& field = fields[i];
        // The stored password value is not sent; a marker takes its place. SetAccountInfo
        // recognises the marker, so a record that is downloaded, edited and sent back keeps its
        // password.
        const std::string_view value =
            field.kind == FieldKind::Password ? PasswordHasher::kUnchangedMarker : std::string_view(account.value.values[i]);
        writer.Add(field.name, value, field.sqlType, field.unique, field.required);
    }
    return Reply::Text(writer.Text());
}

Reply AccountScripts::SetAccountInfo(const Params& form) {
    auto id = AccountId(form);
    if (!id) return Reply::Text(std::string(kBadId));
    auto record = ReadRecordText(Param(form, "info"));
    if (!record) return Reply::Text(std::string(kUnreadableRecord));
    Collected collected = Collect(*record, false);
    if (collected.error) return Reply::Text(*collected.error);
    // A missing password and the marker both leave passwordHash unset. Without the marker test,
    // saving a downloaded record would turn the marker itself into the new password.
    if (collected.passwordSent && collected.password != PasswordHasher::kUnchangedMarker) {
        collected.changes.passwordHash = hasher_.Hash(collected.password);
        if (!collected.changes.passwordHash) return Reply::Text("error: the password could not be stored");
    }
    auto updated = storage_.UpdateAccount(*id, collected.changes);
    if (updated.error == StoreError::NotFound) return Reply::Text(NoAccount(*id));
    if (updated.error == StoreError::Duplicate)
        return Reply::Text(DuplicateEntry(SentValue(collected.changes, updated.field), updated.field));
    if (!updated) return StorageFailure(updated.detail);
    return Reply::Text("success: account info saved");
}

// Returns one field of the accounts whose other field matches a value. `askers` are the account
// ids on whose behalf the request is made; they decide which matches may be shown by name.
Reply AccountScripts::GetSimilarAccounts(const Params& form, const std::vector<std::int64_t>& askers) {
    const std::string checkName = UnescapeOnce(Param(form, "fieldNameToCheck"));
    const std::string value = UnescapeOnce(Param(form, "fieldValueToMatch"));
    const std::string returnName = UnescapeOnce(Param(form, "fieldNameToReturn"));
    auto check = FindAccountField(checkName);
    if (!check) return Reply::Text(UnknownColumn(checkName, "where clause"));
    auto give = FindAccountField(returnName);
    if (!give) return Reply::Text(UnknownColumn(returnName, "field list"));
    const auto fields = AccountFields();
    // Both directions are refused, as comparing alone would already let a caller test guesses.
    if (fields[*check].kind == FieldKind::Password || fields[*give].kind == FieldKind::Password)
        return Reply::Text("error: passwords are neither compared nor returned");
    // A unique field matches one account at most: asking would only tell whether some
    // e-mail address or user name has an account here.
    if (fields[*check].unique || fields[*check].kind == FieldKind::Id)
        return Reply::Text("error: accounts are not compared by " + std::string(fields[*check].name));
    auto similar = storage_.FindSimilar(*check, value, *give);
    if (!similar) return StorageFailure(similar.detail);
    // What names a person (user names, e-mails, the children's names, the device, the
    // custom info, the id) is answered for the asking account only; every other match is
    // counted but stays anonymous.
    if (IdentifiesAPerson(fields[*give])) {
        std::vector<bool> shown(similar.value.size(), false);
        for (std::int64_t asker : askers) {
            auto self = storage_.GetAccount(asker);
            // An asker that cannot be read, or whose own account does not have the compared value,
            // is not among the matches and uncovers nothing.
            if (!self || self.value.values[*check] != value) continue;
            for (std::size_t i = 0; i < similar.value.size(); ++i) {
                // One asker uncovers one entry. With the matches "Ann", "Bob", "Ann" and one asker
                // called "Ann", the first entry is shown and the other two become "(another
                // account)". A second asker called "Ann" would skip the first entry and uncover
                // the third.
                if (shown[i] || similar.value[i] != self.value.values[*give]) continue;
                shown[i] = true;
                break;
            }
        }
        for (std::size_t i = 0; i < similar.value.size(); ++i)
            if (!shown[i]) similar.value[i] = std::string(kAnotherAccount);
    }
    return Reply::Text(RecordTextWriter::JoinValues(similar.value));
}

Reply AccountScripts::Activate(const Params& query) {
    const std::string code = Param(query, "code");
    // A malformed code is answered with 400 before storage is asked; a well-formed one that is not
    // found gets 404.
    if (!LooksLikeCode(code)) return Reply::Text("error: this activation link is not valid", 400);
    // Taking the code uses it up, so opening the link a second time gives 404. The kind is passed
    // along with the digest to keep activation codes apart from password reset codes.
    auto account = storage_.TakeCode(CodeKind::Activation, CodeDigest(code), Now());
    if (!account) return StorageFailure(account.detail);
    if (!account.value) return Reply::Text("error: this activation link is not valid or was used already", 404);
    auto activated = storage_.SetAccountActive(*account.value, true);
    if (!activated) return StorageFailure(activated.detail);
    Reply reply = Reply::Text("success: your account is active, you can log in now");
    reply.signedIn = *account.value;
    return reply;
}

// Checks the form of the code but does not look it up, so opening the page does not use up the
// link. A code that is expired or already used is noticed when ResetPassword receives the form.
Reply AccountScripts::ResetPasswordForm(const Params& query) {
    const std::string code = Param(query, "code");
    if (!LooksLikeCode(code)) return Reply::Text("error: this password reset link is not valid", 400);
    // The code is plain hexadecimal (checked above), so it can stand in the page as it is.
    return Reply::Html(Page("Choose a new password",
                            "<form method=\"post\" action=\"resetpassword.php\">"
                            "<input type=\"hidden\" name=\"code\" value=\"" +
                                code +
                                "\">"
                                "<p><label>New password <input type=\"password\" name=\"password\"></label></p>"
                                "<p><label>Confirm <input type=\"password\" name=\"confirm\"></label></p>"
                                "<p><button type=\"submit\">Save</button></p></form>"));
}

Reply AccountScripts::ResetPassword(const Params& form) {
    const std::string code = Param(form, "code");
    const std::string password = Param(form, "password");
    if (!LooksLikeCode(code)) return Reply::Text("error: this password reset link is not valid", 400);
    if (password.empty()) return Reply::Text("error: the new password is empty", 400);
    if (password != Param(form, "confirm")) return Reply::Text("error: the two passwords differ", 400);
    // Comes after the checks on the typed passwords, so that a mistyped confirmation does not cost
    // the user the link.
    auto account = storage_.TakeCode(CodeKind::PasswordReset, CodeDigest(code), Now());
    if (!account) return StorageFailure(account.detail);
    if (!account.value) return Reply::Text("error: this password reset link is not valid or was used already", 404);
    AccountChanges changes;
    // Logins send the digest of the typed password, so the digest is what is hashed.
    changes.passwordHash = hasher_.Hash(PasswordHasher::ClientDigest(password));
    if (!changes.passwordHash) return Reply::Text("error: the password could not be stored", 500);
    // The new hash is stored before the sessions are ended. In the other order, the old password
    // could open a new session in between.
    auto updated = storage_.UpdateAccount(*account.value, changes);
    if (!updated) return StorageFailure(updated.detail);
    // Whoever was signed in with the old password is signed out.
    if (auto ended = storage_.EndSessions(*account.value); !ended) return StorageFailure(ended.detail);
    // signedIn stays unset here, so the user logs in with the new password.
    return Reply::Text("success: your password was changed");
}

}  // namespace learning
