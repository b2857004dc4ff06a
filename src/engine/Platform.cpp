// Platform: data folder, preferences and OS services over the running engine's backend.
//
// Preferences are read lazily on first use. Every change rewrites "prefs.json" through a
// temporary file in the same folder (write, fsync, rename), so a crash mid-write leaves
// the previous file. A malformed or unreadable file is kept: it is moved to
// "prefs.json.bad" at the first rewrite, so whatever it held can still be recovered by
// hand. Only a regular file is read (a named pipe never stalls the start), and a symbolic
// link only when it ends inside the data folder.
#include "engine/Platform.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>

#include "engine/BoundedJson.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Resources.h"

namespace engine {
namespace {

struct PlatformState {
    std::string dataFolder;
    bool folderReady = false;
    bool prefsLoaded = false;
    bool prefsFileMalformed = false;
    std::map<std::string, int> prefs;
    std::optional<std::string> locale;
};

PlatformState& State() {
    static PlatformState state;
    return state;
}

std::string DefaultDataFolder() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/prayer-beads";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') return std::string(home) + "/.local/share/prayer-beads";
    return "./prayer-beads-data";
}

std::string PrefsFile() { return Platform::DataFolder() + "/prefs.json"; }

void LoadPrefs() {
    PlatformState& st = State();
    if (st.prefsLoaded) return;
    st.prefsLoaded = true;
    st.prefs.clear();
    const std::string file = PrefsFile();
    std::string why;
    std::optional<std::string> text = ReadDataFileText(file, Platform::DataFolder(), &why);
    if (!text && why.empty()) return;  // none yet
    if (!text) {
        Log::Warning("cannot read preferences " + file + " (" + why + "); starting with none (the file is kept)");
        st.prefsFileMalformed = true;
        return;
    }
    // Every failure (bad JSON, a number beyond double range, nesting too deep) is treated
    // alike: the file is kept for the first rewrite to copy aside.
    JsonReadError error;
    auto parsed = ParseBoundedJson<nlohmann::json>(*text, &error);
    if (!parsed) {
        Log::Warning("malformed preferences " + file + " line " + std::to_string(error.Line(*text)) + ": " +
                     error.what + "; starting with none (the file is kept)");
        st.prefsFileMalformed = true;
        return;
    }
    const nlohmann::json& doc = *parsed;
    if (!doc.is_object()) {
        Log::Warning("malformed preferences " + file +
                     " line 1: not a JSON object; starting with none (the file is kept)");
        st.prefsFileMalformed = true;
        return;
    }
    for (const auto& [key, value] : doc.items()) {
        // An unsigned value past INT64_MAX would wrap to a negative one through int64_t.
        const bool fits = value.is_number_unsigned() ? value.get<uint64_t>() <= INT32_MAX
                                                     : value.is_number_integer() && value.get<int64_t>() >= INT32_MIN &&
                                                           value.get<int64_t>() <= INT32_MAX;
        if (fits) {
            st.prefs[key] = value.get<int>();
        } else {
            Log::Warning("preferences " + file + ": key \"" + key + "\" is not an integer; ignored");
        }
    }
}

bool WriteAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

void SavePrefs() {
    PlatformState& st = State();
    const std::string file = PrefsFile();
    if (st.prefsFileMalformed) {
        // Moved, not copied: what is there may be no regular file (a named pipe would
        // block a copy), and the rewrite below replaces it anyway.
        if (std::rename(file.c_str(), (file + ".bad").c_str()) != 0 && errno != ENOENT)
            Log::Warning("cannot keep malformed preferences " + file + " aside: " + std::strerror(errno));
        st.prefsFileMalformed = false;
    }
    nlohmann::json doc = nlohmann::json::object();
    for (const auto& [key, value] : st.prefs) doc[key] = value;
    const std::string text = doc.dump(2) + "\n";
    // A name of its own for each write: a stray file or folder cannot block the rewrite.
    std::string tmp = file + ".tmp-XXXXXX";
    int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) {
        Log::Error("cannot write preferences " + tmp + ": " + std::strerror(errno));
        return;
    }
    bool ok = WriteAll(fd, text) && ::fsync(fd) == 0;
    int err = errno;
    ok = (::close(fd) == 0) && ok;
    if (!ok || std::rename(tmp.c_str(), file.c_str()) != 0) {
        if (ok) err = errno;
        Log::Error("cannot write preferences " + file + ": " + std::strerror(err));
        ::unlink(tmp.c_str());
        return;
    }
    // The rename itself is durable only once the folder is synced.
    int dir = ::open(Platform::DataFolder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

bool IsValidWebUrl(const std::string& url) {
    for (unsigned char c : url) {
        if (c <= 0x20 || c == 0x7f) return false;  // control characters and spaces
    }
    std::string rest;
    auto startsWithNoCase = [&](const char* prefix) {
        size_t n = std::strlen(prefix);
        if (url.size() < n) return false;
        for (size_t i = 0; i < n; ++i) {
            if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
        }
        rest = url.substr(n);
        return true;
    };
    if (!startsWithNoCase("https://") && !startsWithNoCase("http://")) return false;
    std::string authority = rest.substr(0, rest.find_first_of("/?#"));
    size_t at = authority.rfind('@');
    std::string host = at == std::string::npos ? authority : authority.substr(at + 1);
    if (!host.empty() && host[0] == '[') {
        size_t close = host.find(']');
        return close != std::string::npos && close > 1;
    }
    host = host.substr(0, host.find(':'));
    return !host.empty();
}

// Addresses come from outside; keep control characters out of the console.
std::string Printable(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    }
    return out;
}

}  // namespace

const std::string& Platform::DataFolder() {
    PlatformState& st = State();
    if (st.dataFolder.empty()) st.dataFolder = DefaultDataFolder();
    if (!st.folderReady) {
        st.folderReady = true;
        std::error_code ec;
        std::filesystem::create_directories(st.dataFolder, ec);
        if (ec) Log::Warning("cannot create the data folder " + st.dataFolder + ": " + ec.message());
    }
    return st.dataFolder;
}

void Platform::SetDataFolder(std::string folder) {
    PlatformState& st = State();
    st.dataFolder = std::move(folder);
    st.folderReady = false;
    st.prefsLoaded = false;
    st.prefsFileMalformed = false;
    st.prefs.clear();
}

int Platform::GetPrefInt(const std::string& key, int fallback) {
    LoadPrefs();
    auto it = State().prefs.find(key);
    return it == State().prefs.end() ? fallback : it->second;
}

void Platform::SetPrefInt(const std::string& key, int value) {
    LoadPrefs();
    State().prefs[key] = value;
    SavePrefs();
}

bool Platform::HasPref(const std::string& key) {
    LoadPrefs();
    return State().prefs.count(key) > 0;
}

void Platform::DeletePref(const std::string& key) {
    LoadPrefs();
    if (State().prefs.erase(key) > 0) SavePrefs();
}

bool Platform::OpenUrl(const std::string& url, std::function<void()> onFailed) {
    if (!IsValidWebUrl(url)) {
        Log::Warning("not opening \"" + Printable(url) +
                     "\": only http:// and https:// addresses with a host are allowed");
        if (onFailed) onFailed();
        return false;
    }
    Engine* engine = Engine::Current();
    if (engine == nullptr) {
        Log::Warning("not opening " + url + ": no running engine");
        if (onFailed) onFailed();
        return false;
    }
    engine->Backend().OpenUrl(url, std::move(onFailed));
    return true;
}

std::optional<std::string> Platform::RenderPicture(const DrawList& list, Vec2i size, std::string& png) {
    png.clear();
    Engine* engine = Engine::Current();
    if (engine == nullptr) return std::string("no engine runs to draw the picture");
    return engine->Backend().RenderPicture(list, size, png);
}

bool Platform::SetClipboardText(const std::string& text) {
    Engine* engine = Engine::Current();
    return engine != nullptr && engine->Backend().SetClipboardText(text);
}

void Platform::Quit() {
    if (Engine* engine = Engine::Current()) engine->RequestQuit();
}

Vec2i Platform::ScreenSize() {
    if (Engine* engine = Engine::Current()) return engine->Backend().ScreenSize();
    return {1080, 1920};
}

Rect Platform::SafeArea() {
    if (Engine* engine = Engine::Current()) return engine->Backend().SafeArea();
    return {0, 0, 1080, 1920};
}

void Platform::Vibrate(int milliseconds) {
    if (milliseconds <= 0) return;
    if (Engine* engine = Engine::Current()) engine->Backend().Vibrate(milliseconds);
}

std::string Platform::SystemLocale() {
    if (State().locale) return *State().locale;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && value[0] != '\0') return value;
    }
    return "";
}

void Platform::SetSystemLocale(std::optional<std::string> locale) { State().locale = std::move(locale); }

void Platform::ToggleFullscreen() {
    if (Engine* engine = Engine::Current()) engine->Backend().SetFullscreen(!engine->Backend().IsFullscreen());
}

namespace {
constexpr const char* kWindowKeys[] = {"WindowX", "WindowY", "WindowW", "WindowH"};
}

std::optional<WindowBounds> Platform::SavedWindowBounds() {
    int v[4] = {};
    for (int i = 0; i < 4; ++i) {
        if (!HasPref(kWindowKeys[i])) return std::nullopt;
        v[i] = GetPrefInt(kWindowKeys[i]);
    }
    if (v[2] <= 0 || v[3] <= 0) return std::nullopt;
    return WindowBounds{v[0], v[1], v[2], v[3]};
}

void Platform::SaveWindowBounds(const WindowBounds& bounds) {
    const int v[4] = {bounds.x, bounds.y, bounds.w, bounds.h};
    for (int i = 0; i < 4; ++i)
        if (!HasPref(kWindowKeys[i]) || GetPrefInt(kWindowKeys[i]) != v[i]) SetPrefInt(kWindowKeys[i], v[i]);
}

void Platform::Reset() { State() = PlatformState{}; }

}  // namespace engine
