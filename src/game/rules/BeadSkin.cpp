/*
 * Writes a skin record as JSON and reads it back, either as plain text or in the escaped form it
 * has inside another JSON string. One writer and one fast reader serve both forms, differing only
 * in the key set they are given. Plain text that the fast reader refuses goes on to the
 * nlohmann/json reader, which also supplies the error message. A new member has to be added to the
 * key sets, the writer, both passes of the fast reader and the general reader.
 */
#include "game/rules/BeadSkin.h"

#include "game/rules/RecordJson.h"
#include "game/rules/RecordText.h"

namespace game {

using recordjson::Json;

namespace {

// Each piece holds the punctuation around its key as well, so the pieces fix the member order and
// allow no spaces.
struct SkinKeys {
    std::string_view id, unlockLevel, unlockAd, exp, star, skinType;
};
constexpr SkinKeys kPlainKeys{R"({"Id":)", R"(,"UnlockLevel":)", R"(,"UnlockAd":)",
                              R"(,"proficiencyExp":)", R"(,"proficiencyStar":)", R"(,"SkinType":)"};
// The same pieces with a backslash before each quote, as they stand inside a JSON string.
constexpr SkinKeys kEscapedKeys{R"({\"Id\":)", R"(,\"UnlockLevel\":)", R"(,\"UnlockAd\":)",
                                R"(,\"proficiencyExp\":)", R"(,\"proficiencyStar\":)", R"(,\"SkinType\":)"};

void AppendSkinJson(const BeadSkin& s, const SkinKeys& k, std::string& out) {
    // Room for six keys, six numbers of up to kIntChars each and the closing brace. Anything more
    // written below must be counted here too.
    const size_t bound = k.id.size() + k.unlockLevel.size() + k.unlockAd.size() + k.exp.size() + k.star.size() +
                         k.skinType.size() + 6 * recordtext::kIntChars + 1;
    recordtext::BoundedWriter w(out, bound);
    w.Put(k.id);
    w.Int(s.Id);
    w.Put(k.unlockLevel);
    w.Int(s.UnlockLevel);
    w.Put(k.unlockAd);
    w.Int(s.UnlockAd);
    w.Put(k.exp);
    w.Int(s.proficiencyExp);
    w.Put(k.star);
    w.Int(s.proficiencyStar);
    w.Put(k.skinType);
    w.Int(s.SkinType);
    w.Put('}');
}

// The strict reader over either source (recordtext::PlainSource or EscapedSource); anything
// it refuses goes to the general one. The members of the object, its closing '}' included.
template <typename Source>
bool ReadSkinFast(Source& c, const SkinKeys& k, BeadSkin& s) {
    // The form the game writes first; any other is read again from the start, member by
    // member (a wrong value would fail there too, so that one ends the record at once).
    const size_t start = c.Pos();
    // The chain stops at the first mismatch, by which time some fields may already be set:
    // {"Id":3,"SkinType":1} fills Id and then fails on the UnlockLevel piece.
    if (c.TryLiteral(k.id) && c.ReadInt(s.Id) && c.TryLiteral(k.unlockLevel) && c.ReadInt(s.UnlockLevel) &&
        c.TryLiteral(k.unlockAd) && c.ReadInt(s.UnlockAd) && c.TryLiteral(k.exp) && c.ReadInt(s.proficiencyExp) &&
        c.TryLiteral(k.star) && c.ReadInt(s.proficiencyStar) && c.TryLiteral(k.skinType) && c.ReadInt(s.SkinType) &&
        c.TryLiteral("}"))
        return true;
    if (!c.Ok()) return false;
    c.Seek(start);
    // Drops what the first pass stored, so members absent from the text keep their defaults.
    s = BeadSkin{};
    if (!c.Expect('{')) return false;
    bool first = true;
    std::string_view key;
    while (c.NextMember(key, first)) {
        int* field = key == "Id"                ? &s.Id
                     : key == "UnlockLevel"     ? &s.UnlockLevel
                     : key == "UnlockAd"        ? &s.UnlockAd
                     : key == "proficiencyExp"  ? &s.proficiencyExp
                     : key == "proficiencyStar" ? &s.proficiencyStar
                     : key == "SkinType"        ? &s.SkinType
                                                : nullptr;
        // A known key needs an integer, while the value of an unknown key is passed over. Failure
        // of either one refuses the record.
        if (field ? !c.ReadInt(*field) : !c.SkipUnknown()) return false;
    }
    // The loop also ends when the cursor has failed, so the end of the object has to be told from
    // an error.
    return c.Ok();
}

std::optional<BeadSkin> FromJsonFast(std::string_view text) {
    JsonCursor c(text);
    recordtext::PlainSource source(c);
    BeadSkin s;
    // Text left over after the object refuses the fast result.
    if (!ReadSkinFast(source, kPlainKeys, s) || !c.AtEnd()) return std::nullopt;
    return s;
}

}  // namespace

std::string BeadSkin::ToJson() const {
    std::string out;
    AppendSkinJson(*this, kPlainKeys, out);
    return out;
}

// Appends without the surrounding quotes. The values are all integers, so only the quotes around
// the keys need escaping.
void BeadSkin::AppendEscapedJson(std::string& out) const { AppendSkinJson(*this, kEscapedKeys, out); }

// A refusal by the fast reader is not yet an error; `error` is passed only to the general reader,
// which decides.
std::optional<BeadSkin> BeadSkin::FromJson(std::string_view text, std::string* error) {
    if (auto fast = FromJsonFast(text)) return fast;
    return FromJsonReference(text, error);
}

// `pos` moves only on success, so after a refusal the caller can read the same string another way
// from where it began.
std::optional<BeadSkin> BeadSkin::FromEscapedJson(std::string_view text, size_t& pos) {
    EscapedJsonCursor c(text, pos);
    recordtext::EscapedSource source(c);
    BeadSkin s;
    if (!ReadSkinFast(source, kEscapedKeys, s) || !c.Finish()) return std::nullopt;
    pos = c.Pos();
    return s;
}

std::optional<BeadSkin> BeadSkin::FromJsonReference(std::string_view text, std::string* error) {
    Json j;
    if (!recordjson::ParseObject(text, j, error)) return std::nullopt;
    BeadSkin s;
    using recordjson::ReadIntMember;
    // Reads in this order and stops at the first member that fails; the partly filled record is
    // then dropped.
    if (!ReadIntMember(j, "Id", s.Id, error) || !ReadIntMember(j, "UnlockLevel", s.UnlockLevel, error) ||
        !ReadIntMember(j, "UnlockAd", s.UnlockAd, error) || !ReadIntMember(j, "proficiencyExp", s.proficiencyExp, error) ||
        !ReadIntMember(j, "proficiencyStar", s.proficiencyStar, error) || !ReadIntMember(j, "SkinType", s.SkinType, error))
        return std::nullopt;
    return s;
}

}  // namespace game
