/*
 * Keeps a list of armed fault rules and decides for each call whether one of them strikes.
 * ParseFaultRule turns a JSON body into a checked rule, Add arms it, and Take picks the first rule
 * that fires for a method and path. The list is shared between threads, so the injector's methods
 * hold its mutex while they touch it.
 */
#include "FaultInjector.h"

#include <nlohmann/json.hpp>

#include "engine/BoundedJson.h"

namespace {
// Bodies and files come from outside: nesting past the bound reads as bad JSON.
nlohmann::json BoundedParse(std::string_view text) {
    // A failed parse yields a discarded value, which is not an object, so the caller's single
    // is_object test covers both cases.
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

// On failure returns nullopt with a message that starts with the offending key; on success the
// error text is left untouched.
std::optional<FaultRule> ParseFaultRule(const std::string& body, std::string& error) {
    using nlohmann::json;
    const json doc = BoundedParse(body);
    if (!doc.is_object()) {
        error = "body: expected a JSON object";
        return std::nullopt;
    }
    FaultRule rule;
    if (!doc.contains("route") || !doc["route"].is_string() || doc["route"].get<std::string>().empty()) {
        error = "route: expected \"METHOD /path\", \"METHOD /prefix/*\" or \"*\"";
        return std::nullopt;
    }
    rule.route = doc["route"].get<std::string>();
    // A missing or non-string kind becomes an empty string and falls through to the error below.
    const std::string kind = doc.contains("kind") && doc["kind"].is_string() ? doc["kind"].get<std::string>() : "";
    if (kind == "latency") rule.kind = FaultKind::Latency;
    else if (kind == "error") rule.kind = FaultKind::Error;
    else if (kind == "truncate") rule.kind = FaultKind::Truncate;
    else if (kind == "drop") rule.kind = FaultKind::Drop;
    else if (kind == "reset") rule.kind = FaultKind::Reset;
    else {
        error = "kind: expected latency, error, truncate, drop or reset";
        return std::nullopt;
    }
    // An absent key passes and keeps its default. The bounds are checked in 64 bits, which is what
    // makes the narrowing casts further down lossless.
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
    // Left unset, the body means the default error page; an empty string is a different request,
    // for a truly empty answer.
    if (doc.contains("body")) {
        if (!doc["body"].is_string()) {
            error = "body: expected a string";
            return std::nullopt;
        }
        rule.body = doc["body"].get<std::string>();
    }
    rule.status = static_cast<int>(status);
    if (doc.contains("probability")) {
        if (!doc["probability"].is_number() || !(doc["probability"].get<double>() > 0) ||
            doc["probability"].get<double>() > 1) {
            error = "probability: expected a number in (0, 1]";
            return std::nullopt;
        }
        rule.probability = doc["probability"].get<double>();
    }
    rule.count = static_cast<int>(count);
    rule.seed = static_cast<uint32_t>(seed);
    rule.latencyMs = static_cast<int>(latency);
    rule.truncateAt = static_cast<size_t>(truncateAt);
    return rule;
}

void FaultInjector::Add(FaultRule rule) {
    std::lock_guard lock(_mutex);
    // Each rule gets its own generator, so the same seed and the same sequence of draws give the
    // same hits, whatever other rules draw.
    Armed armed{rule, rule.count, std::mt19937(rule.seed)};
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

std::optional<FaultRule> FaultInjector::Take(const std::string& method, const std::string& path) {
    std::lock_guard lock(_mutex);
    for (auto it = _faults.begin(); it != _faults.end(); ++it) {
        if (!Matches(it->rule.route, method, path)) continue;
        // Rules with a probability ignore their count and stay armed until Clear. Draws lie in [0,
        // 1), so a probability of 1 hits on every draw; a miss lets later rules have their chance.
        if (it->rule.probability) {
            std::uniform_real_distribution<double> draw(0.0, 1.0);
            if (draw(it->random) < *it->rule.probability) return it->rule;
            continue;
        }
        // Copied first because erase destroys the rule. With a count of 2, the first call leaves 1
        // and the second reaches 0 and removes it. Returning at once also avoids using the erased
        // iterator.
        FaultRule rule = it->rule;
        if (--it->left <= 0) _faults.erase(it);
        return rule;
    }
    return std::nullopt;
}

}  // namespace emulator
