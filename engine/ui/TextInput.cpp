/*
 * Holds a line of text as code points and mirrors it to UTF-8 for callers and listeners. Text set
 * from code and text typed by the user both pass through Allows one character at a time; Commit
 * then rebuilds the UTF-8 copy, refreshes the label and placeholder and reports a change. Caret
 * and anchor are indices into the code points, and the span between them, in either order, is the
 * selection. An edit runs from BeginEditing through OnFrame to EndEditing, with the starting text
 * kept for Escape.
 */
#include "engine/ui/TextInput.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/FrameClock.h"
#include "engine/input/Input.h"
#include "engine/ui/Label.h"

namespace engine::ui {

using input::Input;
using input::Key;

namespace {
// The lead byte's high bits give the sequence length. C3 A9 has length 2: C3 keeps its low five
// bits, 3, and A9 adds 0x29, giving 0xE9.
std::u32string Decode(std::string_view s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + static_cast<std::size_t>(n) > s.size()) {
            ++i;  // a broken byte is dropped, not guessed at
            continue;
        }
        char32_t cp = n == 1 ? c : c & (0x7F >> n);
        bool ok = true;
        for (int k = 1; k < n; ++k) {
            const auto b = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            if ((b & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (b & 0x3F);
        }
        // After a bad continuation byte just the lead byte is skipped, since the byte that broke
        // the sequence may itself start a character.
        i += ok ? static_cast<std::size_t>(n) : 1;
        if (ok) out.push_back(cp);
    }
    return out;
}

std::string Encode(std::u32string_view s) {
    std::string out;
    for (char32_t c : s) {
        if (c < 0x80) out += static_cast<char>(c);
        else if (c < 0x800) { out += static_cast<char>(0xC0 | (c >> 6)); out += static_cast<char>(0x80 | (c & 0x3F)); }
        else if (c < 0x10000) { out += static_cast<char>(0xE0 | (c >> 12)); out += static_cast<char>(0x80 | ((c >> 6) & 0x3F)); out += static_cast<char>(0x80 | (c & 0x3F)); }
        else { out += static_cast<char>(0xF0 | (c >> 18)); out += static_cast<char>(0x80 | ((c >> 12) & 0x3F)); out += static_cast<char>(0x80 | ((c >> 6) & 0x3F)); out += static_cast<char>(0x80 | (c & 0x3F)); }
    }
    return out;
}

bool AsciiLetter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool Digit(char32_t c) { return c >= '0' && c <= '9'; }
// Beyond ASCII this is a range test, leaving out the multiplication sign (0xD7) and division sign
// (0xF7) that sit among the accented letters.
bool Letter(char32_t c) { return AsciiLetter(c) || (c >= 0xC0 && c != 0xD7 && c != 0xF7 && c < 0x2000); }
char32_t Upper(char32_t c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }
}  // namespace

// The caret, selection and edit in progress are not copied: the copy starts out not editing, with
// its caret at 0.
TextInput::TextInput(const TextInput& other)
    : Control(other), textLabel(other.textLabel), placeholder(other.placeholder), valueChanged(other.valueChanged),
      editEnded(other.editEnded), chars_(other.chars_),
      text_(other.text_), kind_(other.kind_), limit_(other.limit_) {}

bool TextInput::Allows(TextKind type, const std::u32string& t, std::size_t at, char32_t c) {
    if (c < 0x20 || c == 0x7F) return false;  // control characters never go in
    switch (type) {
        case TextKind::Any:
        case TextKind::Password: return true;
        case TextKind::Integer:
            // A digit may not go in front of a leading minus: in "-5" it is refused at 0 and
            // accepted at 1.
            if (Digit(c)) return !(at == 0 && !t.empty() && t[0] == '-');
            return c == '-' && at == 0 && (t.empty() || t[0] != '-');
        case TextKind::Decimal:
            if (Digit(c)) return !(at == 0 && !t.empty() && t[0] == '-');
            if (c == '-') return at == 0 && (t.empty() || t[0] != '-');
            if (c == '.') return t.find(U'.') == std::u32string::npos && !(at == 0 && !t.empty() && t[0] == '-');
            return false;
        case TextKind::LettersDigits: return AsciiLetter(c) || Digit(c);
        case TextKind::Name:
            if (Letter(c)) return true;
            // Looks at both neighbours, because a space inserted mid-text could otherwise double
            // up with the one after it.
            if (c == ' ') return at > 0 && t[at - 1] != ' ' && (at >= t.size() || t[at] != ' ');
            if (c == '\'') return at > 0 && t.find(U'\'') == std::u32string::npos;
            return false;
        case TextKind::Email: {
            if (AsciiLetter(c) || Digit(c)) return true;
            if (c == '@') return t.find(U'@') == std::u32string::npos;
            if (c == '.') return !(at > 0 && t[at - 1] == '.') && !(at < t.size() && t[at] == '.');
            static const std::u32string extra = U"!#$%&'*+-/=?^_`{|}~";
            return extra.find(c) != std::u32string::npos;
        }
    }
    return false;
}

void TextInput::SetKind(TextKind type) {
    kind_ = type;
    // Runs the present text through the new rules, so characters the new kind refuses drop out at
    // once.
    SetText(text_);
}

void TextInput::SetMaxChars(int limit) {
    if (limit < 0) {
        Log::Warning("A text input's character limit below 0 was refused", this);
        return;
    }
    limit_ = limit;
    // A lower limit cuts text already there: with limit 3, "hello" becomes "hel".
    SetText(text_);
}

// Refilters from empty, testing each character as if typed at the end. The parameter is a copy,
// which lets SetKind and SetMaxChars pass text_ although Commit overwrites it.
void TextInput::SetText(std::string text) {
    const std::u32string before = chars_;
    chars_.clear();
    for (char32_t c : Decode(text)) {
        if (limit_ > 0 && static_cast<int>(chars_.size()) >= limit_) break;
        if (kind_ == TextKind::Name && (chars_.empty() || chars_.back() == ' ')) c = Upper(c);
        if (Allows(kind_, chars_, chars_.size(), c)) chars_.push_back(c);
    }
    caret_ = anchor_ = std::min(caret_, static_cast<int>(chars_.size()));
    // Commits even when nothing changed, so the label and placeholder still refresh; listeners
    // hear of real changes only.
    Commit(chars_ != before);
}

void TextInput::Commit(bool notify) {
    text_ = Encode(chars_);
    if (Label* l = textLabel.Get()) l->SetText(DisplayText());
    if (Label* p = placeholder.Get()) p->SetEnabled(chars_.empty());
    // Last, so that a listener finds text_ and the label already up to date.
    if (notify) valueChanged.Invoke(text_);
}

std::string TextInput::DisplayText() const {
    // Counts characters, not UTF-8 bytes, so an accented letter shows as one star.
    if (kind_ == TextKind::Password) return std::string(chars_.size(), '*');
    return text_;
}

void TextInput::SetCaret(int at, bool extend) {
    caret_ = std::clamp(at, 0, static_cast<int>(chars_.size()));
    if (!extend) anchor_ = caret_;
}

void TextInput::SelectAll() {
    anchor_ = 0;
    caret_ = static_cast<int>(chars_.size());
}

std::string TextInput::SelectedText() const {
    if (kind_ == TextKind::Password) return {};  // a secret is not handed out by selection
    const int a = std::min(caret_, anchor_), b = std::max(caret_, anchor_);
    return Encode(std::u32string_view(chars_).substr(static_cast<std::size_t>(a), static_cast<std::size_t>(b - a)));
}

void TextInput::BeginEditing() {
    // A second click during an edit returns here, which keeps before_ as the text from the edit's
    // start.
    if (!IsUsable() || editing_) return;
    editing_ = true;
    before_ = text_;
    startedFrame_ = FrameClock::FrameNumber();
    SetCaret(static_cast<int>(chars_.size()));
}

void TextInput::EndEditing() {
    if (!editing_) return;
    // Cleared before the event, so a listener that calls EndEditing again does not fire it twice.
    editing_ = false;
    editEnded.Invoke(text_);
}

void TextInput::OnClicked(PointerEvent&) { BeginEditing(); }
void TextInput::OnLostSelection() {
    Control::OnLostSelection();
    EndEditing();
}

void TextInput::DeleteSelection() {
    const int a = std::min(caret_, anchor_), b = std::max(caret_, anchor_);
    chars_.erase(static_cast<std::size_t>(a), static_cast<std::size_t>(b - a));
    caret_ = anchor_ = a;
}

// The first character typed replaces the selection, and with nothing typed the selection stays.
// The limit is tested after that removal, so a full field still accepts a replacement: with limit
// 4 and "bc" selected in "abcd", typing x gives "axd". A refused character is skipped, while
// reaching the limit ends the loop.
void TextInput::Insert(const std::u32string& typed) {
    for (char32_t c : typed) {
        if (caret_ != anchor_) DeleteSelection();
        if (limit_ > 0 && static_cast<int>(chars_.size()) >= limit_) break;
        const auto at = static_cast<std::size_t>(caret_);
        if (kind_ == TextKind::Name && (at == 0 || chars_[at - 1] == ' ')) c = Upper(c);
        if (!Allows(kind_, chars_, at, c)) continue;
        chars_.insert(at, 1, c);
        anchor_ = ++caret_;
    }
}

void TextInput::OnFrame() {
    if (!editing_) return;
    if (!IsUsable()) {
        EndEditing();
        return;
    }
    const std::u32string before = chars_;
    const bool shift = Input::ShiftHeld();
    if (Input::ControlHeld() && Input::Pressed(Key::A)) SelectAll();
    // Without Shift, an arrow collapses a selection to its edge instead of stepping: with anchor 2
    // and caret 5, Left goes to 2 and Right to 5.
    if (Input::Pressed(Key::Left)) SetCaret(caret_ != anchor_ && !shift ? std::min(caret_, anchor_) : caret_ - 1, shift);
    if (Input::Pressed(Key::Right)) SetCaret(caret_ != anchor_ && !shift ? std::max(caret_, anchor_) : caret_ + 1, shift);
    if (Input::Pressed(Key::Home)) SetCaret(0, shift);
    if (Input::Pressed(Key::End)) SetCaret(static_cast<int>(chars_.size()), shift);
    if (Input::Pressed(Key::Backspace)) {
        if (caret_ != anchor_) DeleteSelection();
        else if (caret_ > 0) {
            // Steps back first, then erases there: at caret 3 in "abcd" the "c" goes and the caret
            // is 2.
            chars_.erase(static_cast<std::size_t>(--caret_), 1);
            anchor_ = caret_;
        }
    }
    if (Input::Pressed(Key::Delete)) {
        if (caret_ != anchor_) DeleteSelection();
        else if (caret_ < static_cast<int>(chars_.size())) chars_.erase(static_cast<std::size_t>(caret_), 1);
    }
    // Skipped while Control is held, so that a shortcut such as Control+A does not also type its
    // letter.
    if (!Input::ControlHeld()) Insert(Decode(Input::TypedText()));
    // One commit covers all of this frame's edits, so listeners get a single event for them.
    if (chars_ != before) Commit(true);
    if (Input::Pressed(Key::Escape)) {
        // Restored before the edit ends, so editEnded carries the starting text.
        SetText(before_);
        EndEditing();
    } else if (Input::Pressed(Key::Enter)) {
        EndEditing();
    }
}

}  // namespace engine::ui
