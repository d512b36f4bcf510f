#pragma once
// How large a downloaded picture may be, on the wire and decoded. A picture is a file from
// anywhere: a few kilobytes of PNG can claim 8192 x 8192 pixels (256 MB decoded), and a body
// can be endless. Picture downloads stop reading a body past `maxBytes`, and refuse a picture
// whose header claims more than `maxPixels` before decoding it.
//
// The defaults fit a tablet with several pictures on show: 8 MiB of body and 2048 x 2048
// pixels (16 MB decoded). Set once at start-up; a download takes the limits in force when its
// body arrives.

#include <cstddef>
#include <cstdint>

namespace engine::web {

struct PictureLimits {
    static constexpr std::size_t kDefaultMaxBytes = std::size_t{8} << 20;
    static constexpr std::uint64_t kDefaultMaxPixels = std::uint64_t{2048} * 2048;

    std::size_t maxBytes = kDefaultMaxBytes;
    std::uint64_t maxPixels = kDefaultMaxPixels;

    static const PictureLimits& Current();
    // Zero in a field keeps that field's default.
    static void Set(const PictureLimits& limits);
};

}  // namespace engine::web
