/*
 * Carries out each store operation as a direct call on an in-process service and hands the outcome
 * to the caller's callback before returning. Operations other than sign-in, resume and sign-out
 * pass two gates in a fixed order: the database must not have failed, then a session must be held.
 * The second gate also protects the service pointer, since a database not opened yet counts as
 * available while the pointer is still null, and a token is stored only after the service has
 * answered. Token and account id are set together and cleared together, so neither may change
 * alone.
 */
#include "store/EmbeddedBackend.h"

#include <filesystem>
#include <system_error>

#include "engine/Log.h"
#include "store/StoreFiles.h"
#include "store/StoreService.h"

namespace store {
namespace {

namespace fs = std::filesystem;

// T is deduced from the callback, so callers need not name it. Only the error half of the result
// is filled.
template <class T>
void Fail(const BackendDone<T>& done, int code, const std::string& message) {
    done(BackendResult<T>{std::nullopt, StoreError{code, message}});
}

// The service's refusal as the SDK's error.
StoreError ToStoreError(const ServiceError& error) {
    // A 400 names the field when there is one: field "name" with message "too long" becomes "name:
    // too long". Statuses without a case are told apart by message text alone, so a random-source
    // failure must carry exactly StoreMessage::RandomUnavailable or it is reported as a storage
    // failure.
    switch (error.status) {
        case 400:
            return {StoreErrorCode::Refused, error.field.empty() ? error.message : error.field + ": " + error.message};
        case 401: return {StoreErrorCode::NotSignedIn, StoreMessage::NotSignedIn};
        case 404: return {StoreErrorCode::NotFound, error.message};
        case 413: return {StoreErrorCode::TooLarge, error.message};
        default:
            return {error.message == StoreMessage::RandomUnavailable ? StoreErrorCode::RandomUnavailable
                                                                     : StoreErrorCode::StorageUnavailable,
                    error.message};
    }
}

// Dereferences the error, so call it only on a result that holds one. T and U may differ: SignIn
// turns a failed SessionGrant result into a BackendAccount failure.
template <class T, class U>
void FailWith(const BackendDone<T>& done, const ServiceResult<U>& result) {
    done(BackendResult<T>{std::nullopt, ToStoreError(*result.error)});
}

// Anything SQLite would open as (part of) this database: the file itself, a link in its
// place, or a journal left by a run that ended mid-write.
bool DatabaseFilesExist(const std::string& path) {
    // For "data/store.db" this also probes "data/store.db-wal" and "data/store.db-journal".
    // symlink_status looks at a link itself, so a link whose target is gone still counts as
    // present.
    for (const char* suffix : {"", "-wal", "-journal"}) {
        std::error_code ec;
        // Unreadable (not "not found") counts as there: the opening then says what is wrong.
        if (fs::symlink_status(path + suffix, ec).type() != fs::file_type::not_found) return true;
    }
    return false;
}

// Copies the grant's token into the user object, so the account handed to callers carries the
// secret too.
BackendAccount MakeAccount(const SessionGrant& grant) {
    BackendAccount account;
    account.user = StoreUser(grant.objectId, grant.token);
    account.user.Set("nickname", grant.name);
    account.user.Set("avatar", std::string());
    account.realName = grant.realName;
    return account;
}

}  // namespace

EmbeddedBackend::EmbeddedBackend(std::string dataFolder) {
    std::error_code ec;
    fs::create_directories(dataFolder, ec);
    // The paths must be set before Service() runs below, because it reads them when it opens the
    // database.
    _path = (fs::path(dataFolder) / "store.db").string();
    _fileRoot = (fs::path(dataFolder) / "store-files").string();
    _nameIndexPath = (fs::path(dataFolder) / "store-names").string();
    // A folder that could not be made is reported now, as a damaged file would be.
    (void)Service(/*create=*/!fs::is_directory(dataFolder, ec));
}

// Defined here, where StoreService is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete it.
EmbeddedBackend::~EmbeddedBackend() = default;

// Null has two meanings. With no database on disk and `create` false, _opened stays false and
// IsAvailable() remains true, so a later sign-in can still create one. After a failed opening
// _opened is true and IsAvailable() turns false.
StoreService* EmbeddedBackend::Service(bool create) {
    if (_opened || !(create || DatabaseFilesExist(_path))) return _service.get();
    // Set before the attempt, so a failed opening is not repeated: later calls return the same
    // null.
    _opened = true;
    StoreService::Options options;
    options.path = _path;
    options.nameIndexPath = _nameIndexPath;
    _service = StoreService::Open(std::move(options));
    return _service.get();
}

bool EmbeddedBackend::HasSession(const std::string& objectId) const {
    return !_token.empty() && (objectId.empty() || objectId == _objectId);
}

void EmbeddedBackend::SignIn(const std::string& name, BackendDone<BackendAccount> done) {
    // With `create` true, null can only mean that the opening failed.
    if (!Service(/*create=*/true))
        return Fail(done, StoreErrorCode::StorageUnavailable, StoreMessage::StorageUnavailable);
    auto grant = _service->SignIn(name, /*rememberOnDevice=*/true);
    if (!grant.Ok()) return FailWith(done, grant);
    // Stored only after success, so a refused sign-in leaves the previous session in place.
    _token = grant.value->token;
    _objectId = grant.value->objectId;
    done({MakeAccount(*grant.value), std::nullopt});
}

void EmbeddedBackend::ResumeSession(BackendDone<BackendAccount> done) {
    // An empty result, with neither value nor error, tells the caller that there is no session to
    // resume. IsAvailable() separates that case from a failed opening, which falls through to the
    // error below.
    if (!Service(/*create=*/false) && IsAvailable()) return done({});  // no database: nobody to resume
    if (!_service) return Fail(done, StoreErrorCode::StorageUnavailable, StoreMessage::StorageUnavailable);
    auto grant = _service->ResumeDeviceSession();
    // Tests the error itself because a grant with neither error nor value is a normal answer here:
    // the database is open but remembers nobody.
    if (grant.error) return FailWith(done, grant);
    if (!grant.value) return done({});
    _token = grant.value->token;
    _objectId = grant.value->objectId;
    done({MakeAccount(*grant.value), std::nullopt});
}

void EmbeddedBackend::SignOut(BackendDone<bool> done) {
    if (!Service(/*create=*/false) && IsAvailable()) {  // no database: nobody is signed in here
        _token.clear();
        _objectId.clear();
        return done({true, std::nullopt});
    }
    if (!_service) return Fail(done, StoreErrorCode::StorageUnavailable, StoreMessage::StorageUnavailable);
    auto result = _service->SignOutDevice();
    // A failure returns before the token is cleared, so the session stays usable and the sign-out
    // can be tried again.
    if (!result.Ok()) return FailWith(done, result);
    _token.clear();
    _objectId.clear();
    done({true, std::nullopt});
}

void EmbeddedBackend::SetRealName(const std::string& objectId, RealNameState state, BackendDone<bool> done) {
    if (!IsAvailable()) return Fail(done, StoreErrorCode::StorageUnavailable, StoreMessage::StorageUnavailable);
    // The id ties the call to one account: if another account has signed in since the caller
    // obtained it, the change is refused instead of landing on the wrong one.
    if (!HasSession(objectId)) return Fail(done, StoreErrorCode::NotSignedIn, StoreMessage::NotSignedIn);
    auto result = _service->SetRealName(_token, state);
    if (!result.Ok()) return FailWith(done, result);
    done({true, std::nullopt});
}

void EmbeddedBackend::AddPlaySeconds(const std::string& objectId, const std::string& day, int seconds,
                                     BackendDone<int> done) {
    if (!IsAvailable()) return Fail(done, StoreErrorCode::StorageUnavailable, StoreMessage::StorageUnavailable);
    if (!HasSession(objectId)) return Fail(done, StoreErrorCode::NotSignedIn, StoreMessage::NotSignedIn);
    auto result = _service->AddPlaySeconds(_token, day, seconds);
    if (!result.Ok()) return FailWith(done, result);
    done({*result.value, std::nullopt});
}

// ---- archives -------------------------------------------------------------------------

bool EmbeddedBackend::ExportFile(ArchiveRecord& record, const std::string* bytes) {
    // With `bytes` the copy is written anew; with null an existing copy is kept without comparing
    // its content, and a missing one is fetched from the service. The URL is set first, so the
    // record names its path even when false is returned.
    const fs::path file = fs::path(_fileRoot) / record.fileKey;
    record.fileUrl = "file://" + file.string();
    std::error_code ec;
    if (!bytes && fs::exists(file, ec)) return true;
    std::optional<std::string> content;
    if (!bytes) {
        auto stored = _service->ArchiveFile(record.fileKey);
        if (!stored.Ok()) return false;
        // `content` owns the fetched bytes and lives until the function ends, which keeps the
        // pointer taken from it valid during the write.
        content = std::move(stored.value);
        bytes = &*content;
    }
    // An error here is not examined, because the write that follows fails if the folder is
    // missing.
    fs::create_directories(_fileRoot, ec);
    if (!WriteFileAtomically(file.string(), *bytes)) {
        engine::Log::Warning("store: cannot write the archive file copy " + file.string());
        return false;
    }
    return true;
}

void EmbeddedBackend::ListArchives(BackendDone<std::vector<ArchiveRecord>> done) {
    if (!IsAvailable()) return Fail(done, StoreErrorCode::StorageUnavailable, StoreMessage::StorageUnavailable);
    if (!HasSession()) return Fail(done, StoreErrorCode::NotSignedIn, StoreMessage::NotSignedIn);
    auto result = _service->ListArchives(_token);
    if (!result.Ok()) return FailWith(done, result);
    // A copy that could not be written leaves a URL that fails to fetch, which the
    // download reports; the listing itself is still right.
    for (ArchiveRecord& record : *result.value) (void)ExportFile(record, nullptr);
    // Moved out only after the loop, so the records carry the URLs that ExportFile filled in.
    done({std::move(result.value), std::nullopt});
}

void EmbeddedBackend::CreateArchive(ArchiveUpload upload, BackendDone<ArchiveRecord> done) {
    if (!IsAvailable()) return Fail(done, StoreErrorCode::StorageUnavailable, StoreMessage::StorageUnavailable);
    if (!HasSession()) return Fail(done, StoreErrorCode::NotSignedIn, StoreMessage::NotSignedIn);
    // The upload is passed without a move because its file bytes are needed again for the copy.
    auto result = _service->CreateArchive(_token, upload);
    if (!result.Ok()) return FailWith(done, result);
    (void)ExportFile(*result.value, &upload.file);
    // A failed copy does not fail the call: the archive is already stored, and the next listing
    // writes the missing copy.
    done({std::move(result.value), std::nullopt});
}

void EmbeddedBackend::DeleteArchive(const std::string& archiveId, BackendDone<bool> done) {
    if (!IsAvailable()) return Fail(done, StoreErrorCode::StorageUnavailable, StoreMessage::StorageUnavailable);
    if (!HasSession()) return Fail(done, StoreErrorCode::NotSignedIn, StoreMessage::NotSignedIn);
    // The key has to be looked up before the deletion, while the archive is still listed. If the
    // listing fails the key stays empty; the deletion goes ahead and only the file copy is left
    // behind.
    std::string fileKey;
    if (auto list = _service->ListArchives(_token); list.Ok()) {
        for (const ArchiveRecord& record : *list.value)
            if (record.id == archiveId) fileKey = record.fileKey;
    }
    auto result = _service->DeleteArchive(_token, archiveId);
    if (!result.Ok()) return FailWith(done, result);
    // Reached only after the service has deleted the archive, so a refusal keeps the copy. Without
    // a key the path would name the archive folder itself.
    if (!fileKey.empty()) {
        std::error_code ec;
        fs::remove(fs::path(_fileRoot) / fileKey, ec);
    }
    done({true, std::nullopt});
}

// ---- statistics and boards ----------------------------------------------------------------

void EmbeddedBackend::UpdateStatistics(std::map<std::string, double> values, bool overwrite, BackendDone<bool> done) {
    if (!IsAvailable()) return Fail(done, StoreErrorCode::StorageUnavailable, StoreMessage::StorageUnavailable);
    if (!HasSession()) return Fail(done, StoreErrorCode::NotSignedIn, StoreMessage::NotSignedIn);
    auto result = _service->UpdateStatistics(_token, values, overwrite);
    if (!result.Ok()) return FailWith(done, result);
    done({true, std::nullopt});
}

void EmbeddedBackend::ReadLeaderboard(const std::string& statistic, int skip, int limit,
                                      BackendDone<std::vector<RankingEntry>> done) {
    if (!IsAvailable()) return Fail(done, StoreErrorCode::StorageUnavailable, StoreMessage::StorageUnavailable);
    if (!HasSession()) return Fail(done, StoreErrorCode::NotSignedIn, StoreMessage::NotSignedIn);
    auto result = _service->Leaderboard(_token, statistic, skip, limit);
    if (!result.Ok()) return FailWith(done, result);
    done({std::move(result.value), std::nullopt});
}

void EmbeddedBackend::FetchUser(const std::string& objectId, BackendDone<UserProfile> done) {
    if (!IsAvailable()) return Fail(done, StoreErrorCode::StorageUnavailable, StoreMessage::StorageUnavailable);
    if (!HasSession()) return Fail(done, StoreErrorCode::NotSignedIn, StoreMessage::NotSignedIn);
    // The token says who is asking and `objectId` who is asked about, so the session check above
    // takes no id, unlike the one in SetRealName.
    auto result = _service->User(_token, objectId);
    if (!result.Ok()) return FailWith(done, result);
    done({std::move(result.value), std::nullopt});
}

}  // namespace store
