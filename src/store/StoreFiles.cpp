/*
 * Replaces a file in one step through a temporary file, and reads a file whole into a string.
 */
#include "store/StoreFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "store/StoreCrypto.h"

namespace store {

bool WriteFileAtomically(const std::string& path, const std::string& bytes, unsigned mode) {
    const std::string temp = path + ".tmp-" + RandomHex(6).value_or("0");
    // O_EXCL makes a name that already exists a failure, so another writer's temporary file is not
    // overwritten.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) return false;
    size_t written = 0;
    bool ok = true;
    while (ok && written < bytes.size()) {
        // A write may take only part of the bytes, so each round goes on from what is already
        // written.
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else written += static_cast<size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    // The close stands first so that the descriptor is released even after a failed write.
    ok = ::close(fd) == 0 && ok;
    if (ok && std::rename(temp.c_str(), path.c_str()) == 0) return true;
    ::unlink(temp.c_str());
    return false;
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return bytes.str();
}

}  // namespace store
