// The account record text reader against any text. A text either reads as a whole record or
// is refused. What reads, written again by the service's record writer (five parts a field,
// the SQL type name and the flags), reads back to the same fields; and the client's own
// two-part text of the record, read by the service, gives every name and value in order.
// Field lookup by name finds, for each field, the first field of that name in any case.

#include <cstdint>
#include <string>
#include <string_view>

#include "accounts/AccountText.h"
#include "accounts/Kelm_Methods.h"
#include "accounts/Kelm_MySQLFieldHelper.h"
#include "accounts/Kelm_MySQLFieldMethods.h"
#include "fuzz/support/FuzzCheck.h"
#include "service/RecordText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto record = Kelm_Methods::ToAccountInfo(text);
    if (!record) return 0;
    const auto& fields = record->fields;

    learning::RecordTextWriter writer;
    for (const auto& field : fields)
        writer.Add(field.name, field.stringValue, Kelm_MySQLFieldHelper::GetMySQLType(field.type).value_or(""),
                   field.mustBeUnique, field.isRequired);
    auto reread = Kelm_Methods::ToAccountInfo(writer.Text());
    FUZZ_REQUIRE(reread, reread.error());
    FUZZ_REQUIRE(reread->fields == fields, writer.Text());

    auto sent = Kelm_Methods::AccInfoToString(*record, false);
    FUZZ_REQUIRE(sent);
    auto received = learning::ReadRecordText(*sent);
    FUZZ_REQUIRE(received && received->size() == fields.size(), *sent);
    for (size_t i = 0; i < fields.size(); ++i) {
        FUZZ_REQUIRE((*received)[i].name == fields[i].name && (*received)[i].value == fields[i].stringValue, *sent);

        const int32_t first = Kelm_MySQLFieldMethods::GetIndex(fields, fields[i].name);
        FUZZ_REQUIRE(first >= 0 && size_t(first) <= i);
        FUZZ_REQUIRE(accounts_text::SameName(fields[size_t(first)].name, fields[i].name));
        for (int32_t j = 0; j < first; ++j) FUZZ_REQUIRE(!accounts_text::SameName(fields[size_t(j)].name, fields[i].name));
    }
    return 0;
}
