/*
 * Finds asset files under one root plus extra folders, and reads whole files into strings.
 * LoadText turns an asset path into a real file through FindFile, then hands it to ReadFileText,
 * which does the reading for ReadDataFileText too. The roots are static state shared by every
 * lookup. Both read helpers report through `why`: it is emptied first, stays empty when the file
 * does not exist, and otherwise gets the reason.
 */
#include "engine/Resources.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace engine {

void Resources::SetRoot(std::string folder) {
    _root = std::move(folder);
    // The extra roots go with the old root, so AddRoot calls must come after SetRoot.
    _extraRoots.clear();
}
void Resources::AddRoot(std::string folder) { _extraRoots.push_back(std::move(folder)); }
const std::string& Resources::Root() { return _root; }

namespace {
// Judges the text of the path alone, part by part: "a/../b" is refused although it would stay
// inside the root, while "a..b" passes because no whole part is "..".
bool IsSafeRelative(const std::string& path) {
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string::npos) return false;
    for (const auto& part : std::filesystem::path(path)) {
        if (part == "..") return false;
    }
    return true;
}
}  // namespace

std::optional<std::string> Resources::FindFile(const std::string& path, const std::vector<std::string>& extensions) {
    if (!IsSafeRelative(path)) return std::nullopt;
    std::error_code ec;
    auto search = [&](const std::string& root) -> std::optional<std::string> {
        // All extensions are tried in one root before the next root is looked at, so "x.json" in
        // the main root wins over an exact "x" in an extra one. An error while checking a
        // candidate counts as a miss.
        for (const auto& ext : extensions) {
            std::filesystem::path candidate = std::filesystem::path(root) / (path + ext);
            if (std::filesystem::is_regular_file(candidate, ec)) return candidate.string();
        }
        return std::nullopt;
    };
    if (auto hit = search(_root)) return hit;
    for (const auto& root : _extraRoots) {
        if (auto hit = search(root)) return hit;
    }
    return std::nullopt;
}

std::optional<std::string> Resources::LoadText(const std::string& path) {
    auto file = FindFile(path, {"", ".txt", ".json", ".bytes"});
    if (!file) return std::nullopt;
    return ReadFileText(*file);
}

namespace {

std::string KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "not a regular file";
}

std::optional<std::string> Refuse(std::string* why, std::string reason) {
    if (why) *why = std::move(reason);
    return std::nullopt;
}

}  // namespace

std::optional<std::string> ReadFileText(const std::string& file, std::string* why) {
    if (why) why->clear();
    // O_NONBLOCK: opening a FIFO with no writer would otherwise wait forever. The type is
    // checked on the opened descriptor, so nothing can be swapped in after the check.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT) return std::nullopt;
        return Refuse(why, std::strerror(errno));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        // errno is saved because close() may overwrite it before the message is built.
        const int err = errno;
        ::close(fd);
        return Refuse(why, std::strerror(err));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return Refuse(why, "it is " + KindOf(st.st_mode));
    }
    std::string text;
    // The size is only a hint for the allocation; the loop reads until end of file, so a file that
    // grows meanwhile is still read to its end.
    if (st.st_size > 0) text.reserve(static_cast<size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            text.append(buffer, static_cast<size_t>(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            const int err = errno;
            ::close(fd);
            return Refuse(why, std::strerror(err));
        }
    }
    ::close(fd);
    return text;
}

std::optional<std::string> ReadDataFileText(const std::string& file, const std::string& folder, std::string* why) {
    if (why) why->clear();
    struct stat link {};
    if (::lstat(file.c_str(), &link) != 0) {
        if (errno == ENOENT) return std::nullopt;
        return Refuse(why, std::strerror(errno));
    }
    if (S_ISLNK(link.st_mode)) {
        std::error_code ec;
        const auto target = std::filesystem::weakly_canonical(file, ec);
        const auto root = std::filesystem::weakly_canonical(folder.empty() ? "." : folder, ec);
        // Compares whole path components, not characters: with root /d/app, the target /d/app/x is
        // accepted, /d/app2/x differs at the second name and is refused, and /d/app itself is
        // refused because nothing follows the root.
        const auto [rootEnd, targetAt] = std::mismatch(root.begin(), root.end(), target.begin(), target.end());
        if (ec || rootEnd != root.end() || targetAt == target.end())
            return Refuse(why, "it is a symbolic link out of the data folder");
    }
    return ReadFileText(file, why);
}

}  // namespace engine
