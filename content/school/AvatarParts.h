#pragma once
// The 3D parts an avatar code chooses. The code's five fields pick, in order, the skin tone
// (the 2D icon's background field), the clothes, the face, the hair and the extra; each is a
// digit "1" to "6" (white space around it ignored) and any other value leaves that part as it
// is; a code of fewer than five fields changes nothing. The parts are nodes of the student
// model named "Skin 1" … "Skin 6", "Body 1" … "Body 6", "Face n", "Hair n" and, for the extras,
// "Extra Blank", "Glasses 1" … "Glasses 3", "Hat 1" and "Hat 2", as the 2D pictures are.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace school_content {

struct AvatarParts {
    static constexpr std::array<std::string_view, 5> kGroups = {"Skin", "Body", "Face", "Hair", "Extra"};
    static constexpr std::array<std::string_view, 6> kExtras = {"Extra Blank", "Glasses 1", "Glasses 2",
                                                                "Glasses 3",   "Hat 1",     "Hat 2"};

    // The part name of group `group` (0..4) for field value 1..6.
    static std::string Name(int group, int value) {
        if (group == 4) return std::string(kExtras[static_cast<std::size_t>(value - 1)]);
        return std::string(kGroups[static_cast<std::size_t>(group)]) + " " + std::to_string(value);
    }

    // Per group, the part the code chooses, or nothing where it leaves the part unchanged.
    static std::array<std::optional<std::string>, 5> Chosen(std::string_view code) {
        std::array<std::optional<std::string>, 5> out;
        std::array<std::string_view, 5> fields;
        std::size_t count = 0, start = 0;
        while (count < 5) {
            const std::size_t comma = code.find(',', start);
            fields[count++] = code.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
            if (comma == std::string_view::npos) break;
            start = comma + 1;
        }
        if (count < 5) return out;
        for (std::size_t g = 0; g < 5; ++g) {
            std::string_view f = fields[g];
            while (!f.empty() && (f.front() == ' ' || f.front() == '\t' || f.front() == '\n' || f.front() == '\r')) f.remove_prefix(1);
            while (!f.empty() && (f.back() == ' ' || f.back() == '\t' || f.back() == '\n' || f.back() == '\r')) f.remove_suffix(1);
            if (f.size() == 1 && f[0] >= '1' && f[0] <= '6') out[g] = Name(static_cast<int>(g), f[0] - '0');
        }
        return out;
    }
};

}  // namespace school_content
