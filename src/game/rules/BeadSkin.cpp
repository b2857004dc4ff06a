#include "game/rules/BeadSkin.h"

#include "game/rules/RecordJson.h"

namespace game {

using recordjson::Json;

std::string BeadSkin::ToJson() const {
    Json j = Json::object();
    j["Id"] = Id;
    j["UnlockLevel"] = UnlockLevel;
    j["UnlockAd"] = UnlockAd;
    j["proficiencyExp"] = proficiencyExp;
    j["proficiencyStar"] = proficiencyStar;
    j["SkinType"] = SkinType;
    return j.dump();
}

std::optional<BeadSkin> BeadSkin::FromJson(std::string_view text, std::string* error) {
    Json j;
    if (!recordjson::ParseObject(text, j, error)) return std::nullopt;
    BeadSkin s;
    using recordjson::ReadIntMember;
    if (!ReadIntMember(j, "Id", s.Id, error) || !ReadIntMember(j, "UnlockLevel", s.UnlockLevel, error) ||
        !ReadIntMember(j, "UnlockAd", s.UnlockAd, error) || !ReadIntMember(j, "proficiencyExp", s.proficiencyExp, error) ||
        !ReadIntMember(j, "proficiencyStar", s.proficiencyStar, error) || !ReadIntMember(j, "SkinType", s.SkinType, error))
        return std::nullopt;
    return s;
}

}  // namespace game
