/*
 * Writes the demo's numbered steps, indented lines, tables and failures to a stream, mixed with
 * the engine log captured meanwhile. The writing methods call Pump first, which moves captured
 * lines into the current step's log and prints those that are not to stay hidden; Fail prints the
 * hidden ones too. The newest transcript is reached through a file-wide pointer, and its
 * destructor hands that place back to the one before. FillPlaceholders works apart from this and
 * turns graph variables into words.
 */
#include "apps/school-demo/Transcript.h"

#include <algorithm>
#include <variant>

#include "accounts/AccountInfoContainer.h"
#include "engine/data/Numbers.h"
#include "engine/fsm/Variables.h"
#include "progress/LeaderboardData.h"
#include "progress/ScoreData.h"

namespace demo {

namespace {

Transcript* current = nullptr;

// Five spaces, as wide as a step heading's padded number, dot and space, so that lines start under
// the title.
constexpr std::string_view kIndent = "     ";

// The result holds views into `text`, whose characters must outlive it. An empty text gives one
// empty line, and a text that ends in a line break gets an empty last line.
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (true) {
        const size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::string Plural(size_t count, std::string_view one, std::string_view many) {
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

std::string Describe(const engine::fsm::ObjectPtr& object) {
    if (!object) return "nothing";
    if (auto container = std::dynamic_pointer_cast<pellowen::Action::AccountInfoContainer>(object)) {
        if (!container->info) return "an empty account container";
        return "an account record of " + Plural(container->info->fields.size(), "field", "fields");
    }
    if (auto page = std::dynamic_pointer_cast<pellowen::LeaderboardData>(object))
        return "a page of " + Plural(page->results.size(), "entry", "entries") + " from \"" + page->leaderboard + "\"";
    if (auto score = std::dynamic_pointer_cast<pellowen::ScoreData>(object))
        return score->studentName + "'s score of " + std::to_string(score->score);
    return "a record";
}

std::string ElementText(const engine::fsm::ArrayElement& element) {
    struct Visitor {
        std::string operator()(std::monostate) const { return "(empty)"; }
        std::string operator()(float v) const { return engine::data::FloatToText(v); }
        std::string operator()(const std::string& v) const { return v; }
        std::string operator()(int32_t v) const { return std::to_string(v); }
        std::string operator()(bool v) const { return v ? "yes" : "no"; }
        std::string operator()(const std::shared_ptr<engine::DataObject>& v) const { return v ? "a record" : "nothing"; }
    };
    return std::visit(Visitor{}, element);
}

std::string ValueText(const engine::fsm::Variable& variable) {
    using engine::fsm::VarKind;
    switch (variable.Kind()) {
        case VarKind::Text: return variable.Get<VarKind::Text>();
        case VarKind::Int: return std::to_string(variable.Get<VarKind::Int>());
        case VarKind::Float: return engine::data::FloatToText(variable.Get<VarKind::Float>());
        case VarKind::Bool: return variable.Get<VarKind::Bool>() ? "yes" : "no";
        case VarKind::Object: return Describe(variable.Get<VarKind::Object>());
        case VarKind::SceneObject: {
            const auto& object = variable.Get<VarKind::SceneObject>();
            return object ? object->name() : "nothing";
        }
        case VarKind::Array: {
            const auto& array = variable.Get<VarKind::Array>();
            if (array.values.empty()) return "(none)";
            std::string joined;
            for (const auto& element : array.values) {
                if (!joined.empty()) joined += ", ";
                joined += ElementText(element);
            }
            return joined;
        }
        case VarKind::Texture: return variable.Get<VarKind::Texture>() ? "a picture" : "nothing";
    }
    return {};
}

std::string Padded(const std::string& text, size_t width, bool right) {
    // Measured in code points, not bytes, so the three-byte "◂" takes one column. The test keeps
    // the unsigned subtraction from wrapping when the text is wider than the column; such a text
    // is left whole.
    const size_t fill = width > DisplayWidth(text) ? width - DisplayWidth(text) : 0;
    return right ? std::string(fill, ' ') + text : text + std::string(fill, ' ');
}

std::string Rule(const std::vector<size_t>& widths, std::string_view left, std::string_view middle,
                 std::string_view right) {
    std::string line(left);
    for (size_t i = 0; i < widths.size(); ++i) {
        if (i > 0) line += middle;
        // The two extra dashes cover the spaces printRow puts on either side of a cell: a width of
        // 3 gives 5 dashes.
        for (size_t k = 0; k < widths[i] + 2; ++k) line += "─";
    }
    return line + std::string(right);
}

}  // namespace

// UTF-8 continuation bytes have the form 10xxxxxx and are left out, so "é" (bytes C3 A9) counts as
// 1.
size_t DisplayWidth(std::string_view text) {
    return static_cast<size_t>(std::count_if(text.begin(), text.end(),
                                             [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string FillPlaceholders(std::string_view text, const engine::fsm::Variables& variables) {
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        // Tested before a placeholder is looked for, so "{{name}" comes out as "{name}" and is not
        // filled in.
        if (text.compare(i, 2, "{{") == 0) {
            out += '{';
            i += 2;
            continue;
        }
        // A brace with no closing one after it is ordinary text and is copied as it stands.
        const size_t close = text[i] == '{' ? text.find('}', i) : std::string_view::npos;
        if (close == std::string_view::npos) {
            out += text[i++];
            continue;
        }
        const std::string_view name = text.substr(i + 1, close - i - 1);
        if (const auto* variable = variables.Find(name)) {
            out += ValueText(*variable);
        } else {
            engine::Log::Warning("transcript: no variable '" + std::string(name) + "' for a placeholder");
            out += "{?" + std::string(name) + "}";
        }
        i = close + 1;
    }
    return out;
}

Transcript::Transcript(std::ostream& out, bool verbose) : out_(out), verbose_(verbose), previous_(current) {
    current = this;
}

Transcript::~Transcript() {
    Pump();
    // Right as long as transcripts end in the reverse order of their creation, as nested scopes
    // do.
    current = previous_;
}

Transcript* Transcript::Current() { return current; }

void Transcript::Step(std::string title) {
    // Lines still waiting belong to the step that is ending, so they are taken in before its log
    // is cleared.
    Pump();
    ++step_;
    title_ = std::move(title);
    stepLog_.clear();
    shown_.clear();
    const std::string number = std::to_string(step_);
    // Numbers are padded to three columns: 7 becomes "  7. " and 12 becomes " 12. ".
    out_ << "\n" << std::string(number.size() < 3 ? 3 - number.size() : 0, ' ') << number << ". " << title_ << "\n";
    out_.flush();
}

void Transcript::Line(std::string_view text) {
    Pump();
    for (auto line : SplitLines(text)) out_ << kIndent << line << "\n";
    out_.flush();
}

void Transcript::Table(const std::vector<std::vector<std::string>>& rows, const std::vector<size_t>& rightAligned,
                       const std::vector<std::string>& notes) {
    Pump();
    if (rows.empty()) return;
    std::vector<size_t> widths;
    for (const auto& row : rows) {
        // Rows may differ in length. The longest sets the number of columns, and printRow fills
        // the missing cells of the others with blanks.
        if (row.size() > widths.size()) widths.resize(row.size(), 0);
        for (size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], DisplayWidth(row[c]));
    }
    auto printRow = [&](const std::vector<std::string>& row, std::string_view note) {
        std::string line = "│";
        for (size_t c = 0; c < widths.size(); ++c) {
            const bool right = std::find(rightAligned.begin(), rightAligned.end(), c) != rightAligned.end();
            line += " " + Padded(c < row.size() ? row[c] : std::string(), widths[c], right) + " │";
        }
        if (!note.empty()) line += " " + std::string(note);
        out_ << kIndent << line << "\n";
    };
    out_ << kIndent << Rule(widths, "┌", "┬", "┐") << "\n";
    printRow(rows.front(), {});
    out_ << kIndent << Rule(widths, "├", "┼", "┤") << "\n";
    for (size_t r = 1; r < rows.size(); ++r) printRow(rows[r], r - 1 < notes.size() ? notes[r - 1] : std::string());
    out_ << kIndent << Rule(widths, "└", "┴", "┘") << "\n";
    out_.flush();
}

void Transcript::Fail(std::string why) {
    Pump();
    out_ << kIndent << "✗ " << why << "\n";
    bool heading = false;
    for (size_t i = 0; i < stepLog_.size(); ++i) {
        // Skips what Pump has printed already. The heading waits for the first hidden line, so a
        // step that hid nothing gets none.
        if (shown_[i]) continue;
        if (!heading) {
            out_ << kIndent << "what the engine logged during this step:\n";
            heading = true;
        }
        for (auto line : SplitLines(stepLog_[i].text)) out_ << kIndent << "│ " << line << "\n";
    }
    out_.flush();
    // `why` has been printed by now and can be moved away. A later failure is printed too, but
    // does not replace the first.
    if (!failure_) failure_ = FailedStep{step_, title_, std::move(why)};
}

void Transcript::Pump() {
    for (const auto& line : capture_.Lines()) {
        // Decided once, as the line is taken in: turning ShowInfo on later does not bring back
        // info lines that were already stored as hidden.
        const bool show = verbose_ || showInfo_ || line.level != engine::LogLevel::Info;
        // Both vectors grow together, because Fail looks up shown_ with an index into stepLog_.
        stepLog_.push_back(line);
        shown_.push_back(show);
        if (show) Show(line);
    }
    // Without this the next Pump would store and print the same lines again.
    capture_.Clear();
    out_.flush();
}

void Transcript::Show(const engine::LogLine& line) {
    std::string_view mark = "│ ";
    if (line.level == engine::LogLevel::Warning) mark = "! ";
    if (line.level == engine::LogLevel::Error) mark = "✗ ";
    for (auto text : SplitLines(line.text)) out_ << kIndent << mark << text << "\n";
}

size_t Transcript::ErrorsInStep() {
    // Takes in the waiting lines first, or errors logged since the last write would not be
    // counted.
    Pump();
    return static_cast<size_t>(std::count_if(stepLog_.begin(), stepLog_.end(), [](const engine::LogLine& line) {
        return line.level == engine::LogLevel::Error;
    }));
}

}  // namespace demo
