#pragma once

#include <string>

#include "engine/core/Event.h"
#include "engine/ui/Control.h"

namespace engine::ui {

class Label;

// A one-line text field. Clicking it (or a pointer click given by navigation) starts
// editing; typed text is filtered by the content type and the character limit, Enter ends
// the edit, Escape ends it and puts back the text it started with. A password field shows
// one '*' per character and never hands its text to the label.
class TextInput : public Control {
public:
    enum class TextKind { Any, Integer, Decimal, LettersDigits, Name, Email, Password };

    TextInput() = default;
    TextInput(const TextInput& other);

    Ref<Label> textLabel;
    Ref<Label> placeholder;
    Event<const std::string&> valueChanged;
    Event<const std::string&> editEnded;

    const std::string& text() const { return text_; }
    // Replaces the text, keeping only what the content type and limit allow.
    void SetText(std::string text);
    TextKind kind() const { return kind_; }
    void SetKind(TextKind type);
    int maxChars() const { return limit_; }
    void SetMaxChars(int limit);  // 0 is no limit; below 0 is refused

    bool editing() const { return editing_; }
    void BeginEditing();
    void EndEditing();
    // Caret and selection, in characters.
    int caret() const { return caret_; }
    int selectionAnchor() const { return anchor_; }
    void SetCaret(int at, bool extendSelection = false);
    void SelectAll();
    std::string SelectedText() const;
    // What the label shows.
    std::string DisplayText() const;

    // Whether one character may go in at this place of this text.
    static bool Allows(TextKind type, const std::u32string& text, std::size_t at, char32_t c);

protected:
    void OnClicked(PointerEvent&) override;
    void OnLostSelection() override;
    void OnFrame() override;

private:
    void Insert(const std::u32string& typed);
    void DeleteSelection();
    void Commit(bool notify);
    std::u32string chars_;
    std::string text_;
    std::string before_;
    TextKind kind_ = TextKind::Any;
    int limit_ = 0;
    int caret_ = 0, anchor_ = 0;
    bool editing_ = false;
    int64_t startedFrame_ = -1;
};

}  // namespace engine::ui
