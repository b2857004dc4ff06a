// AccountName: the rule for the names typed into the store's sign-in sheet.
//
// A name is trimmed of spaces, tabs and line breaks at both ends, then must be 1 to 32
// characters (Unicode code points) of valid UTF-8, each a letter or digit (ASCII, or a
// letter of the Latin, Greek, Cyrillic, Armenian, Hebrew, Arabic, Devanagari, Thai,
// Hangul, kana or CJK blocks, full-width letters and digits), a space, '_', '-' or '.'.
// Anything else is refused with a message (Chinese) naming what was wrong, also given in
// parts (templates below, the character and its position as literals); an emoji is named
// as one rather than quoted (the game's font cannot draw it).
#pragma once

#include <optional>
#include <string>

#include "store/SheetText.h"

namespace store {

struct AccountNameCheck {
    std::optional<std::string> name;  // the trimmed name when accepted
    std::string error;                // why not, when refused (Chinese)
    SheetText reason;                 // the same in parts, for a sheet that phrases it
};

[[nodiscard]] AccountNameCheck CheckAccountName(const std::string& typed);

inline constexpr int kAccountNameMaxChars = 32;

namespace AccountNameMessage {
inline constexpr const char* Empty = "名字不能为空";
inline constexpr const char* NotUtf8 = "名字不是有效的 UTF-8 文本";
inline constexpr const char* BadCharacter = "名字含有不允许的字符“{0}”（第{1}个字符）";
inline constexpr const char* ControlCharacter = "名字含有控制字符（第{0}个字符）";
inline constexpr const char* Emoji = "名字不能含有表情符号（第{0}个字符）";
inline constexpr const char* TooLong = "名字最多{0}个字符";
}  // namespace AccountNameMessage

}  // namespace store
