// StoreRecovery: what keeps the store's accounts reachable when store.db is damaged.
//
// - A verified backup, "<db>.bak": after each change that matters (an account made) the
//   live database is copied with SQLite's online backup into a temporary file, the copy
//   passes PRAGMA integrity_check, and only then replaces the previous backup. When the
//   main file is found damaged (or is a symbolic link) and set aside, a backup that still
//   passes the check is restored in its place.
// - A name -> uid index beside the saves ("store-names", one "<uid>\t<name>" line per
//   account, rewritten atomically): when neither file can be read, an account signed in
//   again under its old name gets its old uid back, and with it the save named after it.
// Every failure is logged and leaves the store working without it. Not thread-safe: the
// store service calls these under its own lock.
#pragma once

#include <optional>
#include <string>

struct sqlite3;

namespace store::recovery {

// Copies `db` (open) to `path` + ".bak" through a checked temporary copy; false (logged)
// when the copy could not be made or did not pass the check (the previous backup stays).
bool BackUp(sqlite3* db, const std::string& path);
// Puts a backup that passes the check in place of the (already moved) `path`.
bool RestoreBackup(const std::string& path);
// Whether `path` is damage SQLite would not see: a symbolic link (never followed) or an
// empty file (SQLite never leaves one; it is a file cut to nothing). Set aside like damage.
[[nodiscard]] bool IsLostFile(const std::string& path);

// The uid the index holds for `name`; none without an index, a line or on failure.
[[nodiscard]] std::optional<std::string> IndexedUid(const std::string& indexPath, const std::string& name);
// Records `name` -> `uid` (replacing a line of that name).
void IndexName(const std::string& indexPath, const std::string& name, const std::string& uid);

}  // namespace store::recovery
