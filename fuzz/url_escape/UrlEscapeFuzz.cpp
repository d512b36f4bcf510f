// The client's URL escaping against any bytes. The escaped text is made of unreserved
// characters, "+" and "%" with two lowercase hex digits only; each byte takes the one form its
// class gives it (a blank "+", a byte of the escaped set "%xx", any other byte itself), so
// undoing the forms gives the input back; and the service's own unescaping, which the forms
// and values of the account scripts go through, gives the input back as well.

#include <cstdint>
#include <string>
#include <string_view>

#include "accounts/UrlEscape.h"
#include "fuzz/support/FuzzCheck.h"
#include "service/WireText.h"

namespace {

// Control bytes, bytes beyond ASCII and these 25 characters are escaped.
bool Escaped(unsigned char byte) {
    constexpr std::string_view kPunctuation = "@&;:<>=?\"'/\\!#%+$,{}|^[]`";
    return byte < 0x20 || byte > 0x7E || kPunctuation.find(char(byte)) != std::string_view::npos;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;  // upper case is not what this escaping writes
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string escaped = UrlEscape(input);

    std::string undone;
    for (size_t i = 0; i < escaped.size(); ++i) {
        const auto c = static_cast<unsigned char>(escaped[i]);
        if (c == '+') {
            undone += ' ';
        } else if (c == '%') {
            FUZZ_REQUIRE(i + 2 < escaped.size(), escaped);
            const int high = HexValue(escaped[i + 1]), low = HexValue(escaped[i + 2]);
            FUZZ_REQUIRE(high >= 0 && low >= 0, escaped);
            const auto byte = static_cast<unsigned char>(high * 16 + low);
            FUZZ_REQUIRE(Escaped(byte), "a byte was escaped that stays as it is: " + escaped);
            undone += char(byte);
            i += 2;
        } else {
            FUZZ_REQUIRE(!Escaped(c) && c != ' ', "a byte was left that must be escaped: " + escaped);
            undone += char(c);
        }
    }
    FUZZ_REQUIRE(undone == input, escaped);
    FUZZ_REQUIRE(learning::UnescapeOnce(escaped) == input, escaped);
    return 0;
}
