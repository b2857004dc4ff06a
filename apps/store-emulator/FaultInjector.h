// FaultInjector: the store emulator's injected network faults, for tests of the game's
// failure paths against a real server. Off unless the emulator runs with --faults, and
// then set only through the control listener, which accepts loopback peers only.
//
// A fault applies to one route ("POST /v1/me/archives"), to every route under a prefix
// ("GET /v1/files/*") or to all ("*"); either to the next `count` matching calls or, with
// `probability` (0…1], to each matching call drawn from a generator seeded by `seed`.
// Kinds:
//   latency   the answer is held back `latencyMs` before the call is handled
//   error     HTTP `status` (default 500) with `body` (default an HTML error page), the
//             call not handled
//   truncate  the real answer, its body cut after `truncateAt` bytes (the length still
//             announces the whole body) and the connection closed
//   drop      the connection closed before the call is handled, without an answer
//   reset     the call handled (its write committed), then the connection closed
//             without the answer
// The service as a whole going down (connection refused) is the control call
// POST /faults/down; POST /faults/up (or DELETE /faults) brings it back.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace emulator {

enum class FaultKind { Latency, Error, Truncate, Drop, Reset };

struct FaultRule {
    std::string route;  // "METHOD /path", "METHOD /prefix/*" or "*"
    FaultKind kind = FaultKind::Error;
    int count = 1;                      // used when probability is absent
    std::optional<double> probability;  // (0, 1]
    uint32_t seed = 0;
    int latencyMs = 0;
    size_t truncateAt = 0;
    int status = 500;                 // error
    std::optional<std::string> body;  // error; absent: the HTML error page
};

// Parses a control body ({"route": …, "kind": …, …}); absent with `error` naming the field.
[[nodiscard]] std::optional<FaultRule> ParseFaultRule(const std::string& body, std::string& error);

class FaultInjector {
public:
    void Add(FaultRule rule);
    void Clear();
    // The fault that fires for this call, if any (consumes one of its count).
    [[nodiscard]] std::optional<FaultRule> Take(const std::string& method, const std::string& path);
    [[nodiscard]] size_t Active() const;

private:
    struct Armed {
        FaultRule rule;
        int left = 0;
        std::mt19937 random;
    };
    mutable std::mutex _mutex;
    std::vector<Armed> _faults;
};

}  // namespace emulator
