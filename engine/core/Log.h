#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Object;

enum class LogLevel { Info, Warning, Error };

struct LogLine {
    LogLevel level = LogLevel::Info;
    std::string text;
    std::string context;  // name of the object the line is about, empty when none
};

const char* ToString(LogLevel level);

// The engine log. Lines go to the sink, by default stderr with a level prefix
// ("[warning] text"); apps may silence or redirect it.
class Log {
public:
    static void Info(std::string_view text, const Object* context = nullptr);
    static void Warning(std::string_view text, const Object* context = nullptr);
    static void Error(std::string_view text, const Object* context = nullptr);
    // Written (at info level) only while Platform::IsEditor().
    static void EditorOnly(std::string_view text, const Object* context = nullptr);

    using Sink = std::function<void(const LogLine&)>;
    static void SetSink(Sink sink);     // an empty sink silences the log
    static void Silence() { SetSink({}); }
    static void UseStderr();            // back to the default

private:
    static void Write(LogLevel level, std::string_view text, const Object* context);
};

// Collects every line logged while it exists (nested captures all see them). Captured
// lines do not reach the sink unless `echo` is set.
class LogCapture {
public:
    explicit LogCapture(bool echo = false);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogLine>& Lines() const { return lines_; }
    // A line of that level whose text contains `fragment`.
    bool Contains(LogLevel level, std::string_view fragment) const;
    bool Contains(std::string_view fragment) const;
    std::size_t Count(LogLevel level) const;
    void Clear() { lines_.clear(); }
    bool echo() const { return echo_; }

private:
    friend class Log;
    std::vector<LogLine> lines_;
    bool echo_;
};

}  // namespace engine
