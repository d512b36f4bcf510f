#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "accounts/Kelm_AccountInfo.h"
#include "accounts/Kelm_CoroutineCaller.h"
#include "accounts/Kelm_LogType.h"
#include "accounts/Kelm_Methods.h"
#include "accounts/Kelm_MySQLFieldMethods.h"
#include "engine/routine/Routine.h"

// The requests on a signed-in account: download and upload of its record and the list of
// accounts that share a value with it. Every failure text begins with "error: ".
class Kelm_AccountManagement {
public:
    static constexpr std::string_view getAccountInfoPhp = "/getaccountinfo.php?";
    static constexpr std::string_view setAccountInfoPhp = "/setaccountinfo.php?";
    static constexpr std::string_view getSimilarAccountsPhp = "/getsimilaraccounts.php?";

    // Replaces the record's fields and then its custom info with what the service sent.
    static engine::Routine TryToDownloadAccountInfoFromDb(int32_t id, std::shared_ptr<Kelm_AccountInfo> accountInfo,
                                                          Kelm_ResultCallback callback,
                                                          std::optional<std::string> phpScriptsLocation);
    // Sends every field; rewrites "custominfo" first. Sends nothing without custom info, a
    // "custominfo" field, or with a required field empty.
    static engine::Routine TryToUploadAccountInfoToDb(int32_t id, std::shared_ptr<Kelm_AccountInfo> accountInfo,
                                                      Kelm_ResultCallback callback,
                                                      std::optional<std::string> phpScriptsLocation);
    // Fills `similarAccountsInfo` (only on success) with the `fieldNameToReturn` values of
    // the accounts whose `fieldNameToCheck` equals this record's.
    static engine::Routine TryToGetSimilarAccounts(std::shared_ptr<Kelm_AccountInfo> accountInfo,
                                                   std::string fieldNameToCheck, std::string fieldNameToReturn,
                                                   std::shared_ptr<std::vector<std::string>> similarAccountsInfo,
                                                   Kelm_ResultCallback callback,
                                                   std::optional<std::string> phpScriptsLocation);

    // A custom info of any record type kept as XML in the field `customInfoFieldName`; a
    // missing or empty field, or one that does not read as a T, gives a default T.
    template <class T>
    static T GetCustomInfo(const Kelm_AccountInfo& accountInfo, std::string_view customInfoFieldName) {
        const auto text = Kelm_MySQLFieldMethods::GetFieldValue(accountInfo, customInfoFieldName);
        if (!text || text->empty()) return T{};
        auto parsed = Kelm_Methods::XmlDeserializeFromString<T>(*text);
        return parsed ? std::move(*parsed) : T{};
    }
    // Nothing happens when the field is missing.
    template <class T>
    static void SetCustomInfo(Kelm_AccountInfo& accountInfo, const T& customInfo, std::string_view customInfoFieldName) {
        Kelm_MySQLFieldMethods::SetFieldValue(accountInfo, customInfoFieldName,
                                              Kelm_Methods::XmlSerializeToString(customInfo));
    }

private:
    static void Log(Kelm_LogType, std::string_view) {}
};
