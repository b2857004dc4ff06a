// Sqlite: SQLite, opened when the store first opens a database instead of by the loader
// at start.
//
// A first start shows the login before anyone signs in and opens no database (see
// EmbeddedBackend), so it need not load SQLite at all: mapping and binding it was about
// 1.5 ms before main. The SQLite functions the store calls are defined in Sqlite.cpp over
// the library opened at the first of them, with SQLite's own names and signatures, so
// their callers use SQLite as it stands (and link no SQLite). When it cannot be loaded
// one error names it and they fail as SQLite's do: sqlite3_open_v2 answers SQLITE_CANTOPEN
// (sqlite3_errstr saying why), so the store opens no database and nobody can sign in that
// run. Any thread.
#pragma once

#include <sqlite3.h>

#include <string>

namespace store {

inline constexpr const char* kSqliteLibrary = "libsqlite3.so.0";

// Tests: the library the next call opens instead (the one opened stays open for the
// databases it opened). Not while databases are in use on other threads.
void SetSqliteLibraryForTesting(std::string soname);

}  // namespace store
