/*
 * Sends each log message to the live captures and to one replaceable sink. The level functions all
 * pass through Write, which builds a line, copies it into every registered LogCapture and then
 * decides whether the sink sees it too. Captures register themselves on construction and leave on
 * destruction, so their lifetime sets what they record.
 */
#include "engine/core/Log.h"

#include <cstdio>

#include "engine/core/Object.h"
#include "engine/core/Platform.h"

namespace engine {

namespace {
void WriteStderr(const LogLine& line) {
    std::string out = "[";
    out += ToString(line.level);
    out += "] ";
    out += line.text;
    // A warning "no target" with context "Door" comes out as "[warning] no target (Door)".
    if (!line.context.empty()) out += " (" + line.context + ")";
    out += '\n';
    std::fwrite(out.data(), 1, out.size(), stderr);
}

struct LogState {
    Log::Sink sink = WriteStderr;
    std::vector<LogCapture*> captures;
};

LogState& State() {
    // Never deleted, so logging still works from destructors that run at program exit.
    static LogState* state = new LogState();
    return *state;
}

}  // namespace

void Log::Write(LogLevel level, std::string_view text, const Object* context) {
    // Copies the context's name, so a stored line does not depend on the object staying alive.
    LogLine line{level, std::string(text), context ? context->name() : std::string()};
    auto& st = State();
    // With no captures the sink gets the line. One capture without echo silences it; a second one
    // with echo turns it on again.
    bool toSink = st.captures.empty();
    for (LogCapture* c : st.captures) {
        c->lines_.push_back(line);
        toSink = toSink || c->echo();
    }
    if (toSink && st.sink) st.sink(line);
}

const char* ToString(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "info";
}

void Log::Info(std::string_view text, const Object* context) { Write(LogLevel::Info, text, context); }
void Log::Warning(std::string_view text, const Object* context) { Write(LogLevel::Warning, text, context); }
void Log::Error(std::string_view text, const Object* context) { Write(LogLevel::Error, text, context); }
void Log::EditorOnly(std::string_view text, const Object* context) {
    if (Platform::IsEditor()) Write(LogLevel::Info, text, context);
}
// An empty sink is allowed: Write then skips it, while captures keep recording.
void Log::SetSink(Sink sink) { State().sink = std::move(sink); }
void Log::UseStderr() { State().sink = WriteStderr; }

LogCapture::LogCapture(bool echo) : echo_(echo) { State().captures.push_back(this); }

// Removes by address, so captures may end in any order.
LogCapture::~LogCapture() { std::erase(State().captures, this); }

// An empty fragment matches any line of that level.
bool LogCapture::Contains(LogLevel level, std::string_view fragment) const {
    for (const auto& l : lines_)
        if (l.level == level && l.text.find(fragment) != std::string::npos) return true;
    return false;
}

bool LogCapture::Contains(std::string_view fragment) const {
    for (const auto& l : lines_)
        if (l.text.find(fragment) != std::string::npos) return true;
    return false;
}

std::size_t LogCapture::Count(LogLevel level) const {
    std::size_t n = 0;
    for (const auto& l : lines_) n += l.level == level;
    return n;
}

}  // namespace engine
