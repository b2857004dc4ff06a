// BeadSkin: what the player has made of one skin, stored under the skin's id. Gene and
// BagItem: record types of the same family with no use in the game.
//
// JSON as for Beads: members named and ordered as the fields, unknown ones ignored,
// missing ones left at 0, a member of the wrong kind fails the record.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace game {

struct BeadSkin {
    int Id = 0;
    int UnlockLevel = 0;      // bracelet level needed
    int UnlockAd = 0;         // adverts still to watch, never below 0
    int proficiencyExp = 0;   // points towards the next star
    int proficiencyStar = 0;  // 0..6
    int SkinType = 0;         // the bracelet index the skin belongs to

    [[nodiscard]] std::string ToJson() const;
    // As Beads: the escaped form for the document, a strict reader with the general one
    // (FromJsonReference) behind it for anything it does not recognise.
    void AppendEscapedJson(std::string& out) const;
    [[nodiscard]] static std::optional<BeadSkin> FromJson(std::string_view text, std::string* error = nullptr);
    // As Beads::FromEscapedJson.
    [[nodiscard]] static std::optional<BeadSkin> FromEscapedJson(std::string_view text, size_t& pos);
    [[nodiscard]] static std::optional<BeadSkin> FromJsonReference(std::string_view text, std::string* error = nullptr);
};

struct Gene {
    int Id = 0;
    int Level = 0;
    int AdvancedLevel = 0;
    int Ad = 0;
};

struct BagItem {
    int uid = 0;
    int cfgId = 0;
    int level = 0;
};

}  // namespace game
