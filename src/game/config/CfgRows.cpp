// Parsers of the row classes: members matched to fields by name, unknown members ignored,
// missing ones left at their defaults, a member of the wrong kind fails the row.
#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "game/config/CfgLevel.h"
#include "game/config/CfgSkin.h"
#include "game/data/RecordJson.h"

namespace game {
namespace {

using recordjson::Json;

// An absent or null member counts as success and leaves out untouched, so the row keeps its
// default. Only a value of another kind fails, and error may be null when the caller wants no
// message.
bool ReadString(const Json& obj, const char* name, std::string& out, std::string* error) {
    auto it = obj.find(name);
    if (it == obj.end() || it->is_null()) return true;
    if (!it->is_string()) {
        if (error) *error = std::string("member \"") + name + "\": expected a string, found " + recordjson::Found(*it);
        return false;
    }
    out = it->get<std::string>();
    return true;
}

// Follows the same rule as ReadString for absent and null. One element that ReadInt refuses fails
// the whole array; out then holds the elements before it, so the caller has to drop the row, as
// ParseSkin does.
bool ReadInts(const Json& obj, const char* name, std::vector<int>& out, std::string* error) {
    auto it = obj.find(name);
    if (it == obj.end() || it->is_null()) return true;
    if (!it->is_array()) {
        if (error) *error = std::string("member \"") + name + "\": expected an array, found " + recordjson::Found(*it);
        return false;
    }
    // Cleared only once the value is known to be an array, so the values found replace the old
    // contents instead of being appended to them.
    out.clear();
    for (const auto& v : *it) {
        int i = 0;
        if (!recordjson::ReadInt(v, i)) {
            if (error)
                *error = std::string("member \"") + name + "\": expected integers, found " + recordjson::Found(v);
            return false;
        }
        out.push_back(i);
    }
    return true;
}

// The reads are chained with ||, so the first member that fails ends the parse and error describes
// that one alone.
std::shared_ptr<const CfgBase> ParseLevel(std::string_view text, std::string* error) {
    Json j;
    if (!recordjson::ParseObject(text, j, error)) return nullptr;
    auto row = std::make_shared<CfgLevel>();
    using recordjson::ReadIntMember;
    if (!ReadIntMember(j, "id", row->id, error) || !ReadString(j, "content", row->content, error) ||
        !ReadIntMember(j, "value1", row->value1, error) || !ReadString(j, "career", row->career, error) ||
        !ReadIntMember(j, "value2", row->value2, error) || !ReadString(j, "love", row->love, error) ||
        !ReadIntMember(j, "value3", row->value3, error) || !ReadString(j, "luck", row->luck, error) ||
        !ReadIntMember(j, "value4", row->value4, error))
        return nullptr;
    // A level that needs nothing cannot be worked towards; the game lets it pass at once.
    const std::pair<const char*, int> needs[] = {
        {"value1", row->value1}, {"value2", row->value2}, {"value3", row->value3}, {"value4", row->value4}};
    // This only warns; the row is still returned. A missing column also ends up here because its
    // default is 0: value1 = 120 with no value2, and the other two positive, logs one warning, for
    // value2.
    for (const auto& [field, need] : needs)
        if (need <= 0)
            engine::Log::Warning("CfgLevel " + std::to_string(row->id) + ": " + field + " is " + std::to_string(need) +
                                 "; a level that needs 0 or less experience passes on the next bead");
    return row;
}

// The length of savvy is not checked here: a missing or short array is accepted, and
// CfgSkin::Savvy yields 0 for the absent entries.
std::shared_ptr<const CfgBase> ParseSkin(std::string_view text, std::string* error) {
    Json j;
    if (!recordjson::ParseObject(text, j, error)) return nullptr;
    auto row = std::make_shared<CfgSkin>();
    using recordjson::ReadIntMember;
    if (!ReadIntMember(j, "id", row->id, error) || !ReadString(j, "name", row->name, error) ||
        !ReadIntMember(j, "type", row->type, error) || !ReadIntMember(j, "exp", row->exp, error) ||
        !ReadInts(j, "savvy", row->savvy, error) || !ReadIntMember(j, "proficiency", row->proficiency, error) ||
        !ReadIntMember(j, "gain", row->gain, error) || !ReadString(j, "icon", row->icon, error) ||
        !ReadIntMember(j, "unlock", row->unlock, error) || !ReadIntMember(j, "ADunlock", row->ADunlock, error) ||
        !ReadIntMember(j, "Sound", row->Sound, error))
        return nullptr;
    return row;
}

// GetBeadName returns a reference, so its fallback must be an object that outlives the call.
const std::string kEmpty;

}  // namespace

// The index counts from 0 but the columns from 1, so index 2 gives value3.
int CfgLevel::GetBeadValue(int index) const {
    switch (index) {
        case 0: return value1;
        case 1: return value2;
        case 2: return value3;
        case 3: return value4;
        default: return 0;
    }
}

// The reference points into this row, so the caller must keep the row's shared_ptr while using it.
// The cases must stay in step with GetBeadValue, so that one index names and measures the same
// bracelet.
const std::string& CfgLevel::GetBeadName(int index) const {
    switch (index) {
        case 0: return content;
        case 1: return career;
        case 2: return love;
        case 3: return luck;
        default: return kEmpty;
    }
}

// The name does double duty: ConfigManager uses it as the table key and as the last part of the
// resource path, so changing it changes which file is loaded.
const ConfigType& CfgLevel::Type() {
    static const ConfigType type{"CfgLevel", &ParseLevel};
    return type;
}

const ConfigType& CfgSkin::Type() {
    static const ConfigType type{"CfgSkin", &ParseSkin};
    return type;
}

}  // namespace game
