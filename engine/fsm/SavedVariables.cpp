/*
 * Copies action fields into a record and back. Capture takes each field's variable name and
 * current value in list order, and Restore writes the values through Param::Set, so a bound field
 * changes its graph variable and another field only its own copy. Names play no part in restoring;
 * the order of the lists must therefore be the same on both sides.
 */
#include "engine/fsm/SavedVariables.h"

namespace engine::fsm {

namespace {

template <VarKind K, class T>
void CaptureList(const std::vector<Param<K>>& fields, std::vector<SavedValue<T>>& out) {
    out.reserve(fields.size());
    for (const auto& field : fields) out.push_back({std::string(field.VariableName()), field.Value()});
}

template <VarKind K, class T>
void RestoreList(const std::vector<SavedValue<T>>& entries, std::vector<Param<K>>& fields) {
    for (size_t i = 0; i < entries.size() && i < fields.size(); ++i) fields[i].Set(entries[i].value);
}

}  // namespace

SavedVariables SavedVariables::Capture(const std::vector<Float>& floatVars, const std::vector<Int>& intVars,
                                       const std::vector<Text>& stringVars, const std::vector<Bool>& boolVars,
                                       const std::vector<ArrayVar>& arrayVars) {
    SavedVariables record;
    CaptureList(floatVars, record.floats);
    CaptureList(intVars, record.ints);
    CaptureList(stringVars, record.strings);
    CaptureList(boolVars, record.bools);
    CaptureList(arrayVars, record.arrays);
    // Lengthens the record's copies, so the graph's own arrays keep their size: [1, 0.5] is stored
    // as three elements and comes back as two.
    for (auto& entry : record.arrays) entry.value.values.push_back(entry.value.PaddingElement());
    return record;
}

void SavedVariables::Restore(std::vector<Float>& floatVars, std::vector<Int>& intVars,
                             std::vector<Text>& stringVars, std::vector<Bool>& boolVars,
                             std::vector<ArrayVar>& arrayVars) const {
    RestoreList(floats, floatVars);
    RestoreList(ints, intVars);
    RestoreList(strings, stringVars);
    RestoreList(bools, boolVars);
    for (size_t i = 0; i < arrays.size() && i < arrayVars.size(); ++i) {
        // Works on a copy because the record is const and may be restored again.
        ArrayValue value = arrays[i].value;
        // An array that was never lengthened (an empty one from another writer) stays empty.
        if (!value.values.empty()) value.values.pop_back();
        arrayVars[i].Set(std::move(value));
    }
}

}  // namespace engine::fsm
