// HttpClient: one HTTP(S) transfer with libcurl, and a worker thread that runs transfers
// off the main thread.
//
// Perform is synchronous and may run on any thread. Only http and https are spoken (also
// across redirects, which are not followed); file:// only when the request names the one
// folder its files may come from (`fileRoot`), and then only for files inside it. Every
// transfer has a connect and a total time-out. A transfer is "done" when libcurl finished
// it; a response with a status outside 200…299 is still done, so callers check `status`.
// A body shorter than its announced length is a transport error (PARTIAL_FILE).
//
// libcurl is opened by the first session (kHttpLibrary), not when the process starts; when
// it cannot be, one error is logged naming it and every transfer fails with "network
// unavailable: <why>", as a network that is down does.
//
// HttpWorker runs queued jobs one after another on its own thread. Its destructor lets the
// jobs already queued finish for up to `drainSeconds` (0: none), so that a write the
// player asked for just before quitting still reaches the service; then it cancels the
// transfer in flight (through `Cancelled`), drops what is left and joins.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace store {

// The soname of the libcurl the sessions open.
inline constexpr const char* kHttpLibrary = "libcurl.so.4";
// Tests: the library the next session opens instead (sessions alive keep theirs).
void SetHttpLibraryForTesting(std::string soname);

struct HttpTimeouts {
    long connectMs = 5000;
    long totalMs = 15000;
    // From the settings "store.connectTimeoutMs" and "store.timeoutMs" (positive whole
    // milliseconds); a bad value logs a warning naming the key and keeps the default.
    [[nodiscard]] static HttpTimeouts FromSettings();
};

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    std::vector<std::string> headers;  // "Name: value"
    std::string body;
    HttpTimeouts timeouts;
    std::string fileRoot;  // non-empty: file:// URLs inside this folder are allowed too
};

struct HttpResponse {
    bool done = false;  // the transfer completed (any status)
    int status = 0;     // HTTP status; 200 for a file read
    std::string body;
    std::string error;  // why not done: libcurl's text (refused, time-out, reset, …)
    bool timedOut = false;
    [[nodiscard]] bool Ok() const { return done && status >= 200 && status < 300; }
    // "HTTP 500", or the transport error.
    [[nodiscard]] std::string Describe() const;
};

// `cancelled` (may be null) aborts the transfer soon after it turns true.
[[nodiscard]] HttpResponse PerformHttp(const HttpRequest& request, const std::atomic<bool>* cancelled = nullptr);

// Transfers one after another that keep their connections open between calls (one
// thread at a time).
class HttpSession {
public:
    HttpSession();
    ~HttpSession();
    HttpSession(const HttpSession&) = delete;
    HttpSession& operator=(const HttpSession&) = delete;
    [[nodiscard]] HttpResponse Perform(const HttpRequest& request, const std::atomic<bool>* cancelled = nullptr);

private:
    const void* _api = nullptr;  // the library's functions (HttpClient.cpp)
    void* _curl = nullptr;
    std::string _unavailable;  // why there is no library
};

// Percent-encodes `text` for a URL's query or path segment.
[[nodiscard]] std::string UrlEscape(const std::string& text);

class HttpWorker {
public:
    explicit HttpWorker(double drainSeconds = 0);
    ~HttpWorker();
    HttpWorker(const HttpWorker&) = delete;
    HttpWorker& operator=(const HttpWorker&) = delete;

    // Runs `job` on the worker thread (in order of posting).
    void Post(std::function<void()> job);
    // True once the destructor has begun: a job in flight should stop early.
    [[nodiscard]] const std::atomic<bool>& Cancelled() const { return _stop; }

private:
    void Run();

    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<std::function<void()>> _jobs;
    std::atomic<bool> _stop{false};  // cancel now
    bool _closing = false;           // take no more jobs, finish the queued ones
    bool _busy = false;              // a job is running
    double _drainSeconds = 0;
    std::thread _thread;
};

}  // namespace store
