// EmulatorProcess: the built store emulator run as a real process on a free loopback port
// for one test (--port 0, its URL read from its first output line by polling), stopped
// with SIGTERM when the object goes. With fault injection on, Fault/Down/Up/ClearFaults
// drive its control listener.
#pragma once

#include <sys/types.h>
#include <string>
#include <vector>

#include "store/HttpClient.h"

namespace pbtest {

class EmulatorProcess {
public:
    // `db` is the database path; `extra` more command-line arguments.
    explicit EmulatorProcess(const std::string& db, std::vector<std::string> extra = {}, bool faults = true);
    ~EmulatorProcess();
    EmulatorProcess(const EmulatorProcess&) = delete;
    EmulatorProcess& operator=(const EmulatorProcess&) = delete;

    [[nodiscard]] bool Started() const { return !_url.empty(); }
    [[nodiscard]] const std::string& Url() const { return _url; }
    [[nodiscard]] const std::string& ControlUrl() const { return _control; }
    [[nodiscard]] const std::string& LogPath() const { return _log; }
    [[nodiscard]] pid_t Pid() const { return _pid; }
    // Sends `signal` and waits for the exit; the exit status (128 + signal when killed),
    // -1 when it was not running.
    int Stop(int signal = 15);

    // A fault rule as the control listener takes it (JSON text); true when accepted.
    bool Fault(const std::string& json) const { return Control("POST", "/faults", json); }
    bool ClearFaults() const { return Control("DELETE", "/faults", ""); }
    bool Down() const { return Control("POST", "/faults/down", ""); }
    // Up, then polls until the service answers again.
    bool Up() const;

private:
    bool Control(const std::string& method, const std::string& path, const std::string& body) const {
        store::HttpRequest request;
        request.method = method;
        request.url = _control + path;
        request.body = body;
        return store::PerformHttp(request).Ok();
    }

    pid_t _pid = -1;
    std::string _url;
    std::string _control;
    std::string _log;
};

}  // namespace pbtest
