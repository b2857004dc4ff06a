/*
 * Defines SQLite's functions over a library opened at run time, so that code calling them keeps
 * working, with errors, when the library is missing. Each wrapper asks Sqlite() for the table of
 * functions; the first request opens the library. With a table the arguments pass through
 * unchanged, and without one the wrapper gives a fixed answer. These answers fit together: opening
 * fails and clears the handle, work on a handle or statement reports an error, clean-up succeeds,
 * and reads give zero or null. The loading error is kept as text and serves as the error message.
 */
#include "store/Sqlite.h"

#include <string>

#include "engine/Log.h"
#include "engine/SharedLibrary.h"

namespace store {
namespace {

// Keeps the opened library together with the addresses found in it. A further SQLite function
// needs a pointer member, a Bind line and a wrapper below; without the Bind line its pointer stays
// null and the wrapper crashes once the library is there.
struct Api {
    explicit Api(std::string soname) : library(std::move(soname)) {
        library.Bind(openV2, "sqlite3_open_v2");
        library.Bind(closeV2, "sqlite3_close_v2");
        library.Bind(exec, "sqlite3_exec");
        library.Bind(busyTimeout, "sqlite3_busy_timeout");
        library.Bind(errcode, "sqlite3_errcode");
        library.Bind(errmsg, "sqlite3_errmsg");
        library.Bind(errstr, "sqlite3_errstr");
        library.Bind(changes, "sqlite3_changes");
        library.Bind(prepareV2, "sqlite3_prepare_v2");
        library.Bind(prepareV3, "sqlite3_prepare_v3");
        library.Bind(step, "sqlite3_step");
        library.Bind(reset, "sqlite3_reset");
        library.Bind(clearBindings, "sqlite3_clear_bindings");
        library.Bind(finalize, "sqlite3_finalize");
        library.Bind(bindText, "sqlite3_bind_text");
        library.Bind(bindInt64, "sqlite3_bind_int64");
        library.Bind(bindDouble, "sqlite3_bind_double");
        library.Bind(bindBlob64, "sqlite3_bind_blob64");
        library.Bind(columnText, "sqlite3_column_text");
        library.Bind(columnInt, "sqlite3_column_int");
        library.Bind(columnInt64, "sqlite3_column_int64");
        library.Bind(columnDouble, "sqlite3_column_double");
        library.Bind(columnBlob, "sqlite3_column_blob");
        library.Bind(columnBytes, "sqlite3_column_bytes");
        library.Bind(backupInit, "sqlite3_backup_init");
        library.Bind(backupStep, "sqlite3_backup_step");
        library.Bind(backupFinish, "sqlite3_backup_finish");
        if (!library.Ok()) {
            engine::Log::Error("accounts unavailable: SQLite cannot be loaded (" + library.Error() + ")");
            // This text is also the mark of failure that Sqlite() tests, and it is what
            // sqlite3_errmsg hands to callers.
            unavailable = "SQLite unavailable: " + library.Error();
        }
    }
    engine::SharedLibrary library;
    std::string unavailable;  // why there are no functions; empty when there are
    // decltype takes each signature from SQLite's header, so a wrapper that passes wrong arguments
    // does not compile.
    decltype(&sqlite3_open_v2) openV2 = nullptr;
    decltype(&sqlite3_close_v2) closeV2 = nullptr;
    decltype(&sqlite3_exec) exec = nullptr;
    decltype(&sqlite3_busy_timeout) busyTimeout = nullptr;
    decltype(&sqlite3_errcode) errcode = nullptr;
    decltype(&sqlite3_errmsg) errmsg = nullptr;
    decltype(&sqlite3_errstr) errstr = nullptr;
    decltype(&sqlite3_changes) changes = nullptr;
    decltype(&sqlite3_prepare_v2) prepareV2 = nullptr;
    decltype(&sqlite3_prepare_v3) prepareV3 = nullptr;
    decltype(&sqlite3_step) step = nullptr;
    decltype(&sqlite3_reset) reset = nullptr;
    decltype(&sqlite3_clear_bindings) clearBindings = nullptr;
    decltype(&sqlite3_finalize) finalize = nullptr;
    decltype(&sqlite3_bind_text) bindText = nullptr;
    decltype(&sqlite3_bind_int64) bindInt64 = nullptr;
    decltype(&sqlite3_bind_double) bindDouble = nullptr;
    decltype(&sqlite3_bind_blob64) bindBlob64 = nullptr;
    decltype(&sqlite3_column_text) columnText = nullptr;
    decltype(&sqlite3_column_int) columnInt = nullptr;
    decltype(&sqlite3_column_int64) columnInt64 = nullptr;
    decltype(&sqlite3_column_double) columnDouble = nullptr;
    decltype(&sqlite3_column_blob) columnBlob = nullptr;
    decltype(&sqlite3_column_bytes) columnBytes = nullptr;
    decltype(&sqlite3_backup_init) backupInit = nullptr;
    decltype(&sqlite3_backup_step) backupStep = nullptr;
    decltype(&sqlite3_backup_finish) backupFinish = nullptr;
};

engine::OpenedOnce<Api>& Library() {
    static auto* library = new engine::OpenedOnce<Api>(kSqliteLibrary);  // never destroyed, see OpenedOnce
    return *library;
}

// The functions, or null when the library could not be loaded.
const Api* Sqlite() {
    const Api& api = Library().Get();
    // Because of this test no wrapper calls through a table whose library failed to load.
    return api.unavailable.empty() ? &api : nullptr;
}

}  // namespace

// Call this with no database open: a handle or statement made by one library must not be passed to
// another.
void SetSqliteLibraryForTesting(std::string soname) { Library().SetForTesting(std::move(soname)); }

}  // namespace store

// ---- SQLite's functions, over the opened library --------------------------------------
// Without the library no database opens, so every other call has a null handle or
// statement; each answers as SQLite does for one.

using store::Sqlite;

int sqlite3_open_v2(const char* filename, sqlite3** db, int flags, const char* vfs) {
    if (const auto* api = Sqlite()) return api->openV2(filename, db, flags, vfs);
    // Leaves the caller a null handle that it can still pass to close. With SQLITE_CANTOPEN a
    // missing library looks like a database that cannot be opened, so callers need no branch of
    // their own.
    if (db != nullptr) *db = nullptr;
    return SQLITE_CANTOPEN;
}

// SQLite also treats closing null as a success, so clean-up after a failed open takes the usual
// path.
int sqlite3_close_v2(sqlite3* db) {
    const auto* api = Sqlite();
    return api != nullptr ? api->closeV2(db) : SQLITE_OK;
}

// Without the library no SQL runs and `callback` is not called. The message pointer is cleared so
// that the caller does not read an unset one; sqlite3_errmsg has the reason.
int sqlite3_exec(sqlite3* db, const char* sql, int (*callback)(void*, int, char**, char**), void* arg, char** errmsg) {
    if (const auto* api = Sqlite()) return api->exec(db, sql, callback, arg, errmsg);
    if (errmsg != nullptr) *errmsg = nullptr;
    return SQLITE_MISUSE;
}

int sqlite3_busy_timeout(sqlite3* db, int ms) {
    const auto* api = Sqlite();
    return api != nullptr ? api->busyTimeout(db, ms) : SQLITE_MISUSE;
}

// Repeats the code that opening gave, so asking again after a failed open agrees with it.
int sqlite3_errcode(sqlite3* db) {
    const auto* api = Sqlite();
    return api != nullptr ? api->errcode(db) : SQLITE_CANTOPEN;
}

// Without the library the loading error is given for any handle, null included, so logging a
// failed open names the real cause. The text belongs to the loader: copy it if it must be kept,
// and do not free it.
const char* sqlite3_errmsg(sqlite3* db) {
    const auto* api = Sqlite();
    return api != nullptr ? api->errmsg(db) : store::Library().Get().unavailable.c_str();
}

// `rc` is ignored without the library, since the failures then share one cause.
const char* sqlite3_errstr(int rc) {
    const auto* api = Sqlite();
    return api != nullptr ? api->errstr(rc) : store::Library().Get().unavailable.c_str();
}

// Zero also means that no row changed, so judge failure by the result of the step or exec before
// it.
int sqlite3_changes(sqlite3* db) {
    const auto* api = Sqlite();
    return api != nullptr ? api->changes(db) : 0;
}

// The null statement lets the caller finalize as usual after a failure. `tail` is not written
// without the library, so read it only after SQLITE_OK.
int sqlite3_prepare_v2(sqlite3* db, const char* sql, int bytes, sqlite3_stmt** stmt, const char** tail) {
    if (const auto* api = Sqlite()) return api->prepareV2(db, sql, bytes, stmt, tail);
    if (stmt != nullptr) *stmt = nullptr;
    return SQLITE_MISUSE;
}

// Fails just as sqlite3_prepare_v2 does, `tail` included, so a caller can change from one to the
// other.
int sqlite3_prepare_v3(sqlite3* db, const char* sql, int bytes, unsigned int flags, sqlite3_stmt** stmt,
                       const char** tail) {
    if (const auto* api = Sqlite()) return api->prepareV3(db, sql, bytes, flags, stmt, tail);
    if (stmt != nullptr) *stmt = nullptr;
    return SQLITE_MISUSE;
}

// SQLITE_MISUSE is neither SQLITE_ROW nor SQLITE_DONE, so a loop that runs while rows come ends at
// once and a check for completion fails.
int sqlite3_step(sqlite3_stmt* stmt) {
    const auto* api = Sqlite();
    return api != nullptr ? api->step(stmt) : SQLITE_MISUSE;
}

// Succeeds because there is no statement to reset; prepare has already reported the failure.
int sqlite3_reset(sqlite3_stmt* stmt) {
    const auto* api = Sqlite();
    return api != nullptr ? api->reset(stmt) : SQLITE_OK;
}

int sqlite3_clear_bindings(sqlite3_stmt* stmt) {
    const auto* api = Sqlite();
    return api != nullptr ? api->clearBindings(stmt) : SQLITE_OK;
}

// Finalizing null does nothing in SQLite either, so an owner need not test whether prepare worked.
int sqlite3_finalize(sqlite3_stmt* stmt) {
    const auto* api = Sqlite();
    return api != nullptr ? api->finalize(stmt) : SQLITE_OK;
}

// No copy is made here: `text` and `destructor` go to SQLite as given, so the caller's choice of
// SQLITE_STATIC or SQLITE_TRANSIENT decides how long the text must live.
int sqlite3_bind_text(sqlite3_stmt* stmt, int index, const char* text, int bytes, void (*destructor)(void*)) {
    const auto* api = Sqlite();
    return api != nullptr ? api->bindText(stmt, index, text, bytes, destructor) : SQLITE_MISUSE;
}

int sqlite3_bind_int64(sqlite3_stmt* stmt, int index, sqlite3_int64 value) {
    const auto* api = Sqlite();
    return api != nullptr ? api->bindInt64(stmt, index, value) : SQLITE_MISUSE;
}

int sqlite3_bind_double(sqlite3_stmt* stmt, int index, double value) {
    const auto* api = Sqlite();
    return api != nullptr ? api->bindDouble(stmt, index, value) : SQLITE_MISUSE;
}

// The lifetime of `bytes` follows `destructor`, as for bound text.
int sqlite3_bind_blob64(sqlite3_stmt* stmt, int index, const void* bytes, sqlite3_uint64 size,
                        void (*destructor)(void*)) {
    const auto* api = Sqlite();
    return api != nullptr ? api->bindBlob64(stmt, index, bytes, size, destructor) : SQLITE_MISUSE;
}

// SQLite also answers null for an SQL NULL, so test the pointer before building a string from it.
// The text belongs to the statement and must be copied before the next step, reset or finalize.
const unsigned char* sqlite3_column_text(sqlite3_stmt* stmt, int column) {
    const auto* api = Sqlite();
    return api != nullptr ? api->columnText(stmt, column) : nullptr;
}

// Zero may equally be a stored value; only SQLITE_ROW from the step tells that there was a row to
// read.
int sqlite3_column_int(sqlite3_stmt* stmt, int column) {
    const auto* api = Sqlite();
    return api != nullptr ? api->columnInt(stmt, column) : 0;
}

sqlite3_int64 sqlite3_column_int64(sqlite3_stmt* stmt, int column) {
    const auto* api = Sqlite();
    return api != nullptr ? api->columnInt64(stmt, column) : 0;
}

double sqlite3_column_double(sqlite3_stmt* stmt, int column) {
    const auto* api = Sqlite();
    return api != nullptr ? api->columnDouble(stmt, column) : 0;
}

const void* sqlite3_column_blob(sqlite3_stmt* stmt, int column) {
    const auto* api = Sqlite();
    return api != nullptr ? api->columnBlob(stmt, column) : nullptr;
}

// Zero goes with the null from sqlite3_column_blob, so pointer and size together describe an empty
// range.
int sqlite3_column_bytes(sqlite3_stmt* stmt, int column) {
    const auto* api = Sqlite();
    return api != nullptr ? api->columnBytes(stmt, column) : 0;
}

// Null is SQLite's own sign that a backup could not start, so the caller's usual check covers a
// missing library.
sqlite3_backup* sqlite3_backup_init(sqlite3* dest, const char* destName, sqlite3* source, const char* sourceName) {
    const auto* api = Sqlite();
    return api != nullptr ? api->backupInit(dest, destName, source, sourceName) : nullptr;
}

// The code is neither SQLITE_OK nor SQLITE_DONE, so a loop that copies while it gets SQLITE_OK
// stops.
int sqlite3_backup_step(sqlite3_backup* backup, int pages) {
    const auto* api = Sqlite();
    return api != nullptr ? api->backupStep(backup, pages) : SQLITE_MISUSE;
}

// Succeeds for the null backup that init gave, so take the outcome of a copy from init and step as
// well.
int sqlite3_backup_finish(sqlite3_backup* backup) {
    const auto* api = Sqlite();
    return api != nullptr ? api->backupFinish(backup) : SQLITE_OK;
}
