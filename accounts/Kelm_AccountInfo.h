#pragma once

#include <optional>
#include <vector>

#include "accounts/Kelm_CustomInfo.h"
#include "accounts/Kelm_MySQLField.h"

// One account record: the fields in the order the service sent them (and in which they are
// sent back), plus the custom info that travels in the "custominfo" field.
class Kelm_AccountInfo {
public:
    std::vector<Kelm_MySQLField> fields;
    std::optional<Kelm_CustomInfo> customInfo = Kelm_CustomInfo{};
};
