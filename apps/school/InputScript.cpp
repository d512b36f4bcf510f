/*
 * Turns an input script into a flat list of steps to be played in order. A text whose first
 * visible character is "[" is read as JSON with absolute frame numbers; any other is read line by
 * line, one step each. Both forms give the same ScriptStep values, the JSON one by changing frame
 * numbers into waits between the steps. Parsing stops at the first mistake, and the error names
 * the line or step, with the file's name put in front when it was read from disk.
 */
#include "apps/school/InputScript.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace school {

namespace {

using Kind = ScriptStep::Kind;

std::string AtLine(int line) { return "line " + std::to_string(line) + ": "; }

// Words of a line; "quoted words" stay one.
engine::Result<std::vector<std::string>> Words(std::string_view line, int number) {
    // A quote counts only at the start of a word: click "main menu/play" gives two words, while a
    // quote inside a word is an ordinary character. There is no escape, so a quoted word cannot
    // hold a quote.
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t') {
            ++i;
            continue;
        }
        if (line[i] == '"') {
            const std::size_t end = line.find('"', i + 1);
            if (end == std::string_view::npos) return engine::Fail(AtLine(number) + "a quote is not closed");
            words.emplace_back(line.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        std::size_t end = i;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
        words.emplace_back(line.substr(i, end - i));
        i = end;
    }
    return words;
}

// The whole word has to be a number, so "12px" gives nothing instead of 12. from_chars ignores the
// locale, so the decimal sign is a point on every machine.
std::optional<double> Number(const std::string& word) {
    double v = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), v);
    if (error != std::errc() || end != word.data() + word.size()) return std::nullopt;
    return v;
}

// What follows the step's word, after its first `skip` characters: the text as written.
std::string Rest(std::string_view line, std::size_t skip) {
    // substr throws when it starts past the end, so the start is clamped; a step without anything
    // after its word then gives an empty text.
    std::string rest(line.substr(std::min(skip, line.size())));
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.erase(rest.begin());
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t' || rest.back() == '\r')) rest.pop_back();
    return rest;
}

// The number of words decides: three are a point, two an element's path. A lone number such as
// "click 300" is refused instead of being looked up as a path, since it is more likely a point
// missing its y.
engine::Status Target(const std::vector<std::string>& w, int line, ScriptStep& step) {
    if (w.size() == 3) {
        const auto x = Number(w[1]), y = Number(w[2]);
        if (!x || !y || *x < 0 || *y < 0) return engine::Fail(AtLine(line) + "\"" + w[0] + "\" takes a point (x y, in pixels) or an element's path");
        step.point = {static_cast<float>(*x), static_cast<float>(*y)};
        return engine::Ok();
    }
    if (w.size() == 2 && !Number(w[1])) {
        step.text = w[1];
        return engine::Ok();
    }
    return engine::Fail(AtLine(line) + "\"" + w[0] + "\" takes a point (x y, in pixels) or an element's path (in quotes when it has spaces)");
}

engine::Result<ScriptStep> Line(std::string_view text, int line) {
    auto words = Words(text, line);
    if (!words) return words.failure();
    const std::vector<std::string>& w = *words;
    ScriptStep step;
    step.line = line;
    // There is at least one word here, because ParseInputScript skips blank lines and passes the
    // text from its first visible character on.
    const std::string& verb = w[0];
    if (verb == "wait") {
        if (w.size() == 2) {
            const auto n = Number(w[1]);
            // The comparison with the truncated value refuses fractions: 2.5 becomes 2 and
            // differs.
            if (!n || *n < 0 || *n > 1'000'000 || *n != static_cast<int>(*n))
                return engine::Fail(AtLine(line) + "\"wait\" takes a number of frames (0 to 1000000)");
            step.kind = Kind::Wait;
            step.frames = static_cast<int>(*n);
            return step;
        }
        if (w.size() >= 4 && w[1] == "until" && (w[2] == "screen" || w[2] == "element")) {
            step.kind = w[2] == "screen" ? Kind::UntilScreen : Kind::UntilElement;
            step.text = w[3];
            if (w.size() == 4) return step;
            // A wrong word count, a word other than "within" and a bad number all end up as no
            // value, so one message covers them. "wait until screen home within 5" has the six
            // words needed.
            const auto s = w.size() == 6 && w[4] == "within" ? Number(w[5]) : std::nullopt;
            if (!s || *s <= 0 || *s > 3600) return engine::Fail(AtLine(line) + "a wait ends with \"within SECONDS\" (above 0, at most 3600)");
            step.within = *s;
            return step;
        }
        return engine::Fail(AtLine(line) + "\"wait\" takes frames (wait 10), \"until screen NAME\" or \"until element PATH\", then \"within SECONDS\" if you like");
    }
    if (verb == "click" || verb == "down" || verb == "up" || verb == "move") {
        step.kind = verb == "click" ? Kind::Click : verb == "down" ? Kind::Down : verb == "up" ? Kind::Up : Kind::Move;
        if (auto t = Target(w, line, step); !t) return t.failure();
        return step;
    }
    if (verb == "key") {
        // With more than one word after "key" the rest of the line is taken as written, so a key
        // name with spaces works without quotes.
        const std::string name = w.size() == 2 ? w[1] : Rest(text, text.find("key") + 3);
        step.kind = Kind::Key;
        step.key = engine::input::KeyFromName(name);
        if (step.key == engine::input::Key::None || name == "none")
            return engine::Fail(AtLine(line) + "no key is called \"" + name + "\"; the keys are " + KeyNames());
        return step;
    }
    if (verb == "type") {
        step.kind = Kind::Text;
        // Taken from the line and not from the split words, so quotes and runs of spaces inside
        // the text are typed as they stand. Blanks at both ends are dropped.
        step.text = Rest(text, text.find("type") + 4);
        if (step.text.empty()) return engine::Fail(AtLine(line) + "\"type\" needs the text to type");
        return step;
    }
    if (verb == "shot") {
        step.kind = Kind::Shot;
        if (w.size() != 2) return engine::Fail(AtLine(line) + "\"shot\" takes one file name (in quotes when it has spaces)");
        step.text = w[1];
        return step;
    }
    return engine::Fail(AtLine(line) + "no step is called \"" + verb +
                        "\"; the steps are wait, click, down, up, move, key, type and shot");
}

// The older form: steps at frames counted from the first; one in a frame after another.
engine::Result<std::vector<ScriptStep>> FromJson(std::string_view text) {
    // The last argument turns exceptions off; a syntax error gives a discarded value instead,
    // which is tested next.
    const nlohmann::json steps = nlohmann::json::parse(text, nullptr, false);
    if (steps.is_discarded()) return engine::Fail("the input script is not JSON");
    if (!steps.is_array()) return engine::Fail("the input script must be a list of steps");
    struct Timed {
        long long frame;
        std::size_t order;
        ScriptStep step;
    };
    std::vector<Timed> timed;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const std::string where = "step " + std::to_string(i + 1) + ": ";
        const nlohmann::json& s = steps[i];
        if (!s.is_object()) return engine::Fail(where + "must be an object");
        // The order of the tests matters: reading a missing key of a const JSON object is
        // undefined, and get is used only once the value is known to be an integer.
        if (!s.contains("frame") || !s["frame"].is_number_integer() || s["frame"].get<long long>() < 0 ||
            s["frame"].get<long long>() > 1'000'000)
            return engine::Fail(where + "needs a \"frame\" from 0 to 1000000");
        ScriptStep step;
        // JSON steps have no line of their own, so `line` holds the step's position in the list,
        // counted from 1.
        step.line = static_cast<int>(i + 1);
        int kinds = 0;
        if (s.contains("pointer")) {
            ++kinds;
            if (!s.contains("x") || !s.contains("y") || !s["x"].is_number() || !s["y"].is_number())
                return engine::Fail(where + "a pointer step needs numbers \"x\" and \"y\"");
            step.point = {s["x"].get<float>(), s["y"].get<float>()};
            // A value that is not a string becomes empty here and so falls through to the error
            // below.
            const std::string what = s["pointer"].is_string() ? s["pointer"].get<std::string>() : "";
            if (what == "down") step.kind = Kind::Down;
            else if (what == "up") step.kind = Kind::Up;
            else if (what == "move") step.kind = Kind::Move;
            else return engine::Fail(where + "\"pointer\" is \"down\", \"move\" or \"up\"");
        }
        if (s.contains("key")) {
            ++kinds;
            const std::string name = s["key"].is_string() ? s["key"].get<std::string>() : "";
            step.kind = Kind::Key;
            step.key = engine::input::KeyFromName(name);
            if (step.key == engine::input::Key::None) return engine::Fail(where + "no key is called \"" + name + "\"");
        }
        if (s.contains("text")) {
            ++kinds;
            if (!s["text"].is_string()) return engine::Fail(where + "\"text\" must be a text");
            step.kind = Kind::Text;
            step.text = s["text"].get<std::string>();
        }
        if (kinds == 0) return engine::Fail(where + "says neither \"pointer\", \"key\" nor \"text\"");
        if (kinds > 1) return engine::Fail(where + "says more than one of \"pointer\", \"key\" and \"text\"");
        timed.push_back({s["frame"].get<long long>(), i, step});
    }
    // The list need not be written in frame order. The sort is stable, so steps of the same frame
    // keep the order in which they were written.
    std::stable_sort(timed.begin(), timed.end(), [](const Timed& a, const Timed& b) { return a.frame < b.frame; });
    std::vector<ScriptStep> out;
    long long now = 0;  // every action lets one frame pass
    for (const Timed& t : timed) {
        // For steps at frames 5, 5 and 9 this gives wait 5, step, step, wait 2, step: after the
        // two steps `now` is 7. A step whose frame has already passed gets no wait and simply
        // follows the one before.
        if (t.frame > now) {
            ScriptStep wait;
            wait.kind = Kind::Wait;
            wait.line = t.step.line;
            wait.frames = static_cast<int>(t.frame - now);
            out.push_back(wait);
            now = t.frame;
        }
        out.push_back(t.step);
        ++now;
    }
    return out;
}

}  // namespace

// Builds the list for the error about an unknown key. Names of one character are left out except
// the first letter and the first digit, which stand for their whole ranges as "a to z" and "0 to
// 9".
std::string KeyNames() {
    std::string names;
    for (std::size_t i = 1; i < engine::input::kKeyCount; ++i) {
        const std::string_view n = engine::input::KeyName(static_cast<engine::input::Key>(i));
        if (n.size() == 1 && i != static_cast<std::size_t>(engine::input::Key::A) &&
            i != static_cast<std::size_t>(engine::input::Key::Digit0))
            continue;
        if (!names.empty()) names += ", ";
        if (i == static_cast<std::size_t>(engine::input::Key::A)) names += "a to z";
        else if (i == static_cast<std::size_t>(engine::input::Key::Digit0)) names += "0 to 9";
        else names += std::string(n);
    }
    return names;
}

engine::Result<std::vector<ScriptStep>> ParseInputScript(std::string_view text) {
    std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first != std::string_view::npos && text[first] == '[') return FromJson(text);
    std::vector<ScriptStep> steps;
    int number = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // The last line may lack a line break; it then ends at the end of the text, and `start`
        // moves past that, which ends the loop.
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        // Blank lines and "#" lines are counted before they are skipped, so that error messages
        // give the line an editor shows.
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::size_t at = line.find_first_not_of(" \t");
        if (at == std::string_view::npos || line[at] == '#') continue;
        auto step = Line(line.substr(at), number);
        if (!step) return step.failure();
        steps.push_back(std::move(*step));
    }
    return steps;
}

engine::Result<std::vector<ScriptStep>> ReadInputScript(const std::filesystem::path& file) {
    // Read as bytes, so line ends arrive unchanged; the parser removes the carriage returns
    // itself.
    std::ifstream in(file, std::ios::binary);
    if (!in) return engine::Fail("cannot read the input script " + file.string());
    std::ostringstream text;
    text << in.rdbuf();
    auto steps = ParseInputScript(text.str());
    if (!steps) return engine::Fail(file.string() + ": " + steps.error());
    return steps;
}

}  // namespace school
