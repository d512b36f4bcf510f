#include "progress/ProgressFile.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <variant>

#include "engine/data/Numbers.h"

namespace pellowen::ProgressFile {

namespace {

using engine::fsm::ArrayElement;
using engine::fsm::ArrayValue;
using engine::fsm::ElementType;
using engine::fsm::SavedValue;
using engine::fsm::SavedVariables;

// The names the stock save would have given; the stock load goes by position, so they only
// make a file readable to a person.
constexpr const char* kTextNames[] = {"email", "student_name", "country", "avatar",
                                      "progress_total", "badges_total", "certificates_total"};

struct TypedText {
    const char* type;
    std::string text;
};

// The full type name and default text of one element; nothing for an empty one. Number texts
// are written (and read back, below) in the invariant form, because the same student's progress
// comes back on devices set to other cultures, where "0,5" is not one half.
std::optional<TypedText> TextOf(const ArrayElement& element) {
    struct Visitor {
        std::optional<TypedText> operator()(std::monostate) const { return std::nullopt; }
        std::optional<TypedText> operator()(float v) const {
            return TypedText{kSingle, engine::data::FloatToText(v, engine::data::kInvariantCulture)};
        }
        std::optional<TypedText> operator()(const std::string& v) const { return TypedText{kString, v}; }
        std::optional<TypedText> operator()(int32_t v) const { return TypedText{"System.Int32", std::to_string(v)}; }
        std::optional<TypedText> operator()(bool v) const {
            return TypedText{"System.Boolean", v ? "True" : "False"};
        }
        // Objects live only in memory and never reach a file.
        std::optional<TypedText> operator()(const std::shared_ptr<engine::DataObject>&) const { return std::nullopt; }
    };
    return std::visit(Visitor{}, element);
}

// The values a container stands for; nothing when its type is one the files do not restore,
// which the download treats as a single empty value.
std::optional<ArrayValue> ValuesOf(const ArrayContainer& container) {
    ArrayValue array;
    if (container.type == kSingle) {
        array.type = ElementType::Float;
        for (const std::string& text : container.values)
            array.values.emplace_back(engine::data::ParseFloat(text, engine::data::kInvariantCulture).value_or(0.0f));
    } else if (container.type == kString) {
        array.type = ElementType::Text;
        for (const std::string& text : container.values) array.values.emplace_back(text);
    } else {
        return std::nullopt;
    }
    return array;
}

void SetIntsAndTexts(const Progress& entry, SavedVariables& record) {
    const std::string intName = record.ints.empty() ? "points" : record.ints.front().name;
    record.ints = {SavedValue<int32_t>{intName, engine::data::ParseInt32(entry.points).value_or(0)}};

    const std::string* texts[] = {&entry.email, &entry.student_name, &entry.country, &entry.avatar,
                                  &entry.progress_total, &entry.badges_total, &entry.certificates_total};
    std::vector<SavedValue<std::string>> strings;
    for (size_t i = 0; i < std::size(texts); ++i) {
        std::string name = i < record.strings.size() ? record.strings[i].name : kTextNames[i];
        strings.push_back({std::move(name), *texts[i]});
    }
    record.strings = std::move(strings);
    record.floats.clear();
    record.bools.clear();
}

}  // namespace

std::string FileName(const std::string& student) { return "Student" + student + ".dat"; }

std::vector<ArrayContainer> Containers(const SavedVariables& record) {
    std::vector<ArrayContainer> containers;
    containers.reserve(record.arrays.size());
    for (const auto& array : record.arrays) {
        ArrayContainer container;
        for (const ArrayElement& element : array.value.values) {
            auto typed = TextOf(element);
            if (!typed) continue;
            container.type = typed->type;
            container.values.push_back(std::move(typed->text));
        }
        containers.push_back(std::move(container));
    }
    return containers;
}

void Apply(const Progress& entry, SavedVariables& record) {
    SetIntsAndTexts(entry, record);
    const auto& containers = entry.progress.values;
    for (size_t k = 0; k < containers.size() && k < record.arrays.size(); ++k) {
        auto incoming = ValuesOf(containers[k]);
        if (!incoming) continue;  // its one empty value stores nothing
        ArrayValue& array = record.arrays[k].value;
        if (array.type != incoming->type) {
            array.type = incoming->type;
            // Elements of the old type that the new values do not reach cannot live in an
            // array of the new type; they become empty rather than leave the file unreadable.
            for (ArrayElement& element : array.values)
                if (!array.Accepts(element)) element = std::monostate{};
        }
        const size_t count = std::min(incoming->values.size(), array.values.size());
        for (size_t i = 0; i < count; ++i)
            if (!std::holds_alternative<std::monostate>(incoming->values[i])) array.values[i] = incoming->values[i];
    }
}

SavedVariables Create(const Progress& entry) {
    SavedVariables record;
    SetIntsAndTexts(entry, record);
    for (size_t k = 0; k < entry.progress.values.size(); ++k) {
        const ArrayContainer& container = entry.progress.values[k];
        ArrayValue array;
        if (auto values = ValuesOf(container)) {
            array = std::move(*values);
            // A decimal-number upload carries its padding zero; a text upload skipped the
            // empty padding, so it is put back.
            if (array.type == ElementType::Text) array.values.push_back(array.PaddingElement());
        } else {
            array.type = ElementType::Text;
            array.values.push_back(std::monostate{});
        }
        record.arrays.push_back({"array" + std::to_string(k + 1), std::move(array)});
    }
    return record;
}

}  // namespace pellowen::ProgressFile
