/*
 * Delivers each message to the active LogCapture, to stderr, or to both. One mutex guards the
 * capture pointer and the stderr level, and is held for the whole write so lines do not mix.
 * Captures form a stack linked through _previous, so they must be destroyed in reverse order of
 * creation.
 */
#include "engine/Log.h"

#include <cstdio>
#include <mutex>

namespace engine {
namespace {
std::mutex g_mutex;
LogCapture* g_capture = nullptr;
LogLevel g_stderrLevel = LogLevel::Info;

const char* Prefix(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "[info] ";
        case LogLevel::Warning: return "[warning] ";
        case LogLevel::Error: return "[error] ";
    }
    return "";
}
}  // namespace

void Log::Write(LogLevel level, std::string_view text) {
    std::lock_guard lock(g_mutex);
    bool echo = true;
    if (g_capture) {
        // Stored before the level check, so captures also receive messages too low for stderr.
        g_capture->_entries.push_back({level, std::string(text)});
        echo = g_capture->_echo;
    }
    if (echo && level >= g_stderrLevel) {
        // A string_view need not end in a null byte, so the length is passed explicitly.
        std::fprintf(stderr, "%s%.*s\n", Prefix(level), static_cast<int>(text.size()), text.data());
    }
}

void Log::Info(std::string_view text) { Write(LogLevel::Info, text); }
void Log::Warning(std::string_view text) { Write(LogLevel::Warning, text); }
void Log::Error(std::string_view text) { Write(LogLevel::Error, text); }
void Log::SetStderrLevel(LogLevel minimum) {
    std::lock_guard lock(g_mutex);
    g_stderrLevel = minimum;
}

LogCapture::LogCapture(bool echo) : _echo(echo) {
    std::lock_guard lock(g_mutex);
    _previous = g_capture;
    g_capture = this;
}

LogCapture::~LogCapture() {
    std::lock_guard lock(g_mutex);
    g_capture = _previous;
}

int LogCapture::Count(LogLevel level, std::string_view text) const {
    int n = 0;
    for (const auto& e : _entries) n += (e.level == level && e.text == text) ? 1 : 0;
    return n;
}

// An empty `part` matches every entry of the level.
int LogCapture::CountContaining(LogLevel level, std::string_view part) const {
    int n = 0;
    for (const auto& e : _entries) n += (e.level == level && e.text.find(part) != std::string::npos) ? 1 : 0;
    return n;
}

}  // namespace engine
