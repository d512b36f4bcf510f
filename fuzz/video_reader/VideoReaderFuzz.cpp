// The video reader against any bytes. Whatever it decodes is a whole picture within the size
// limit, pictures come in order with times that never go back, and after a rewind it reads
// on from the start again. A stream it refuses says why.

#include <cstdint>
#include <vector>

#include "engine/video/VideoReader.h"
#include "fuzz/support/FuzzCheck.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {
using engine::video::VideoReader;

// Reads up to `limit` pictures; returns how many came.
int ReadSome(VideoReader& reader, int limit) {
    double last = -1;
    int count = 0;
    for (; count < limit; ++count) {
        auto frame = reader.Next();
        if (!frame) {
            FUZZ_REQUIRE(!frame.error().empty());
            break;
        }
        if (!*frame) break;
        const auto& f = **frame;
        FUZZ_REQUIRE(f.width >= 1 && f.height >= 1);
        FUZZ_REQUIRE(f.width <= VideoReader::kMaxDimension && f.height <= VideoReader::kMaxDimension);
        FUZZ_REQUIRE(f.pixels.size() == static_cast<size_t>(f.width) * static_cast<size_t>(f.height));
        FUZZ_REQUIRE(f.index == count, "pictures out of order");
        FUZZ_REQUIRE(f.time >= 0 && f.time >= last, "a picture's time went back");
        last = f.time;
    }
    FUZZ_REQUIRE(reader.EndTime() >= 0);
    return count;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (av_log_set_level(AV_LOG_QUIET), true);
    (void)quiet;
    auto reader = VideoReader::FromBytes(std::vector<uint8_t>(data, data + size), "fuzz");
    if (!reader) {
        FUZZ_REQUIRE(!reader.error().empty());
        return 0;
    }
    FUZZ_REQUIRE((*reader)->width() >= 1 && (*reader)->height() >= 1);
    FUZZ_REQUIRE((*reader)->FrameRate() > 0);
    if (ReadSome(**reader, 32) > 0 && (*reader)->Rewind()) ReadSome(**reader, 2);
    return 0;
}
