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

// Field access by name (names match without regard to case; the first match wins) and the
// entry points of the account requests. Every entry point runs its request on a runner of
// its own and calls back exactly once; an absent `phpScriptsLocation` means the configured
// base address.
class Kelm_MySQLFieldMethods {
public:
    using Fields = std::vector<Kelm_MySQLField>;

    static int32_t GetIndex(const Fields& list, std::string_view name);
    static Kelm_MySQLField* GetField(Fields& list, std::string_view name);
    static const Kelm_MySQLField* GetField(const Fields& list, std::string_view name);
    // "" when there is no such field.
    static std::string GetFieldValue(const Fields& list, std::string_view name);
    // Nothing when there is no such field.
    static std::optional<std::string> GetFieldValue(const Kelm_AccountInfo& record, std::string_view name);
    // Never adds a field: false, and no change, when there is none of that name.
    static bool SetFieldValue(Fields& list, std::string_view name, std::string value);
    static bool SetFieldValue(Kelm_AccountInfo& record, std::string_view name, std::string value);

    static std::string ToReadableString(const Kelm_AccountInfo& record);
    // Custom info into the "custominfo" field; false, and no change, without either.
    static bool SerializeCustomInfo(Kelm_AccountInfo& record);
    // "custominfo" field into the custom info; false without the field. An empty value, or
    // one that is not a custom info document, gives a default custom info.
    static bool DeSerializeCustomInfo(Kelm_AccountInfo& record);

    static void TryToLogin(std::string username, std::string password, Kelm_ResultCallback callback,
                           std::optional<std::string> phpScriptsLocation = std::nullopt);
    static void TryToDownloadRegistrationForm(std::shared_ptr<Kelm_AccountInfo> accountInfo,
                                              Kelm_ResultCallback callback,
                                              std::optional<std::string> phpScriptsLocation = std::nullopt);
    static void TryToRegister(std::shared_ptr<Kelm_AccountInfo> accountInfo, Kelm_ResultCallback callback,
                              std::optional<std::string> phpScriptsLocation = std::nullopt);
    static void TryToRecoverPassword(std::string email, Kelm_ResultCallback callback,
                                     std::optional<std::string> phpScriptsLocation = std::nullopt);
    static void TryToDownload(std::shared_ptr<Kelm_AccountInfo> accountInfo, int32_t accountId,
                              Kelm_ResultCallback callback,
                              std::optional<std::string> phpScriptsLocation = std::nullopt);
    static void TryToUpload(std::shared_ptr<Kelm_AccountInfo> accountInfo, int32_t accountId,
                            Kelm_ResultCallback callback, std::optional<std::string> phpScriptsLocation = std::nullopt);
    // Without a result list no request starts and no runner is made; the callback still
    // hears why.
    static void TryToGetSimilar(std::shared_ptr<Kelm_AccountInfo> accountInfo, std::string fieldNameToCheck,
                                std::string fieldNameToReturn,
                                std::shared_ptr<std::vector<std::string>> similarAccountInfo,
                                Kelm_ResultCallback callback,
                                std::optional<std::string> phpScriptsLocation = std::nullopt);

private:
    static void Log(Kelm_LogType, std::string_view) {}
};
