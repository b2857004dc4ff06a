// Cloud archives over loopback against the store emulator, each beside a bare libcurl GET
// of the same bytes from the same server in the same run:
//   BM_BareGet         one GET of the archive's game file on a kept connection
//   BM_BareGetFresh    the same GET on a new connection each time
//   BM_Download        the game's download: StoreClient::Fetch (worker thread, a new
//                      connection, the answer posted back) — what RequestArchive does
//   BM_Upload          the game's upload: HttpBackend::CreateArchive (Base64 in JSON,
//                      bearer check, one SQLite transaction synced to disk)
// After the runs the ratios to BM_BareGet of the same size are printed.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>

#include "RatioReporter.h"
#include "engine/Log.h"
#include "store/HttpBackend.h"
#include "store/HttpClient.h"
#include "store/StoreClient.h"

namespace {

// Owns the emulator child process and its temporary folder for the life of the program. The only
// sign of a successful start is a non-empty `url`, filled from the first line the child prints, so
// callers test that and not `pid`.
struct Emulator {
    pid_t pid = -1;
    std::string url;
    std::string folder;
    Emulator() {
        // mkdtemp writes the unique name over the X's in place, so this has to be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/pb-bench-store-XXXXXX";
        folder = mkdtemp(tmpl);
        int out[2];
        if (pipe(out) != 0) return;
        pid = fork();
        if (pid == 0) {
            dup2(out[1], 1);
            const std::string db = folder + "/bench.db";
            execl(PB_STORE_EMULATOR, PB_STORE_EMULATOR, "--port", "0", "--db", db.c_str(), "--max-archive-bytes",
                  "2000000", static_cast<char*>(nullptr));
            // Reached only when execl fails. _exit leaves without running the parent's exit
            // handlers or flushing stdio buffers copied by fork; the pipe then closes with nothing
            // written and `url` stays empty.
            _exit(127);
        }
        // The parent must drop its own write end first: while it is open, read() would not report
        // end of file if the child died, and the loop below would hang.
        close(out[1]);
        char c;
        while (read(out[0], &c, 1) == 1 && c != '\n') url += c;
        close(out[0]);
    }
    ~Emulator() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            // Reaps the child before its folder is removed, so the database is not deleted under a
            // running process.
            waitpid(pid, nullptr, 0);
        }
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

// main calls this before the first fixture exists, so the emulator is constructed first and
// destroyed last, after the backends in FixtureOf's static map.
Emulator& Server() {
    static Emulator emulator;
    return emulator;
}

// Waits on the main thread for what a worker answers.
struct Waiter {
    std::mutex mutex;
    std::condition_variable wake;
    std::vector<std::function<void()>> posted;
    // The returned function keeps a pointer to this Waiter, so the Waiter must outlive whatever
    // posts through it; BM_Download declares it before the client for that reason.
    store::Poster MakePoster() {
        return [this](std::function<void()> fn) {
            std::lock_guard lock(mutex);
            posted.push_back(std::move(fn));
            wake.notify_all();
        };
    }
    // Blocks until something is posted, then runs the oldest entry on the calling thread. The lock
    // is released before the call, so the function may itself post without deadlocking.
    void RunOne() {
        std::unique_lock lock(mutex);
        wake.wait(lock, [this] { return !posted.empty(); });
        auto fn = std::move(posted.front());
        posted.erase(posted.begin());
        lock.unlock();
        fn();
    }
};

// A signed-in HTTP backend with one archive of `bytes` bytes; its file URL.
struct Fixture {
    std::unique_ptr<store::HttpBackend> backend;
    std::string fileUrl;
    std::string payload;
    std::string deviceFolder;
    explicit Fixture(size_t bytes) {
        deviceFolder = Server().folder + "/device-" + std::to_string(bytes);
        backend = std::make_unique<store::HttpBackend>(Server().url, deviceFolder);
        // A valid JSON array of exactly `bytes` characters: 4096 gives two brackets around 4094
        // spaces. Sizes below 2 still give "[]".
        payload = "[" + std::string(bytes > 2 ? bytes - 2 : 0, ' ') + "]";
        Wait<store::BackendAccount>([&](auto done) { backend->SignIn("bench" + std::to_string(bytes), done); });
        auto record = Wait<store::ArchiveRecord>([&](auto done) {
            backend->CreateArchive({"bench", "bench", "2026-01-01 00:00:00", payload}, done);
        });
        if (record.value) fileUrl = record.value->fileUrl;
    }
    // Turns a callback call into a blocking one. The callback may run on another thread or inside
    // `call` itself, because the lock is taken only afterwards and the predicate sees a result
    // that is already there.
    template <class T, class Call>
    static store::BackendResult<T> Wait(Call call) {
        std::mutex mutex;
        std::condition_variable wake;
        std::optional<store::BackendResult<T>> result;
        call([&](store::BackendResult<T> r) {
            // Notifying under the lock matters: the mutex and condition variable are locals of the
            // waiting thread, which cannot return and destroy them until this lock is released.
            std::lock_guard lock(mutex);
            result = std::move(r);
            wake.notify_all();
        });
        std::unique_lock lock(mutex);
        wake.wait(lock, [&] { return result.has_value(); });
        return std::move(*result);
    }
};

// One fixture per size, built on first use and shared by the benchmarks, so sign-in and the first
// upload are not repeated when the library calls a function again with more iterations.
Fixture& FixtureOf(size_t bytes) {
    static std::map<size_t, std::unique_ptr<Fixture>> fixtures;
    auto& slot = fixtures[bytes];
    if (!slot) slot = std::make_unique<Fixture>(bytes);
    return *slot;
}

void BM_BareGet(benchmark::State& state) {
    Fixture& fixture = FixtureOf(static_cast<size_t>(state.range(0)));
    // Lives outside the loop so that its connection can be reused between iterations.
    store::HttpSession session;
    store::HttpRequest request;
    request.url = fixture.fileUrl;
    for (auto _ : state) {
        store::HttpResponse response = session.Perform(request);
        // An error answer would be quick and flatter the timing, so a body of the wrong length
        // fails the run.
        if (response.body.size() != fixture.payload.size()) state.SkipWithError("short body");
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_BareGetFresh(benchmark::State& state) {
    Fixture& fixture = FixtureOf(static_cast<size_t>(state.range(0)));
    store::HttpRequest request;
    request.url = fixture.fileUrl;
    for (auto _ : state) {
        store::HttpResponse response = store::PerformHttp(request);
        if (response.body.size() != fixture.payload.size()) state.SkipWithError("short body");
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_Download(benchmark::State& state) {
    Fixture& fixture = FixtureOf(static_cast<size_t>(state.range(0)));
    Waiter waiter;
    store::StoreClient client;
    store::StoreEnvironment env{fixture.deviceFolder + "-client", waiter.MakePoster(),
                                std::make_unique<store::HttpBackend>(Server().url, fixture.deviceFolder + "-client"),
                                nullptr};
    engine::LogCapture quiet;
    if (!client.Start({"pbx7k2m9q4w1n8r3t5", "bench-token", Server().url, 0}, std::move(env))) {
        state.SkipWithError("store client did not start");
        return;
    }
    for (auto _ : state) {
        // Needs no lock: RunOne runs the posted callback on this thread, before `size` is read.
        // Zero remains if no body came.
        size_t size = 0;
        client.Fetch(fixture.fileUrl, [&](store::HttpResponse r) { size = r.body.size(); });
        waiter.RunOne();
        if (size != fixture.payload.size()) state.SkipWithError("short body");
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_Upload(benchmark::State& state) {
    Fixture& fixture = FixtureOf(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        auto record = Fixture::Wait<store::ArchiveRecord>([&](auto done) {
            fixture.backend->CreateArchive({"bench", "bench", "2026-01-01 00:00:00", fixture.payload}, done);
        });
        if (!record.value) {
            state.SkipWithError("upload failed");
            break;
        }
        // The new archive is deleted off the clock, so uploads do not pile up in the database and
        // slow later iterations.
        state.PauseTiming();
        (void)Fixture::Wait<bool>([&](auto done) { fixture.backend->DeleteArchive(record.value->id, done); });
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// These sizes come out as 4096, 65536 and 1048576 in the run names, which main looks up as text; a
// size changed here must be changed there too.
BENCHMARK(BM_BareGet)->Arg(4 << 10)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareGetFresh)->Arg(4 << 10)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Download)->Arg(4 << 10)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Upload)->Arg(4 << 10)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Starts the emulator here, outside any timing.
    if (Server().url.empty()) {
        std::fprintf(stderr, "bench_store: the store emulator did not start (%s)\n", PB_STORE_EMULATOR);
        return 1;
    }
    benchsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* size : {"4096", "65536", "1048576"}) {
        auto base = reporter.times.find(std::string("BM_BareGet/") + size);
        // The base run is absent when a filter left it out; a zero time would divide by zero.
        if (base == reporter.times.end() || base->second <= 0) continue;
        for (const char* name : {"BM_BareGetFresh", "BM_Download", "BM_Upload"}) {
            auto it = reporter.times.find(std::string(name) + "/" + size);
            if (it != reporter.times.end()) {
                std::printf("ratio %-16s %8s bytes: %6.2f x bare GET\n", name, size, it->second / base->second);
            }
        }
    }
    benchmark::Shutdown();
    return 0;
}
