#include "game/data/EscapedJsonCursor.h"

#include "game/data/JsonCursor.h"

namespace game {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsNameByte(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c) || c == '_'; }

}  // namespace

bool EscapedJsonCursor::ReadNull() {
    if (Peek() != 'n' || _text.substr(_pos, 4) != "null") return Fail();
    _pos += 4;
    return true;
}

// Spaces before the number, long integers, fractions, exponents and what falls
// outside int: the general number reader takes them (the bytes of a number hold no escape,
// so it reads them as they stand).
bool EscapedJsonCursor::ReadRecordIntSlow(int& out) {
    const char first = Peek();
    if (first != '-' && !IsDigit(first)) return Fail();
    JsonCursor general(_text, _pos);  // at the number's first byte: it skips no white space
    JsonNumber number;
    if (!general.ReadNumber(number) || !number.ToRecordInt(out)) return Fail();
    _pos = general.Pos();
    return true;
}

bool EscapedJsonCursor::NextMember(std::string_view& key, bool& first) {
    if (TryConsume('}')) return false;
    if (!first && !Expect(',')) return false;
    first = false;
    if (Peek() != '\\') return Fail();
    const char* s = _text.data();
    const size_t n = _text.size();
    size_t i = _pos;
    if (i + 1 >= n || s[i + 1] != '"') return Fail();
    i += 2;
    const size_t start = i;
    while (i < n && IsNameByte(s[i])) ++i;
    if (i + 1 >= n || s[i] != '\\' || s[i + 1] != '"') return Fail();
    key = std::string_view(s + start, i - start);
    _pos = i + 2;
    return Expect(':');
}

bool EscapedJsonCursor::NextElement(bool& first) {
    if (TryConsume(']')) return false;
    if (!first && !Expect(',')) return false;
    first = false;
    return _ok;
}

bool EscapedJsonCursor::Finish() {
    if (Peek() != '"') return Fail();
    ++_pos;
    return true;
}

}  // namespace game
