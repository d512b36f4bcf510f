#pragma once
// What a newcomer reads while the demo runs: numbered steps, a few indented lines under each,
// tables, and the engine's log where it helps. One transcript is current at a time; the demo's
// state actions write to it, and fall back to the engine log when there is none.
//
// The engine log is captured for as long as the transcript lives. Warnings and errors are
// shown as they arrive; info lines stay hidden (kept for the step they belong to) unless the
// transcript is verbose or a state asked to show them. When a step fails its hidden lines are
// shown, because they usually say why.

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Log.h"

namespace engine::fsm {
class Variables;
}

namespace demo {

struct FailedStep {
    int number = 0;      // 0: the flow failed before its first step
    std::string title;
    std::string why;
};

class Transcript {
public:
    explicit Transcript(std::ostream& out, bool verbose = false);
    ~Transcript();
    Transcript(const Transcript&) = delete;
    Transcript& operator=(const Transcript&) = delete;

    // Null when no transcript exists.
    static Transcript* Current();

    void Step(std::string title);
    // Indented under the current step; a text with line breaks becomes several lines.
    void Line(std::string_view text);
    // A box around `rows`, the first row being the header. Columns listed in `rightAligned`
    // (by index) are aligned to the right, for numbers. `notes` (one per body row, may be
    // empty) go after the box's right edge.
    void Table(const std::vector<std::vector<std::string>>& rows, const std::vector<size_t>& rightAligned,
               const std::vector<std::string>& notes = {});

    // Marks the current step as failed: prints why, then the log lines the step kept hidden.
    // The first failure of a run is the one reported.
    void Fail(std::string why);
    const std::optional<FailedStep>& Failure() const { return failure_; }

    int StepNumber() const { return step_; }
    const std::string& StepTitle() const { return title_; }

    // Moves the captured log lines into the transcript; call before writing, so that lines
    // appear in the order things happened.
    void Pump();
    void ShowInfo(bool on) { showInfo_ = on; }
    // Errors the engine logged since the current step began.
    size_t ErrorsInStep();

    std::ostream& out() { return out_; }

private:
    void Show(const engine::LogLine& line);

    std::ostream& out_;
    bool verbose_;
    bool showInfo_ = false;
    int step_ = 0;
    std::string title_;
    std::vector<engine::LogLine> stepLog_;  // every line since the step began
    std::vector<bool> shown_;               // per line of stepLog_
    std::optional<FailedStep> failure_;
    engine::LogCapture capture_;
    Transcript* previous_;
};

// Fills the {name} placeholders of `text` with the values of the graph variables of that
// name, in words: texts as they are, numbers in decimal, flags as yes/no, arrays as their
// values joined by commas, records by what they hold. An unknown name stays visible as
// {?name} and is logged as a warning, so a misspelt placeholder never goes unnoticed.
// "{{" writes a single brace.
std::string FillPlaceholders(std::string_view text, const engine::fsm::Variables& variables);

// The width a terminal gives the text: its code points (wide characters are not told apart).
size_t DisplayWidth(std::string_view text);

}  // namespace demo
