// Field readers over nlohmann/json shared by the save's general record reader
// (SaveRecordJson.h) and the config rows (include from .cpp files only: it pulls in
// nlohmann/json).
#pragma once

#include <climits>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/BoundedJson.h"

namespace game::recordjson {

using Json = nlohmann::ordered_json;

// A value quoted in a message: its start only (it comes from outside).
inline std::string Found(const Json& v) { return engine::Excerpt(v.dump()); }

// An int from a JSON number holding a whole value in int range.
inline bool ReadInt(const Json& v, int& out) {
    if (v.is_number_integer()) {
        if (v.is_number_unsigned()) {
            auto u = v.get<uint64_t>();
            if (u > static_cast<uint64_t>(INT_MAX)) return false;
            out = static_cast<int>(u);
            return true;
        }
        auto i = v.get<int64_t>();
        if (i < INT_MIN || i > INT_MAX) return false;
        out = static_cast<int>(i);
        return true;
    }
    if (v.is_number_float()) {
        double d = v.get<double>();
        if (!std::isfinite(d) || d != std::floor(d) || d < INT_MIN || d > INT_MAX) return false;
        out = static_cast<int>(d);
        return true;
    }
    return false;
}

// Reads member `name` into `out` when present; false (with `error`) when it does not fit.
inline bool ReadIntMember(const Json& obj, const char* name, int& out, std::string* error) {
    auto it = obj.find(name);
    if (it == obj.end()) return true;
    if (ReadInt(*it, out)) return true;
    if (error) *error = std::string("member \"") + name + "\": expected an integer, found " + Found(*it);
    return false;
}

inline bool ParseObject(std::string_view text, Json& out, std::string* error) {
    engine::JsonReadError jsonError;
    auto parsed = engine::ParseBoundedJson<Json>(text, &jsonError);
    if (!parsed) {
        if (error) *error = jsonError.tooDeep ? jsonError.what : "not JSON";
        return false;
    }
    out = std::move(*parsed);
    if (!out.is_object()) {
        if (error) *error = "not a JSON object";
        return false;
    }
    return true;
}

}  // namespace game::recordjson
