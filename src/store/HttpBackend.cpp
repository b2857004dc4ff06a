/*
 * Turns store operations into HTTP requests that run as jobs on a worker, so callers get their
 * answer through the callback from inside the job. The jobs share one State, which holds the
 * connection and the session. An account call first makes sure of a live token, renewing the
 * remembered one if needed, then sends the request, parses the JSON and passes it through a reader
 * that checks its shape. Sign-in, resume and sign-out manage the tokens and the session file
 * themselves. Session fields may be touched only from within a job, since nothing here locks them.
 */
#include "store/HttpBackend.h"

#include <filesystem>
#include <nlohmann/json.hpp>
#include <system_error>

#include "engine/BoundedJson.h"
#include "engine/Log.h"
#include "store/StoreCrypto.h"
#include "store/StoreFiles.h"
#include "store/StoreJson.h"

namespace {
// Bodies and files come from outside: nesting past the bound reads as bad JSON.
nlohmann::json BoundedParse(std::string_view text) {
    // A discarded value is neither an object nor an array, so the type checks made by callers
    // reject it like any other wrong answer.
    return engine::ParseBoundedJson<nlohmann::json>(text).value_or(nlohmann::json(nlohmann::json::value_t::discarded));
}
}  // namespace

namespace store {

using nlohmann::json;
namespace fs = std::filesystem;

// Each job holds a shared_ptr to this, so it outlives whatever work is still queued. `token` is a
// live session, while `storedToken` is one read from disk that the server has not confirmed yet;
// taking a grant fills the first and empties the second.
struct HttpBackend::State {
    std::string serverUrl;
    std::string sessionFile;
    HttpTimeouts timeouts;
    // Not owned: points at the worker's flag and is handed to every request, so that a running one
    // can be cancelled.
    const std::atomic<bool>* cancelled = nullptr;
    std::unique_ptr<HttpSession> connection;  // kept open between calls; made by the first one

    // The live session (worker thread only).
    std::string token;        // secret
    std::string storedToken;  // secret: the remembered one, while it is not renewed yet
    std::string objectId;
    std::string name;
    RealNameState realName = RealNameState::Unverified;

    HttpResponse Call(const std::string& method, const std::string& path, const std::string& body,
                      const std::string& bearer) {
        HttpRequest request;
        request.method = method;
        request.url = serverUrl + path;
        request.body = body;
        request.timeouts = timeouts;
        request.headers.push_back("Accept: application/json");
        if (!body.empty()) request.headers.push_back("Content-Type: application/json");
        if (!bearer.empty()) request.headers.push_back("Authorization: Bearer " + bearer);
        if (!connection) connection = std::make_unique<HttpSession>();
        return connection->Perform(request, cancelled);
    }

    // The store error for a response that is not a success.
    static StoreError ErrorOf(const HttpResponse& response) {
        // Checked first, because a request that never completed has no status to go by. Renew()
        // also clears `done` to report an unreadable answer this way.
        if (!response.done)
            return {StoreErrorCode::Unreachable, std::string(StoreMessage::Unreachable) + ": " + response.error};
        const std::string message = wire::ErrorMessage(response.body);
        // The server's own message is passed on for 400, 404 and 413, with the bare status as a
        // stand-by when it is empty. Other statuses keep only the number: a 503 reads "HTTP 503".
        switch (response.status) {
            case 400: return {StoreErrorCode::Refused, message.empty() ? "HTTP 400" : message};
            case 401: return {StoreErrorCode::NotSignedIn, StoreMessage::NotSignedIn};
            case 404: return {StoreErrorCode::NotFound, message.empty() ? "HTTP 404" : message};
            case 413: return {StoreErrorCode::TooLarge, message.empty() ? "HTTP 413" : message};
            default: return {StoreErrorCode::ServerError, "HTTP " + std::to_string(response.status)};
        }
    }
    // No answer or a 503 is an outage; a 404 is not, because the server is working and has
    // decided.
    static bool IsOutage(const HttpResponse& response) { return !response.done || response.status >= 500; }

    // Needs a live `token`: `storedToken` is not written, and ResumeSession ignores a file whose
    // token is empty. The keys must match those that ResumeSession reads.
    void Remember() {
        const json file = {{"server", serverUrl},
                           {"token", token},
                           {"objectId", objectId},
                           {"name", name},
                           {"realName", wire::RealNameText(realName)}};
        std::error_code ec;
        fs::create_directories(fs::path(sessionFile).parent_path(), ec);
        // Mode 0600 keeps the file to its owner, since it holds the token in plain text.
        if (!WriteFileAtomically(sessionFile, file.dump(), 0600)) {
            engine::Log::Warning("store: cannot remember the session in " + sessionFile +
                                 "; the next start will ask for a sign-in");
        }
    }
    // Clears both tokens, so a caller that still needs one, as SignOut does, must copy it first.
    void Forget() {
        token.clear();
        storedToken.clear();
        objectId.clear();
        name.clear();
        std::error_code ec;
        fs::remove(sessionFile, ec);
    }
    void Take(const SessionGrant& grant) {
        token = grant.token;
        // With the old token gone, a later 401 that clears `token` leaves nothing to renew, and
        // the next call reports NotSignedIn instead of replaying a replaced token.
        storedToken.clear();
        objectId = grant.objectId;
        name = grant.name;
        realName = grant.realName;
        Remember();
    }
    // Offline, the user gets no token, because the remembered one is unconfirmed; the "offline"
    // mark is set only in that case.
    BackendAccount Account(bool offline) const {
        BackendAccount account;
        account.user = StoreUser(objectId, offline ? std::string() : token);
        account.user.Set("nickname", name);
        account.user.Set("avatar", std::string());
        if (offline) account.user.Set("offline", true);
        account.realName = realName;
        return account;
    }

    // Renews the remembered token; the response for the caller to judge.
    HttpResponse Renew() {
        // Success stores the new grant through Take(). A 401 means the server no longer accepts
        // the token, so it is forgotten along with its file. After other failures `storedToken`
        // stays, and a later call can try again.
        HttpResponse response = Call("POST", "/v1/sessions/renew", "", storedToken);
        if (response.Ok()) {
            auto grant = wire::ToGrant(BoundedParse(response.body));
            if (auto* value = std::get_if<SessionGrant>(&grant)) {
                Take(*value);
            } else {
                // The server answered, but without a usable grant. Marking the response as not
                // done makes IsOutage() true, so a resume falls back to offline play instead of
                // losing the account.
                response.done = false;
                response.error = "unreadable renewal answer: " + std::get<std::string>(grant);
            }
        } else if (response.done && response.status == 401) {
            Forget();
        }
        return response;
    }

    // A live token, renewing the remembered one first when needed.
    std::optional<StoreError> EnsureSession() {
        // After an offline start `token` is empty and `storedToken` is set, so each account call
        // tries a renewal until one succeeds or is refused with 401.
        if (!token.empty()) return std::nullopt;
        if (storedToken.empty()) return StoreError{StoreErrorCode::NotSignedIn, StoreMessage::NotSignedIn};
        HttpResponse response = Renew();
        // Judged by the token and not the status, because a 200 with an unreadable body gives no
        // session.
        if (!token.empty()) return std::nullopt;
        return ErrorOf(response);
    }

    // Runs an account call: the error, or the parsed body of a success.
    std::variant<json, StoreError> Authorized(const std::string& method, const std::string& path,
                                              const std::string& body) {
        if (auto error = EnsureSession()) return *error;
        HttpResponse response = Call(method, path, body, token);
        if (!response.Ok()) {
            // Drops only the live token. The session file stays, so this run reports NotSignedIn
            // from now on, while the next start tries to renew from the file.
            if (response.done && response.status == 401) token.clear();
            return ErrorOf(response);
        }
        json parsed = BoundedParse(response.body);
        // Applies to yes-or-no calls as well: a success whose body is not JSON is still reported
        // as BadAnswer.
        if (parsed.is_discarded()) return StoreError{StoreErrorCode::BadAnswer, StoreMessage::BadAnswer};
        return parsed;
    }
};

namespace {

constexpr double kQuitDrainSeconds = 3.0;

// `read` returns either the record or a text saying what is wrong, which is appended to the
// BadAnswer message. Callers name T explicitly, because it cannot be deduced from a lambda passed
// as a std::function.
template <class T>
void Answer(const BackendDone<T>& done, std::variant<json, StoreError>& result,
            const std::function<wire::Read<T>(const json&)>& read) {
    if (auto* error = std::get_if<StoreError>(&result)) return done({std::nullopt, *error});
    auto record = read(std::get<json>(result));
    if (auto* message = std::get_if<std::string>(&record)) {
        return done({std::nullopt,
                     StoreError{StoreErrorCode::BadAnswer, std::string(StoreMessage::BadAnswer) + ": " + *message}});
    }
    done({std::get<T>(std::move(record)), std::nullopt});
}

// For calls where success is the whole answer: the parsed body is not looked at.
void AnswerOk(const BackendDone<bool>& done, std::variant<json, StoreError>& result) {
    if (auto* error = std::get_if<StoreError>(&result)) return done({std::nullopt, *error});
    done({true, std::nullopt});
}

std::string TrimSlash(std::string url) {
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

}  // namespace

HttpBackend::HttpBackend(std::string serverUrl, std::string dataFolder, HttpTimeouts timeouts)
    : _state(std::make_shared<State>()) {
    _state->serverUrl = TrimSlash(std::move(serverUrl));
    _state->sessionFile = (fs::path(dataFolder) / "store-session.json").string();
    _state->timeouts = timeouts;
    _usable = _state->serverUrl.rfind("http://", 0) == 0 || _state->serverUrl.rfind("https://", 0) == 0;
    // Writes queued when the game quits (a cloud save pressed just before) get a moment to finish.
    _worker = std::make_unique<HttpWorker>(kQuitDrainSeconds);
    // Has to follow the worker's creation, and precedes any job, since none can be posted until
    // the constructor has finished.
    _state->cancelled = &_worker->Cancelled();
}

HttpBackend::~HttpBackend() = default;

void HttpBackend::SignIn(const std::string& name, BackendDone<BackendAccount> done) {
    // The job captures the shared state and not `this`, so it does not depend on the backend
    // object.
    _worker->Post([state = _state, name, done = std::move(done)] {
        HttpResponse response = state->Call("POST", "/v1/sessions", json({{"name", name}}).dump(), "");
        if (!response.Ok()) return done({std::nullopt, State::ErrorOf(response)});
        auto grant = wire::ToGrant(BoundedParse(response.body));
        if (auto* message = std::get_if<std::string>(&grant)) {
            return done({std::nullopt, StoreError{StoreErrorCode::BadAnswer,
                                                  std::string(StoreMessage::BadAnswer) + ": " + *message}});
        }
        // Must come before Account(), which builds its answer from the fields that Take() sets.
        state->Take(std::get<SessionGrant>(grant));
        done({state->Account(false), std::nullopt});
    });
}

void HttpBackend::ResumeSession(BackendDone<BackendAccount> done) {
    _worker->Post([state = _state, done = std::move(done)] {
        auto text = ReadWholeFile(state->sessionFile);
        if (!text) return done({});
        const json file = BoundedParse(*text);
        // Yields an empty string for a missing key, a value that is not a string, or a file that
        // is not a JSON object, so the checks below need only test for empty.
        auto field = [&](const char* key) {
            return file.is_object() && file.contains(key) && file[key].is_string() ? file[key].get<std::string>()
                                                                                   : std::string();
        };
        if (field("token").empty() || field("objectId").empty()) {
            engine::Log::Warning("store: " + state->sessionFile + " is not a remembered session; ignored");
            return done({});
        }
        // Both sides are trimmed addresses, so adding a trailing slash to the setting does not
        // lose the session. The token is not sent to a server other than the one it was stored
        // for, and the file is left alone.
        if (field("server") != state->serverUrl) return done({});  // remembered for another server
        // Goes into `storedToken`, because a token from disk counts as live only once Renew() has
        // replaced it.
        state->storedToken = field("token");
        state->objectId = field("objectId");
        state->name = field("name");
        state->realName = wire::ParseRealName(field("realName")).value_or(RealNameState::Unverified);
        HttpResponse response = state->Renew();
        if (!state->token.empty()) return done({state->Account(false), std::nullopt});
        // Renew() has already forgotten the session, so this is answered as nobody to resume, not
        // as an error. It has to be told apart from the remaining failures, which keep the
        // remembered token.
        if (response.done && response.status == 401) return done({});
        if (State::IsOutage(response)) {
            engine::Log::Warning("store: " + std::string(StoreMessage::Unreachable) + " (" + response.Describe() +
                                 "); playing offline with the remembered account");
            return done({state->Account(true), std::nullopt});
        }
        // Left for answers such as 400 or 404: the server is up and refused for a reason other
        // than the token.
        done({std::nullopt, State::ErrorOf(response)});
    });
}

void HttpBackend::SignOut(BackendDone<bool> done) {
    _worker->Post([state = _state, done = std::move(done)] {
        // Copied before Forget() wipes both. The device forgets first, so the sign-out holds
        // locally even when the request fails, and the caller is told true either way.
        const std::string token = !state->token.empty() ? state->token : state->storedToken;
        state->Forget();
        if (!token.empty()) {
            HttpResponse response = state->Call("DELETE", "/v1/sessions/current", "", token);
            if (!response.Ok()) {
                engine::Log::Warning("store: the service was not told of the sign-out (" + response.Describe() +
                                     "); this device has forgotten the session");
            }
        }
        done({true, std::nullopt});
    });
}

void HttpBackend::SetRealName(const std::string& objectId, RealNameState state, BackendDone<bool> done) {
    _worker->Post([s = _state, objectId, state, done = std::move(done)] {
        // Compared inside the job, not when it is posted, because a sign-in or sign-out queued
        // earlier may have changed the account in the meantime.
        if (objectId != s->objectId)
            return done({std::nullopt, StoreError{StoreErrorCode::NotSignedIn, StoreMessage::NotSignedIn}});
        auto result = s->Authorized("PUT", "/v1/me/real-name", json({{"state", wire::RealNameText(state)}}).dump());
        // The local state follows only a confirmed change. Saving it lets a later offline start
        // show the new state.
        if (std::holds_alternative<json>(result)) {
            s->realName = state;
            s->Remember();
        }
        AnswerOk(done, result);
    });
}

void HttpBackend::AddPlaySeconds(const std::string& objectId, const std::string& day, int seconds,
                                 BackendDone<int> done) {
    _worker->Post([s = _state, objectId, day, seconds, done = std::move(done)] {
        if (objectId != s->objectId)
            return done({std::nullopt, StoreError{StoreErrorCode::NotSignedIn, StoreMessage::NotSignedIn}});
        auto result = s->Authorized("POST", "/v1/me/play-time", json({{"day", day}, {"seconds", seconds}}).dump());
        Answer<int>(done, result, [](const json& body) -> wire::Read<int> {
            // A total of 1.5 or "12" is refused, since only a JSON integer passes.
            if (!body.is_object() || !body.contains("total") || !body["total"].is_number_integer()) {
                return std::string("total: expected an integer");
            }
            return body["total"].get<int>();
        });
    });
}

void HttpBackend::ListArchives(BackendDone<std::vector<ArchiveRecord>> done) {
    _worker->Post([s = _state, done = std::move(done)] {
        auto result = s->Authorized("GET", "/v1/me/archives", "");
        Answer<std::vector<ArchiveRecord>>(done, result, [](const json& body) { return wire::ToArchives(body); });
    });
}

void HttpBackend::CreateArchive(ArchiveUpload upload, BackendDone<ArchiveRecord> done) {
    _worker->Post([s = _state, upload = std::move(upload), done = std::move(done)] {
        // The file is sent as Base64 because a JSON string cannot carry arbitrary bytes; "abc"
        // travels as "YWJj".
        const json body = {{"name", upload.name},
                           {"summary", upload.summary},
                           {"modifiedAt", upload.modifiedAt},
                           {"file", Base64Encode(upload.file)}};
        auto result = s->Authorized("POST", "/v1/me/archives", body.dump());
        Answer<ArchiveRecord>(done, result, [](const json& answer) { return wire::ToArchive(answer); });
    });
}

void HttpBackend::DeleteArchive(const std::string& archiveId, BackendDone<bool> done) {
    _worker->Post([s = _state, archiveId, done = std::move(done)] {
        // Escaped so that a special character in the id cannot alter the request path.
        auto result = s->Authorized("DELETE", "/v1/me/archives/" + UrlEscape(archiveId), "");
        AnswerOk(done, result);
    });
}

void HttpBackend::UpdateStatistics(std::map<std::string, double> values, bool overwrite, BackendDone<bool> done) {
    _worker->Post([s = _state, values = std::move(values), overwrite, done = std::move(done)] {
        // Starts as an explicit object: a default json value is null, and an empty map would then
        // send null instead of {}.
        json statistics = json::object();
        for (const auto& [name, value] : values) statistics[name] = value;
        auto result = s->Authorized("POST", "/v1/me/statistics",
                                    json({{"statistics", statistics}, {"overwrite", overwrite}}).dump());
        AnswerOk(done, result);
    });
}

void HttpBackend::ReadLeaderboard(const std::string& statistic, int skip, int limit,
                                  BackendDone<std::vector<RankingEntry>> done) {
    _worker->Post([s = _state, statistic, skip, limit, done = std::move(done)] {
        // The statistic's name is escaped because a character such as "&" would otherwise end the
        // parameter early; the two integers need no escaping.
        auto result = s->Authorized("GET",
                                    "/v1/leaderboard?statistic=" + UrlEscape(statistic) +
                                        "&skip=" + std::to_string(skip) + "&limit=" + std::to_string(limit),
                                    "");
        Answer<std::vector<RankingEntry>>(done, result, [](const json& body) { return wire::ToEntries(body); });
    });
}

void HttpBackend::FetchUser(const std::string& objectId, BackendDone<UserProfile> done) {
    _worker->Post([s = _state, objectId, done = std::move(done)] {
        // Any account may be asked about, so the id is not compared with the session's own;
        // Authorized() still requires a session.
        auto result = s->Authorized("GET", "/v1/users/" + UrlEscape(objectId), "");
        Answer<UserProfile>(done, result, [](const json& body) { return wire::ToUser(body); });
    });
}

}  // namespace store
