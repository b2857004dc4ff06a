// EscapedJsonCursor: reads a small JSON value that an outer JSON text holds escaped inside
// one of its strings (a record in the save document), straight from the outer text's
// bytes, without decoding the string first.
//
// Contracts:
//   - Starts just past the outer string's opening quote. In the escaped bytes `\"` is a
//   quote of the inner text and a raw `"` ends the outer string (Finish).
//   - Takes only a narrow form: white space is a raw space; every backslash is the first
//   byte of `\"`; member names are `\"` + [A-Za-z0-9_]* + `\"`; numbers and the literal
//   null are as in JSON. Anything else (another escape such as \n, \\ or \u00e9, raw
//   control bytes or non-ASCII, strings as values) fails. Whatever this cursor accepts
//   is therefore a valid outer string whose decoded text is the same bytes with each
//   `\"` read as `"`, so a caller that meets a failure can decode the string and read it
//   in the general way with the same result.
//   - The first error sticks; nothing is thrown or logged. Views returned by NextMember
//   point into the outer text.
// Not thread-safe per object; holds no global state.
#pragma once

#include <cstddef>
#include <string_view>

namespace game {

class EscapedJsonCursor {
public:
    EscapedJsonCursor(std::string_view text, size_t pos) : _text(text), _pos(pos) {}

    [[nodiscard]] bool Ok() const { return _ok; }
    bool Fail() {
        _ok = false;
        return false;
    }
    // Past the outer string's closing quote once Finish has succeeded.
    [[nodiscard]] size_t Pos() const { return _pos; }
    // Goes back to (or on to) `pos`, one this cursor has stood at.
    void Seek(size_t pos) { _pos = pos <= _text.size() ? pos : _text.size(); }
    // Consumes the bytes of `bytes` when they come next exactly (no spaces skipped); false
    // without an error otherwise. `bytes` is in the escaped form (\" for a quote).
    bool TryLiteral(std::string_view bytes) {
        if (!_ok || _text.size() - _pos < bytes.size() || _text.compare(_pos, bytes.size(), bytes) != 0) return false;
        _pos += bytes.size();
        return true;
    }

    // The next byte after spaces; '\0' at the end or after an error.
    [[nodiscard]] char Peek() {
        if (!_ok) return '\0';
        SkipSpace();
        return _pos < _text.size() ? _text[_pos] : '\0';
    }
    // Consumes the structural byte `c` ({ } [ ] , :) after spaces; false and the error otherwise.
    bool Expect(char c) {
        if (Peek() != c || c == '\0') return Fail();
        ++_pos;
        return true;
    }
    bool TryConsume(char c) {
        if (Peek() != c || c == '\0') return false;
        ++_pos;
        return true;
    }
    bool ReadNull();
    // A record's int field: an integer, or a double holding a whole value, in int range
    // (as JsonNumber::ToRecordInt).
    bool ReadRecordInt(int& out) {
        // The usual field, an integer of up to nine digits right where the cursor stands,
        // is read here.
        if (_ok && _pos < _text.size()) {
            const char* s = _text.data();
            const char* end = s + _text.size();
            const char* p = s + _pos;
            const bool negative = *p == '-';
            p += negative;
            if (p < end && *p >= '1' && *p <= '9') {
                int v = *p++ - '0';
                for (int k = 1; k < 9 && p < end && *p >= '0' && *p <= '9'; ++k) v = v * 10 + (*p++ - '0');
                if (p == end || !ContinuesNumber(*p)) {
                    out = negative ? -v : v;
                    _pos = static_cast<size_t>(p - s);
                    return true;
                }
            } else if (p < end && *p == '0' && (p + 1 == end || !ContinuesNumber(p[1]))) {
                out = 0;
                _pos = static_cast<size_t>(p + 1 - s);
                return true;
            }
        }
        return ReadRecordIntSlow(out);
    }

    // As JsonCursor::NextMember: after '{' or a member, the next name and its ':'; false
    // at '}' (consumed) or on an error.
    bool NextMember(std::string_view& key, bool& first);
    // As JsonCursor::NextElement.
    bool NextElement(bool& first);

    // After the value: spaces, then the outer string's closing quote.
    bool Finish();

private:
    static bool ContinuesNumber(char c) { return (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E'; }
    bool ReadRecordIntSlow(int& out);
    void SkipSpace() {
        while (_pos < _text.size() && _text[_pos] == ' ') ++_pos;
    }

    std::string_view _text;
    size_t _pos = 0;
    bool _ok = true;
};

}  // namespace game
