/*
 * Wraps file-system calls so that a failure ends as a log line, and where there is one a result,
 * instead of an exception. The std::filesystem calls take an error_code; the POSIX calls are
 * judged by return value and errno. WriteAllText and KeepCopy share one pattern: they prepare the
 * new file under a unique temporary name beside the target, then rename it over the target, so
 * that a reader finds either the old file or the complete new one.
 */
#include "game/data/FileHelper.h"

#include <fcntl.h>
#include <unistd.h>

#include <sys/stat.h>
#include <cerrno>
#include <cstring>

#include <cstdlib>
#include <filesystem>

#include "engine/Log.h"
#include "engine/Resources.h"

namespace game {
namespace fs = std::filesystem;

namespace {

void Warn(const std::string& what, const std::string& path, const std::string& error) {
    engine::Log::Warning(what + " " + path + ": " + error);
}

// write() may take fewer bytes than asked, so each round goes on where the last one stopped: with
// 10 bytes and a first result of 4, the next call sends the 6 bytes from offset 4.
bool WriteAllFd(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Flushes the folder's own entries, which an fsync of a file inside it need not do, so that a
// rename survives a power loss. An empty name, the parent of a bare file name, means the current
// folder.
void SyncFolder(const std::string& folder) {
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

}  // namespace

bool FileHelper::CreateFileDir(const std::string& filePath) {
    fs::path dir = fs::path(filePath).parent_path();
    if (dir.empty()) return true;
    std::error_code ec;
    if (fs::is_directory(dir, ec)) return true;
    fs::create_directories(dir, ec);
    if (ec) {
        Warn("cannot create the folder of", filePath, ec.message());
        return false;
    }
    return true;
}

void FileHelper::DeleteFile(const std::string& filePath) {
    std::error_code ec;
    if (fs::is_regular_file(filePath, ec)) fs::remove(filePath, ec);
    if (ec) Warn("cannot delete", filePath, ec.message());
}

void FileHelper::DeleteDir(const std::string& dirName) {
    std::error_code ec;
    if (fs::is_directory(dirName, ec)) fs::remove_all(dirName, ec);
    if (ec) Warn("cannot delete", dirName, ec.message());
}

void FileHelper::CopyDirectory(const std::string& sourceDirPath, const std::string& saveDirPath) {
    std::error_code ec;
    fs::copy(sourceDirPath, saveDirPath, fs::copy_options::recursive | fs::copy_options::skip_existing, ec);
    if (ec) engine::Log::Error("CopyDirectory " + sourceDirPath + " -> " + saveDirPath + ": " + ec.message());
}

std::optional<std::string> FileHelper::ReadAllText(const std::string& path, std::string* why, bool inFolderOnly) {
    std::string reason;
    auto text = inFolderOnly ? engine::ReadDataFileText(path, fs::path(path).parent_path().string(), &reason)
                             : engine::ReadFileText(path, &reason);
    if (!text && !reason.empty()) Warn("cannot read", path, reason);
    if (why) *why = reason;
    return text;
}

bool FileHelper::WriteAllText(const std::string& path, const std::string& text, std::string* why) {
    auto fail = [&](const std::string& reason) {
        Warn("cannot write", path, reason);
        if (why) *why = reason;
        return false;
    };
    std::string tmp = path + ".tmp-XXXXXX";
    // mkostemp writes the name it chose over the six X in place, so tmp holds the real name for
    // the rename and unlink below. It creates the file with mode 0600, hence the fchmod.
    int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) return fail(std::strerror(errno));
    (void)::fchmod(fd, 0644);
    bool ok = WriteAllFd(fd, text) && ::fsync(fd) == 0;
    // Kept before close(), which can overwrite errno.
    const int writeErrno = errno;
    if (::close(fd) != 0) ok = false;
    if (!ok) {
        ::unlink(tmp.c_str());
        return fail(std::strerror(writeErrno));
    }
    // Has to follow the fsync: if renamed earlier, a crash could leave the name on a file whose
    // bytes never reached the disk.
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        const int renameErrno = errno;
        ::unlink(tmp.c_str());
        return fail(std::strerror(renameErrno));
    }
    SyncFolder(fs::path(path).parent_path().string());
    if (why) why->clear();
    return true;
}

bool FileHelper::Move(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) {
        Warn("cannot move", from, std::strerror(errno));
        return false;
    }
    return true;
}

bool FileHelper::KeepCopy(const std::string& path, const std::string& copy) {
    // A name of its own, so that a stray file or folder under a fixed one cannot block it.
    std::string tmp = copy + ".tmp-XXXXXX";
    const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) {
        Warn("cannot copy", path, std::strerror(errno));
        return false;
    }
    ::close(fd);
    ::unlink(tmp.c_str());  // link() needs the name free; mkostemp only found one
    // After a link both names share one file. A later WriteAllText to the path leaves the copy
    // alone, since its rename puts a new file under the name rather than writing into the old one.
    if (::link(path.c_str(), tmp.c_str()) != 0) {
        std::error_code ec;
        fs::copy_file(path, tmp, fs::copy_options::overwrite_existing, ec);
        if (ec) {
            Warn("cannot copy", path, ec.message());
            return false;
        }
    }
    if (::rename(tmp.c_str(), copy.c_str()) != 0) {
        Warn("cannot copy", path, std::strerror(errno));
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

bool FileHelper::Exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

}  // namespace game
