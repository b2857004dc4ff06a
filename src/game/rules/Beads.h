// The four bracelets and their beads: the record stored under Const::BEAD_ID.
//
// Saved as its own compact JSON object, members named and ordered as the fields below.
// FromJson matches members by name, ignores unknown members and leaves missing fields
// at their new-instance values; a member of the wrong JSON kind fails the whole record.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace game {

enum class SkinType : int { Merit = 0, Undertaking = 1, Affection = 2, Luck = 3 };

namespace server {
struct Const {
    static constexpr int BEAD_FOUR = 4;         // bracelets
    static constexpr int Bead_Number = 12;      // beads per bracelet
    static constexpr int Init_Bead_Skin = 201;  // the first starting skin
    static constexpr int BEAD_ID = 9999;        // data id of the Beads element
    static constexpr int MaxLevel = 30;         // rows of the level table
};
}  // namespace server

// The starting skin of a bracelet index (201, 204, 207, 210); 0 outside 0..3.
[[nodiscard]] int StartingSkinOf(int braceletIndex);

struct Bead {
    int Uid = 0;     // random at creation, never read
    int Level = 1;   // never read
    int Ad = 0;      // never read
    int SkinId = 0;  // the worn skin's table id
    int Index = 0;   // place on the bracelet, 0..11
};

class Beads {
public:
    std::vector<int> Exp = std::vector<int>(4, 0);    // within the current level
    std::vector<int> Level = std::vector<int>(4, 0);  // 0 reads as 1
    std::vector<Bead> BeasMerit;
    std::vector<Bead> BeasUndertaking;
    std::vector<Bead> BeasAffection;
    std::vector<Bead> BeasLuck;

    // Appends to the list of `type`; nothing for a value outside the enumeration.
    void AddItem(SkinType type, const Bead& bead);
    // The list of the current bracelet (the store's BeadIndex); null outside 0..3.
    [[nodiscard]] std::vector<Bead>* GetBeads();
    [[nodiscard]] std::vector<Bead>* GetBeads(SkinType type);
    [[nodiscard]] const std::vector<Bead>* GetBeads(SkinType type) const;

    [[nodiscard]] std::string ToJson() const;
    // Appends ToJson()'s text as the inside of a JSON string (quotes escaped, no
    // surrounding quotes): the form the save document holds.
    void AppendEscapedJson(std::string& out) const;
    // None (and `error` set) when the text is not a JSON object of this record. A strict
    // reader handles the usual text; anything it does not recognise goes to
    // FromJsonReference, so both always give the same result.
    [[nodiscard]] static std::optional<Beads> FromJson(std::string_view text, std::string* error = nullptr);
    // The record read from the document's string that holds it, without decoding it:
    // `text` is the document, `pos` the index just past the string's opening quote; on
    // success `pos` is just past its closing quote. None (pos untouched) when the string is
    // not in the plain escaped form the game writes (EscapedJsonCursor); the caller then
    // decodes the string and uses FromJson, which gives the same record. Never sets an error.
    [[nodiscard]] static std::optional<Beads> FromEscapedJson(std::string_view text, size_t& pos);
    // The general reader (nlohmann/json); public so that tests can compare the two.
    [[nodiscard]] static std::optional<Beads> FromJsonReference(std::string_view text, std::string* error = nullptr);
};

}  // namespace game
