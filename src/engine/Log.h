// Log: the engine console.
//
// Three levels, written to stderr with a level prefix ("[info] ", "[warning] ", "[error] ").
// Tests install a LogCapture to read exact messages instead of (or as well as) stderr.
// Never pass a secret (key, token, password) to these functions: nothing filters them.
// Main thread or any thread: writes are serialised by a mutex.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

struct LogEntry {
    LogLevel level;
    std::string text;
};

namespace Log {
void Info(std::string_view text);
void Warning(std::string_view text);
void Error(std::string_view text);
void Write(LogLevel level, std::string_view text);
// Below this level nothing reaches stderr (captures still see everything).
void SetStderrLevel(LogLevel minimum);
}  // namespace Log

// Collects every message written while it lives. Captures nest: the newest one sees
// the messages; with `echo` false it also keeps them off stderr.
class LogCapture {
public:
    explicit LogCapture(bool echo = false);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    [[nodiscard]] const std::vector<LogEntry>& Entries() const { return _entries; }
    // Number of entries of `level` whose text equals `text` exactly.
    [[nodiscard]] int Count(LogLevel level, std::string_view text) const;
    // Number of entries of `level` whose text contains `part`.
    [[nodiscard]] int CountContaining(LogLevel level, std::string_view part) const;
    [[nodiscard]] bool Has(LogLevel level, std::string_view text) const { return Count(level, text) > 0; }
    void Clear() { _entries.clear(); }

private:
    friend void Log::Write(LogLevel, std::string_view);
    std::vector<LogEntry> _entries;
    LogCapture* _previous;
    bool _echo;
};

}  // namespace engine
