#include "game/rules/BeadSkin.h"

#include <charconv>

#include "game/rules/RecordJson.h"

namespace game {

using recordjson::Json;

std::string BeadSkin::ToJson() const {
    std::string out;
    out.reserve(112);
    auto field = [&out](const char* name, int v) {
        out += name;
        char buf[16];
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
        out.append(buf, end);
    };
    field("{\"Id\":", Id);
    field(",\"UnlockLevel\":", UnlockLevel);
    field(",\"UnlockAd\":", UnlockAd);
    field(",\"proficiencyExp\":", proficiencyExp);
    field(",\"proficiencyStar\":", proficiencyStar);
    field(",\"SkinType\":", SkinType);
    out += '}';
    return out;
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
