/*
 * Runs the store emulator as a child process so a test can talk to it over HTTP. The constructor
 * forks, then reads the child's standard output through a pipe: line one becomes the service URL
 * and, with faults on, line two the control URL. If no full line arrives, the URL stays empty,
 * which is how a failed start shows. Stop signals and reaps the child, and the destructor goes
 * through it too.
 */
#include "support/EmulatorProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "support/TestSupport.h"

namespace pbtest {

EmulatorProcess::EmulatorProcess(const std::string& db, std::vector<std::string> extra, bool faults) {
    _log = db + ".log";
    const std::string binary = BinDir() + "/store-emulator";
    std::vector<std::string> args = {binary, "--port", "0", "--db", db};
    if (faults) args.push_back("--faults");
    args.insert(args.end(), extra.begin(), extra.end());
    int out[2];
    if (pipe(out) != 0) return;
    _pid = fork();
    if (_pid == 0) {
        dup2(out[1], 1);
        const int err = open(_log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (err >= 0) dup2(err, 2);
        close(out[0]);
        std::vector<char*> argv;
        for (auto& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        execv(binary.c_str(), argv.data());
        // Reached only when execv fails; _exit skips the exit handlers and stdio buffers copied
        // from the test process.
        _exit(127);
    }
    // While the parent held a write end, read could not report end of file after the child died.
    close(out[1]);
    // Its first lines say where it listens; a bound for a process that never starts.
    std::string text;
    const size_t lines = faults ? 2 : 1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::count(text.begin(), text.end(), '\n') < static_cast<long>(lines) &&
           std::chrono::steady_clock::now() < deadline) {
        pollfd fd{out[0], POLLIN, 0};
        // Waits at most 100 ms at a time, so the deadline is checked again even when the child
        // stays silent.
        if (poll(&fd, 1, 100) <= 0) continue;
        char buffer[256];
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    close(out[0]);
    const size_t first = text.find('\n');
    if (first == std::string::npos) return;
    _url = text.substr(0, first);
    if (faults) {
        const size_t second = text.find('\n', first + 1);
        if (second != std::string::npos) _control = text.substr(first + 1, second - first - 1);
    }
}

EmulatorProcess::~EmulatorProcess() { Stop(); }

int EmulatorProcess::Stop(int signal) {
    // A second Stop, such as the destructor's after an explicit one, signals nothing and returns
    // -1.
    if (_pid <= 0) return -1;
    kill(_pid, signal);
    int status = 0;
    waitpid(_pid, &status, 0);
    _pid = -1;
    _url.clear();
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

bool EmulatorProcess::Up() const {
    if (!Control("POST", "/faults/up", "")) return false;
    // 600 tries with 50 ms sleeps allow about 30 seconds, plus the time of the requests
    // themselves.
    for (int i = 0; i < 600; ++i) {
        store::HttpRequest request;
        request.url = _url + "/v1/ping-after-up";
        if (store::PerformHttp(request).done) return true;  // any answer: listening again
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

}  // namespace pbtest
