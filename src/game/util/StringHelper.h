// StringHelper: small text operations (tests, display width, colour markup, number
// formatting, Chinese numerals, filtering, SHA-256).
//
// Texts are UTF-8. Where an operation counts or cuts "units" it counts UTF-16 code
// units of the decoded text (a character outside the BMP is two units), and it never
// cuts a character in half. A byte that is not valid UTF-8 counts as one unit of 128
// or more. Numbers are formatted culture-invariantly ("." decimal point, "," groups);
// decimal rounding is half away from zero on the exact value of the number.
// A missing text is the empty string.
// All functions are pure and may run on any thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/Math.h"

namespace game {

class StringHelper {
public:
    static constexpr const char* SpecificChar = "[ \\[ \\] \\^ \\-_*×――(^)$%~!/@#$…&%￥—+=<>《》|!！??？";
    static constexpr const char* EnglishOrNumberString =
        "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    static constexpr std::array<const char*, 10> intArr = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    static constexpr std::array<const char*, 10> strArr = {"零", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
    static constexpr std::array<const char*, 9> Chinese = {"", "十", "百", "千", "万", "十", "百", "千", "亿"};

    [[nodiscard]] static bool IsNullOrEmpty(const std::string& str) { return str.empty(); }
    [[nodiscard]] static bool isEmpty(const std::string& value) { return value.empty(); }
    [[nodiscard]] static bool Contains(const std::string& str, const std::string& value);
    // Display width: 2 per unit of code 128 or more, 1 per other unit.
    [[nodiscard]] static int Length(const std::string& str);
    // Drops trailing characters until Length(result) <= limitLen.
    [[nodiscard]] static std::string InputRevise(const std::string& str, int limitLen);
    // The parts between commas, empty parts kept ("" gives one empty part).
    [[nodiscard]] static std::vector<std::string> GetSplit(const std::string& reward);
    // Every occurrence replaced, left to right; an empty oldValue changes nothing.
    [[nodiscard]] static std::string Replace(const std::string& str, const std::string& oldValue,
                                             const std::string& newValue);
    // A character in U+4E00..U+9FA5 occurs.
    [[nodiscard]] static bool HasChinese(const std::string& str);
    // Only ASCII digits 0-9; the empty text counts.
    [[nodiscard]] static bool IsInteger(const std::string& s);
    [[nodiscard]] static bool IsEnglishOrNumber(const std::string& text);
    // "<color=#" + color + ">" + content + "</color>"; color is hex without "#".
    [[nodiscard]] static std::string ToColor(const std::string& content, const std::string& color);
    // The same with RRGGBB upper-case hex of the colour's channels (alpha dropped).
    [[nodiscard]] static std::string ToColor(const std::string& content, const engine::Color& color);
    // Format "0.##%": 0.5 -> "50%", 0.125 -> "12.5%".
    [[nodiscard]] static std::string ToPercentage(float f);
    // The plain text of f when it is an integer text, else ToPercentage (3 -> "3", 0.25 -> "25%").
    [[nodiscard]] static std::string ToNeedPercentage(float f);
    [[nodiscard]] static std::string ToF1(float f) { return FixedText(f, 1); }
    [[nodiscard]] static std::string ToF2(float f) { return FixedText(f, 2); }
    [[nodiscard]] static std::string ToF3(float f) { return FixedText(f, 3); }
    [[nodiscard]] static std::string ToNeedF1(float f);
    // Grouped thousands: 1234567 -> "1,234,567".
    [[nodiscard]] static std::string numberToThousands(int64_t value);
    // "1,234" -> 1234, "-12.00" -> -12; 0 for the empty text. Text that is not such a
    // number (or does not fit an int) logs an error naming it and gives 0; use
    // TryThousandthToNumber to tell failure from 0.
    [[nodiscard]] static int thousandthToNumber(const std::string& value);
    [[nodiscard]] static bool TryThousandthToNumber(const std::string& value, int& out);
    [[nodiscard]] static std::string RemoveAllSpaces(const std::string& str);
    // For i = 0.. in turn, every "{i}" replaced by args[i]; other placeholders stay.
    [[nodiscard]] static std::string ToFormat(const std::string& str, const std::vector<std::string>& args);
    template <typename... T>
    [[nodiscard]] static std::string ToFormat(const std::string& str, const T&... args) {
        return ToFormat(str, std::vector<std::string>{Text(args)...});
    }
    [[nodiscard]] static std::string RemoverSpecificChar(const std::string& word);
    // Positional numeral, every digit with its place word: 10 -> "一十零". Defined for
    // 0..999999999; outside that range the decimal text is returned and an error logged.
    [[nodiscard]] static std::string ToChinese(int num);
    // Every backslash + "n" pair replaced by a line break.
    [[nodiscard]] static std::string ReplaceLine(const std::string& str);
    // SHA-256 of the bytes as 64 lower-case hex digits.
    [[nodiscard]] static std::string sha256(const std::string& randomString);
    [[nodiscard]] static std::string ToResPath(const std::string& resName) {
        return "Prefab/Effect/PinballCombo/" + resName;
    }

    // The culture-invariant shortest text of a number ("3", "0.25", "1e+10").
    [[nodiscard]] static std::string Text(float v);
    [[nodiscard]] static std::string Text(double v);
    [[nodiscard]] static std::string Text(const std::string& v) { return v; }
    [[nodiscard]] static std::string Text(const char* v) { return v ? v : ""; }
    template <typename T, typename = std::enable_if_t<std::is_integral_v<T>>>
    [[nodiscard]] static std::string Text(T v) {
        if constexpr (std::is_same_v<T, bool>) return v ? "True" : "False";
        else return std::to_string(v);
    }

private:
    [[nodiscard]] static std::string FixedText(float f, int decimals);
};

}  // namespace game
