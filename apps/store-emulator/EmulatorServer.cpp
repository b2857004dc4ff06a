/*
 * Serves the store over HTTP by turning checked requests into StoreService calls and their results
 * into JSON. InstallRoutes registers everything on the server; a call passes the fault hook, then
 * its route, then the hook that may cut the finished answer. Routes share one pattern: Body and
 * the field readers check the input, Failed checks the service's result, and Send writes the
 * success. These checking helpers send the error answer themselves, so a route must return as soon
 * as one reports failure. The fault chosen for a call travels between the two hooks in a
 * thread-local variable.
 */
#include "EmulatorServer.h"

#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <thread>

#include "FaultInjector.h"
#include "engine/BoundedJson.h"
#include "store/AccountName.h"
#include "store/StoreCrypto.h"
#include "store/StoreJson.h"
#include "store/StoreService.h"

namespace {
// Bodies and files come from outside: nesting past the bound reads as bad JSON.
nlohmann::json BoundedParse(std::string_view text) {
    // A failed parse becomes a discarded value instead of an exception, which lets Body tell bad
    // JSON apart from valid JSON of the wrong type.
    return engine::ParseBoundedJson<nlohmann::json>(text).value_or(nlohmann::json(nlohmann::json::value_t::discarded));
}
}  // namespace

namespace emulator {
namespace {

using nlohmann::json;
using store::ServiceError;

// The fault chosen for the call this thread is handling (pre-routing to post-routing).
thread_local std::optional<FaultRule> tCallFault;

void Send(httplib::Response& res, int status, const json& body) {
    res.status = status;
    res.set_content(body.dump(), "application/json");
}

void SendError(httplib::Response& res, const ServiceError& error) {
    Send(res, error.status, store::wire::FromError(error));
}

// For errors raised in this layer; the field stays empty when no single input is to blame, as with
// an unknown route.
void SendError(httplib::Response& res, int status, const std::string& field, const std::string& message) {
    SendError(res, ServiceError{status, field, message});
}

// True means the error answer is already written and the caller must stop. Only after false may
// the caller read result.value. A failed result that carries no error still gets an answer, a 500
// with "no answer".
template <class T>
bool Failed(httplib::Response& res, const store::ServiceResult<T>& result) {
    if (result.Ok()) return false;
    SendError(res, result.error.value_or(ServiceError{500, "", "no answer"}));
    return true;
}

// Gives the token after "Bearer ", so "Bearer abc" yields "abc". A missing header or another
// scheme yields an empty string, which the routes pass on, leaving the refusal to the service.
std::string Bearer(const httplib::Request& req) {
    const std::string header = req.get_header_value("Authorization");
    constexpr std::string_view kPrefix = "Bearer ";
    return header.rfind(kPrefix, 0) == 0 ? header.substr(kPrefix.size()) : std::string();
}

// The body as a JSON object, or a 400 already sent.
std::optional<json> Body(const httplib::Request& req, httplib::Response& res, size_t cap) {
    // The server-wide limit is sized for archive uploads, so the smaller cap of the other routes
    // has to be enforced here, before any parsing.
    if (req.body.size() > cap) {
        SendError(res, 413, "body", "the body is over " + std::to_string(cap) + " bytes");
        return std::nullopt;
    }
    json body = BoundedParse(req.body);
    if (body.is_discarded()) {
        SendError(res, 400, "body", "the body is not JSON");
        return std::nullopt;
    }
    // The field readers look keys up by name, so arrays, numbers and a bare null are turned away
    // first.
    if (!body.is_object()) {
        SendError(res, 400, "body", "the body is not a JSON object");
        return std::nullopt;
    }
    return body;
}

// Returns false with a 400 naming the key already sent. Routes chain these calls with ||, so the
// first bad field stops the chain and is the one reported. An empty string passes; judging the
// content is left to the caller.
bool String(const json& body, const char* key, std::string& out, httplib::Response& res) {
    if (!body.contains(key) || !body[key].is_string()) {
        SendError(res, 400, key, std::string("expected a string field \"") + key + "\"");
        return false;
    }
    out = body[key].get<std::string>();
    return true;
}

bool Integer(const json& body, const char* key, int& out, httplib::Response& res) {
    // The value is read as 64 bits before it is narrowed: 3000000000 is refused here instead of
    // wrapping into a negative int. A number written as 5.0 is a float in JSON and is refused too.
    if (!body.contains(key) || !body[key].is_number_integer() || body[key].get<int64_t>() < INT32_MIN ||
        body[key].get<int64_t>() > INT32_MAX) {
        SendError(res, 400, key, std::string("expected an integer field \"") + key + "\"");
        return false;
    }
    out = body[key].get<int>();
    return true;
}

// An absent parameter gives the fallback, while a malformed one gives nullopt with the 400 already
// sent. Callers must test the optional and not the number, since 0 is a valid result.
std::optional<int> QueryInt(const httplib::Request& req, const char* key, int fallback, httplib::Response& res) {
    if (!req.has_param(key)) return fallback;
    const std::string text = req.get_param_value(key);
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // The end pointer must reach the terminator, so "12x" is refused although strtol reads 12 from
    // it. Empty text needs its own test, because there the end pointer already stands on the
    // terminator. Numbers too long for a long come back clamped and fail the range test.
    if (text.empty() || *end != '\0' || value < INT32_MIN || value > INT32_MAX) {
        SendError(res, 400, key, std::string("expected an integer query parameter \"") + key + "\"");
        return std::nullopt;
    }
    return static_cast<int>(value);
}

// Used for both the request log and the 404 message, the two places here that write out a request
// path.
std::string Redacted(const std::string& path) {
    // A file key is a credential: never logged.
    if (path.rfind("/v1/files/", 0) == 0) return "/v1/files/…";
    return path;
}

// Sent by an error fault that has no body of its own. It is HTML on purpose of the rule, so a
// client expecting the JSON error shape meets something it cannot parse.
constexpr const char* kErrorPage =
    "<!DOCTYPE html><html><head><title>500 Internal Server Error</title></head>"
    "<body><h1>Internal Server Error</h1><p>The store service failed.</p></body></html>";

// Replaces the answer by one whose body stops after `keep` bytes of the announced length,
// and then the connection closes.
void CutAnswer(httplib::Response& res, size_t keep) {
    // The provider runs after this function has returned, while the response is being written, so
    // it shares ownership of a copy of the body.
    auto body = std::make_shared<std::string>(res.body);
    // At least one byte must be announced, or there would be nothing to leave out.
    if (body->empty()) *body = " ";
    const std::string type = res.get_header_value("Content-Type");
    const size_t length = body->size();
    // Keeps the answer at least one byte short. With a 10-byte body, a keep of 4 sends 4 bytes and
    // a keep of 50 is lowered to 9.
    keep = std::min(keep, length - 1);
    res.body.clear();
    res.set_content_provider(length, type.empty() ? "application/octet-stream" : type,
                             [body, keep](size_t offset, size_t, httplib::DataSink& sink) {
                                 // For a length of 10 and a keep of 4, the first call at offset 0
                                 // writes 4 bytes; the next comes at offset 4 and returns false,
                                 // which makes httplib give up on the remaining 6.
                                 if (offset < keep) {
                                     sink.write(body->data() + offset, keep - offset);
                                     return true;
                                 }
                                 return false;  // the rest never comes
                             });
}

}  // namespace

// Hooks and routes capture the service and baseUrl by reference and the fault pointer by value,
// and they run long after this function returns. The settings are read only during installation,
// so changing them later has no effect.
void InstallRoutes(httplib::Server& server, store::StoreService& service, FaultInjector* faults,
                   const std::string& baseUrl, const ServerSettings& settings) {
    const size_t small = settings.smallBodyBytes;
    // Base64 makes the file a third larger; the record's other fields fit in `small`.
    const size_t archiveCap = service.MaxArchiveBytes() / 3 * 4 + 4 + small;
    // One limit for the whole server, so it must admit the largest legitimate body. For the file
    // part, 10 bytes give 10 / 3 * 4 + 4 = 16, exactly their padded Base64 length; the extra 4
    // covers the division's remainder.
    server.set_payload_max_length(archiveCap);

    // Takes the record by value because it fills in fileUrl on its own copy before converting it
    // to JSON.
    auto withUrl = [&baseUrl](store::ArchiveRecord record) {
        record.fileUrl = baseUrl + "/v1/files/" + record.fileKey;
        return store::wire::FromArchive(record);
    };

    server.set_pre_routing_handler([faults](const httplib::Request& req, httplib::Response& res) {
        // Worker threads serve many calls, so a fault left over from an earlier call must not cut
        // this one's answer.
        tCallFault.reset();
        if (!faults) return httplib::Server::HandlerResponse::Unhandled;
        // Take may use up one of the rule's counted firings, so it is asked once per call and the
        // result is kept.
        auto fault = faults->Take(req.method, req.path);
        if (!fault) return httplib::Server::HandlerResponse::Unhandled;
        switch (fault->kind) {
            case FaultKind::Latency:
                std::this_thread::sleep_for(std::chrono::milliseconds(fault->latencyMs));
                // Only the delay is injected; the call then goes on to its route and gets its real
                // answer.
                return httplib::Server::HandlerResponse::Unhandled;
            case FaultKind::Error:
                res.status = fault->status;
                if (fault->body) {
                    // An empty body must stay empty: mark it answered so no error page is added.
                    res.set_content(*fault->body, "text/html");
                    // The error handler treats an empty body as unanswered and would fill in JSON;
                    // this header tells it to leave the answer alone.
                    if (fault->body->empty()) res.set_header("X-Fault", "empty");
                } else {
                    res.set_content(kErrorPage, "text/html");
                }
                return httplib::Server::HandlerResponse::Handled;
            // Drop answers before routing, so the service never sees the call and nothing changes
            // there. The client is promised 2 bytes and receives none.
            case FaultKind::Drop:
                res.status = 503;
                res.set_content("{}", "application/json");
                CutAnswer(res, 0);
                return httplib::Server::HandlerResponse::Handled;
            case FaultKind::Truncate:
            case FaultKind::Reset:
                // Unlike Drop, these two let the service do its work first: an upload may be
                // stored although the client never gets the full answer. That is the case a
                // retrying client has to cope with.
                tCallFault = fault;  // applied to the real answer after the call
                return httplib::Server::HandlerResponse::Unhandled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    server.set_post_routing_handler([](const httplib::Request&, httplib::Response& res) {
        if (!tCallFault) return;
        const FaultRule fault = *tCallFault;
        tCallFault.reset();
        // Reset keeps 0 bytes of the body; Truncate keeps up to truncateAt.
        CutAnswer(res, fault.kind == FaultKind::Truncate ? fault.truncateAt : 0);
    });
    server.set_error_handler(
        httplib::Server::HandlerWithResponse([](const httplib::Request& req, httplib::Response& res) {
            // Httplib calls this for error statuses, including those the routes have already
            // answered. A body, an announced length (CutAnswer empties the body but sets one) or
            // the X-Fault mark means the answer stands. What remains are httplib's own bare
            // errors, which get the JSON shape here.
            if (!res.body.empty() || res.content_length_ > 0 || res.has_header("X-Fault")) {
                return httplib::Server::HandlerResponse::Unhandled;
            }
            const int status = res.status;
            if (status == 404) SendError(res, 404, "", "no route " + req.method + " " + Redacted(req.path));
            else if (status == 413) SendError(res, 413, "body", "the body is over the service's cap");
            else SendError(res, status, "", "HTTP " + std::to_string(status));
            return httplib::Server::HandlerResponse::Handled;
        }));
    server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        // The exception's text is not passed on; the client learns only that the call failed.
        SendError(res, 500, "", "the service failed");
    });
    if (settings.logRequests) {
        server.set_logger([](const httplib::Request& req, const httplib::Response& res) {
            std::fprintf(stderr, "%s %s -> %d\n", req.method.c_str(), Redacted(req.path).c_str(), res.status);
        });
    }

    // ---- sessions ------------------------------------------------------------------------
    server.Post("/v1/sessions", [&service, small](const httplib::Request& req, httplib::Response& res) {
        auto body = Body(req, res, small);
        std::string typed;
        if (!body || !String(*body, "name", typed, res)) return;
        store::AccountNameCheck check = store::CheckAccountName(typed);
        // From here on the name returned by the check is used, not the text as typed.
        if (!check.name) return SendError(res, 400, "name", check.error);
        auto grant = service.SignIn(*check.name);
        if (!Failed(res, grant)) Send(res, 200, store::wire::FromGrant(*grant.value));
    });
    server.Post("/v1/sessions/renew", [&service](const httplib::Request& req, httplib::Response& res) {
        auto grant = service.Renew(Bearer(req));
        if (!Failed(res, grant)) Send(res, 200, store::wire::FromGrant(*grant.value));
    });
    server.Delete("/v1/sessions/current", [&service](const httplib::Request& req, httplib::Response& res) {
        auto result = service.SignOut(Bearer(req));
        if (!Failed(res, result)) Send(res, 200, {{"ok", true}});
    });

    // ---- real name, play time, users ---------------------------------------------------
    server.Put("/v1/me/real-name", [&service, small](const httplib::Request& req, httplib::Response& res) {
        auto body = Body(req, res, small);
        std::string text;
        if (!body || !String(*body, "state", text, res)) return;
        // The service takes the parsed state, so unknown words end here with a 400 and never reach
        // it.
        auto state = store::wire::ParseRealName(text);
        if (!state) return SendError(res, 400, "state", "expected adult, minor or unverified");
        auto result = service.SetRealName(Bearer(req), *state);
        if (!Failed(res, result)) Send(res, 200, {{"ok", true}});
    });
    server.Post("/v1/me/play-time", [&service, small](const httplib::Request& req, httplib::Response& res) {
        auto body = Body(req, res, small);
        std::string day;
        int seconds = 0;
        // Checks run left to right, so a body with both fields wrong is reported for "day". The
        // sign and size of the seconds are left to the service, beyond fitting an int.
        if (!body || !String(*body, "day", day, res) || !Integer(*body, "seconds", seconds, res)) return;
        auto total = service.AddPlaySeconds(Bearer(req), day, seconds);
        if (!Failed(res, total)) Send(res, 200, {{"day", day}, {"total", *total.value}});
    });
    // The pattern admits 1 to 64 lowercase hex digits. Any other id, such as one with capitals,
    // matches no route and gets the 404 for unknown routes. Archive ids and file keys follow the
    // same rule.
    server.Get(R"(/v1/users/([0-9a-f]{1,64}))", [&service](const httplib::Request& req, httplib::Response& res) {
        auto user = service.User(Bearer(req), req.matches[1]);
        if (!Failed(res, user))
            Send(res, 200, {{"objectId", user.value->objectId}, {"username", user.value->username}});
    });

    // ---- archives ------------------------------------------------------------------------
    server.Get("/v1/me/archives", [&service, withUrl](const httplib::Request& req, httplib::Response& res) {
        auto list = service.ListArchives(Bearer(req));
        if (Failed(res, list)) return;
        json archives = json::array();
        for (const auto& record : *list.value) archives.push_back(withUrl(record));
        Send(res, 200, {{"archives", archives}});
    });
    server.Post(
        "/v1/me/archives", [&service, withUrl, archiveCap](const httplib::Request& req, httplib::Response& res) {
            // The one route that reads its body with the large cap, since the whole game file
            // travels inside the JSON.
            auto body = Body(req, res, archiveCap);
            store::ArchiveUpload upload;
            std::string file;
            if (!body || !String(*body, "name", upload.name, res) || !String(*body, "summary", upload.summary, res) ||
                !String(*body, "modifiedAt", upload.modifiedAt, res) || !String(*body, "file", file, res)) {
                return;
            }
            // The service receives raw bytes, so its own size limit applies to the decoded file
            // and not to the longer Base64 text.
            auto bytes = store::Base64Decode(file);
            if (!bytes) return SendError(res, 400, "file", "expected the game file in Base64");
            upload.file = std::move(*bytes);
            auto record = service.CreateArchive(Bearer(req), upload);
            if (!Failed(res, record)) Send(res, 201, withUrl(*record.value));
        });
    server.Delete(R"(/v1/me/archives/([0-9a-f]{1,64}))",
                  [&service](const httplib::Request& req, httplib::Response& res) {
                      auto result = service.DeleteArchive(Bearer(req), req.matches[1]);
                      if (!Failed(res, result)) Send(res, 200, {{"ok", true}});
                  });
    server.Get(R"(/v1/files/([0-9a-f]{1,64}))", [&service](const httplib::Request& req, httplib::Response& res) {
        // No Bearer token is read here; the key in the path is all the service is given to find
        // the file.
        auto file = service.ArchiveFile(req.matches[1]);
        if (Failed(res, file)) return;
        res.status = 200;
        res.set_content(*file.value, "application/octet-stream");
    });

    // ---- statistics and boards ------------------------------------------------------------
    server.Post("/v1/me/statistics", [&service, small](const httplib::Request& req, httplib::Response& res) {
        auto body = Body(req, res, small);
        if (!body) return;
        if (!body->contains("statistics") || !(*body)["statistics"].is_object()) {
            return SendError(res, 400, "statistics", "expected an object of statistic names and numbers");
        }
        bool overwrite = false;
        if (body->contains("overwrite")) {
            if (!(*body)["overwrite"].is_boolean()) return SendError(res, 400, "overwrite", "expected true or false");
            overwrite = (*body)["overwrite"].get<bool>();
        }
        std::map<std::string, double> values;
        // All values are checked and collected before the service is called, so one bad entry
        // rejects the request without storing the others. Integers are accepted and become
        // doubles.
        for (const auto& [name, value] : (*body)["statistics"].items()) {
            if (!value.is_number()) return SendError(res, 400, "statistics." + name, "expected a number");
            values[name] = value.get<double>();
        }
        auto stored = service.UpdateStatistics(Bearer(req), values, overwrite);
        if (Failed(res, stored)) return;
        json out = json::object();
        for (const auto& [name, value] : *stored.value) out[name] = value;
        Send(res, 200, {{"statistics", out}});
    });
    server.Get("/v1/leaderboard", [&service](const httplib::Request& req, httplib::Response& res) {
        if (!req.has_param("statistic")) return SendError(res, 400, "statistic", "expected a statistic name");
        // Each failed read has already sent its 400, so skip is tested before limit is read;
        // otherwise a second error would overwrite the first.
        auto skip = QueryInt(req, "skip", 0, res);
        if (!skip) return;
        auto limit = QueryInt(req, "limit", store::kMaxBoardRead, res);
        if (!limit) return;
        auto board = service.Leaderboard(Bearer(req), req.get_param_value("statistic"), *skip, *limit);
        if (Failed(res, board)) return;
        json entries = json::array();
        for (const auto& entry : *board.value) entries.push_back(store::wire::FromEntry(entry));
        Send(res, 200, {{"entries", entries}});
    });
}

}  // namespace emulator
