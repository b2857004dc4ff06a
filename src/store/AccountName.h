// AccountName: the rule for the names typed into the store's sign-in sheet.
//
// A name is trimmed of spaces, tabs and line breaks at both ends, then must be 1 to 32
// characters (Unicode code points) of valid UTF-8, each a letter or digit (ASCII, or a
// letter of the Latin, Greek, Cyrillic, Armenian, Hebrew, Arabic, Devanagari, Thai,
// Hangul, kana or CJK blocks, full-width letters and digits), a space, '_', '-' or '.'.
// Anything else is refused with a message (Chinese) naming what was wrong.
#pragma once

#include <optional>
#include <string>

namespace store {

struct AccountNameCheck {
    std::optional<std::string> name;  // the trimmed name when accepted
    std::string error;                // why not, when refused
};

[[nodiscard]] AccountNameCheck CheckAccountName(const std::string& typed);

inline constexpr int kAccountNameMaxChars = 32;

}  // namespace store
