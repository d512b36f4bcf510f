#pragma once
// One generated row of the registration panel: the field's name, and a text input that edits
// the field's value as the user types.

#include "accounts/Kelm_MySQLField.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/TextInput.h"

class Kelm_InputField : public engine::Component {
public:
    engine::Ref<engine::ui::Label> nameText;
    engine::Ref<engine::ui::TextInput> inputField;
    engine::Ref<engine::ui::Image> background;
    // The record's field this row edits; it lives in the registration form, which outlives
    // the rows (a new form replaces the rows with it).
    Kelm_MySQLField* field = nullptr;

    void Initialize(Kelm_MySQLField& field);
    void OnValueChanged(const std::string& newVal);
};
