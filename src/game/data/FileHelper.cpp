#include "game/data/FileHelper.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/Log.h"

namespace game {
namespace fs = std::filesystem;

namespace {

void Warn(const std::string& what, const std::string& path, const std::string& error) {
    engine::Log::Warning(what + " " + path + ": " + error);
}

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

std::optional<std::string> FileHelper::ReadAllText(const std::string& path) {
    std::error_code ec;
    if (!fs::exists(path, ec)) return std::nullopt;
    if (fs::is_directory(path, ec)) {
        Warn("cannot read", path, "it is a folder");
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Warn("cannot read", path, std::strerror(errno));
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        Warn("cannot read", path, "read error");
        return std::nullopt;
    }
    return text.str();
}

bool FileHelper::WriteAllText(const std::string& path, const std::string& text) {
    const std::string tmp = path + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        Warn("cannot write", path, std::strerror(errno));
        return false;
    }
    bool ok = WriteAllFd(fd, text) && ::fsync(fd) == 0;
    const int writeErrno = errno;
    if (::close(fd) != 0) ok = false;
    if (!ok) {
        Warn("cannot write", path, std::strerror(writeErrno));
        ::unlink(tmp.c_str());
        return false;
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        Warn("cannot write", path, std::strerror(errno));
        ::unlink(tmp.c_str());
        return false;
    }
    SyncFolder(fs::path(path).parent_path().string());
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
    const std::string tmp = copy + ".tmp";
    ::unlink(tmp.c_str());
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
