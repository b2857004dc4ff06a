// Helpers for the record types' hand-written JSON (no nlohmann/json): a writer into a
// bounded stretch of a string, and strict field readers over either cursor: the plain one
// over a record's own text, the escaped one over the save document's string that holds it.
// The record readers are written once against the two sources below, so both forms follow
// one grammar.
#pragma once

#include <cassert>
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>

#include "game/data/EscapedJsonCursor.h"
#include "game/data/JsonCursor.h"

namespace game::recordtext {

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

// A record's int field: an integer, or a whole double, in int range.
inline bool ReadIntField(JsonCursor& c, int& out) {
    JsonNumber n;
    if (!c.ReadNumber(n)) return false;
    return n.ToRecordInt(out) || c.Fail();
}

// A record's own text. Unknown members are skipped.
class PlainSource {
public:
    explicit PlainSource(JsonCursor& c) : _c(c) {}
    [[nodiscard]] bool Ok() const { return _c.Ok(); }
    [[nodiscard]] char Peek() { return _c.Peek(); }
    bool Expect(char ch) { return _c.Expect(ch); }
    bool ReadNull() { return _c.ReadNull(); }
    bool ReadInt(int& out) { return ReadIntField(_c, out); }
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

}  // namespace game::recordtext
