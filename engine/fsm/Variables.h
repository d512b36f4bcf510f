#pragma once
// The variables of one running graph, looked up by name. Variables never move once added, so
// the action fields bound to them can keep pointers for the life of the graph.

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/fsm/Variable.h"

namespace engine::fsm {

class Variables {
public:
    Variables() = default;
    Variables(const Variables&) = delete;
    Variables& operator=(const Variables&) = delete;
    Variables(Variables&&) = default;
    Variables& operator=(Variables&&) = default;

    // Null when the name is taken.
    Variable* Add(std::string name, VarValue initial);

    Variable* Find(std::string_view name);
    const Variable* Find(std::string_view name) const;
    bool Has(std::string_view name) const { return Find(name) != nullptr; }
    // In the order they were added.
    std::vector<const Variable*> All() const;

    // Typed access for code and tests: nothing when the variable is missing or of another
    // kind; a setter reports the same cases as false and changes nothing.
    std::optional<std::string> GetText(std::string_view name) const { return Get<VarKind::Text>(name); }
    std::optional<int32_t> GetInt(std::string_view name) const { return Get<VarKind::Int>(name); }
    std::optional<float> GetFloat(std::string_view name) const { return Get<VarKind::Float>(name); }
    std::optional<bool> GetBool(std::string_view name) const { return Get<VarKind::Bool>(name); }
    std::optional<ObjectPtr> GetObject(std::string_view name) const { return Get<VarKind::Object>(name); }
    std::optional<engine::Ref<engine::SceneObject>> GetSceneObject(std::string_view name) const {
        return Get<VarKind::SceneObject>(name);
    }
    std::optional<ArrayValue> GetArray(std::string_view name) const { return Get<VarKind::Array>(name); }
    std::optional<TexturePtr> GetTexture(std::string_view name) const { return Get<VarKind::Texture>(name); }

    bool SetText(std::string_view name, std::string value) { return Set<VarKind::Text>(name, std::move(value)); }
    bool SetInt(std::string_view name, int32_t value) { return Set<VarKind::Int>(name, value); }
    bool SetFloat(std::string_view name, float value) { return Set<VarKind::Float>(name, value); }
    bool SetBool(std::string_view name, bool value) { return Set<VarKind::Bool>(name, value); }
    bool SetObject(std::string_view name, ObjectPtr value) { return Set<VarKind::Object>(name, std::move(value)); }
    bool SetSceneObject(std::string_view name, engine::Ref<engine::SceneObject> value) {
        return Set<VarKind::SceneObject>(name, std::move(value));
    }
    bool SetArray(std::string_view name, ArrayValue value) { return Set<VarKind::Array>(name, std::move(value)); }
    bool SetTexture(std::string_view name, TexturePtr value) { return Set<VarKind::Texture>(name, std::move(value)); }

    template <VarKind K>
    std::optional<KindType<K>> Get(std::string_view name) const {
        const Variable* v = Find(name);
        if (!v || v->Kind() != K) return std::nullopt;
        return v->Get<K>();
    }
    template <VarKind K>
    bool Set(std::string_view name, KindType<K> value) {
        Variable* v = Find(name);
        if (!v || v->Kind() != K) return false;
        v->Get<K>() = std::move(value);
        return true;
    }

private:
    std::deque<Variable> storage_;
    std::map<std::string, Variable*, std::less<>> byName_;
};

}  // namespace engine::fsm
