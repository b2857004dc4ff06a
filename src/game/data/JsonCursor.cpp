/*
 * Pulls JSON values out of a text view one token at a time, moving a single position forward and
 * building no tree. The reading calls share that position and one error flag; once the flag drops
 * they fail at once, so a caller can chain reads and test the outcome at the end. A container is
 * walked by consuming its opening bracket, then alternating NextMember or NextElement with a read
 * or skip of the value. ReadNumber records which kind of number it found, and the JsonNumber
 * methods convert it later under their own range rules.
 */
#include "game/data/JsonCursor.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <system_error>

namespace game {

// ---- Numbers ------------------------------------------------------------------------------

int64_t JsonNumber::ToIntegerOrZero(int64_t lo, int64_t hi) const {
    switch (type) {
        case Type::Uint: return u <= static_cast<uint64_t>(hi) ? static_cast<int64_t>(u) : 0;
        case Type::Int: return i >= lo && i <= hi ? i : 0;
        // With hi at INT64_MAX the bound rounds up to 2^63 as a double, so the range test alone
        // would let through a value the cast cannot hold; the magnitude test keeps the cast
        // defined. The cast drops the fraction: 2.9 gives 2 and -2.9 gives -2.
        case Type::Float:
            // Beyond 2^62 a double is no longer exact enough to be worth keeping.
            return std::isfinite(d) && d >= static_cast<double>(lo) && d <= static_cast<double>(hi) &&
                           std::fabs(d) < 4.6e18
                       ? static_cast<int64_t>(d)
                       : 0;
    }
    return 0;
}

// Leaves `out` untouched when it returns false, so a caller's default survives a refused value.
bool JsonNumber::ToRecordInt(int& out) const {
    switch (type) {
        case Type::Uint:
            if (u > static_cast<uint64_t>(INT_MAX)) return false;
            out = static_cast<int>(u);
            return true;
        case Type::Int:
            if (i < INT_MIN || i > INT_MAX) return false;
            out = static_cast<int>(i);
            return true;
        case Type::Float:
            // Both int limits are exact as doubles, so these comparisons do not round. 1e2 is
            // accepted as 100, while 2.5 is refused rather than truncated.
            if (!std::isfinite(d) || d != std::floor(d) || d < INT_MIN || d > INT_MAX) return false;
            out = static_cast<int>(d);
            return true;
    }
    return false;
}

float JsonNumber::ToFloat() const {
    switch (type) {
        case Type::Uint: return static_cast<float>(u);
        case Type::Int: return static_cast<float>(i);
        case Type::Float: return static_cast<float>(d);
    }
    return 0.0f;
}

double JsonNumber::ToDouble() const {
    switch (type) {
        case Type::Uint: return static_cast<double>(u);
        case Type::Int: return static_cast<double>(i);
        case Type::Float: return d;
    }
    return 0.0;
}

// ---- Tokens -------------------------------------------------------------------------------

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Four hex digits at s[0..3]; -1 when they are not.
int32_t Hex4(const char* s) {
    // The caller must have checked that four bytes are there. "00e9" builds up as 0, 0, 14, 233;
    // four digits stay within 0xFFFF, so -1 cannot be mistaken for a result.
    int32_t v = 0;
    for (int k = 0; k < 4; ++k) {
        const int h = HexValue(s[k]);
        if (h < 0) return -1;
        v = (v << 4) | h;
    }
    return v;
}

bool InRange(unsigned char c, unsigned char lo, unsigned char hi) { return c >= lo && c <= hi; }

// The length of the well-formed UTF-8 sequence starting with a byte >= 0x80 (no overlong
// forms, no surrogates, nothing above U+10FFFF); 0 when it is not one.
size_t Utf8Length(const unsigned char* s, size_t n) {
    const unsigned char c = s[0];
    auto cont = [&](size_t k, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
        return k < n && InRange(s[k], lo, hi);
    };
    // The second byte carries the special limits. C0 and C1 are absent because they could only
    // start overlong forms; E0 needs A0 or more and F0 needs 90 or more for the same reason. ED
    // stops at 9F to keep out the surrogates, and F4 stops at 8F to stay within U+10FFFF.
    if (InRange(c, 0xC2, 0xDF)) return cont(1) ? 2 : 0;
    if (c == 0xE0) return cont(1, 0xA0, 0xBF) && cont(2) ? 3 : 0;
    if (InRange(c, 0xE1, 0xEC) || c == 0xEE || c == 0xEF) return cont(1) && cont(2) ? 3 : 0;
    if (c == 0xED) return cont(1, 0x80, 0x9F) && cont(2) ? 3 : 0;
    if (c == 0xF0) return cont(1, 0x90, 0xBF) && cont(2) && cont(3) ? 4 : 0;
    if (InRange(c, 0xF1, 0xF3)) return cont(1) && cont(2) && cont(3) ? 4 : 0;
    if (c == 0xF4) return cont(1, 0x80, 0x8F) && cont(2) && cont(3) ? 4 : 0;
    return 0;
}

}  // namespace

void JsonCursor::SkipWhite() {
    while (_pos < _text.size()) {
        const char c = _text[_pos];
        if (c != ' ' && c != '\n' && c != '\r' && c != '\t') return;
        ++_pos;
    }
}

char JsonCursor::Peek() {
    if (!_ok) return '\0';
    SkipWhite();
    return _pos < _text.size() ? _text[_pos] : '\0';
}

bool JsonCursor::Expect(char c) {
    if (!_ok) return false;
    SkipWhite();
    // Unlike TryConsume, a mismatch here is final: the error flag drops. Use this only where the
    // grammar leaves no other choice.
    if (_pos >= _text.size() || _text[_pos] != c) return Fail();
    ++_pos;
    return true;
}

bool JsonCursor::TryConsume(char c) {
    if (!_ok) return false;
    SkipWhite();
    if (_pos >= _text.size() || _text[_pos] != c) return false;
    ++_pos;
    return true;
}

bool JsonCursor::AtEnd() {
    // False after an error even when no text is left, so true means that everything so far was
    // read without failure.
    if (!_ok) return false;
    SkipWhite();
    return _pos == _text.size();
}

bool JsonCursor::Literal(std::string_view word) {
    if (!_ok) return false;
    SkipWhite();
    // Close to the end substr gives a shorter view, which compares unequal. The byte after the
    // word is not examined: in "truex" the x stays for the next call to refuse.
    if (_text.substr(_pos, word.size()) != word) return Fail();
    _pos += word.size();
    return true;
}

bool JsonCursor::ReadBool(bool& out) {
    const char c = Peek();
    // `out` is set before the word is checked, so it counts only when the result is true.
    if (c == 't') return out = true, Literal("true");
    if (c == 'f') return out = false, Literal("false");
    return Fail();
}

bool JsonCursor::ReadNull() { return Literal("null"); }

bool JsonCursor::ReadString(std::string_view& out, std::string& scratch) {
    if (!Expect('"')) return false;
    const char* s = _text.data();
    const size_t n = _text.size();
    const size_t start = _pos;
    // First find the closing quote (an escape is taken as its backslash and the byte
    // after it) and check the bytes; then decode only when there are escapes.
    size_t i = start;
    bool escaped = false;
    for (;;) {
        while (i < n) {
            const auto c = static_cast<unsigned char>(s[i]);
            if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
            ++i;
        }
        if (i >= n) return Fail();
        const auto c = static_cast<unsigned char>(s[i]);
        if (c == '"') break;
        if (c == '\\') {
            escaped = true;
            // This may step past the end when the backslash is the last byte; the bounds test
            // after the inner loop then fails the string. The escaped byte is not judged here but
            // in the decoding switch.
            i += 2;
            continue;
        }
        if (c < 0x20) return Fail();
        const size_t len = Utf8Length(reinterpret_cast<const unsigned char*>(s + i), n - i);
        if (len == 0) return Fail();
        i += len;
    }
    const size_t close = i;
    _pos = close + 1;
    if (!escaped) {
        // The common case costs no copy: the view points into the text and scratch is left alone.
        out = std::string_view(s + start, close - start);
        return true;
    }
    // The decoded text is never longer than the escaped one.
    scratch.resize(close - start);
    char* o = scratch.data();
    // Appends one code point as UTF-8. U+00E9 becomes C3 A9: 0xC0 | 3, then 0x80 | 0x29.
    // Surrogates are rejected or combined before they get here.
    auto put = [&o](uint32_t cp) {
        if (cp < 0x80) {
            *o++ = static_cast<char>(cp);
        } else if (cp < 0x800) {
            *o++ = static_cast<char>(0xC0 | (cp >> 6));
            *o++ = static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            *o++ = static_cast<char>(0xE0 | (cp >> 12));
            *o++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            *o++ = static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            *o++ = static_cast<char>(0xF0 | (cp >> 18));
            *o++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            *o++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            *o++ = static_cast<char>(0x80 | (cp & 0x3F));
        }
    };
    for (i = start; i < close;) {
        const char c = s[i];
        if (c != '\\') {
            *o++ = c;
            ++i;
            continue;
        }
        const char e = s[i + 1];  // within the string: the scan saw the pair
        i += 2;
        switch (e) {
            case '"': *o++ = '"'; break;
            case '\\': *o++ = '\\'; break;
            case '/': *o++ = '/'; break;
            case 'b': *o++ = '\b'; break;
            case 'f': *o++ = '\f'; break;
            case 'n': *o++ = '\n'; break;
            case 'r': *o++ = '\r'; break;
            case 't': *o++ = '\t'; break;
            case 'u': {
                // "\uXXXX" is six bytes and gives at most three; a pair is twelve and gives four.
                if (i + 4 > close) return Fail();
                int32_t cp = Hex4(s + i);
                if (cp < 0) return Fail();
                i += 4;
                if (cp >= 0xDC00 && cp <= 0xDFFF) return Fail();  // a low surrogate first
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    if (i + 6 > close || s[i] != '\\' || s[i + 1] != 'u') return Fail();
                    const int32_t low = Hex4(s + i + 2);
                    if (low < 0xDC00 || low > 0xDFFF) return Fail();
                    // Each half carries ten bits. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
                    // 0x1F600.
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    i += 6;
                }
                put(static_cast<uint32_t>(cp));
                break;
            }
            default: return Fail();
        }
    }
    // Trim before taking the view, because the view's length comes from the size of scratch.
    scratch.resize(static_cast<size_t>(o - scratch.data()));
    out = scratch;
    return true;
}

bool JsonCursor::SkipString() {
    std::string scratch;
    std::string_view ignored;
    return ReadString(ignored, scratch);
}

bool JsonCursor::ReadNumber(JsonNumber& out) {
    if (!_ok) return false;
    SkipWhite();
    const char* s = _text.data();
    const size_t n = _text.size();
    const size_t start = _pos;
    size_t i = _pos;
    const bool negative = i < n && s[i] == '-';
    if (negative) ++i;
    if (i >= n) return Fail();
    // A leading zero ends the integer part: "012" reads as 0 and leaves "12", which the next
    // structural check refuses.
    if (s[i] == '0') {
        ++i;
    } else if (s[i] >= '1' && s[i] <= '9') {
        while (i < n && IsDigit(s[i])) ++i;
    } else {
        return Fail();
    }
    bool integral = true;
    if (i < n && s[i] == '.') {
        ++i;
        if (i >= n || !IsDigit(s[i])) return Fail();
        while (i < n && IsDigit(s[i])) ++i;
        integral = false;
    }
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
        if (i >= n || !IsDigit(s[i])) return Fail();
        while (i < n && IsDigit(s[i])) ++i;
        integral = false;
    }
    _pos = i;
    if (integral) {
        uint64_t v = 0;
        bool overflow = false;
        for (size_t k = start + (negative ? 1 : 0); k < i; ++k) {
            const auto digit = static_cast<uint64_t>(s[k] - '0');
            // 18446744073709551615 still fits; one more overflows, and the token is read as a
            // double instead.
            if (__builtin_mul_overflow(v, uint64_t{10}, &v) || __builtin_add_overflow(v, digit, &v)) {
                overflow = true;
                break;
            }
        }
        if (!overflow && !negative) {
            out.type = JsonNumber::Type::Uint;
            out.u = v;
            return true;
        }
        if (!overflow && v <= uint64_t{1} << 63) {
            out.type = JsonNumber::Type::Int;
            // The magnitude 2^63 has no positive int64 counterpart to negate, so the minimum is
            // given directly.
            out.i = v == uint64_t{1} << 63 ? INT64_MIN : -static_cast<int64_t>(v);
            return true;
        }
        // Too large for an exact integer: read as a double, as general readers do.
    }
    double d = 0.0;
    // The grammar was checked above because from_chars also takes forms such as "inf" that JSON
    // lacks. It starts at the sign, and reports overflow and underflow through `ec`.
    const auto [end, ec] = std::from_chars(s + start, s + i, d);
    if (ec != std::errc() || end != s + i || !std::isfinite(d)) return Fail();
    // Only the field that matches `type` is written; the others keep old values when a JsonNumber
    // is reused.
    out.type = JsonNumber::Type::Float;
    out.d = d;
    return true;
}

bool JsonCursor::SkipValue() {
    // One bit per level replaces recursion, so deep input cannot exhaust the call stack. The 64
    // bits match kMaxDepth; raising that limit needs a wider store.
    uint64_t objects = 0;  // bit k: level k+1 is an object
    int depth = 0;
    // Needs depth of at least 1, or the shift count would be negative.
    auto isObject = [&] { return (objects >> (depth - 1)) & 1; };
    auto open = [&](bool object) {
        if (++depth > kMaxDepth) return Fail();
        const uint64_t bit = uint64_t{1} << (depth - 1);
        // The bit must also be cleared for an array, since an earlier object at the same level may
        // have left it set.
        objects = object ? (objects | bit) : (objects & ~bit);
        ++_pos;
        return true;
    };
    auto key = [&] { return Peek() == '"' ? SkipString() && Expect(':') : Fail(); };
    for (;;) {
        // A value is due.
        const char c = Peek();
        bool opened = false;
        switch (c) {
            case '{':
                if (!open(true)) return false;
                if (!TryConsume('}')) {
                    if (!key()) return false;
                    opened = true;
                } else {
                    --depth;
                }
                break;
            case '[':
                if (!open(false)) return false;
                if (!TryConsume(']')) opened = true;
                else --depth;
                break;
            case '"':
                if (!SkipString()) return false;
                break;
            case 't':
                if (!Literal("true")) return false;
                break;
            case 'f':
                if (!Literal("false")) return false;
                break;
            case 'n':
                if (!Literal("null")) return false;
                break;
            default: {
                JsonNumber ignored;
                if (!ReadNumber(ignored)) return false;
            }
        }
        // A container with content has just been opened, so its first value comes next and nothing
        // can be closed yet.
        if (opened) continue;
        // The value is complete: close what ends here, or go on to the next one.
        bool more = false;
        // One value can end several levels. In {"a":[1,2]} the comma after 1 leads to another
        // value; after 2 the loop closes the array, then the object, and depth reaches 0. At depth
        // 0 a following comma is left unread for the caller.
        while (depth > 0 && !more) {
            if (TryConsume(',')) {
                // An object's next key is consumed here, so the outer loop always starts at a
                // value. This also refuses {"a":1,}, where a brace stands in place of the key.
                if (isObject() && !key()) return false;
                more = true;
            } else if (TryConsume(isObject() ? '}' : ']')) {
                --depth;
            } else {
                return Fail();
            }
        }
        if (!more) return _ok;
    }
}

// Start with `first` true and read or skip the value before calling again. The key may lie in
// `scratch`, so reading a value into the same string can overwrite it.
bool JsonCursor::NextMember(std::string_view& key, std::string& scratch, bool& first) {
    if (TryConsume('}')) return false;
    if (!first && !Expect(',')) return false;
    first = false;
    if (Peek() != '"') return Fail();
    return ReadString(key, scratch) && Expect(':');
}

bool JsonCursor::NextElement(bool& first) {
    if (TryConsume(']')) return false;
    if (!first && !Expect(',')) return false;
    first = false;
    // After a trailing comma, as in [1,], this still returns true; the error comes when the caller
    // tries to read a value at the bracket.
    return _ok;
}

}  // namespace game
