#include "store/HttpClient.h"

#include <curl/curl.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "engine/Log.h"
#include "engine/Settings.h"

namespace store {
namespace {

namespace fs = std::filesystem;

void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

size_t Collect(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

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
    auto [end, unused] = std::mismatch(folder.begin(), folder.end(), file.begin(), file.end());
    if (end != folder.end() || file == folder) return {};
    return file.string();
}

long PositiveSetting(const char* key, long fallback) {
    auto value = engine::Settings::Get(key);
    if (!value) return fallback;
    char* end = nullptr;
    const long number = std::strtol(value->c_str(), &end, 10);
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
    timeouts.connectMs = PositiveSetting("store.connectTimeoutMs", timeouts.connectMs);
    timeouts.totalMs = PositiveSetting("store.timeoutMs", timeouts.totalMs);
    return timeouts;
}

std::string HttpResponse::Describe() const {
    if (!done) return error.empty() ? "no answer" : error;
    return "HTTP " + std::to_string(status);
}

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

HttpResponse PerformHttp(const HttpRequest& request, const std::atomic<bool>* cancelled) {
    HttpSession session;
    return session.Perform(request, cancelled);
}

HttpSession::HttpSession() {
    InitCurlOnce();
    _curl = curl_easy_init();
}

HttpSession::~HttpSession() {
    if (_curl) curl_easy_cleanup(static_cast<CURL*>(_curl));
}

HttpResponse HttpSession::Perform(const HttpRequest& request, const std::atomic<bool>* cancelled) {
    HttpResponse response;
    const bool isFile = request.url.rfind("file://", 0) == 0;
    if (isFile && FileInside(request.url, request.fileRoot).empty()) {
        response.error = "file URL outside the store's own folder refused";
        return response;
    }
    if (!isFile && request.url.rfind("http://", 0) != 0 && request.url.rfind("https://", 0) != 0) {
        response.error = "only http and https URLs are fetched";
        return response;
    }
    CURL* curl = static_cast<CURL*>(_curl);
    if (!curl) {
        response.error = "libcurl could not start a transfer";
        return response;
    }
    curl_easy_reset(curl);  // the connection cache stays; every option is set again below
    char errorText[CURL_ERROR_SIZE] = {0};
    curl_slist* headers = nullptr;
    for (const std::string& header : request.headers) headers = curl_slist_append(headers, header.c_str());
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, isFile ? "file" : "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, request.timeouts.connectMs);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, request.timeouts.totalMs);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response.body);
    // Loopback never goes through a proxy taken from the environment.
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
    if (cancelled) {
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Progress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, cancelled);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    }
    if (headers) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    if (request.method != "GET") {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        if (!request.body.empty() || request.method == "POST" || request.method == "PUT") {
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        }
    }
    const CURLcode rc = curl_easy_perform(curl);
    if (rc == CURLE_OK) {
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        response.done = true;
        response.status = isFile ? 200 : static_cast<int>(status);
    } else {
        response.timedOut = rc == CURLE_OPERATION_TIMEDOUT;
        response.error = errorText[0] ? errorText : curl_easy_strerror(rc);
        response.body.clear();  // never hand on half a body
    }
    curl_slist_free_all(headers);
    return response;
}

// ---- worker -------------------------------------------------------------------------------

HttpWorker::HttpWorker(double drainSeconds) : _drainSeconds(drainSeconds), _thread([this] { Run(); }) {}

HttpWorker::~HttpWorker() {
    {
        std::unique_lock lock(_mutex);
        _closing = true;
        _wake.notify_all();
        if (_drainSeconds > 0) {
            _wake.wait_for(lock, std::chrono::duration<double>(_drainSeconds),
                           [this] { return _jobs.empty() && !_busy; });
        }
        _stop = true;
        _jobs.clear();
    }
    _wake.notify_all();
    _thread.join();
}

void HttpWorker::Post(std::function<void()> job) {
    {
        std::lock_guard lock(_mutex);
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
            if (_stop) return;
            job = std::move(_jobs.front());
            _jobs.pop_front();
            _busy = true;
        }
        job();
        {
            std::lock_guard lock(_mutex);
            _busy = false;
        }
        _wake.notify_all();
    }
}

}  // namespace store
