/*
 * Keeps one set of limits for the whole program, starting from the defaults.
 */
#include "engine/web/PictureLimits.h"

namespace engine::web {

namespace {
PictureLimits& Limits() {
    static PictureLimits limits;
    return limits;
}
}  // namespace

const PictureLimits& PictureLimits::Current() { return Limits(); }

void PictureLimits::Set(const PictureLimits& limits) {
    // A zero brings back the default, even after an earlier call set another value.
    Limits().maxBytes = limits.maxBytes ? limits.maxBytes : kDefaultMaxBytes;
    Limits().maxPixels = limits.maxPixels ? limits.maxPixels : kDefaultMaxPixels;
}

}  // namespace engine::web
