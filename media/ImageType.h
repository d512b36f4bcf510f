#pragma once

#include <cstdint>

// How a picture is encoded before it is compressed.
enum class ImageType : int32_t { Jpg = 0, Png = 1 };
