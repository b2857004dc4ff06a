/*
 * Keeps a checked copy of the store database and a text index from account names to uids, and
 * brings either back when it is needed. New content is built under a temporary name beside its
 * target and renamed over it only when complete, so a failure midway leaves the earlier file in
 * place. The same integrity check guards both directions: a copy must pass before it becomes the
 * backup, and the backup must pass again before it is restored.
 */
#include "store/StoreRecovery.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <vector>

#include "engine/Log.h"
#include "engine/Resources.h"
#include "store/Sqlite.h"
#include "store/StoreFiles.h"

namespace store::recovery {
namespace {

namespace fs = std::filesystem;

// A file passes when SQLite opens it read-only and finds it whole.
bool PassesCheck(const std::string& file) {
    sqlite3* db = nullptr;
    bool ok = false;
    // NOFOLLOW makes SQLite refuse a symbolic link, and read-only keeps the check from creating a
    // missing file.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW, nullptr) == SQLITE_OK) {
        sqlite3_stmt* check = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr) == SQLITE_OK &&
            sqlite3_step(check) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
            // A sound database answers with the single row "ok"; otherwise the first row describes
            // a problem.
            ok = text != nullptr && std::strcmp(text, "ok") == 0;
        }
        sqlite3_finalize(check);
    }
    // SQLite can hand out a handle even when opening fails, so the close runs on every path; a
    // null handle is harmless.
    sqlite3_close_v2(db);
    return ok;
}

// A fresh temporary name beside `path` (the file itself is removed: SQLite makes its own).
std::optional<std::string> TempName(const std::string& path) {
    std::string name = path + ".tmp-XXXXXX";
    // mkostemp replaces the X characters inside `name` itself, so `name` then holds the real path.
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    ::close(fd);
    ::unlink(name.c_str());
    return name;
}

// One usable line of the name index; both parts are non-empty.
struct IndexLine {
    std::string uid;
    std::string name;
};

std::vector<IndexLine> ReadIndex(const std::string& indexPath) {
    std::vector<IndexLine> lines;
    auto text = engine::ReadDataFileText(indexPath, fs::path(indexPath).parent_path().string());
    if (!text) return lines;
    std::istringstream in(*text);
    for (std::string line; std::getline(in, line);) {
        // Only the first tab splits: "ab12\tTom" gives uid "ab12" and name "Tom". Lines without a
        // tab, uid or name are skipped.
        const size_t tab = line.find('\t');
        // Names never hold a control character, so a tab always ends the uid.
        if (tab == std::string::npos || tab == 0 || tab + 1 == line.size()) continue;
        lines.push_back({line.substr(0, tab), line.substr(tab + 1)});
    }
    return lines;
}

}  // namespace

bool BackUp(sqlite3* db, const std::string& path) {
    const std::string backup = path + ".bak";
    auto tmp = TempName(backup);
    if (!tmp) {
        engine::Log::Warning("store.db: no backup made of " + path + ": " + std::strerror(errno));
        return false;
    }
    sqlite3* copy = nullptr;
    bool ok = sqlite3_open_v2(tmp->c_str(), &copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK;
    if (ok) {
        // The online backup reads through the open connection, so committed changes still in the
        // write-ahead log are copied too; -1 takes all pages in one step.
        sqlite3_backup* step = sqlite3_backup_init(copy, "main", db, "main");
        ok = step != nullptr && sqlite3_backup_step(step, -1) == SQLITE_DONE;
        // finish stands before `&& ok` so that it runs, and frees the backup object, even after a
        // failed step.
        ok = sqlite3_backup_finish(step) == SQLITE_OK && ok;
        // The copy takes the main file's WAL mode; a read-only check of a WAL file leaves
        // -wal and -shm files it may not remove, one pair per backup under a name nobody
        // uses again. A backup is only ever read whole, so it needs no journal beside it.
        ok = ok && sqlite3_exec(copy, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    // The copy is closed before the check, so the check reads a finished file through its own
    // connection.
    sqlite3_close_v2(copy);
    ok = ok && PassesCheck(*tmp) && std::rename(tmp->c_str(), backup.c_str()) == 0;
    if (!ok) {
        std::error_code ignored;
        fs::remove(*tmp, ignored);
        engine::Log::Warning("store.db: the backup of " + path +
                             " could not be made or checked; the previous one stays");
    }
    return ok;
}

bool RestoreBackup(const std::string& path) {
    const std::string backup = path + ".bak";
    std::error_code ec;
    // symlink_status looks at the entry itself, so a link is no backup; a missing backup ends here
    // without a log line.
    if (!fs::is_regular_file(fs::symlink_status(backup, ec))) return false;
    if (!PassesCheck(backup)) {
        engine::Log::Warning("store.db: the backup " + backup + " does not pass its check either; not restored");
        return false;
    }
    auto tmp = TempName(path);
    if (!tmp) return false;
    // The backup is copied rather than moved, so it is still there if the restored file is damaged
    // later.
    fs::copy_file(backup, *tmp, ec);
    if (ec || std::rename(tmp->c_str(), path.c_str()) != 0) {
        fs::remove(*tmp, ec);
        engine::Log::Warning("store.db: the backup " + backup + " could not be restored");
        return false;
    }
    engine::Log::Warning("store.db: restored from its backup " + backup);
    return true;
}

bool IsLostFile(const std::string& path) {
    std::error_code ec;
    const auto status = fs::symlink_status(path, ec);
    if (fs::is_symlink(status)) return true;
    // A missing path is not a regular file and answers false, which lets a first start create its
    // database.
    return fs::is_regular_file(status) && fs::file_size(path, ec) == 0 && !ec;
}

std::optional<std::string> IndexedUid(const std::string& indexPath, const std::string& name) {
    if (indexPath.empty()) return std::nullopt;
    for (const auto& line : ReadIndex(indexPath))
        if (line.name == name) return line.uid;
    return std::nullopt;
}

// Rewrites the whole index: lines of other names are kept, a line of this name is dropped, and the
// new pair goes to the end, so a name has one line afterwards.
void IndexName(const std::string& indexPath, const std::string& name, const std::string& uid) {
    if (indexPath.empty()) return;
    std::string text;
    for (const auto& line : ReadIndex(indexPath))
        if (line.name != name) text += line.uid + "\t" + line.name + "\n";
    text += uid + "\t" + name + "\n";
    if (!WriteFileAtomically(indexPath, text))
        engine::Log::Warning("store: the name index " + indexPath + " could not be written: " + std::strerror(errno));
}

}  // namespace store::recovery
