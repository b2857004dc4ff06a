/*
 * Converts the service's records to JSON bodies and back. The From functions build the bodies; the
 * To functions check the shape first, then pull out each value through Field, which stops at the
 * first missing or mistyped one and names it by its path. List readers hand each element to the
 * same checks with its index in the path, and one bad element fails the whole list. The key names
 * in a From function and its To counterpart must stay the same.
 */
#include "store/StoreJson.h"

#include <nlohmann/json.hpp>

#include "engine/BoundedJson.h"

namespace {
// Bodies and files come from outside: nesting past the bound reads as bad JSON.
nlohmann::json BoundedParse(std::string_view text) {
    // A failed parse becomes a discarded value, for which is_object() is false, so callers need no
    // separate check for bad JSON.
    return engine::ParseBoundedJson<nlohmann::json>(text).value_or(nlohmann::json(nlohmann::json::value_t::discarded));
}
}  // namespace

namespace store::wire {
namespace {

using nlohmann::json;

// Reads field `key` of object `object` as T; false with `error` naming it otherwise.
template <class T>
bool Field(const json& object, const char* key, const std::string& where, T& out, std::string& error) {
    // With `where` "archives[2]" and key "id" the name is "archives[2].id"; at the top level it is
    // the bare key.
    const std::string name = where.empty() ? key : where + "." + key;
    auto it = object.find(key);
    if (it == object.end()) {
        error = name + ": missing";
        return false;
    }
    if constexpr (std::is_same_v<T, std::string>) {
        if (!it->is_string()) {
            error = name + ": expected a string";
            return false;
        }
    } else if constexpr (std::is_same_v<T, double>) {
        // Any JSON number will do for a double, so a whole 3 is read as 3.0.
        if (!it->is_number()) {
            error = name + ": expected a number";
            return false;
        }
    } else {
        // The remaining types are integers, and a number written as 3.0 is refused here because
        // the parser holds it as floating point.
        if (!it->is_number_integer()) {
            error = name + ": expected an integer";
            return false;
        }
    }
    // The type was checked above, so get does not throw for a mismatch.
    out = it->get<T>();
    return true;
}

}  // namespace

const char* RealNameText(RealNameState state) {
    switch (state) {
        case RealNameState::Adult: return "adult";
        case RealNameState::Minor: return "minor";
        case RealNameState::Unverified: return "unverified";
    }
    // Reached only when `state` holds a number outside the enum; it then reads as the least
    // privileged state.
    return "unverified";
}

// The exact inverse of RealNameText, case included; other text is absent rather than taken as
// unverified, so ToGrant can report it.
std::optional<RealNameState> ParseRealName(const std::string& text) {
    if (text == "adult") return RealNameState::Adult;
    if (text == "minor") return RealNameState::Minor;
    if (text == "unverified") return RealNameState::Unverified;
    return std::nullopt;
}

json FromGrant(const SessionGrant& grant) {
    return {{"objectId", grant.objectId},
            {"name", grant.name},
            {"realName", RealNameText(grant.realName)},
            {"token", grant.token}};
}

json FromArchive(const ArchiveRecord& r) {
    return {{"id", r.id},
            {"name", r.name},
            {"summary", r.summary},
            {"modifiedAt", r.modifiedAt},
            {"createdAt", r.createdAt},
            {"fileKey", r.fileKey},
            {"fileSize", r.fileSize},
            {"fileUrl", r.fileUrl}};
}

json FromEntry(const RankingEntry& e) {
    return {{"position", e.position}, {"user", e.user}, {"statistic", e.statistic}, {"value", e.value}};
}

json FromError(const ServiceError& error) {
    json body = {{"status", error.status}, {"message", error.message}};
    // The field is left out when there is none, and ErrorMessage then adds no prefix.
    if (!error.field.empty()) body["field"] = error.field;
    return {{"error", body}};
}

Read<SessionGrant> ToGrant(const json& body) {
    std::string error, realName;
    SessionGrant grant;
    if (!body.is_object()) return std::string("body: expected an object");
    // The || chain stops at the first field that fails, so `error` speaks of that one and later
    // fields are not read.
    if (!Field(body, "objectId", "", grant.objectId, error) || !Field(body, "name", "", grant.name, error) ||
        !Field(body, "realName", "", realName, error) || !Field(body, "token", "", grant.token, error)) {
        return error;
    }
    auto state = ParseRealName(realName);
    if (!state) return std::string("realName: unknown state");
    grant.realName = *state;
    return grant;
}

Read<ArchiveRecord> ToArchive(const json& body, const std::string& where) {
    std::string error;
    ArchiveRecord r;
    // A record read on its own has no path, so the message calls it "body"; a list element is
    // named by its index.
    if (!body.is_object()) return (where.empty() ? std::string("body") : where) + ": expected an object";
    if (!Field(body, "id", where, r.id, error) || !Field(body, "name", where, r.name, error) ||
        !Field(body, "summary", where, r.summary, error) || !Field(body, "modifiedAt", where, r.modifiedAt, error) ||
        !Field(body, "createdAt", where, r.createdAt, error) || !Field(body, "fileKey", where, r.fileKey, error) ||
        !Field(body, "fileSize", where, r.fileSize, error) || !Field(body, "fileUrl", where, r.fileUrl, error)) {
        return error;
    }
    return r;
}

Read<std::vector<ArchiveRecord>> ToArchives(const json& body) {
    // The checks run in this order because operator[] on a const object needs the key to exist.
    if (!body.is_object() || !body.contains("archives") || !body["archives"].is_array()) {
        return std::string("archives: expected an array");
    }
    std::vector<ArchiveRecord> records;
    const json& list = body["archives"];
    for (size_t i = 0; i < list.size(); ++i) {
        auto record = ToArchive(list[i], "archives[" + std::to_string(i) + "]");
        // The message already holds the element's path, so it is passed on as it stands.
        if (auto* error = std::get_if<std::string>(&record)) return *error;
        records.push_back(std::get<ArchiveRecord>(std::move(record)));
    }
    return records;
}

Read<std::vector<RankingEntry>> ToEntries(const json& body) {
    if (!body.is_object() || !body.contains("entries") || !body["entries"].is_array()) {
        return std::string("entries: expected an array");
    }
    std::vector<RankingEntry> entries;
    const json& list = body["entries"];
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string where = "entries[" + std::to_string(i) + "]";
        // Field looks its key up with find and would report a non-object as a missing field, so
        // the shape is checked first.
        if (!list[i].is_object()) return where + ": expected an object";
        RankingEntry e;
        std::string error;
        if (!Field(list[i], "position", where, e.position, error) || !Field(list[i], "user", where, e.user, error) ||
            !Field(list[i], "statistic", where, e.statistic, error) ||
            !Field(list[i], "value", where, e.value, error)) {
            return error;
        }
        entries.push_back(std::move(e));
    }
    return entries;
}

Read<UserProfile> ToUser(const json& body) {
    std::string error;
    UserProfile user;
    if (!body.is_object()) return std::string("body: expected an object");
    // The account's name travels under "username" here, while a session grant carries it under
    // "name".
    if (!Field(body, "objectId", "", user.objectId, error) || !Field(body, "username", "", user.username, error)) {
        return error;
    }
    return user;
}

// Flattens an error body to one line: field "name" with message "too long" gives "name: too long".
// A missing or non-string message counts as empty, so the field can still be reported alone.
std::string ErrorMessage(const std::string& body) {
    const json parsed = BoundedParse(body);
    if (!parsed.is_object() || !parsed.contains("error") || !parsed["error"].is_object()) return {};
    const json& error = parsed["error"];
    std::string message =
        error.contains("message") && error["message"].is_string() ? error["message"].get<std::string>() : "";
    if (error.contains("field") && error["field"].is_string())
        message = error["field"].get<std::string>() + ": " + message;
    return message;
}

}  // namespace store::wire
