/*
 * Finds and changes record fields by name, moves custom info between its object and XML forms, and
 * starts the account requests. All name lookups go through GetIndex, so they share one matching
 * rule. The request functions have one shape: they give Kelm_CoroutineCaller::Run a lambda that
 * builds the routine, along with the caller's callback. The routine receives the callback that Run
 * passes to the lambda, not the caller's own.
 */
#include "accounts/Kelm_MySQLFieldMethods.h"

#include <utility>

#include "accounts/AccountText.h"
#include "accounts/Kelm_AccountManagement.h"
#include "accounts/Kelm_Login.h"
#include "accounts/Kelm_Methods.h"

// Searches from the front and gives -1 when nothing matches; callers must test for that before
// converting the result to an unsigned index.
int32_t Kelm_MySQLFieldMethods::GetIndex(const Fields& list, std::string_view name) {
    for (size_t i = 0; i < list.size(); ++i) {
        if (accounts_text::SameName(list[i].name, name)) return static_cast<int32_t>(i);
    }
    return -1;
}

// The pointer refers to an element inside the list, so it must not be kept across anything that
// adds, removes or reorders fields.
Kelm_MySQLField* Kelm_MySQLFieldMethods::GetField(Fields& list, std::string_view name) {
    const int32_t index = GetIndex(list, name);
    return index < 0 ? nullptr : &list[static_cast<size_t>(index)];
}

const Kelm_MySQLField* Kelm_MySQLFieldMethods::GetField(const Fields& list, std::string_view name) {
    const int32_t index = GetIndex(list, name);
    return index < 0 ? nullptr : &list[static_cast<size_t>(index)];
}

// A missing field and an empty one look the same here; the overload taking a record tells them
// apart.
std::string Kelm_MySQLFieldMethods::GetFieldValue(const Fields& list, std::string_view name) {
    const Kelm_MySQLField* field = GetField(list, name);
    return field ? field->stringValue : std::string();
}

// Returns a copy, so the result stays valid when the record changes later.
std::optional<std::string> Kelm_MySQLFieldMethods::GetFieldValue(const Kelm_AccountInfo& record,
                                                                 std::string_view name) {
    const Kelm_MySQLField* field = GetField(record.fields, name);
    if (!field) return std::nullopt;
    return field->stringValue;
}

// Replaces only the text; the type and flags stay, and the new value is not checked against them.
bool Kelm_MySQLFieldMethods::SetFieldValue(Fields& list, std::string_view name, std::string value) {
    Kelm_MySQLField* field = GetField(list, name);
    if (!field) return false;
    field->stringValue = std::move(value);
    return true;
}

bool Kelm_MySQLFieldMethods::SetFieldValue(Kelm_AccountInfo& record, std::string_view name, std::string value) {
    return SetFieldValue(record.fields, name, std::move(value));
}

// The heading names five columns, but each flag is printed only when set, so a field with neither
// shows just name, value and type.
std::string Kelm_MySQLFieldMethods::ToReadableString(const Kelm_AccountInfo& record) {
    std::string text = "(FieldName, Value, Type, Unique?, Required?)\n";
    for (const auto& field : record.fields) {
        text += "(" + field.name + ", " + field.stringValue + ", " + std::string(Kelm_MySQLFieldTypeName(field.type));
        if (field.mustBeUnique) text += ", MUST BE UNIQUE";
        if (field.isRequired) text += ", IS REQUIRED";
        text += ")\n";
    }
    return text;
}

bool Kelm_MySQLFieldMethods::SerializeCustomInfo(Kelm_AccountInfo& record) {
    // Both conditions are tested before the XML is built: the custom info is dereferenced below,
    // and without the field there would be nowhere to store the text.
    if (!record.customInfo || GetIndex(record.fields, "custominfo") < 0) return false;
    return SetFieldValue(record, "custominfo", Kelm_Methods::XmlSerializeToString(*record.customInfo));
}

bool Kelm_MySQLFieldMethods::DeSerializeCustomInfo(Kelm_AccountInfo& record) {
    const auto text = GetFieldValue(record, "custominfo");
    if (!text) return false;
    // An empty field is a normal case, not damage, so it gets default custom info without going
    // through the XML reader.
    if (text->empty()) {
        record.customInfo = Kelm_CustomInfo{};
        return true;
    }
    // Damaged game data must not make the whole record unusable.
    auto parsed = Kelm_Methods::XmlDeserializeFromString<Kelm_CustomInfo>(*text);
    // The parse error is dropped and the result is still true, so the caller cannot tell damaged
    // text from good text by the return value. The field keeps its old text until
    // SerializeCustomInfo overwrites it with whatever the custom info then holds.
    record.customInfo = parsed ? std::move(*parsed) : Kelm_CustomInfo{};
    return true;
}

void Kelm_MySQLFieldMethods::TryToLogin(std::string username, std::string password, Kelm_ResultCallback callback,
                                        std::optional<std::string> phpScriptsLocation) {
    // The lambda captures this function's parameters by reference and moves them out. It is
    // therefore valid only until this function returns, and can build a proper routine only once;
    // Run must not store it for later or call it again. The same holds for each request function
    // below.
    Kelm_CoroutineCaller::Run(
        [&](Kelm_ResultCallback done) {
            return Kelm_Login::TryToLogin(std::move(username), std::move(password), std::move(done),
                                          std::move(phpScriptsLocation));
        },
        std::move(callback));
}

void Kelm_MySQLFieldMethods::TryToDownloadRegistrationForm(std::shared_ptr<Kelm_AccountInfo> accountInfo,
                                                           Kelm_ResultCallback callback,
                                                           std::optional<std::string> phpScriptsLocation) {
    // The shared pointer is moved into the routine's parameter, while the caller's own copy still
    // refers to the same record. Changes the routine makes to the record are therefore visible to
    // the caller, who should read the result after the callback.
    Kelm_CoroutineCaller::Run(
        [&](Kelm_ResultCallback done) {
            return Kelm_Login::TryToDownloadRegistrationForm(std::move(accountInfo), std::move(done),
                                                             std::move(phpScriptsLocation));
        },
        std::move(callback));
}

void Kelm_MySQLFieldMethods::TryToRegister(std::shared_ptr<Kelm_AccountInfo> accountInfo, Kelm_ResultCallback callback,
                                           std::optional<std::string> phpScriptsLocation) {
    // Kelm_Login::CheckFields is not called at this point, so a screen that wants its message has
    // to call it beforehand.
    Kelm_CoroutineCaller::Run(
        [&](Kelm_ResultCallback done) {
            return Kelm_Login::TryToRegister(std::move(accountInfo), std::move(done), std::move(phpScriptsLocation));
        },
        std::move(callback));
}

void Kelm_MySQLFieldMethods::TryToRecoverPassword(std::string email, Kelm_ResultCallback callback,
                                                  std::optional<std::string> phpScriptsLocation) {
    // Needs only the e-mail text, so no account record has to exist when this request starts.
    Kelm_CoroutineCaller::Run(
        [&](Kelm_ResultCallback done) {
            return Kelm_Login::TryToRecoverPassword(std::move(email), std::move(done), std::move(phpScriptsLocation));
        },
        std::move(callback));
}

void Kelm_MySQLFieldMethods::TryToDownload(std::shared_ptr<Kelm_AccountInfo> accountInfo, int32_t accountId,
                                           Kelm_ResultCallback callback,
                                           std::optional<std::string> phpScriptsLocation) {
    // The record comes before the id in this function, but Kelm_AccountManagement takes the id
    // first; keep the swap when editing the call.
    Kelm_CoroutineCaller::Run(
        [&](Kelm_ResultCallback done) {
            return Kelm_AccountManagement::TryToDownloadAccountInfoFromDb(accountId, std::move(accountInfo),
                                                                          std::move(done),
                                                                          std::move(phpScriptsLocation));
        },
        std::move(callback));
}

void Kelm_MySQLFieldMethods::TryToUpload(std::shared_ptr<Kelm_AccountInfo> accountInfo, int32_t accountId,
                                         Kelm_ResultCallback callback, std::optional<std::string> phpScriptsLocation) {
    // The record is shared, not copied, so the caller should leave it alone until the callback has
    // run.
    Kelm_CoroutineCaller::Run(
        [&](Kelm_ResultCallback done) {
            return Kelm_AccountManagement::TryToUploadAccountInfoToDb(accountId, std::move(accountInfo),
                                                                      std::move(done), std::move(phpScriptsLocation));
        },
        std::move(callback));
}

void Kelm_MySQLFieldMethods::TryToGetSimilar(std::shared_ptr<Kelm_AccountInfo> accountInfo,
                                             std::string fieldNameToCheck, std::string fieldNameToReturn,
                                             std::shared_ptr<std::vector<std::string>> similarAccountInfo,
                                             Kelm_ResultCallback callback,
                                             std::optional<std::string> phpScriptsLocation) {
    // This test must come before Run, because the lambda moves the list away. The callback is
    // called directly here, before this function returns, so a caller must be ready to hear the
    // error during its own call. An empty callback is skipped, and the error then goes unreported.
    if (!similarAccountInfo) {
        if (callback) callback("error: no list given for the similar accounts");
        return;
    }
    Kelm_CoroutineCaller::Run(
        [&](Kelm_ResultCallback done) {
            // The list is shared with the caller, who has to keep a pointer to it to read the
            // names found, since the callback receives only a text.
            return Kelm_AccountManagement::TryToGetSimilarAccounts(
                std::move(accountInfo), std::move(fieldNameToCheck), std::move(fieldNameToReturn),
                std::move(similarAccountInfo), std::move(done), std::move(phpScriptsLocation));
        },
        std::move(callback));
}
