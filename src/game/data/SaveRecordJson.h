// The general reader of a save record (nlohmann/json), derived from the same declaration
// as its writer and strict readers (SaveRecord.h), and the element kind that stores a
// record in the save document (RecordKind). Include from .cpp files only: it pulls in
// nlohmann/json.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "game/data/DataMgr.h"
#include "game/data/RecordJson.h"
#include "game/data/SaveRecord.h"

namespace game::record {

using Json = recordjson::Json;

// ---- Field kinds --------------------------------------------------------------------------
// Per member type, beside its TextCodec: the value of member `name` read into `out`; false
// with `error` naming the member when it does not fit.

template <typename T>
struct JsonCodec;

template <SaveRecord R>
bool ReadObject(const Json& obj, R& out, std::string* error);

inline std::string MemberName(std::string_view name) { return "member \"" + std::string(name) + "\""; }

template <>
struct JsonCodec<int> {
    static bool Read(const Json& v, int& out, std::string_view name, std::string* error) {
        if (recordjson::ReadInt(v, out)) return true;
        if (error) *error = MemberName(name) + ": expected an integer, found " + recordjson::Found(v);
        return false;
    }
};

// A list: null reads as empty, anything else but an array fails; `readOne(element, value,
// where)` reads each, `where()` naming it ("Exp[1]") for a message.
template <typename T, typename ReadOne>
bool ReadJsonList(const Json& v, std::vector<T>& out, std::string_view name, std::string* error, ReadOne readOne) {
    if (v.is_null()) {
        out.clear();
        return true;
    }
    if (!v.is_array()) {
        if (error) *error = MemberName(name) + ": expected an array";
        return false;
    }
    std::vector<T> values;
    for (size_t i = 0; i < v.size(); ++i) {
        auto where = [name, i] { return std::string(name) + "[" + std::to_string(i) + "]"; };
        if (!readOne(v[i], values.emplace_back(), where)) return false;
    }
    out = std::move(values);
    return true;
}

template <>
struct JsonCodec<std::vector<int>> {
    static bool Read(const Json& v, std::vector<int>& out, std::string_view name, std::string* error) {
        return ReadJsonList(v, out, name, error, [error](const Json& e, int& value, const auto& where) {
            if (recordjson::ReadInt(e, value)) return true;
            if (error) *error = MemberName(where()) + ": expected an integer";
            return false;
        });
    }
};

template <SaveRecord R>
struct JsonCodec<std::vector<R>> {
    static bool Read(const Json& v, std::vector<R>& out, std::string_view name, std::string* error) {
        return ReadJsonList(v, out, name, error, [error](const Json& e, R& r, const auto& where) {
            if (!e.is_object()) {
                if (error) *error = MemberName(where()) + ": expected an object";
                return false;
            }
            std::string inner;
            if (ReadObject(e, r, &inner)) return true;
            if (error) *error = where() + ": " + inner;
            return false;
        });
    }
};

// ---- Records ------------------------------------------------------------------------------

// The declared members of `obj` (an object) into `out`, in declared order; the first that
// does not fit fails it.
template <SaveRecord R>
bool ReadObject(const Json& obj, R& out, std::string* error) {
    return std::apply(
        [&](const auto&... field) {
            return ([&] {
                auto it = obj.find(field.name.data());
                return it == obj.end() || JsonCodec<typename std::remove_cvref_t<decltype(field)>::Member>::Read(
                                              *it, out.*field.member, field.name, error);
            }() && ...);
        },
        kFields<R>);
}

// The general reader: none (and `error` set) when the text is not a JSON object of R.
template <SaveRecord R>
[[nodiscard]] std::optional<R> FromJsonReference(std::string_view text, std::string* error = nullptr) {
    Json j;
    if (!recordjson::ParseObject(text, j, error)) return std::nullopt;
    R out;
    if (!ReadObject(j, out, error)) return std::nullopt;
    return out;
}

// The strict reader for the usual text, the general one for anything it does not take:
// always FromJsonReference's result.
template <SaveRecord R>
[[nodiscard]] std::optional<R> FromJson(std::string_view text, std::string* error = nullptr) {
    if (auto fast = FromJsonStrict<R>(text)) return fast;
    return FromJsonReference<R>(text, error);
}

// ---- The element kind ---------------------------------------------------------------------

// R stored in the save document under `tag`, each value a JSON string holding the record's
// text; `shortName` names the type in load errors. Register it with DataMgr::RegisterKind.
template <SaveRecord R>
[[nodiscard]] DataMgr::Kind RecordKind(const char* tag, const char* shortName) {
    using Property = DataMgr::Property<R>;
    return DataMgr::Kind{typeid(R),
                         tag,
                         shortName,
                         [](const std::any& value, std::string& out) {
                             const auto& ptr = std::any_cast<const std::shared_ptr<R>&>(value);
                             if (!ptr) return false;
                             out += '"';
                             AppendEscapedJson(*ptr, out);  // the same as the JSON string of ToJson's text
                             out += '"';
                             return true;
                         },
                         [](const Json& value, std::string* error) -> DataMgr::PropertyPtr {
                             if (!value.is_string()) {
                                 *error = "the value is not a JSON string";
                                 return nullptr;
                             }
                             auto r = FromJsonReference<R>(value.get_ref<const std::string&>(), error);
                             if (!r) return nullptr;
                             return std::make_shared<Property>(std::make_shared<R>(std::move(*r)));
                         },
                         [](JsonCursor& c, std::string& scratch) -> DataMgr::PropertyPtr {
                             if (c.Peek() != '"') return c.Fail(), nullptr;
                             // The usual string is read where it stands; one with other escapes, or whose
                             // record does not read that way, is decoded and read as text.
                             size_t pos = c.Pos() + 1;
                             if (auto r = FromEscapedJson<R>(c.Text(), pos)) {
                                 c.Seek(pos);
                                 return std::make_shared<Property>(std::make_shared<R>(std::move(*r)));
                             }
                             std::string_view text;
                             if (!c.ReadString(text, scratch)) return nullptr;
                             auto r = FromJson<R>(text);
                             if (!r) return c.Fail(), nullptr;
                             return std::make_shared<Property>(std::make_shared<R>(std::move(*r)));
                         },
                         true};
}

}  // namespace game::record
