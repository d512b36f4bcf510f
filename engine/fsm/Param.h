#pragma once
// Action fields. Each field is either bound to a graph variable (reads and writes go to the
// graph), a literal held by the action, or "none": set neither way. Actions test IsNone() where
// they must tell "the designer left this unset" apart from an empty value.

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/fsm/Variable.h"

namespace engine::fsm {

class Action;

template <VarKind K>
class Param {
public:
    using value_type = KindType<K>;

    Param() = default;  // none
    explicit Param(value_type literal) : mode_(Mode::Literal), local_(std::move(literal)) {}
    static Param None() { return Param(); }

    bool IsNone() const { return mode_ == Mode::None; }
    bool IsVariable() const { return mode_ == Mode::Variable; }
    bool IsLiteral() const { return mode_ == Mode::Literal; }
    // The bound variable's name; empty unless bound.
    std::string_view VariableName() const { return var_ ? std::string_view(var_->Name()) : std::string_view(); }

    const value_type& Value() const { return var_ ? var_->template Get<K>() : local_; }
    // Writes through to the bound variable; otherwise keeps the value on the action (a none
    // field stays none: writing an output nobody bound is harmless).
    void Set(value_type value) {
        if (var_) var_->template Get<K>() = std::move(value);
        else local_ = std::move(value);
    }

    // Object fields hold a shared data object; products read it as their own type.
    template <class U>
        requires(K == VarKind::Object)
    std::shared_ptr<U> As() const {
        return std::dynamic_pointer_cast<U>(Value());
    }

    // Binds to `variable`, which must be of kind K (the graph loader checks this) and outlive
    // the field (the graph owns both).
    void BindTo(Variable& variable) {
        mode_ = Mode::Variable;
        var_ = &variable;
    }

private:
    enum class Mode : uint8_t { None, Literal, Variable };
    Mode mode_ = Mode::None;
    value_type local_{};
    Variable* var_ = nullptr;
};

using Text = Param<VarKind::Text>;
using Int = Param<VarKind::Int>;
using Float = Param<VarKind::Float>;
using Bool = Param<VarKind::Bool>;
using Object = Param<VarKind::Object>;
using SceneObjectVar = Param<VarKind::SceneObject>;
using ArrayVar = Param<VarKind::Array>;
using TextureVar = Param<VarKind::Texture>;

// The name of one of the graph's events; none when empty.
class EventRef {
public:
    EventRef() = default;
    explicit EventRef(std::string name) : name_(std::move(name)) {}
    static EventRef None() { return EventRef(); }

    bool IsNone() const { return name_.empty(); }
    const std::string& Name() const { return name_; }

private:
    std::string name_;
};

}  // namespace engine::fsm
