// JsonCursor: a small strict pull reader of JSON text, for the save's fast paths.
//
// Contracts:
//   - Accepts exactly the JSON grammar (RFC 8259): white space is space, tab, line feed and
//   carriage return; strings must be valid UTF-8 without raw control characters; escapes
//   include \uXXXX with surrogate pairs (a lone or unpaired surrogate is an error).
//   - Integer tokens are kept exact: a negative one that fits int64 is Int, a non-negative
//   one that fits uint64 is Uint; any other number is Float (correctly rounded). A number
//   whose double would be infinite, or that underflows, is an error.
//   - The first error sticks: every later call fails and Ok() stays false. Nothing is
//   thrown and nothing is logged; callers that meet an error hand the text to a general
//   reader, so the cursor may refuse rare valid forms (nesting deeper than kMaxDepth, a
//   byte-order mark) without changing any result.
//   - Views returned by ReadString point into the text or into the caller's scratch
//   string; they are valid until the scratch is next written or the text goes away.
// Not thread-safe per object; holds no global state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace game {

struct JsonNumber {
    enum class Type { Int, Uint, Float };
    Type type = Type::Int;
    int64_t i = 0;
    uint64_t u = 0;
    double d = 0.0;

    // The save's reading of a numeric value as an integer of [lo, hi]: exact integers in
    // range as they are, whole-or-not doubles in range (and below 2^62) truncated, all
    // else 0.
    [[nodiscard]] int64_t ToIntegerOrZero(int64_t lo, int64_t hi) const;
    // A record field's int: an integer, or a double holding a whole value, in int range.
    [[nodiscard]] bool ToRecordInt(int& out) const;
    [[nodiscard]] float ToFloat() const;
    [[nodiscard]] double ToDouble() const;
};

class JsonCursor {
public:
    static constexpr int kMaxDepth = 64;

    explicit JsonCursor(std::string_view text, size_t pos = 0) : _text(text), _pos(pos) {}

    [[nodiscard]] bool Ok() const { return _ok; }
    // Marks the text as not handled (a caller's own shape check failed).
    bool Fail() {
        _ok = false;
        return false;
    }
    [[nodiscard]] size_t Pos() const { return _pos; }
    [[nodiscard]] std::string_view Text() const { return _text; }
    // Goes on at `pos` (at most the text's size), after another reader has read up to it.
    void Seek(size_t pos) { _pos = pos <= _text.size() ? pos : _text.size(); }

    // The next significant character after white space, or '\0' at the end / after an error.
    [[nodiscard]] char Peek();
    // Consumes `c` (after white space); false (and the error) when it is not next.
    bool Expect(char c);
    // Consumes `c` when it is next; false otherwise, without an error.
    bool TryConsume(char c);
    // Consumes the bytes of `bytes` when they come next exactly (no white space skipped);
    // false without an error otherwise.
    bool TryLiteral(std::string_view bytes) {
        if (!_ok || _text.size() - _pos < bytes.size() || _text.compare(_pos, bytes.size(), bytes) != 0) return false;
        _pos += bytes.size();
        return true;
    }
    // True when only white space is left.
    bool AtEnd();

    // A string value; `scratch` receives the decoded text when it holds escapes.
    bool ReadString(std::string_view& out, std::string& scratch);
    bool ReadNumber(JsonNumber& out);
    // true / false; anything else is an error.
    bool ReadBool(bool& out);
    // Consumes "null".
    bool ReadNull();
    // Any value, checked but not kept.
    bool SkipValue();

    // Within an object: after '{' or a member, reads the next key and its ':' into `key`;
    // false at '}' (consumed) or on an error (then Ok() is false).
    bool NextMember(std::string_view& key, std::string& scratch, bool& first);
    // Within an array: true when another element follows (its ',' consumed); false at ']'
    // (consumed) or on an error.
    bool NextElement(bool& first);

private:
    bool Literal(std::string_view word);
    bool SkipString();
    void SkipWhite();

    std::string_view _text;
    size_t _pos = 0;
    bool _ok = true;
};

}  // namespace game
