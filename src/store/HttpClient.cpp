/*
 * Runs HTTP and file transfers through a libcurl opened at run time, and queues jobs on a thread
 * of their own. Sessions share one table of library functions, but each owns an easy handle, which
 * Perform resets and sets up again before it blocks in the transfer. Transport failures come back
 * in the response's `error`. A transfer is cancelled through an atomic flag that libcurl's
 * progress callback polls, and HttpWorker's stop flag can serve as that flag. The worker's mutex
 * guards its queue and its closing and busy marks; one condition variable wakes both its thread
 * and the waiting destructor.
 */
#include "store/HttpClient.h"

#include <curl/curl.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "engine/Log.h"
#include "engine/Settings.h"
#include "engine/SharedLibrary.h"

namespace store {
namespace {

namespace fs = std::filesystem;

// libcurl's functions, looked up when the first transfer is made: the library and the two
// dozen it pulls in (TLS, LDAP, SSH, …) cost every start-up their loading otherwise, and
// most runs never make a request.
struct Curl {
    explicit Curl(std::string soname) : library(std::move(soname)) {
        library.Bind(globalInit, "curl_global_init");
        library.Bind(easyInit, "curl_easy_init");
        library.Bind(easyCleanup, "curl_easy_cleanup");
        library.Bind(easyReset, "curl_easy_reset");
        library.Bind(easySetopt, "curl_easy_setopt");
        library.Bind(easyPerform, "curl_easy_perform");
        library.Bind(easyGetinfo, "curl_easy_getinfo");
        library.Bind(easyStrerror, "curl_easy_strerror");
        library.Bind(slistAppend, "curl_slist_append");
        library.Bind(slistFreeAll, "curl_slist_free_all");
        if (library.Ok()) {
            // libcurl needs this before the first easy handle exists, so it belongs to the loading
            // and not to a session.
            globalInit(CURL_GLOBAL_DEFAULT);
        } else {
            engine::Log::Error("network unavailable: the HTTP library cannot be loaded (" + library.Error() + ")");
        }
    }

    engine::SharedLibrary library;
    // The types come from curl's header, so a call with wrong arguments does not compile although
    // the address is found only at run time. Check library.Ok() before calling through one: the
    // pointers start as null.
    decltype(&curl_global_init) globalInit = nullptr;
    decltype(&curl_easy_init) easyInit = nullptr;
    decltype(&curl_easy_cleanup) easyCleanup = nullptr;
    decltype(&curl_easy_reset) easyReset = nullptr;
    decltype(&curl_easy_setopt) easySetopt = nullptr;
    decltype(&curl_easy_perform) easyPerform = nullptr;
    decltype(&curl_easy_getinfo) easyGetinfo = nullptr;
    decltype(&curl_easy_strerror) easyStrerror = nullptr;
    decltype(&curl_slist_append) slistAppend = nullptr;
    decltype(&curl_slist_free_all) slistFreeAll = nullptr;
};

// Never destroyed: sessions held by other statics close after it would have been.
engine::OpenedOnce<Curl>& Loader() {
    static auto* loader = new engine::OpenedOnce<Curl>(kHttpLibrary);
    return *loader;
}

// The library, opened by the first caller; its error when it cannot be (logged once).
const Curl& OpenCurl() { return Loader().Get(); }

// libcurl delivers the body in pieces, so each is appended. Returning any number other than the
// bytes offered would make it abort the transfer with a write error.
size_t Collect(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

// A result of 1 makes libcurl abort; Perform then reports an error with `timedOut` false.
int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* cancelled = static_cast<const std::atomic<bool>*>(user);
    return cancelled && cancelled->load() ? 1 : 0;
}

// The path of a file:// URL when it lies inside `root`; empty otherwise.
std::string FileInside(const std::string& url, const std::string& root) {
    constexpr std::string_view kScheme = "file://";
    if (url.rfind(kScheme, 0) != 0 || root.empty()) return {};
    const std::string path = url.substr(kScheme.size());
    if (path.empty() || path[0] != '/' || path.find('%') != std::string::npos) return {};
    std::error_code ec;
    const fs::path file = fs::weakly_canonical(path, ec);
    if (ec) return {};
    const fs::path folder = fs::weakly_canonical(root, ec);
    if (ec) return {};
    // Compares whole path components after ".." and symbolic links are resolved. With the root
    // /data/store, /data/store/a.bin passes, /data/store2/a.bin differs at "store2", and
    // /data/store/../x has already become /data/x. The root itself is refused.
    auto [end, unused] = std::mismatch(folder.begin(), folder.end(), file.begin(), file.end());
    if (end != folder.end() || file == folder) return {};
    return file.string();
}

long PositiveSetting(const char* key, long fallback) {
    auto value = engine::Settings::Get(key);
    if (!value) return fallback;
    char* end = nullptr;
    const long number = std::strtol(value->c_str(), &end, 10);
    // `end` shows where parsing stopped, so "15s" is refused as well as "0". A number too large
    // for a long is clamped by strtol to the largest one and then fails the upper limit, so
    // overflow needs no check of its own.
    if (end == value->c_str() || *end != '\0' || number <= 0 || number > 3600 * 1000) {
        engine::Log::Warning(std::string("settings: \"") + key + "\" = \"" + *value +
                             "\" is not a number of milliseconds from 1 to 3600000; using " + std::to_string(fallback));
        return fallback;
    }
    return number;
}

}  // namespace

HttpTimeouts HttpTimeouts::FromSettings() {
    HttpTimeouts timeouts;
    // The member's default is also the fallback, so a bad value for one setting leaves the other
    // in force.
    timeouts.connectMs = PositiveSetting("store.connectTimeoutMs", timeouts.connectMs);
    timeouts.totalMs = PositiveSetting("store.timeoutMs", timeouts.totalMs);
    return timeouts;
}

std::string HttpResponse::Describe() const {
    if (!done) return error.empty() ? "no answer" : error;
    return "HTTP " + std::to_string(status);
}

// Works on bytes, so in UTF-8 "a é" becomes "a%20%C3%A9". '/' and '&' are escaped too: pass one
// segment or value, not a whole URL.
std::string UrlEscape(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

// The connection ends with this call's session; use one HttpSession for a series of requests.
HttpResponse PerformHttp(const HttpRequest& request, const std::atomic<bool>* cancelled) {
    HttpSession session;
    return session.Perform(request, cancelled);
}

void SetHttpLibraryForTesting(std::string soname) { Loader().SetForTesting(std::move(soname)); }

// Leaves one of three states for Perform to tell apart: no library (`_unavailable` is set), a
// library but no handle (`_curl` is null), or both ready.
HttpSession::HttpSession() {
    const Curl& curl = OpenCurl();
    if (!curl.library.Ok()) {
        _unavailable = "network unavailable: " + curl.library.Error();
        return;
    }
    _api = &curl;
    _curl = curl.easyInit();
}

HttpSession::~HttpSession() {
    if (_curl) static_cast<const Curl*>(_api)->easyCleanup(static_cast<CURL*>(_curl));
}

HttpResponse HttpSession::Perform(const HttpRequest& request, const std::atomic<bool>* cancelled) {
    HttpResponse response;
    const bool isFile = request.url.rfind("file://", 0) == 0;
    // The URL is judged before the library is looked at, so a refused one gets the same error with
    // or without libcurl.
    if (isFile && FileInside(request.url, request.fileRoot).empty()) {
        response.error = "file URL outside the store's own folder refused";
        return response;
    }
    if (!isFile && request.url.rfind("http://", 0) != 0 && request.url.rfind("https://", 0) != 0) {
        response.error = "only http and https URLs are fetched";
        return response;
    }
    if (!_unavailable.empty()) {
        response.error = _unavailable;
        return response;
    }
    CURL* curl = static_cast<CURL*>(_curl);
    if (!curl) {
        response.error = "libcurl could not start a transfer";
        return response;
    }
    const Curl& api = *static_cast<const Curl*>(_api);
    api.easyReset(curl);  // the connection cache stays; every option is set again below
    char errorText[CURL_ERROR_SIZE] = {0};
    curl_slist* headers = nullptr;
    for (const std::string& header : request.headers) headers = api.slistAppend(headers, header.c_str());
    api.easySetopt(curl, CURLOPT_URL, request.url.c_str());
    api.easySetopt(curl, CURLOPT_PROTOCOLS_STR, isFile ? "file" : "http,https");
    api.easySetopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // A 3xx answer therefore comes back as done with its own status, which Ok() rejects.
    api.easySetopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps libcurl from using signals for time-outs, which do not mix with transfers on several
    // threads.
    api.easySetopt(curl, CURLOPT_NOSIGNAL, 1L);
    api.easySetopt(curl, CURLOPT_CONNECTTIMEOUT_MS, request.timeouts.connectMs);
    // This limit includes connecting: with the defaults, 4000 ms spent on the connection leave
    // 11000 ms for the rest.
    api.easySetopt(curl, CURLOPT_TIMEOUT_MS, request.timeouts.totalMs);
    api.easySetopt(curl, CURLOPT_ERRORBUFFER, errorText);
    api.easySetopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
    api.easySetopt(curl, CURLOPT_WRITEDATA, &response.body);
    // Loopback never goes through a proxy taken from the environment.
    api.easySetopt(curl, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
    if (cancelled) {
        api.easySetopt(curl, CURLOPT_XFERINFOFUNCTION, &Progress);
        api.easySetopt(curl, CURLOPT_XFERINFODATA, cancelled);
        // Progress calls are off by default; without this line the cancel flag would not be read.
        api.easySetopt(curl, CURLOPT_NOPROGRESS, 0L);
    }
    if (headers) api.easySetopt(curl, CURLOPT_HTTPHEADER, headers);
    if (request.method != "GET") {
        // Changes only the verb. The body is attached separately, so a DELETE without one sends
        // none, while an empty POST or PUT still states a length of zero.
        api.easySetopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        if (!request.body.empty() || request.method == "POST" || request.method == "PUT") {
            api.easySetopt(curl, CURLOPT_POSTFIELDS, request.body.data());
            // The explicit size lets a body contain zero bytes. libcurl does not copy the body, so
            // `request` must stay unchanged until the transfer ends.
            api.easySetopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        }
    }
    const CURLcode rc = api.easyPerform(curl);
    if (rc == CURLE_OK) {
        long status = 0;
        api.easyGetinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        response.done = true;
        // A file read has no HTTP status, so 200 is filled in to make Ok() hold.
        response.status = isFile ? 200 : static_cast<int>(status);
    } else {
        response.timedOut = rc == CURLE_OPERATION_TIMEDOUT;
        response.error = errorText[0] ? errorText : api.easyStrerror(rc);
        response.body.clear();  // never hand on half a body
    }
    // Freed only now because the transfer reads the list; null is accepted when there were no
    // headers.
    api.slistFreeAll(headers);
    return response;
}

// ---- worker -------------------------------------------------------------------------------

HttpWorker::HttpWorker(double drainSeconds) : _drainSeconds(drainSeconds), _thread([this] { Run(); }) {}

// Must not run on the worker's own thread, which cannot join itself. With a drain of 3 seconds, a
// job that needs 5 more is told to cancel after 3.
HttpWorker::~HttpWorker() {
    {
        std::unique_lock lock(_mutex);
        _closing = true;
        _wake.notify_all();
        if (_drainSeconds > 0) {
            // Waiting releases the mutex, so Run can go on taking jobs. An empty queue is not
            // enough: the job being run has already left it, which `_busy` records.
            _wake.wait_for(lock, std::chrono::duration<double>(_drainSeconds),
                           [this] { return _jobs.empty() && !_busy; });
        }
        // Cancelled() turns true only here, after the drain. The jobs cleared next are destroyed
        // without running, so no callback comes from them.
        _stop = true;
        _jobs.clear();
    }
    _wake.notify_all();
    // Waits for the job in flight to return, so one that does not watch Cancelled() delays
    // destruction.
    _thread.join();
}

void HttpWorker::Post(std::function<void()> job) {
    {
        std::lock_guard lock(_mutex);
        // The job is dropped silently, also when a running job posts it during the drain.
        if (_stop || _closing) return;
        _jobs.push_back(std::move(job));
    }
    _wake.notify_one();
}

void HttpWorker::Run() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [this] { return _stop || !_jobs.empty(); });
            // Stopping wins over waiting jobs. `_closing` is not tested here, which is what lets
            // the drain proceed.
            if (_stop) return;
            job = std::move(_jobs.front());
            _jobs.pop_front();
            // Set under the same lock as the pop, so the destructor cannot see an empty queue and
            // an idle worker in between.
            _busy = true;
        }
        // Runs unlocked, so a job may call Post. An exception leaving it would terminate the
        // program.
        job();
        {
            std::lock_guard lock(_mutex);
            _busy = false;
        }
        _wake.notify_all();
    }
}

}  // namespace store
