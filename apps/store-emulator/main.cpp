// store-emulator: the store service (accounts, sessions, real-name state, play time,
// cloud archives, statistics and boards) over HTTP on loopback, for tests of the game's
// network paths and for several game instances sharing one cloud. See --help.
#include <httplib.h>

#include <arpa/inet.h>
#include <pthread.h>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "EmulatorServer.h"
#include "FaultInjector.h"
#include "engine/Log.h"
#include "store/StoreService.h"

namespace {

// Turns the command line into settings, opens the store's database and serves it from the main
// thread until a stop signal arrives. One HTTP server at a time listens; each ends when stopped,
// and the loop in main builds a new one on the same port unless the run is quitting. With faults
// enabled, a second listener on its own thread edits the shared fault rules and takes the service
// down or up. The main loop, that listener and the signal thread meet in one mutex-guarded state,
// where a flag is set before waiters are notified. The database is closed only after the other
// threads are joined.
constexpr const char* kHelp =
    "Usage: store-emulator [OPTIONS]\n"
    "Serves the prayer-beads store service over HTTP.\n"
    "\n"
    "  --port N              port to listen on (default 8787); 0 picks a free one\n"
    "  --host ADDR           address to listen on (default 127.0.0.1)\n"
    "  --db PATH             the SQLite database (default store-emulator.db); created when missing\n"
    "  --max-archive-bytes N the cap of an archive's game file (default 1048576); over it: 413\n"
    "  --statistic NAME=RULE the update rule of a statistic: better (keep the higher, the\n"
    "                        default), latest or sum; repeatable\n"
    "  --default-rule RULE   the rule of statistics not named by --statistic\n"
    "  --threads N           request threads (default 16)\n"
    "  --sync full|normal    full (default): every answered write is on disk first; normal:\n"
    "                        faster, a power cut may lose the last writes (never half of one)\n"
    "  --faults              enable fault injection through a control listener on loopback\n"
    "  --control-port N      the control listener's port (default 0: a free one)\n"
    "  --log-requests        one line per request on stderr (no tokens, no file keys)\n"
    "  --help                this text\n"
    "\n"
    "The first line of output is the service's URL (http://HOST:PORT); with --faults the\n"
    "second is the control URL. SIGINT or SIGTERM stops it cleanly: calls in progress\n"
    "finish, nothing is half written.\n"
    "\n"
    "Fault control (loopback peers only): POST /faults with {\"route\": \"POST /v1/me/archives\"\n"
    "| \"GET /v1/files/*\" | \"*\", \"kind\": latency|error|truncate|drop|reset, \"count\": N |\n"
    "\"probability\": P, \"seed\": S, \"latencyMs\": MS, \"truncateAt\": BYTES}; DELETE /faults\n"
    "clears them; POST /faults/down stops the service's listener (connection refused),\n"
    "POST /faults/up starts it again.\n";

// The defaults here are repeated as text in kHelp, so change both together. The database path is
// held in db and copied into service.path by main before the store opens.
struct Options {
    int port = 8787;
    std::string host = "127.0.0.1";
    std::string db = "store-emulator.db";
    store::StoreService::Options service;
    int threads = 16;
    bool faults = false;
    int controlPort = 0;
    bool logRequests = false;
};

// Exits with 2 for a bad command line, while main returns 1 when startup fails. Since it never
// returns, callers can use a checked value straight after the check, as Parse does with *rule.
[[noreturn]] void Usage(const std::string& message) {
    std::fprintf(stderr, "store-emulator: %s\nTry --help.\n", message.c_str());
    std::exit(2);
}

// The whole text must be a number: "80x" leaves end at the x and is refused. Empty text needs its
// own test, because strtol would give 0 with end at the terminator, which passes wherever low is
// 0. errno is cleared first since strtol sets it on overflow but does not reset it on success.
long Number(const std::string& option, const char* text, long low, long high) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (!*text || *end || errno || value < low || value > high) {
        Usage(option + " needs a whole number from " + std::to_string(low) + " to " + std::to_string(high) +
              ", not \"" + text + "\"");
    }
    return value;
}

Options Parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument and moves i onto it, so the loop's own step then passes over it:
        // for "--port 9000" at i = 1 it returns argv[2] and the loop goes on at 3. Call it once
        // per option. The value is taken as it stands, even when it begins with dashes.
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) Usage(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            std::fputs(kHelp, stdout);
            std::exit(0);
        } else if (arg == "--port") {
            options.port = static_cast<int>(Number(arg, value(), 0, 65535));
        } else if (arg == "--host") {
            options.host = value();
        } else if (arg == "--db") {
            options.db = value();
        } else if (arg == "--max-archive-bytes") {
            // The largest cap accepted is 64 MiB, 67108864 bytes.
            options.service.maxArchiveBytes = static_cast<size_t>(Number(arg, value(), 1, 64L * 1024 * 1024));
        } else if (arg == "--statistic") {
            const std::string given = value();
            // Splits at the first '=': "score=sum" gives eq = 5, the name "score" and the rule
            // "sum". A missing '=', an empty name or an unknown rule ends in Usage. When a name is
            // given twice, the later rule replaces the earlier.
            const size_t eq = given.find('=');
            auto rule = eq == std::string::npos ? std::nullopt : store::ParseStatisticRule(given.substr(eq + 1));
            if (eq == 0 || !rule) Usage("--statistic needs NAME=better|latest|sum, not \"" + given + "\"");
            options.service.rules[given.substr(0, eq)] = *rule;
        } else if (arg == "--default-rule") {
            auto rule = store::ParseStatisticRule(value());
            if (!rule) Usage("--default-rule needs better, latest or sum");
            options.service.defaultRule = *rule;
        } else if (arg == "--threads") {
            options.threads = static_cast<int>(Number(arg, value(), 1, 1024));
        } else if (arg == "--sync") {
            const std::string mode = value();
            if (mode != "full" && mode != "normal") Usage("--sync needs full or normal");
            options.service.syncEveryCommit = mode == "full";
        } else if (arg == "--faults") {
            options.faults = true;
        } else if (arg == "--control-port") {
            options.controlPort = static_cast<int>(Number(arg, value(), 0, 65535));
        } else if (arg == "--log-requests") {
            options.logRequests = true;
        } else {
            Usage("unknown option \"" + arg + "\"");
        }
    }
    return options;
}

bool IsLoopback(const std::string& address) {
    in_addr v4{};
    if (inet_pton(AF_INET, address.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, address.c_str(), &v6) == 1) {
        if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
        return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
    }
    return false;
}

// What the listener loop, the control listener and the signal thread share.
struct Run {
    std::mutex mutex;
    std::condition_variable changed;
    // Borrowed from main's unique_ptr and null while no listener is published. It is cleared
    // before that server is replaced, so StopServer cannot reach a destroyed one.
    httplib::Server* server = nullptr;  // the one listening now
    bool quit = false;
    bool down = false;

    // Call with mutex held, as both callers do; the lock keeps the server from being replaced
    // during the stop.
    void StopServer() {
        if (server) server->stop();
    }
};

}  // namespace

int main(int argc, char** argv) {
    Options options = Parse(argc, argv);

    // SIGINT and SIGTERM go to one thread that asks the listeners to stop; every other
    // thread (started below) inherits the blocked mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Must come before any thread starts. sigwait below needs the signals blocked; one reaching a
    // thread that had them unblocked would kill the process by default action.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Without this, writing to a connection the peer has closed could end the process; now the
    // write fails with an error instead.
    std::signal(SIGPIPE, SIG_IGN);

    options.service.path = options.db;
    std::error_code ec;
    const auto folder = std::filesystem::path(options.db).parent_path();
    // A bare file name has no parent folder and skips this. With ec passed, a failure does not
    // throw; the result of Open below decides whether startup goes on.
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    auto service = store::StoreService::Open(options.service);
    if (!service) {
        std::fprintf(stderr, "store-emulator: cannot open the database %s\n", options.db.c_str());
        return 1;
    }

    Run run;
    emulator::FaultInjector faults;
    emulator::ServerSettings settings;
    settings.logRequests = options.logRequests;

    std::string baseUrl;  // known once the port is
    // Returns a server that is not bound yet. Each one works on the same store and fault rules, so
    // stored data and armed faults outlast a down time.
    auto makeServer = [&]() {
        auto server = std::make_unique<httplib::Server>();
        const int threads = options.threads;
        // httplib calls this at each listen and takes ownership of the returned pool.
        server->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
        // Under fault injection every call gets its own connection, so that a service
        // taken down refuses the very next call instead of answering it over a
        // connection kept from before.
        server->set_keep_alive_max_count(options.faults ? 1 : 1000);
        // Small answers on a kept connection otherwise wait for the peer's delayed
        // acknowledgement (about 40 ms each).
        server->set_tcp_nodelay(true);
        emulator::InstallRoutes(*server, *service, options.faults ? &faults : nullptr, baseUrl, settings);
        return server;
    };

    // The first bind decides the port for the whole run.
    std::unique_ptr<httplib::Server> server = makeServer();
    int port = options.port;
    if (port == 0) {
        port = server->bind_to_any_port(options.host);
    } else if (!server->bind_to_port(options.host, port)) {
        port = -1;
    }
    // Both ways of binding report failure as a port of -1, so one test covers them.
    if (port <= 0) {
        std::fprintf(stderr, "store-emulator: cannot listen on %s:%d\n", options.host.c_str(), options.port);
        return 1;
    }
    // Filled in before any request is served; the first makeServer call ran while it was still
    // empty.
    baseUrl = "http://" + options.host + ":" + std::to_string(port);

    std::unique_ptr<httplib::Server> control;
    std::thread controlThread;
    if (options.faults) {
        control = std::make_unique<httplib::Server>();
        // Runs before routing: Handled ends the call with the 403, Unhandled passes it on to the
        // routes below.
        control->set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
            if (IsLoopback(req.remote_addr)) return httplib::Server::HandlerResponse::Unhandled;
            res.status = 403;
            res.set_content("{\"error\":{\"status\":403,\"message\":\"fault control is for loopback only\"}}",
                            "application/json");
            return httplib::Server::HandlerResponse::Handled;
        });
        control->Post("/faults", [&faults](const httplib::Request& req, httplib::Response& res) {
            std::string error;
            auto rule = emulator::ParseFaultRule(req.body, error);
            if (!rule) {
                // The parser's error text is split at its first colon: "count: too small" would
                // give the field "count" and the message "too small". Without a colon, both hold
                // the whole text.
                const size_t colon = error.find(':');
                nlohmann::json body = {{"error",
                                        {{"status", 400},
                                         {"field", error.substr(0, colon)},
                                         {"message", colon == std::string::npos ? error : error.substr(colon + 2)}}}};
                res.status = 400;
                res.set_content(body.dump(), "application/json");
                return;
            }
            faults.Add(*rule);
            res.set_content("{\"ok\":true,\"active\":" + std::to_string(faults.Active()) + "}", "application/json");
        });
        // Clears the rules and also ends a down time, whereas /faults/up leaves the rules armed.
        control->Delete("/faults", [&run, &faults](const httplib::Request&, httplib::Response& res) {
            faults.Clear();
            {
                std::lock_guard lock(run.mutex);
                run.down = false;
            }
            run.changed.notify_all();
            res.set_content("{\"ok\":true}", "application/json");
        });
        control->Post("/faults/down", [&run](const httplib::Request&, httplib::Response& res) {
            {
                std::lock_guard lock(run.mutex);
                // Set before the stop and under the same lock, so the main loop finds it when its
                // listen returns and waits instead of binding again.
                run.down = true;
                run.StopServer();
            }
            run.changed.notify_all();
            res.set_content("{\"ok\":true}", "application/json");
        });
        control->Post("/faults/up", [&run](const httplib::Request&, httplib::Response& res) {
            {
                std::lock_guard lock(run.mutex);
                run.down = false;
            }
            run.changed.notify_all();
            res.set_content("{\"ok\":true}", "application/json");
        });
        const int controlPort =
            options.controlPort == 0
                ? control->bind_to_any_port("127.0.0.1")
                : (control->bind_to_port("127.0.0.1", options.controlPort) ? options.controlPort : -1);
        if (controlPort <= 0) {
            std::fprintf(stderr, "store-emulator: cannot listen for fault control on 127.0.0.1:%d\n",
                         options.controlPort);
            return 1;
        }
        std::printf("%s\nhttp://127.0.0.1:%d\n", baseUrl.c_str(), controlPort);
        controlThread = std::thread([&control] { control->listen_after_bind(); });
    } else {
        std::printf("%s\n", baseUrl.c_str());
    }
    // Output to a pipe is block buffered, so without the flush a test waiting for the URL would
    // not see it. Both ports are already bound by now.
    std::fflush(stdout);

    std::thread signals([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        // The lock is held across the flag and the stops, so the main loop sees either no quit
        // yet, with its server published for stopping, or quit itself.
        std::lock_guard lock(run.mutex);
        run.quit = true;
        run.StopServer();
        // Lets the control thread's listen return, which the join at the end waits for.
        if (control) control->stop();
        run.changed.notify_all();
    });

    for (;;) {
        {
            std::lock_guard lock(run.mutex);
            if (run.quit) break;
            run.server = server.get();
        }
        server->listen_after_bind();  // returns once stopped, after the calls in progress
        {
            std::unique_lock lock(run.mutex);
            run.server = nullptr;
            // Passes at once if the listener ended with neither flag set, in which case it is
            // simply rebuilt.
            run.changed.wait(lock, [&] { return run.quit || !run.down; });
            if (run.quit) break;
        }
        // Back up after a fault's down time: a new listener on the same port.
        server = makeServer();
        // Retries every 50 ms while the port cannot be bound. On quit the break leaves only this
        // inner loop; the check at the top of the outer one then ends the run.
        while (!server->bind_to_port(options.host, port)) {
            std::unique_lock lock(run.mutex);
            if (run.changed.wait_for(lock, std::chrono::milliseconds(50), [&] { return run.quit; })) break;
        }
    }
    if (controlThread.joinable()) controlThread.join();
    signals.join();   // quit is only ever set by it, so it has returned
    service.reset();  // the database closed cleanly (its journal folded in)
    std::fprintf(stderr, "store-emulator: stopped\n");
    return 0;
}
