#include "FaultInjector.h"

#include <nlohmann/json.hpp>

#include "engine/BoundedJson.h"

namespace {
// Bodies and files come from outside: nesting past the bound reads as bad JSON.
nlohmann::json BoundedParse(std::string_view text) {
    return engine::ParseBoundedJson<nlohmann::json>(text).value_or(nlohmann::json(nlohmann::json::value_t::discarded));
}
}  // namespace

namespace emulator {
namespace {

bool Matches(const std::string& route, const std::string& method, const std::string& path) {
    if (route == "*") return true;
    const std::string call = method + " " + path;
    if (route.size() >= 2 && route.compare(route.size() - 2, 2, "/*") == 0) {
        const std::string prefix = route.substr(0, route.size() - 1);
        return call.rfind(prefix, 0) == 0;
    }
    return call == route;
}

}  // namespace

std::optional<FaultSpec> ParseFaultSpec(const std::string& body, std::string& error) {
    using nlohmann::json;
    const json doc = BoundedParse(body);
    if (!doc.is_object()) {
        error = "body: expected a JSON object";
        return std::nullopt;
    }
    FaultSpec spec;
    if (!doc.contains("route") || !doc["route"].is_string() || doc["route"].get<std::string>().empty()) {
        error = "route: expected \"METHOD /path\", \"METHOD /prefix/*\" or \"*\"";
        return std::nullopt;
    }
    spec.route = doc["route"].get<std::string>();
    const std::string kind = doc.contains("kind") && doc["kind"].is_string() ? doc["kind"].get<std::string>() : "";
    if (kind == "latency") spec.kind = FaultKind::Latency;
    else if (kind == "error") spec.kind = FaultKind::Error;
    else if (kind == "truncate") spec.kind = FaultKind::Truncate;
    else if (kind == "drop") spec.kind = FaultKind::Drop;
    else if (kind == "reset") spec.kind = FaultKind::Reset;
    else {
        error = "kind: expected latency, error, truncate, drop or reset";
        return std::nullopt;
    }
    auto integer = [&](const char* key, int64_t low, int64_t high, int64_t& out) {
        if (!doc.contains(key)) return true;
        if (!doc[key].is_number_integer() || doc[key].get<int64_t>() < low || doc[key].get<int64_t>() > high) {
            error =
                std::string(key) + ": expected an integer from " + std::to_string(low) + " to " + std::to_string(high);
            return false;
        }
        out = doc[key].get<int64_t>();
        return true;
    };
    int64_t count = 1, seed = 0, latency = 0, truncateAt = 0, status = 500;
    if (!integer("count", 1, 1000000, count) || !integer("seed", 0, UINT32_MAX, seed) ||
        !integer("latencyMs", 0, 600000, latency) || !integer("truncateAt", 0, INT32_MAX, truncateAt) ||
        !integer("status", 200, 599, status)) {
        return std::nullopt;
    }
    if (doc.contains("body")) {
        if (!doc["body"].is_string()) {
            error = "body: expected a string";
            return std::nullopt;
        }
        spec.body = doc["body"].get<std::string>();
    }
    spec.status = static_cast<int>(status);
    if (doc.contains("probability")) {
        if (!doc["probability"].is_number() || !(doc["probability"].get<double>() > 0) ||
            doc["probability"].get<double>() > 1) {
            error = "probability: expected a number in (0, 1]";
            return std::nullopt;
        }
        spec.probability = doc["probability"].get<double>();
    }
    spec.count = static_cast<int>(count);
    spec.seed = static_cast<uint32_t>(seed);
    spec.latencyMs = static_cast<int>(latency);
    spec.truncateAt = static_cast<size_t>(truncateAt);
    return spec;
}

void FaultInjector::Add(FaultSpec spec) {
    std::lock_guard lock(_mutex);
    Armed armed{spec, spec.count, std::mt19937(spec.seed)};
    _faults.push_back(std::move(armed));
}

void FaultInjector::Clear() {
    std::lock_guard lock(_mutex);
    _faults.clear();
}

size_t FaultInjector::Active() const {
    std::lock_guard lock(_mutex);
    return _faults.size();
}

std::optional<FaultSpec> FaultInjector::Take(const std::string& method, const std::string& path) {
    std::lock_guard lock(_mutex);
    for (auto it = _faults.begin(); it != _faults.end(); ++it) {
        if (!Matches(it->spec.route, method, path)) continue;
        if (it->spec.probability) {
            std::uniform_real_distribution<double> draw(0.0, 1.0);
            if (draw(it->random) < *it->spec.probability) return it->spec;
            continue;
        }
        FaultSpec spec = it->spec;
        if (--it->left <= 0) _faults.erase(it);
        return spec;
    }
    return std::nullopt;
}

}  // namespace emulator
