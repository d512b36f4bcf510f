/*
 * Keeps variables in insertion order and finds them by name through a map of pointers into that
 * storage.
 */
#include "engine/fsm/Variables.h"

namespace engine::fsm {

Variable* Variables::Add(std::string name, VarValue initial) {
    if (byName_.count(name)) return nullptr;
    // The name is copied because the map key needs it next; the pointer stays valid as a deque
    // grows at its end without moving elements.
    Variable& v = storage_.emplace_back(name, std::move(initial));
    byName_.emplace(std::move(name), &v);
    return &v;
}

Variable* Variables::Find(std::string_view name) {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
}

const Variable* Variables::Find(std::string_view name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
}

std::vector<const Variable*> Variables::All() const {
    std::vector<const Variable*> all;
    all.reserve(storage_.size());
    for (const auto& v : storage_) all.push_back(&v);
    return all;
}

}  // namespace engine::fsm
