#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace engine::web {

// Percent-encoding of text, byte by byte: a byte of the escaped set becomes "%" and two
// hexadecimal digits, a space becomes "+" or "%20", every other byte stays as it is. Each place
// that escapes text picks one of the encodings below, so the bytes a peer receives are decided
// in one spot.
class PercentEncoding {
public:
    enum class Space { Percent, Plus };
    enum class Digits { Upper, Lower };

    // `escaped[b]` tells whether byte b is escaped; a space follows `space` whatever the table says.
    constexpr PercentEncoding(const std::array<bool, 256>& escaped, Space space, Digits digits)
        : escaped_(escaped), spaceAsPlus_(space == Space::Plus),
          hex_(digits == Digits::Upper ? "0123456789ABCDEF" : "0123456789abcdef") {
        escaped_[static_cast<unsigned char>(' ')] = true;
    }

    std::string Encode(std::string_view text) const;
    void AppendTo(std::string& out, std::string_view text) const;

    // An address handed to the transport: only bytes that cannot appear in an address at all
    // (space, control characters, bytes above 0x7E) are escaped, a space as "%20", so whatever
    // the caller put into the address travels as given.
    static const PercentEncoding& Address();

    // A name or value of an application/x-www-form-urlencoded body: letters, digits and
    // "-._~" stay, a space becomes "+", everything else is escaped in upper case.
    static const PercentEncoding& FormField();

    // A value placed into a query string or into a form value that the receiving script
    // unescapes once more: bytes below 0x20 or above 0x7E and the 25 characters
    // @&;:<>=?"'/\!#%+$,{}|^[]` are escaped in lower case, a space becomes "+", everything else
    // (letters, digits, "-._~()*") stays.
    static const PercentEncoding& QueryValue();

private:
    std::array<bool, 256> escaped_;
    bool spaceAsPlus_;
    const char* hex_;
};

}  // namespace engine::web
