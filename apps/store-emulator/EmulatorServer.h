// EmulatorServer: the store service's HTTP interface, the routes of the store emulator.
//
// JSON bodies in and out; an account's calls carry "Authorization: Bearer <session token>"
// (401 without a live one). Malformed JSON or a missing or mistyped field answers 400 with
// {"error": {"status", "field", "message"}} naming the field; a body over its cap 413;
// unknown routes 404. Game files are served at GET /v1/files/<key> with the unguessable
// key as the only credential (the plain GET of an archive's URL). Tokens and file keys
// never reach a log line.
//
//   POST   /v1/sessions              {"name"}                 sign in (creates the account)
//   POST   /v1/sessions/renew        —                        new token, the presented one retired
//   DELETE /v1/sessions/current      —                        sign out
//   PUT    /v1/me/real-name          {"state": adult|minor|unverified}
//   POST   /v1/me/play-time          {"day": "YYYY-MM-DD", "seconds"}   → {"day", "total"}
//   GET    /v1/me/archives           → {"archives": [record…]} oldest first
//   POST   /v1/me/archives           {"name", "summary", "modifiedAt", "file": Base64} → record
//   DELETE /v1/me/archives/<id>
//   GET    /v1/files/<key>           the game file's bytes
//   POST   /v1/me/statistics         {"statistics": {name: number}, "overwrite": bool}
//   GET    /v1/leaderboard?statistic=&skip=&limit=   → {"entries": [{position, user, statistic, value}]}
//   GET    /v1/users/<objectId>      → {"objectId", "username"}
#pragma once

#include <functional>
#include <string>

namespace httplib {
class Server;
}
namespace store {
class StoreService;
}

namespace emulator {

class FaultInjector;

struct ServerSettings {
    size_t smallBodyBytes = 64 * 1024;  // the cap of every body but an archive upload's
    bool logRequests = false;
};

// Installs the routes on `server`. `baseUrl` ("http://127.0.0.1:PORT") prefixes the file
// URLs (it is read at each call, so it may be filled in once the port is bound); `faults`
// may be null (no injection). All references must outlive the server.
void InstallRoutes(httplib::Server& server, store::StoreService& service, FaultInjector* faults,
                   const std::string& baseUrl, const ServerSettings& settings);

}  // namespace emulator
