// The custom info that rides in an account's "custominfo" field, read from any text. Reading
// always succeeds: a document that is not a custom info leaves the default one, never a partly
// read one. Whatever was read, written into the field and read again, is the same custom info,
// and writing it a second time gives the same text.

#include <cstdint>
#include <string>
#include <string_view>

#include "accounts/Kelm_Methods.h"
#include "accounts/Kelm_MySQLFieldMethods.h"
#include "fuzz/support/FuzzCheck.h"

namespace {

bool Same(const Kelm_CustomInfo& a, const Kelm_CustomInfo& b) {
    return a.playerClass == b.playerClass && a.levels == b.levels && a.stats == b.stats;
}

Kelm_AccountInfo WithCustomInfo(std::string value) {
    Kelm_AccountInfo record;
    record.fields.emplace_back("username", "ada", Kelm_MySQLFieldType::Varchar, true, true, "");
    record.fields.emplace_back("CustomInfo", std::move(value), Kelm_MySQLFieldType::LongText, false, false, "");
    return record;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Kelm_AccountInfo record = WithCustomInfo(text);
    FUZZ_REQUIRE(Kelm_MySQLFieldMethods::DeSerializeCustomInfo(record));
    FUZZ_REQUIRE(record.customInfo);
    auto direct = Kelm_Methods::XmlDeserializeFromString<Kelm_CustomInfo>(text);
    FUZZ_REQUIRE(Same(*record.customInfo, direct ? *direct : Kelm_CustomInfo{}));

    FUZZ_REQUIRE(Kelm_MySQLFieldMethods::SerializeCustomInfo(record));
    const std::string written = Kelm_MySQLFieldMethods::GetFieldValue(record.fields, "custominfo");
    Kelm_AccountInfo reread = WithCustomInfo(written);
    FUZZ_REQUIRE(Kelm_MySQLFieldMethods::DeSerializeCustomInfo(reread));
    FUZZ_REQUIRE(Same(*reread.customInfo, *record.customInfo), written);
    FUZZ_REQUIRE(Kelm_MySQLFieldMethods::SerializeCustomInfo(reread));
    FUZZ_REQUIRE(Kelm_MySQLFieldMethods::GetFieldValue(reread.fields, "custominfo") == written, written);
    return 0;
}
