/*
 * Measures, cuts, filters and formats UTF-8 text and turns numbers into display text. Operations
 * that judge characters first run Decode, which keeps the byte range of each code point, so they
 * can decide by code point and still cut or copy the original bytes. Fixed-decimal and percentage
 * texts take a float through Exact into a digit string, round that string and let FixedFromDecimal
 * place the point, so no binary arithmetic disturbs the rounding. Nothing here keeps state between
 * calls.
 */
#include "game/util/StringHelper.h"
#include "engine/Crypto.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/Log.h"

namespace game {

namespace {

// [SECTION] UTF-8 decoding

struct CodePoint {
    uint32_t value;     // U+FFFD for an invalid byte
    std::size_t begin;  // byte offset in the text
    std::size_t size;   // bytes
};

// Splits the text into code points whose byte ranges cover it in order without gaps. The lead byte
// gives the length and the top bits, and each continuation byte adds six more: C3 A9 starts with
// 3, then 3 << 6 | 0x29 = 0xE9.
std::vector<CodePoint> Decode(const std::string& text) {
    std::vector<CodePoint> out;
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        // A sequence cut off by the end of the text fails here, before the loop could read past
        // the last byte.
        bool ok = len > 0 && i + len <= n;
        for (std::size_t k = 1; ok && k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) ok = false;
            else cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // Only one byte is given up, so a good character after a broken lead byte survives: E4
        // followed by 'A' gives U+FFFD and then 'A'.
        if (!ok) {
            out.push_back({0xFFFD, i, 1});
            ++i;
            continue;
        }
        out.push_back({cp, i, len});
        i += len;
    }
    return out;
}

int Utf16Units(uint32_t cp) { return cp >= 0x10000 ? 2 : 1; }
// ASCII is 1 wide, a character such as 中 is 2, and one outside the BMP is 4.
int DisplayWidth(uint32_t cp) { return cp < 128 ? 1 : 2 * Utf16Units(cp); }

// [SECTION] Decimal rounding

// The exact magnitude as D[0].D[1]D[2]... x 10^exponent.
struct Decimal {
    bool negative = false;
    std::string digits;
    int exponent = 0;
};

// The 121 significant digits printed are enough to hold any float exactly; 0.125 becomes digits
// "1250..." with exponent -1. The value must be finite, because "inf" and "nan" have no 'e' to
// find, so callers test that first.
Decimal Exact(double v) {
    char buf[200];
    std::snprintf(buf, sizeof buf, "%.120e", std::fabs(v));
    Decimal d;
    d.negative = std::signbit(v);
    const std::string text = buf;
    const std::size_t e = text.find('e');
    for (std::size_t i = 0; i < e; ++i)
        if (text[i] != '.') d.digits += text[i];
    d.exponent = std::atoi(text.c_str() + e + 1);
    return d;
}

// Adds one to a string of decimal digits; true when it grew by a digit.
bool Increment(std::string& digits) {
    // The carry runs leftwards through the nines: "199" becomes "200" in place, while "99" becomes
    // "00" and leaves the loop to get its leading 1.
    for (std::size_t i = digits.size(); i-- > 0;) {
        if (digits[i] == '9') {
            digits[i] = '0';
        } else {
            ++digits[i];
            return false;
        }
    }
    digits.insert(digits.begin(), '1');
    return true;
}

void RoundSignificant(Decimal& d, std::size_t count) {
    if (d.digits.size() <= count) return;
    const bool up = d.digits[count] >= '5';
    d.digits.resize(count);
    // When the carry adds a digit, the last zero is dropped and the exponent raised to keep the
    // count: 9.9999996 at 7 digits becomes "1000000" with exponent 1.
    if (up && Increment(d.digits)) {
        d.digits.pop_back();
        ++d.exponent;
    }
}

// round(|value| x 10^decimals), half away from zero, as a digit string.
std::string ScaledInteger(const Decimal& d, int decimals) {
    // The number of leading digits that end up in the integer. For 0.25 and one decimal it is -1 +
    // 1 + 1 = 1, so "2" is kept and the following 5 rounds it up to "3".
    const int keep = d.exponent + decimals + 1;
    // With keep at 0 the first digit is the tenths of the last place and alone decides between 0
    // and 1. Below 0 the value is under a tenth of that place and gives 0.
    if (keep <= 0) return (keep == 0 && !d.digits.empty() && d.digits[0] >= '5') ? "1" : "0";
    std::string n = d.digits.substr(0, std::min<std::size_t>(static_cast<std::size_t>(keep), d.digits.size()));
    // Digits shortened by RoundSignificant can be fewer than the places wanted, so the missing
    // ones are filled with zeros.
    n.append(static_cast<std::size_t>(keep) - n.size(), '0');
    if (static_cast<std::size_t>(keep) < d.digits.size() && d.digits[static_cast<std::size_t>(keep)] >= '5')
        Increment(n);
    return n;
}

std::string FixedFromDecimal(const Decimal& d, int decimals, bool trimZeros) {
    std::string n = ScaledInteger(d, decimals);
    // At least one digit must stand before the point: "5" with two decimals is padded to "005" and
    // splits into "0" and "05".
    if (n.size() < static_cast<std::size_t>(decimals) + 1) n.insert(0, decimals + 1 - n.size(), '0');
    std::string whole = n.substr(0, n.size() - static_cast<std::size_t>(decimals));
    std::string frac = n.substr(n.size() - static_cast<std::size_t>(decimals));
    // The cap at size - 1 leaves one zero when the whole part has nothing else: a percentage of 0
    // arrives as "000" and becomes "0".
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size() - 1));
    if (trimZeros)
        while (!frac.empty() && frac.back() == '0') frac.pop_back();
    // The sign is judged after rounding, so -0.04 with one decimal gives "0.0" and not "-0.0".
    const bool zero = std::all_of(n.begin(), n.end(), [](char c) { return c == '0'; });
    std::string out = (d.negative && !zero) ? "-" : "";
    out += whole;
    if (!frac.empty()) out += "." + frac;
    return out;
}

}  // namespace

// [SECTION] Tests and widths

bool StringHelper::Contains(const std::string& str, const std::string& value) {
    return str.find(value) != std::string::npos;
}

int StringHelper::Length(const std::string& str) {
    int width = 0;
    for (const auto& cp : Decode(str)) width += DisplayWidth(cp.value);
    return width;
}

std::string StringHelper::InputRevise(const std::string& str, int limitLen) {
    const auto cps = Decode(str);
    int width = 0;
    for (const auto& cp : cps) width += DisplayWidth(cp.value);
    std::size_t count = cps.size();
    // Whole characters are dropped from the end, so "ab中" (width 4) with limit 3 becomes "ab". A
    // negative limit empties the text.
    while (count > 0 && width > limitLen) {
        --count;
        width -= DisplayWidth(cps[count].value);
    }
    // The cut falls at the end byte of the last kept character, which keeps the result on a
    // character boundary.
    return count == cps.size() ? str : str.substr(0, count == 0 ? 0 : cps[count - 1].begin + cps[count - 1].size);
}

std::vector<std::string> StringHelper::GetSplit(const std::string& reward) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = reward.find(',', start);
        // Without a further comma the length is huge and substr clamps it to the rest. A trailing
        // comma leaves start at the end of the text, which yields a last empty part.
        parts.push_back(reward.substr(start, comma - start));
        if (comma == std::string::npos) return parts;
        start = comma + 1;
    }
}

std::string StringHelper::Replace(const std::string& str, const std::string& oldValue, const std::string& newValue) {
    // An empty search text would match at start forever without advancing.
    if (oldValue.empty()) return str;
    std::string out;
    std::size_t start = 0;
    // The search resumes behind the match in the source, so inserted text is not searched again:
    // "aaa" with "aa" -> "b" gives "ba".
    for (std::size_t at; (at = str.find(oldValue, start)) != std::string::npos; start = at + oldValue.size())
        out += str.substr(start, at - start) + newValue;
    return out + str.substr(start);
}

bool StringHelper::HasChinese(const std::string& str) {
    for (const auto& cp : Decode(str))
        if (cp.value >= 0x4E00 && cp.value <= 0x9FA5) return true;
    return false;
}

// A sign, a point or an exponent makes the text fail; ToNeedPercentage and ToNeedF1 choose their
// format by this.
bool StringHelper::IsInteger(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Works byte by byte, which suffices because bytes of non-ASCII characters are not in the allowed
// set. The empty text passes.
bool StringHelper::IsEnglishOrNumber(const std::string& text) {
    const std::string allowed = EnglishOrNumberString;
    return std::all_of(text.begin(), text.end(), [&allowed](char c) { return allowed.find(c) != std::string::npos; });
}

// [SECTION] Markup and numbers

std::string StringHelper::ToColor(const std::string& content, const std::string& color) {
    return "<color=#" + color + ">" + content + "</color>";
}

std::string StringHelper::ToColor(const std::string& content, const engine::Color& color) {
    auto channel = [](float v) {
        // NaN is replaced first because clamp would let it through to lround. The range 0..1 keeps
        // a channel to two hex digits, so the six digits and the terminator fit in hex; 0.5 gives
        // 128, "80".
        const float clamped = std::clamp(std::isnan(v) ? 0.f : v, 0.f, 1.f);
        return static_cast<unsigned>(std::lround(clamped * 255.f));
    };
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02X%02X%02X", channel(color.r), channel(color.g), channel(color.b));
    return ToColor(content, std::string(hex));
}

// Needs its own overload: the shortest text is found for float precision, so 0.1f gives "0.1",
// while widened to double it would show its extra digits.
std::string StringHelper::Text(float v) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : std::string();
}

std::string StringHelper::Text(double v) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : std::string();
}

std::string StringHelper::ToPercentage(float f) {
    // Infinities and NaN cannot pass through Exact, so they take the plain text with a percent
    // sign.
    if (!std::isfinite(f)) return Text(f * 100.f) + "%";
    // A custom pattern sees a float through its 7 significant digits first.
    Decimal d = Exact(f);
    // This can change the result: 1.00005f is really 1.00004994..., which becomes 1.000050 here
    // and prints as "100.01%", where the exact digits would give "100%".
    RoundSignificant(d, 7);
    // Moving the exponent multiplies by 100 without the rounding error of a float product.
    d.exponent += 2;
    return FixedFromDecimal(d, 2, true) + "%";
}

std::string StringHelper::ToNeedPercentage(float f) {
    const std::string text = Text(f);
    return IsInteger(text) ? text : ToPercentage(f);
}

// Rounds the exact value of the float, without the 7-digit step of ToPercentage: 0.35f lies just
// below 0.35, so one decimal gives "0.3".
std::string StringHelper::FixedText(float f, int decimals) {
    if (!std::isfinite(f)) return Text(f);
    return FixedFromDecimal(Exact(f), decimals, false);
}

std::string StringHelper::ToNeedF1(float f) {
    const std::string text = Text(f);
    return IsInteger(text) ? text : ToF1(f);
}

std::string StringHelper::numberToThousands(int64_t value) {
    const bool negative = value < 0;
    // Through unsigned so that the minimum has a magnitude.
    const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    const std::string digits = std::to_string(magnitude);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits still to come form whole groups. The i > 0 test stops
        // "123456" from starting with one.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return negative ? "-" + out : out;
}

// On failure out is left at 0. The fraction may hold zeros only, and ".0" and "5." are accepted
// because one digit on either side of the point is enough.
bool StringHelper::TryThousandthToNumber(const std::string& value, int& out) {
    out = 0;
    if (value.empty()) return true;
    std::size_t i = 0;
    bool negative = false;
    if (value[i] == '+' || value[i] == '-') negative = value[i++] == '-';
    int64_t magnitude = 0;
    bool anyDigit = false;
    for (; i < value.size() && (value[i] == ',' || (value[i] >= '0' && value[i] <= '9')); ++i) {
        // After the first digit a comma is skipped wherever it stands, so "12,34" reads as 1234.
        if (value[i] == ',') {
            if (!anyDigit) return false;  // groups follow digits
            continue;
        }
        anyDigit = true;
        magnitude = magnitude * 10 + (value[i] - '0');
        // Checking after each digit keeps the 64-bit product from overflowing on long input. The +
        // 1 admits the magnitude of the smallest int; the range test below then refuses it without
        // a minus sign.
        if (magnitude > int64_t{std::numeric_limits<int>::max()} + 1) return false;
    }
    if (i < value.size() && value[i] == '.') {
        for (++i; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
            anyDigit = true;
            if (value[i] != '0') return false;  // a fraction does not fit an int
        }
    }
    if (i != value.size() || !anyDigit) return false;
    const int64_t signedValue = negative ? -magnitude : magnitude;
    if (signedValue > std::numeric_limits<int>::max() || signedValue < std::numeric_limits<int>::min()) return false;
    out = static_cast<int>(signedValue);
    return true;
}

int StringHelper::thousandthToNumber(const std::string& value) {
    int out = 0;
    if (!TryThousandthToNumber(value, out)) {
        engine::Log::Error("StringHelper.thousandthToNumber: not a whole number: \"" + value + "\"");
        return 0;
    }
    return out;
}

// [SECTION] Rewriting

std::string StringHelper::RemoveAllSpaces(const std::string& str) {
    std::string out = str;
    // Only the ASCII space goes; tabs, line breaks and the full-width space stay.
    out.erase(std::remove(out.begin(), out.end(), ' '), out.end());
    return out;
}

std::string StringHelper::ToFormat(const std::string& str, const std::vector<std::string>& args) {
    if (str.empty()) return str;
    std::string out = str;
    // Each pass searches the result of the previous one, so a "{1}" brought in by args[0] is
    // replaced by args[1] in turn.
    for (std::size_t i = 0; i < args.size(); ++i) out = Replace(out, "{" + std::to_string(i) + "}", args[i]);
    return out;
}

std::string StringHelper::RemoverSpecificChar(const std::string& word) {
    static constexpr uint32_t kRemoved[] = {
        ' ',    '[',    ']', '^',    '-', '_',    '*',    0xD7,   0x2015, '(',    ')',  '$',    '%',
        '~',    '!',    '/', '@',    '#', 0x2026, '&',    0xFFE5, 0x2014, '+',    '=',  '<',    '>',
        0x300A, 0x300B, '|', 0xFF01, '?', 0xFF1F, ':',    0xFF1A, 0x2022, '`',    0xB7, 0x3001, 0x3002,
        0xFF0C, 0xFF1B, ',', '.',    ';', '"',    0x2018, 0x2019, 0x201C, 0x201D,
    };
    std::string out;
    for (const auto& cp : Decode(word)) {
        // Kept characters are copied as their source bytes, so an invalid byte passes through
        // unchanged instead of turning into U+FFFD.
        if (std::find(std::begin(kRemoved), std::end(kRemoved), cp.value) == std::end(kRemoved))
            out.append(word, cp.begin, cp.size);
    }
    return out;
}

std::string StringHelper::ToChinese(int num) {
    const std::string text = std::to_string(num);
    // The size test also bounds the index into Chinese, which has one place word for each of nine
    // digits.
    if (num < 0 || text.size() > Chinese.size()) {
        engine::Log::Error("StringHelper.ToChinese: " + text + " is outside 0..999999999");
        return text;
    }
    std::string out;
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        out += strArr[static_cast<std::size_t>(text[i] - '0')];
        // The place word counts from the right, and zeros keep theirs: 105 gives "一百零十五".
        out += Chinese[n - 1 - i];
    }
    return out;
}

std::string StringHelper::ReplaceLine(const std::string& str) { return Replace(str, "\\n", "\n"); }

std::string StringHelper::sha256(const std::string& randomString) {
    const auto digest = engine::Sha256(randomString);
    if (!digest) {
        engine::Log::Error("StringHelper.sha256: the digest failed");
        return {};
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : *digest) {
        // The high half comes first, so byte 0x0A is written "0a".
        out += kHex[b >> 4];
        out += kHex[b & 0xF];
    }
    return out;
}

}  // namespace game
