#include "game/rules/Beads.h"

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

Json BeadToJson(const Bead& b) {
    Json j = Json::object();
    j["Uid"] = b.Uid;
    j["Level"] = b.Level;
    j["Ad"] = b.Ad;
    j["SkinId"] = b.SkinId;
    j["Index"] = b.Index;
    return j;
}

Json ListToJson(const std::vector<Bead>& list) {
    Json a = Json::array();
    for (const auto& b : list) a.push_back(BeadToJson(b));
    return a;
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
    Json j = Json::object();
    j["Exp"] = Exp;
    j["Level"] = Level;
    j["BeasMerit"] = ListToJson(BeasMerit);
    j["BeasUndertaking"] = ListToJson(BeasUndertaking);
    j["BeasAffection"] = ListToJson(BeasAffection);
    j["BeasLuck"] = ListToJson(BeasLuck);
    return j.dump();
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
