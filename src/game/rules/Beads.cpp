#include "game/rules/Beads.h"

#include <initializer_list>

#include "game/data/DataMgr.h"
#include "game/data/PropertyId.h"
#include "game/rules/RecordJson.h"
#include "game/rules/RecordText.h"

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

// The record's text in either form: plain (ToJson) or escaped inside a JSON string.
struct BeadsKeys {
    std::string_view exp, level, merit, undertaking, affection, luck, close;
    std::string_view uid, beadLevel, ad, skinId, index;
};
constexpr BeadsKeys kPlainKeys{R"({"Exp":)",        R"(,"Level":)",      R"(,"BeasMerit":[)",
                               R"(],"BeasUndertaking":[)", R"(],"BeasAffection":[)", R"(],"BeasLuck":[)",
                               "]}",                R"({"Uid":)",        R"(,"Level":)",
                               R"(,"Ad":)",         R"(,"SkinId":)",     R"(,"Index":)"};
constexpr BeadsKeys kEscapedKeys{R"({\"Exp\":)",    R"(,\"Level\":)",  R"(,\"BeasMerit\":[)",
                                 R"(],\"BeasUndertaking\":[)", R"(],\"BeasAffection\":[)", R"(],\"BeasLuck\":[)",
                                 "]}",              R"({\"Uid\":)",    R"(,\"Level\":)",
                                 R"(,\"Ad\":)",     R"(,\"SkinId\":)", R"(,\"Index\":)"};

// Written by hand into one bounded stretch: the save is built often (every pause) and
// this is its bulk.
void AppendBeadsJson(const Beads& b, const BeadsKeys& k, std::string& out) {
    using recordtext::kIntChars;
    auto keysOf = [](std::initializer_list<std::string_view> keys) {
        size_t n = 0;
        for (auto key : keys) n += key.size();
        return n;
    };
    const size_t beadBound = keysOf({k.uid, k.beadLevel, k.ad, k.skinId, k.index}) + 5 * kIntChars + 2;
    const size_t beads = b.BeasMerit.size() + b.BeasUndertaking.size() + b.BeasAffection.size() + b.BeasLuck.size();
    const size_t bound = keysOf({k.exp, k.level, k.merit, k.undertaking, k.affection, k.luck, k.close}) + 4 +
                         (b.Exp.size() + b.Level.size()) * (kIntChars + 1) + beads * beadBound;
    recordtext::BoundedWriter w(out, bound);
    auto ints = [&w](const std::vector<int>& values) {
        w.Put('[');
        for (size_t i = 0; i < values.size(); ++i) {
            if (i) w.Put(',');
            w.Int(values[i]);
        }
        w.Put(']');
    };
    auto list = [&w, &k](const std::vector<Bead>& beadList) {
        for (size_t i = 0; i < beadList.size(); ++i) {
            const Bead& bead = beadList[i];
            if (i) w.Put(',');
            w.Put(k.uid);
            w.Int(bead.Uid);
            w.Put(k.beadLevel);
            w.Int(bead.Level);
            w.Put(k.ad);
            w.Int(bead.Ad);
            w.Put(k.skinId);
            w.Int(bead.SkinId);
            w.Put(k.index);
            w.Int(bead.Index);
            w.Put('}');
        }
    };
    w.Put(k.exp);
    ints(b.Exp);
    w.Put(k.level);
    ints(b.Level);
    w.Put(k.merit);
    list(b.BeasMerit);
    w.Put(k.undertaking);
    list(b.BeasUndertaking);
    w.Put(k.affection);
    list(b.BeasAffection);
    w.Put(k.luck);
    list(b.BeasLuck);
    w.Put(k.close);
}

// ---- The strict reader (anything it refuses goes to the general one) ----------------------
// Written against a source (recordtext::PlainSource or EscapedSource). Each list is read
// straight into the record: a record that fails is thrown away whole, and a member met twice
// is read again from empty, so the last occurrence wins as in the general reader.

template <typename Source>
bool ReadIntsFast(Source& c, std::vector<int>& out) {
    out.clear();
    if (c.Peek() == 'n') return c.ReadNull();
    if (!c.Expect('[')) return false;
    bool first = true;
    while (c.NextElement(first)) {
        int v = 0;
        if (!c.ReadInt(v)) return false;
        out.push_back(v);
    }
    return c.Ok();
}

// The bead as the game writes it (`k`'s keys in order, no white space); false with the
// source's error when a value is wrong, false without one when the text takes another form.
template <typename Source>
bool ReadBeadAsWritten(Source& c, const BeadsKeys& k, Bead& b) {
    return c.TryLiteral(k.uid) && c.ReadInt(b.Uid) && c.TryLiteral(k.beadLevel) && c.ReadInt(b.Level) &&
           c.TryLiteral(k.ad) && c.ReadInt(b.Ad) && c.TryLiteral(k.skinId) && c.ReadInt(b.SkinId) &&
           c.TryLiteral(k.index) && c.ReadInt(b.Index) && c.TryLiteral("}");
}

template <typename Source>
bool ReadBeadListFast(Source& c, const BeadsKeys& k, std::vector<Bead>& out) {
    out.clear();
    if (c.Peek() == 'n') return c.ReadNull();
    if (!c.Expect('[')) return false;
    out.reserve(server::Const::Bead_Number);
    bool first = true;
    while (c.NextElement(first)) {
        Bead& b = out.emplace_back();
        // Any other form is read again from the bead's start, member by member (a wrong
        // value would fail there too, so that one ends the record at once).
        const size_t start = c.Pos();
        if (ReadBeadAsWritten(c, k, b)) continue;
        if (!c.Ok()) return false;
        c.Seek(start);
        b = Bead{};
        if (!c.Expect('{')) return false;
        bool firstMember = true;
        std::string_view key;
        while (c.NextMember(key, firstMember)) {
            int* field = key == "Uid"      ? &b.Uid
                         : key == "Level"  ? &b.Level
                         : key == "Ad"     ? &b.Ad
                         : key == "SkinId" ? &b.SkinId
                         : key == "Index"  ? &b.Index
                                           : nullptr;
            if (field ? !c.ReadInt(*field) : !c.SkipUnknown()) return false;
        }
        if (!c.Ok()) return false;
    }
    return c.Ok();
}

// The members of the record's object, its closing '}' included.
template <typename Source>
bool ReadBeadsFast(Source& c, const BeadsKeys& k, Beads& out) {
    if (!c.Expect('{')) return false;
    bool first = true;
    std::string_view key;
    while (c.NextMember(key, first)) {
        bool ok;
        if (key == "Exp") ok = ReadIntsFast(c, out.Exp);
        else if (key == "Level") ok = ReadIntsFast(c, out.Level);
        else if (key == "BeasMerit") ok = ReadBeadListFast(c, k, out.BeasMerit);
        else if (key == "BeasUndertaking") ok = ReadBeadListFast(c, k, out.BeasUndertaking);
        else if (key == "BeasAffection") ok = ReadBeadListFast(c, k, out.BeasAffection);
        else if (key == "BeasLuck") ok = ReadBeadListFast(c, k, out.BeasLuck);
        else ok = c.SkipUnknown();
        if (!ok) return false;
    }
    return c.Ok();
}

std::optional<Beads> FromJsonFast(std::string_view text) {
    JsonCursor c(text);
    recordtext::PlainSource source(c);
    Beads out;
    if (!ReadBeadsFast(source, kPlainKeys, out) || !c.AtEnd()) return std::nullopt;
    return out;
}

// ---- The general reader ---------------------------------------------------------------------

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
    AppendBeadsJson(*this, kPlainKeys, out);
    return out;
}

void Beads::AppendEscapedJson(std::string& out) const { AppendBeadsJson(*this, kEscapedKeys, out); }

std::optional<Beads> Beads::FromJson(std::string_view text, std::string* error) {
    if (auto fast = FromJsonFast(text)) return fast;
    return FromJsonReference(text, error);
}

std::optional<Beads> Beads::FromEscapedJson(std::string_view text, size_t& pos) {
    EscapedJsonCursor c(text, pos);
    recordtext::EscapedSource source(c);
    Beads out;
    if (!ReadBeadsFast(source, kEscapedKeys, out) || !c.Finish()) return std::nullopt;
    pos = c.Pos();
    return out;
}

std::optional<Beads> Beads::FromJsonReference(std::string_view text, std::string* error) {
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
