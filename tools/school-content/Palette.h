#pragma once
// The app's palette (apps/school/Look.h) as sRGB hex, so the 3D school wears the colours of
// the screens around it, plus a few warm extras the places need (wood, stone, grass).

#include <optional>
#include <string_view>

namespace school_content::palette {

inline constexpr unsigned kBackground = 0xFFF6E5;  // warm cream
inline constexpr unsigned kInk = 0x264653;         // deep teal-grey
inline constexpr unsigned kSoftInk = 0x66787F;
inline constexpr unsigned kTeal = 0x2A9D8F;
inline constexpr unsigned kCoral = 0xE76F51;
inline constexpr unsigned kSun = 0xE9C46A;
inline constexpr unsigned kSky = 0x4A90E2;
inline constexpr unsigned kPlum = 0x8E7DBE;
inline constexpr unsigned kLeaf = 0x7AB648;
inline constexpr unsigned kWhite = 0xFFFFFF;
// Materials of the places.
inline constexpr unsigned kGrass = 0x9CCB6A;
inline constexpr unsigned kPath = 0xF1DDB5;
inline constexpr unsigned kWood = 0xC98B56;
inline constexpr unsigned kDarkWood = 0x8C5A3C;
inline constexpr unsigned kStone = 0xD9D2C5;
inline constexpr unsigned kWater = 0x7CC6E8;
inline constexpr unsigned kWall = 0xFBE9CF;
inline constexpr unsigned kCourt = 0xE8A25E;
inline constexpr unsigned kBlack = 0x2B2B2B;

// A palette colour by its name in the source description ("Teal", "Wood", ...), or a
// "#rrggbb" text.
inline std::optional<unsigned> ByName(std::string_view name) {
    struct Entry {
        std::string_view name;
        unsigned hex;
    };
    static constexpr Entry entries[] = {
        {"Background", kBackground}, {"Ink", kInk}, {"SoftInk", kSoftInk}, {"Teal", kTeal}, {"Coral", kCoral},
        {"Sun", kSun}, {"Sky", kSky}, {"Plum", kPlum}, {"Leaf", kLeaf}, {"White", kWhite}, {"Grass", kGrass},
        {"Path", kPath}, {"Wood", kWood}, {"DarkWood", kDarkWood}, {"Stone", kStone}, {"Water", kWater},
        {"Wall", kWall}, {"Court", kCourt}, {"Black", kBlack}};
    for (const auto& e : entries)
        if (e.name == name) return e.hex;
    if (name.size() == 7 && name[0] == '#') {
        unsigned v = 0;
        for (char c : name.substr(1)) {
            v <<= 4;
            if (c >= '0' && c <= '9') v |= static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f') v |= static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') v |= static_cast<unsigned>(c - 'A' + 10);
            else return std::nullopt;
        }
        return v;
    }
    return std::nullopt;
}

}  // namespace school_content::palette
