/*
 * Turns typed text into an accepted name or a refusal. CheckAccountName trims the ends, then walks
 * the rest one code point at a time: DecodeUtf8 advances the index, IsAllowed judges the result,
 * and IsEmoji is asked only about rejected characters, to pick the message. The first problem
 * found ends the check, so a bad character is reported ahead of excess length.
 */
#include "store/AccountName.h"

#include <cstdint>
#include <cstdio>

namespace store {
namespace {

// Pictographs, dingbats, flags, keycaps and the joiners and selectors that build emoji.
bool IsEmoji(char32_t c) {
    return (c >= 0x1F000 && c <= 0x1FAFF) || (c >= 0x2600 && c <= 0x27BF) || (c >= 0x2B00 && c <= 0x2BFF) ||
           (c >= 0xFE00 && c <= 0xFE0F) || c == 0x200D || c == 0x20E3 || (c >= 0xE0020 && c <= 0xE007F);
}

// Decodes one UTF-8 sequence at `i`; false for invalid, overlong or surrogate forms.
bool DecodeUtf8(const std::string& s, size_t& i, char32_t& out) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char b0 = byte(i);
    // The lead byte's high bits give the length; 0 marks a stray continuation byte or an
    // impossible lead.
    int length = b0 < 0x80 ? 1 : (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : (b0 >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + length > s.size()) return false;
    char32_t cp = length == 1 ? b0 : length == 2 ? (b0 & 0x1F) : length == 3 ? (b0 & 0x0F) : (b0 & 0x07);
    for (int k = 1; k < length; ++k) {
        unsigned char b = byte(i + k);
        if ((b >> 6) != 0x2) return false;
        // Each continuation byte adds six bits: E4 BD A0 starts as 4, becomes 0x13D, then 0x4F60.
        cp = (cp << 6) | (b & 0x3F);
    }
    // Indexed by length, the smallest value that needs that many bytes. C0 80 decodes to 0, below
    // 0x80, and is refused as overlong.
    static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    // `i` and `out` change only on success.
    i += length;
    out = cp;
    return true;
}

bool IsAllowed(char32_t c) {
    if (c < 0x80) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '_' ||
               c == '-' || c == '.';
    }
    struct Range {
        char32_t first, last;
    };
    // Letters (and the digits of scripts with their own) of the common scripts.
    static constexpr Range kLetters[] = {
        {0x00C0, 0x00D6}, {0x00D8, 0x00F6}, {0x00F8, 0x024F}, {0x0386, 0x0386}, {0x0388, 0x03FF},   {0x0400, 0x0481},
        {0x048A, 0x052F}, {0x0531, 0x0556}, {0x0561, 0x0587}, {0x05D0, 0x05EA}, {0x0620, 0x064A},   {0x0660, 0x0669},
        {0x0904, 0x0939}, {0x0966, 0x096F}, {0x0E01, 0x0E30}, {0x0E50, 0x0E59}, {0x1100, 0x11FF},   {0x1E00, 0x1EFF},
        {0x3041, 0x3096}, {0x30A1, 0x30FA}, {0x30FC, 0x30FC}, {0x3400, 0x4DBF}, {0x4E00, 0x9FFF},   {0xAC00, 0xD7A3},
        {0xF900, 0xFAFF}, {0xFF10, 0xFF19}, {0xFF21, 0xFF3A}, {0xFF41, 0xFF5A}, {0x20000, 0x2A6DF},
    };
    for (const Range& r : kLetters) {
        if (c >= r.first && c <= r.last) return true;
    }
    return false;
}

// Works on single bytes: those of multi-byte UTF-8 characters are 0x80 or above, so trimming can't
// cut into one. A full-width space (U+3000) therefore stays and is refused later.
bool IsTrimmed(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

AccountNameCheck CheckAccountName(const std::string& typed) {
    auto refuse = [](SheetText reason) {
        AccountNameCheck check;
        // Plain() has to be read before `reason` is moved from.
        check.error = reason.Plain();
        check.reason = std::move(reason);
        return check;
    };
    size_t begin = 0, end = typed.size();
    while (begin < end && IsTrimmed(typed[begin])) ++begin;
    while (end > begin && IsTrimmed(typed[end - 1])) --end;
    std::string name = typed.substr(begin, end - begin);
    if (name.empty()) return refuse(SheetText::Phrase(AccountNameMessage::Empty));

    int count = 0;
    for (size_t i = 0; i < name.size();) {
        size_t at = i;
        char32_t c = 0;
        if (!DecodeUtf8(name, i, c)) return refuse(SheetText::Phrase(AccountNameMessage::NotUtf8));
        if (!IsAllowed(c)) {
            // Positions count from 1 in the trimmed name, in code points: a keycap "1" typed as 31
            // FE0F 20E3 passes its digit and is refused at position 2.
            SheetText position = SheetText::Literal(std::to_string(count + 1));
            if (c < 0x20 || c == 0x7F)
                return refuse(SheetText::Phrase(AccountNameMessage::ControlCharacter, {position}));
            // The font has no emoji: quoting one would show an empty box, so say what it is.
            if (IsEmoji(c)) return refuse(SheetText::Phrase(AccountNameMessage::Emoji, {position}));
            // `i` is already past the character, so `at` to `i` spans exactly its bytes.
            return refuse(SheetText::Phrase(AccountNameMessage::BadCharacter,
                                            {SheetText::Literal(name.substr(at, i - at)), position}));
        }
        ++count;
    }
    if (count > kAccountNameMaxChars) {
        return refuse(
            SheetText::Phrase(AccountNameMessage::TooLong, {SheetText::Literal(std::to_string(kAccountNameMaxChars))}));
    }
    AccountNameCheck check;
    check.name = std::move(name);
    return check;
}

}  // namespace store
