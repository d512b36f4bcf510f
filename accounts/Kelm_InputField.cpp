#include "accounts/Kelm_InputField.h"

#include "accounts/Kelm_Methods.h"
#include "engine/data/Text.h"

void Kelm_InputField::Initialize(Kelm_MySQLField& f) {
    field = &f;
    if (nameText) {
        std::string label;
        if (f.isRequired) label += "<b>";
        label += Kelm_Methods::UppercaseFirst(f.name);
        if (f.isRequired) label += " *</b>";
        label += ":";
        nameText->SetText(label);
    }
    if (!inputField) return;
    inputField->valueChanged.Add([self = engine::Ref<Kelm_InputField>(this)](const std::string& v) {
        if (self) self->OnValueChanged(v);
    });
    const std::string lower = engine::data::ToLowerInvariant(f.name);
    using Type = engine::ui::TextInput::TextKind;
    inputField->SetKind(lower.find("password") != std::string::npos ? Type::Password
                               : lower.find("email") != std::string::npos  ? Type::Email
                                                                           : Type::LettersDigits);
}

void Kelm_InputField::OnValueChanged(const std::string& newVal) {
    // Null once the canvas has detached a row it is replacing.
    if (field) field->stringValue = newVal;
}
