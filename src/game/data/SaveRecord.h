// SaveRecord: a record of the save, declared once, and its text.
//
// A record is a struct of public fields with new-instance values. It becomes a save record
// by one declaration beside it (found by argument-dependent lookup, so in the record's own
// namespace):
//
//     constexpr auto SaveFields(record::Of<BeadSkin>) {
//         return record::Fields(record::Field("Id", &BeadSkin::Id),
//                               record::Field("UnlockLevel", &BeadSkin::UnlockLevel), ...);
//     }
//
// The names are the JSON member names, the order is the order they are written in, and
// each field's kind follows from its member's type: int, std::vector<int>, or a
// std::vector of another save record. Everything else derives from that declaration:
//   ToJson, AppendEscapedJson      the writer: compact JSON, members in declared order
//                                  (nlohmann's dump of the same values, byte for byte), plain
//                                  or as the inside of a JSON string (the save document's form);
//   FromJsonStrict, FromEscapedJson the strict one-pass readers (this header);
//   FromJsonReference, FromJson    the general reader (nlohmann/json) and the strict one in
//                                  front of it (SaveRecordJson.h, which pulls in nlohmann).
// Reading matches members by name, ignores unknown ones, leaves missing fields at their
// new-instance values and reads a member met twice again, so the last one wins; null for a
// list is an empty list; a value of the wrong JSON kind fails the whole record. Both readers
// follow this one grammar; the differential tests and the save fuzzer hold them to it.
//
// Adding a field: one Field line. Adding a record: its struct and its SaveFields. Storing
// a record as an element kind of its own: one DataMgr::RegisterKind(RecordKind<R>(tag,
// shortName)) line where its layer registers its kinds (the game's: game/rules/SaveRecords.cpp).
// A field of another type needs a TextCodec specialisation here and a JsonCodec in
// SaveRecordJson.h, side by side with the ones below.
//
// [SECTION] index: the declaration · keys · the writer · the strict readers' sources ·
// field kinds · records · the record's text
#pragma once

#include <array>
#include <cassert>
#include <charconv>
#include <concepts>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "game/data/EscapedJsonCursor.h"
#include "game/data/JsonCursor.h"

namespace game::record {

// ---- The declaration ---------------------------------------------------------------------

// The tag SaveFields is declared on.
template <typename R>
struct Of {};

template <typename R, typename M>
struct FieldDecl {
    using Record = R;
    using Member = M;
    std::string_view name;  // a string literal (the general reader uses it as a C string)
    M R::*member;
};

template <typename R, typename M>
constexpr FieldDecl<R, M> Field(std::string_view name, M R::*member) {
    return {name, member};
}

template <typename... F>
constexpr std::tuple<F...> Fields(F... fields) {
    return std::tuple<F...>(fields...);
}

template <typename R>
concept SaveRecord = std::default_initializable<R> && requires {
    SaveFields(Of<R>{});
};

template <SaveRecord R>
inline constexpr auto kFields = SaveFields(Of<R>{});

template <SaveRecord R>
inline constexpr size_t kFieldCount = std::tuple_size_v<std::remove_cv_t<decltype(kFields<R>)>>;

template <SaveRecord R, size_t I>
using MemberOf = typename std::tuple_element_t<I, std::remove_cv_t<decltype(kFields<R>)>>::Member;

// ---- Keys ---------------------------------------------------------------------------------

// What comes before each value as the writer writes it: "{\"Id\":", ",\"UnlockLevel\":", ...
// plain, or with each quote escaped (\") inside the document's string.
template <SaveRecord R>
struct KeyForm {
    std::array<std::string, kFieldCount<R>> keys;
    size_t total = 0;  // all keys and the closing brace
};

template <SaveRecord R, bool Escaped>
const KeyForm<R>& KeysOf() {
    static const KeyForm<R> form = [] {
        KeyForm<R> f;
        const std::string_view quote = Escaped ? "\\\"" : "\"";
        size_t i = 0;
        std::apply(
            [&](const auto&... field) {
                ((f.keys[i] = std::string(i == 0 ? "{" : ",") + std::string(quote) + std::string(field.name) +
                              std::string(quote) + ":",
                  f.total += f.keys[i].size(), ++i),
                 ...);
            },
            kFields<R>);
        f.total += 1;
        return f;
    }();
    return form;
}

// ---- The writer ---------------------------------------------------------------------------

// The widest int in decimal ("-2147483648").
inline constexpr size_t kIntChars = 11;

// Reserves `bound` bytes at the end of `out` and writes into them; the destructor trims
// `out` to what was written. The caller's bound must cover everything it writes.
class BoundedWriter {
public:
    BoundedWriter(std::string& out, size_t bound) : _out(out) {
        const size_t base = out.size();
        out.resize(base + bound);
        _p = out.data() + base;
        _end = _p + bound;
    }
    BoundedWriter(const BoundedWriter&) = delete;
    BoundedWriter& operator=(const BoundedWriter&) = delete;
    ~BoundedWriter() { _out.resize(static_cast<size_t>(_p - _out.data())); }

    void Put(std::string_view s) {
        assert(s.size() <= static_cast<size_t>(_end - _p));
        std::memcpy(_p, s.data(), s.size());
        _p += s.size();
    }
    void Put(char c) {
        assert(_p < _end);
        *_p++ = c;
    }
    void Int(int v) {
        assert(kIntChars <= static_cast<size_t>(_end - _p));
        _p = std::to_chars(_p, _p + kIntChars, v).ptr;
    }

private:
    std::string& _out;
    char* _p = nullptr;
    char* _end = nullptr;
};

// ---- The strict readers' sources ----------------------------------------------------------

// A record's own text. Unknown members are skipped.
class PlainSource {
public:
    static constexpr bool kEscaped = false;
    explicit PlainSource(JsonCursor& c) : _c(c) {}
    [[nodiscard]] bool Ok() const { return _c.Ok(); }
    [[nodiscard]] char Peek() { return _c.Peek(); }
    bool Expect(char ch) { return _c.Expect(ch); }
    bool ReadNull() { return _c.ReadNull(); }
    // An integer, or a whole double, in int range.
    bool ReadInt(int& out) {
        JsonNumber n;
        if (!_c.ReadNumber(n)) return false;
        return n.ToRecordInt(out) || _c.Fail();
    }
    bool NextMember(std::string_view& key, bool& first) { return _c.NextMember(key, _scratch, first); }
    bool NextElement(bool& first) { return _c.NextElement(first); }
    bool SkipUnknown() { return _c.SkipValue(); }
    [[nodiscard]] size_t Pos() const { return _c.Pos(); }
    void Seek(size_t pos) { _c.Seek(pos); }
    bool TryLiteral(std::string_view bytes) { return _c.TryLiteral(bytes); }

private:
    JsonCursor& _c;
    std::string _scratch;
};

// A record still escaped inside the document's string. An unknown member fails it: the
// caller then decodes the string and reads it through PlainSource.
class EscapedSource {
public:
    static constexpr bool kEscaped = true;
    explicit EscapedSource(EscapedJsonCursor& c) : _c(c) {}
    [[nodiscard]] bool Ok() const { return _c.Ok(); }
    [[nodiscard]] char Peek() { return _c.Peek(); }
    bool Expect(char ch) { return _c.Expect(ch); }
    bool ReadNull() { return _c.ReadNull(); }
    bool ReadInt(int& out) { return _c.ReadRecordInt(out); }
    bool NextMember(std::string_view& key, bool& first) { return _c.NextMember(key, first); }
    bool NextElement(bool& first) { return _c.NextElement(first); }
    bool SkipUnknown() { return _c.Fail(); }
    [[nodiscard]] size_t Pos() const { return _c.Pos(); }
    void Seek(size_t pos) { _c.Seek(pos); }
    bool TryLiteral(std::string_view bytes) { return _c.TryLiteral(bytes); }

private:
    EscapedJsonCursor& _c;
};

// ---- Field kinds --------------------------------------------------------------------------
// Per member type: the writer's bound and text, and the strict reader (false with the
// source's error when the value is wrong).

template <typename T>
struct TextCodec;

template <SaveRecord R, bool Escaped>
size_t Bound(const R& r);
template <bool Escaped, SaveRecord R>
void Write(BoundedWriter& w, const R& r);
template <SaveRecord R, typename Source>
bool Read(Source& c, R& out);

template <>
struct TextCodec<int> {
    template <bool Escaped>
    static size_t Bound(int) {
        return kIntChars;
    }
    template <bool Escaped>
    static void Write(BoundedWriter& w, int v) {
        w.Int(v);
    }
    template <typename Source>
    static bool Read(Source& c, int& out) {
        return c.ReadInt(out);
    }
};

// A list: null or an array. Lists are short (four bracelets, twelve beads): a list with no
// room yet gets room for a few at its first element, not one at a time.
template <typename Source, typename T, typename ReadOne>
bool ReadList(Source& c, std::vector<T>& out, ReadOne readOne) {
    out.clear();
    if (c.Peek() == 'n') return c.ReadNull();
    if (!c.Expect('[')) return false;
    bool first = true;
    while (c.NextElement(first)) {
        if (out.capacity() == 0) out.reserve(16);
        if (!readOne(out.emplace_back())) return false;
    }
    return c.Ok();
}

template <>
struct TextCodec<std::vector<int>> {
    template <bool Escaped>
    static size_t Bound(const std::vector<int>& v) {
        return 2 + v.size() * (kIntChars + 1);
    }
    template <bool Escaped>
    static void Write(BoundedWriter& w, const std::vector<int>& v) {
        w.Put('[');
        for (size_t i = 0; i < v.size(); ++i) {
            if (i) w.Put(',');
            w.Int(v[i]);
        }
        w.Put(']');
    }
    template <typename Source>
    static bool Read(Source& c, std::vector<int>& out) {
        return ReadList(c, out, [&c](int& v) { return c.ReadInt(v); });
    }
};

template <SaveRecord R>
struct TextCodec<std::vector<R>> {
    template <bool Escaped>
    static size_t Bound(const std::vector<R>& v) {
        size_t n = 2;
        for (const R& r : v) n += record::Bound<R, Escaped>(r) + 1;
        return n;
    }
    template <bool Escaped>
    static void Write(BoundedWriter& w, const std::vector<R>& v) {
        w.Put('[');
        for (size_t i = 0; i < v.size(); ++i) {
            if (i) w.Put(',');
            record::Write<Escaped>(w, v[i]);
        }
        w.Put(']');
    }
    template <typename Source>
    static bool Read(Source& c, std::vector<R>& out) {
        return ReadList(c, out, [&c](R& r) { return record::Read(c, r); });
    }
};

// ---- Records ------------------------------------------------------------------------------

template <SaveRecord R, bool Escaped>
size_t Bound(const R& r) {
    return [&]<size_t... I>(std::index_sequence<I...>) {
        return KeysOf<R, Escaped>().total +
               (TextCodec<MemberOf<R, I>>::template Bound<Escaped>(r.*std::get<I>(kFields<R>).member) + ...);
    }
    (std::make_index_sequence<kFieldCount<R>>{});
}

template <bool Escaped, SaveRecord R>
void Write(BoundedWriter& w, const R& r) {
    const KeyForm<R>& k = KeysOf<R, Escaped>();
    [&]<size_t... I>(std::index_sequence<I...>) {
        ((w.Put(k.keys[I]), TextCodec<MemberOf<R, I>>::template Write<Escaped>(w, r.*std::get<I>(kFields<R>).member)),
         ...);
    }
    (std::make_index_sequence<kFieldCount<R>>{});
    w.Put('}');
}

// Reads the object at the source into `out` (a new instance), its closing '}' included.
// The form the game writes is tried first, straight through; any other is read again from
// the object's start, member by member (a wrong value would fail there too, so that one
// ends the record at once).
template <SaveRecord R, typename Source>
bool Read(Source& c, R& out) {
    const KeyForm<R>& k = KeysOf<R, Source::kEscaped>();
    const size_t start = c.Pos();
    const bool asWritten = [&]<size_t... I>(std::index_sequence<I...>) {
        return ((c.TryLiteral(k.keys[I]) && TextCodec<MemberOf<R, I>>::Read(c, out.*std::get<I>(kFields<R>).member)) &&
                ...) &&
               c.TryLiteral("}");
    }
    (std::make_index_sequence<kFieldCount<R>>{});
    if (asWritten) return true;
    if (!c.Ok()) return false;
    c.Seek(start);
    out = R{};
    if (!c.Expect('{')) return false;
    bool first = true;
    std::string_view key;
    while (c.NextMember(key, first)) {
        bool known = false;
        bool ok = true;
        std::apply(
            [&](const auto&... field) {
                ((!known && key == field.name
                      ? (known = true, ok = TextCodec<typename std::remove_cvref_t<decltype(field)>::Member>::Read(
                                           c, out.*field.member))
                      : false),
                 ...);
            },
            kFields<R>);
        if (known ? !ok : !c.SkipUnknown()) return false;
    }
    return c.Ok();
}

// ---- The record's text --------------------------------------------------------------------

template <SaveRecord R>
void AppendJson(const R& r, std::string& out) {
    BoundedWriter w(out, Bound<R, false>(r));
    Write<false>(w, r);
}

template <SaveRecord R>
[[nodiscard]] std::string ToJson(const R& r) {
    std::string out;
    AppendJson(r, out);
    return out;
}

// ToJson's text as the inside of a JSON string (quotes escaped, no surrounding quotes):
// the form the save document holds.
template <SaveRecord R>
void AppendEscapedJson(const R& r, std::string& out) {
    BoundedWriter w(out, Bound<R, true>(r));
    Write<true>(w, r);
}

// The strict reader over a record's own text; none for anything it does not take (the
// general reader then decides: FromJson).
template <SaveRecord R>
[[nodiscard]] std::optional<R> FromJsonStrict(std::string_view text) {
    JsonCursor c(text);
    PlainSource source(c);
    R out;
    if (!Read(source, out) || !c.AtEnd()) return std::nullopt;
    return out;
}

// The record read from the document's string that holds it, without decoding it: `text`
// is the document, `pos` the index just past the string's opening quote; on success `pos`
// is just past its closing quote. None (pos untouched) when the string is not in the plain
// escaped form the game writes (EscapedJsonCursor); the caller then decodes the string and
// uses FromJson, which gives the same record.
template <SaveRecord R>
[[nodiscard]] std::optional<R> FromEscapedJson(std::string_view text, size_t& pos) {
    EscapedJsonCursor c(text, pos);
    EscapedSource source(c);
    R out;
    if (!Read(source, out) || !c.Finish()) return std::nullopt;
    pos = c.Pos();
    return out;
}

}  // namespace game::record
