// store-load: drives a running store emulator with many concurrent clients and reports
// requests per second, latency percentiles, errors, and whether every client reads back
// the archive it uploaded last. Not part of the test run; see --help.
//
// Each client keeps one connection and loops: upload an archive, download its game file
// (compared byte for byte), update a score; every tenth round it signs in again and
// deletes its older archives. At the end each client lists its archives and downloads
// the newest, which must be its last upload.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "store/HttpClient.h"
#include "store/StoreCrypto.h"

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// An empty url means the option was not given, which Parse refuses. The other defaults are the
// ones quoted in kHelp, so change both together.
struct Options {
    std::string url;
    int clients = 200;
    double seconds = 30;
    size_t fileBytes = 4096;
};

// Each client thread writes to its own instance, and main reads them only after joining the
// threads, so no lock is needed.
struct ClientResult {
    std::vector<float> latencyMs;
    long errors = 0;
    // Stays false whenever Run returns early, so a client that never reached the final check
    // counts as not verified.
    bool verified = false;
    std::string firstError;
};

constexpr const char* kHelp =
    "Usage: store-load --url http://127.0.0.1:PORT [--clients N] [--seconds S] [--file-bytes B]\n"
    "Runs N concurrent clients (default 200) against a store emulator for S seconds\n"
    "(default 30) with archive files of B bytes (default 4096). Start the emulator with\n"
    "--threads at least N (each client keeps a connection open).\n";

// One instance lives on each thread. It keeps a reference to the Options, which must outlive it.
class Client {
public:
    Client(const Options& options, int index) : _options(options), _index(index) {}

    void Run(Clock::time_point deadline, ClientResult& out) {
        // Must come before the first request, because Call and Error write through this pointer
        // unchecked.
        _out = &out;
        if (!SignIn()) return;
        // The deadline is checked only between rounds, so a round already begun runs to its end
        // and the run can last longer than asked.
        for (int round = 0; Clock::now() < deadline; ++round) {
            // True for rounds 9, 19, 29 and so on. Trimming comes before this round's upload, so
            // the archive it keeps is from an earlier round.
            if (round % 10 == 9) {
                if (!SignIn()) return;
                Trim();
            }
            std::string url;
            const std::string doc = Document(round);
            if (Upload(doc, url)) {
                // Set only after a successful upload, so the final check never expects a document
                // whose upload was reported as failed.
                _last = doc;
                Download(url, doc);
            }
            Score(round);
        }
        // The newest archive must be the last one uploaded.
        json list;
        if (!Call("GET", "/v1/me/archives", "", list)) return;
        if (!list["archives"].empty() && !_last.empty()) {
            store::HttpRequest request;
            // Taking the last entry relies on the list running from oldest to newest, as Trim does
            // too.
            request.url = list["archives"].back()["fileUrl"].get<std::string>();
            // This request bypasses Call, so it adds no latency sample and no error; a failure
            // shows only as verified staying false.
            out.verified = _session.Perform(request).body == _last;
        }
    }

private:
    // Sets aside 100 bytes for the JSON around the padding, so the size is approximate: 4096 gives
    // 3996 filler characters. At 100 or below a single character is used, which also keeps the
    // unsigned subtraction from wrapping. The client and round numbers make each document of a run
    // distinct, so another client's file or an older one fails the comparison.
    std::string Document(int round) const {
        std::string filler(_options.fileBytes > 100 ? _options.fileBytes - 100 : 1, 'x');
        return json::array({{{"TypeName", "Load"},
                             {"Elements", json::array({{{"client", _index}, {"round", round}, {"pad", filler}}})}}})
            .dump();
    }
    bool Call(const std::string& method, const std::string& path, const std::string& body, json& answer) {
        store::HttpRequest request;
        request.method = method;
        request.url = _options.url + path;
        request.body = body;
        if (!body.empty()) request.headers.push_back("Content-Type: application/json");
        if (!_token.empty()) request.headers.push_back("Authorization: Bearer " + _token);
        const auto start = Clock::now();
        store::HttpResponse response = _session.Perform(request);
        // Recorded before the status is checked, so failed requests count in the latencies and the
        // request total. Building the request and parsing the answer are not timed.
        _out->latencyMs.push_back(std::chrono::duration<float, std::milli>(Clock::now() - start).count());
        if (!response.Ok()) return Error(method + " " + path + ": " + response.Describe());
        // With exceptions turned off, bad JSON yields a discarded value instead of throwing. An
        // empty body is also unparsable, so even a DELETE must answer with JSON to count as a
        // success.
        answer = json::parse(response.body, nullptr, false);
        if (answer.is_discarded()) return Error(method + " " + path + ": unreadable answer");
        return true;
    }
    // Always returns false, so Call can count a failure and return it in one statement. Only the
    // first message is kept.
    bool Error(const std::string& what) {
        if (_out->errors++ == 0) _out->firstError = what;
        return false;
    }
    bool SignIn() {
        json grant;
        // Drops the old token first, so that Call sends the sign-in without an Authorization
        // header.
        _token.clear();
        if (!Call("POST", "/v1/sessions", json({{"name", "load" + std::to_string(_index)}}).dump(), grant))
            return false;
        _token = grant["token"].get<std::string>();
        return true;
    }
    bool Upload(const std::string& doc, std::string& url) {
        json record;
        const json body = {{"name", "load" + std::to_string(_index)},
                           {"summary", "load"},
                           {"modifiedAt", "2026-01-01 00:00:00"},
                           {"file", store::Base64Encode(doc)}};
        // The url is written only on success; Run uses it only when this method returns true.
        if (!Call("POST", "/v1/me/archives", body.dump(), record)) return false;
        url = record["fileUrl"].get<std::string>();
        return true;
    }
    // Does not go through Call, because the url is already complete and the answer is raw file
    // content, not JSON. No token is sent. Wrong bytes count as an error just as a failed request
    // does.
    void Download(const std::string& url, const std::string& doc) {
        store::HttpRequest request;
        request.url = url;
        const auto start = Clock::now();
        store::HttpResponse response = _session.Perform(request);
        _out->latencyMs.push_back(std::chrono::duration<float, std::milli>(Clock::now() - start).count());
        if (!response.Ok()) Error("GET file: " + response.Describe());
        else if (response.body != doc) Error("GET file: not the bytes uploaded");
    }
    void Score(int round) {
        json answer;
        (void)Call("POST", "/v1/me/statistics", json({{"statistics", {{"beads", round}}}}).dump(), answer);
    }
    void Trim() {
        json list;
        if (!Call("GET", "/v1/me/archives", "", list)) return;
        const auto& archives = list["archives"];
        // Leaves the last entry alone: of three archives, indexes 0 and 1 are deleted. Writing i +
        // 1 < size, not i < size - 1, keeps an empty list from wrapping to a huge bound.
        for (size_t i = 0; i + 1 < archives.size(); ++i) {
            json answer;
            (void)Call("DELETE", "/v1/me/archives/" + archives[i]["id"].get<std::string>(), "", answer);
        }
    }

    const Options& _options;
    int _index;
    store::HttpSession _session;
    std::string _token;
    std::string _last;
    ClientResult* _out = nullptr;
};

Options Parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Captures i by reference and advances it, so the loop does not read the value as another
        // option.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "store-load: %s needs a value\n", arg.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--help") {
            std::fputs(kHelp, stdout);
            std::exit(0);
        } else if (arg == "--url") {
            options.url = value();
        } else if (arg == "--clients") {
            // atoi gives 0 for text that is not a number, so "--clients abc" runs one client.
            options.clients = std::max(1, std::atoi(value().c_str()));
        } else if (arg == "--seconds") {
            options.seconds = std::max(1.0, std::atof(value().c_str()));
        } else if (arg == "--file-bytes") {
            // Clamped while still signed; a negative number cast first would become an enormous
            // size.
            options.fileBytes = static_cast<size_t>(std::max(1, std::atoi(value().c_str())));
        } else {
            std::fprintf(stderr, "store-load: unknown option %s\n%s", arg.c_str(), kHelp);
            std::exit(2);
        }
    }
    if (options.url.empty()) {
        std::fputs(kHelp, stderr);
        std::exit(2);
    }
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = Parse(argc, argv);
    // Sized once before any thread starts and never resized, so the references handed to the
    // clients stay valid.
    std::vector<ClientResult> results(static_cast<size_t>(options.clients));
    std::vector<std::thread> threads;
    const auto start = Clock::now();
    // All clients share this one deadline, so those started later get slightly less time.
    const auto deadline =
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.seconds));
    for (int i = 0; i < options.clients; ++i) {
        // The index is captured by value because the loop changes it while threads are starting.
        // The captured references stay valid because main joins every thread before returning.
        threads.emplace_back([&options, &results, deadline, i] {
            Client client(options, i);
            client.Run(deadline, results[static_cast<size_t>(i)]);
        });
    }
    for (auto& thread : threads) thread.join();
    // Includes the rounds finished after the deadline and the final checks, matching the requests
    // counted.
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();

    std::vector<float> latencies;
    long errors = 0;
    int verified = 0;
    std::string firstError;
    for (const auto& r : results) {
        latencies.insert(latencies.end(), r.latencyMs.begin(), r.latencyMs.end());
        errors += r.errors;
        verified += r.verified ? 1 : 0;
        // Picks the error of the lowest-numbered failing client, not the earliest in time.
        if (firstError.empty()) firstError = r.firstError;
    }
    std::sort(latencies.begin(), latencies.end());
    // Needs the sorted samples. With 150 of them, p99 gives 148.5, cut to index 148; the min keeps
    // a p of 1 inside the vector.
    auto percentile = [&](double p) {
        if (latencies.empty()) return 0.0f;
        return latencies[std::min(latencies.size() - 1,
                                  static_cast<size_t>(p * static_cast<double>(latencies.size())))];
    };
    std::printf("clients %d, %.1f s, %zu requests, %.0f requests/s\n", options.clients, elapsed, latencies.size(),
                static_cast<double>(latencies.size()) / elapsed);
    std::printf("latency p50 %.2f ms, p99 %.2f ms, max %.2f ms\n", percentile(0.50), percentile(0.99),
                latencies.empty() ? 0.0f : latencies.back());
    std::printf("errors %ld%s%s\n", errors,
                firstError.empty() ? "" : " (first: ", firstError.empty() ? "" : (firstError + ")").c_str());
    std::printf("last upload read back: %d of %d clients\n", verified, options.clients);
    return errors == 0 && verified == options.clients ? 0 : 1;
}
