#include "accounts/Kelm_CustomInfoMethods.h"

#include <string>

#include "engine/data/Numbers.h"
#include "engine/ui/immediate/ImmediateUi.h"

namespace ui = engine::ui::immediate;

namespace {

constexpr const char* kClassNames[] = {"Warrior", "Rogue", "Mage", "Priest"};

// A number typed as text: the value changes only when the text reads as a number.
bool NumberField(const std::string& label, int32_t& value) {
    std::string text = std::to_string(value);
    if (!ui::TextField(label.c_str(), text)) return false;
    const auto parsed = engine::data::ParseInt32(text);
    if (!parsed || *parsed == value) return false;
    value = *parsed;
    return true;
}

template <class Entry, class Number>
bool Rows(const char* heading, std::vector<Entry>& entries, Number Entry::*number) {
    bool changed = false;
    ui::Label(heading);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        Entry& e = entries[i];
        const std::string id = std::string("##") + heading + std::to_string(i);
        changed |= ui::TextField(("Name" + id).c_str(), e.name);
        changed |= NumberField((std::string(heading) == "Levels" ? "Score" : "Value") + id, e.*number);
        changed |= ui::CheckBox(("Show" + id).c_str(), e.show);
    }
    return changed;
}

}  // namespace

bool Kelm_CustomInfoMethods::CustomInfoOnGUI(Kelm_CustomInfo& info) {
    bool changed = false;
    ui::Label(std::string("Player class: ") + kClassNames[static_cast<int>(info.playerClass) & 3]);
    for (int c = 0; c < 4; ++c) {
        if (ui::Button(kClassNames[c], 100.0f) && static_cast<int>(info.playerClass) != c) {
            info.playerClass = static_cast<Kelm_PlayerClass>(c);
            changed = true;
        }
    }
    changed |= Rows("Levels", info.levels, &Kelm_LevelInfo::score);
    changed |= Rows("Stats", info.stats, &Kelm_StatInfo::value);
    return changed;
}
