// The sound reader against any bytes. A clip it accepts is well formed: a sane channel count
// and rate, whole frames, at least one of them, no more than the size limit, and every sample
// within -1..1 (nothing the mixer could turn into noise or read past).

#include <cstdint>
#include <span>

#include "engine/audio/SoundClip.h"
#include "engine/core/Log.h"
#include "fuzz/support/FuzzCheck.h"

// libvorbis leaks its stream description when an Ogg stream's headers are damaged in some
// ways (the reader closes every file it opens); that leak is the library's, not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:vorbis_info_init\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (engine::Log::Silence(), true);
    (void)quiet;
    auto clip = engine::audio::SoundClip::Decode(std::span<const uint8_t>(data, size), "fuzz");
    if (!clip) {
        FUZZ_REQUIRE(!clip.error().empty());
        return 0;
    }
    const auto& c = **clip;
    FUZZ_REQUIRE(c.channels() >= 1 && c.channels() <= 8);
    FUZZ_REQUIRE(c.sampleRate() >= 1 && c.sampleRate() <= 384000);
    FUZZ_REQUIRE(!c.samples().empty() && c.samples().size() <= engine::audio::SoundClip::kMaxSamples);
    FUZZ_REQUIRE(c.samples().size() % static_cast<size_t>(c.channels()) == 0, "a partial frame");
    for (float s : c.samples()) FUZZ_REQUIRE(s >= -1.0f && s <= 1.0f, "a sample outside -1..1");
    return 0;
}
