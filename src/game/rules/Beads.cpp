#include "game/rules/Beads.h"

#include <charconv>

#include "game/data/DataMgr.h"
#include "game/data/PropertyId.h"
#include "game/rules/RecordJson.h"

namespace game {

using recordjson::Json;

int StartingSkinOf(int braceletIndex) {
    static constexpr int kStart[4] = {201, 204, 207, 210};
    return braceletIndex >= 0 && braceletIndex < 4 ? kStart[braceletIndex] : 0;
}

void Beads::AddItem(SkinType type, const Bead& bead) {
    if (auto* list = GetBeads(type)) list->push_back(bead);
}

std::vector<Bead>* Beads::GetBeads() { return GetBeads(static_cast<SkinType>(DataMgr::Get<int>(PropertyId::BeadIndex))); }

std::vector<Bead>* Beads::GetBeads(SkinType type) {
    return const_cast<std::vector<Bead>*>(static_cast<const Beads*>(this)->GetBeads(type));
}

const std::vector<Bead>* Beads::GetBeads(SkinType type) const {
    switch (type) {
        case SkinType::Merit: return &BeasMerit;
        case SkinType::Undertaking: return &BeasUndertaking;
        case SkinType::Affection: return &BeasAffection;
        case SkinType::Luck: return &BeasLuck;
    }
    return nullptr;
}

namespace {

void AppendInt(std::string& out, int v) {
    char buf[16];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, end);
}

// Written by hand: the save is built often (every pause) and this is its bulk.
void AppendBeads(std::string& out, const char* name, const std::vector<Bead>& list) {
    out += ",\"";
    out += name;
    out += "\":[";
    for (size_t i = 0; i < list.size(); ++i) {
        const Bead& b = list[i];
        out += i ? ",{\"Uid\":" : "{\"Uid\":";
        AppendInt(out, b.Uid);
        out += ",\"Level\":";
        AppendInt(out, b.Level);
        out += ",\"Ad\":";
        AppendInt(out, b.Ad);
        out += ",\"SkinId\":";
        AppendInt(out, b.SkinId);
        out += ",\"Index\":";
        AppendInt(out, b.Index);
        out += '}';
    }
    out += ']';
}

void AppendInts(std::string& out, const std::vector<int>& values) {
    out += '[';
    for (size_t i = 0; i < values.size(); ++i) {
        if (i) out += ',';
        AppendInt(out, values[i]);
    }
    out += ']';
}

bool ReadIntArray(const Json& obj, const char* name, std::vector<int>& out, std::string* error) {
    auto it = obj.find(name);
    if (it == obj.end()) return true;
    if (it->is_null()) {
        out.clear();
        return true;
    }
    if (!it->is_array()) {
        if (error) *error = std::string("member \"") + name + "\": expected an array";
        return false;
    }
    std::vector<int> values;
    for (size_t i = 0; i < it->size(); ++i) {
        int v = 0;
        if (!recordjson::ReadInt((*it)[i], v)) {
            if (error) *error = std::string("member \"") + name + "[" + std::to_string(i) + "]\": expected an integer";
            return false;
        }
        values.push_back(v);
    }
    out = std::move(values);
    return true;
}

bool ReadBeadList(const Json& obj, const char* name, std::vector<Bead>& out, std::string* error) {
    auto it = obj.find(name);
    if (it == obj.end()) return true;
    if (it->is_null()) {
        out.clear();
        return true;
    }
    if (!it->is_array()) {
        if (error) *error = std::string("member \"") + name + "\": expected an array";
        return false;
    }
    std::vector<Bead> beads;
    for (size_t i = 0; i < it->size(); ++i) {
        const Json& e = (*it)[i];
        std::string where = std::string(name) + "[" + std::to_string(i) + "]";
        if (!e.is_object()) {
            if (error) *error = "member \"" + where + "\": expected an object";
            return false;
        }
        Bead b;
        std::string inner;
        if (!recordjson::ReadIntMember(e, "Uid", b.Uid, &inner) || !recordjson::ReadIntMember(e, "Level", b.Level, &inner) ||
            !recordjson::ReadIntMember(e, "Ad", b.Ad, &inner) || !recordjson::ReadIntMember(e, "SkinId", b.SkinId, &inner) ||
            !recordjson::ReadIntMember(e, "Index", b.Index, &inner)) {
            if (error) *error = where + ": " + inner;
            return false;
        }
        beads.push_back(b);
    }
    out = std::move(beads);
    return true;
}

}  // namespace

std::string Beads::ToJson() const {
    std::string out;
    out.reserve(128 + 64 * (BeasMerit.size() + BeasUndertaking.size() + BeasAffection.size() + BeasLuck.size()));
    out += "{\"Exp\":";
    AppendInts(out, Exp);
    out += ",\"Level\":";
    AppendInts(out, Level);
    AppendBeads(out, "BeasMerit", BeasMerit);
    AppendBeads(out, "BeasUndertaking", BeasUndertaking);
    AppendBeads(out, "BeasAffection", BeasAffection);
    AppendBeads(out, "BeasLuck", BeasLuck);
    out += '}';
    return out;
}

std::optional<Beads> Beads::FromJson(std::string_view text, std::string* error) {
    Json j;
    if (!recordjson::ParseObject(text, j, error)) return std::nullopt;
    Beads out;
    if (!ReadIntArray(j, "Exp", out.Exp, error) || !ReadIntArray(j, "Level", out.Level, error) ||
        !ReadBeadList(j, "BeasMerit", out.BeasMerit, error) ||
        !ReadBeadList(j, "BeasUndertaking", out.BeasUndertaking, error) ||
        !ReadBeadList(j, "BeasAffection", out.BeasAffection, error) || !ReadBeadList(j, "BeasLuck", out.BeasLuck, error))
        return std::nullopt;
    return out;
}

}  // namespace game
