/*
 * Checks StringHelper's text helpers: character tests, display width and trimming, replacing and
 * formatting, number texts, Chinese numerals and SHA-256. Most tests walk a table of inputs and
 * expected results, and the rows concentrate on limits and odd input. Where a helper reports bad
 * input, a LogCapture is made just before the call, so the error is checked together with the
 * fallback value. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Log.h"
#include "game/util/StringHelper.h"

using game::StringHelper;

TEST(StringHelper, TextTests) {
    struct Case {
        std::string text;
        bool integer, englishOrNumber, chinese;
    };
    // The empty text passes both character tests because nothing in it breaks them. IsInteger
    // takes ASCII digits only, with no sign, point, line break or full-width digit. One Chinese
    // character is enough for HasChinese; 龥 is U+9FA5, the end of the commonly used range.
    const Case cases[] = {
        {"", true, true, false},       {"12", true, true, false},     {"1.5", false, false, false},
        {"-3", false, false, false},   {"ab9Z", false, true, false},  {"a中", false, false, true},
        {"１２", false, false, false}, {"12\n", false, false, false}, {"龥", false, false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StringHelper::IsInteger(c.text), c.integer) << c.text;
        EXPECT_EQ(StringHelper::IsEnglishOrNumber(c.text), c.englishOrNumber) << c.text;
        EXPECT_EQ(StringHelper::HasChinese(c.text), c.chinese) << c.text;
    }
    EXPECT_TRUE(StringHelper::IsNullOrEmpty(""));
    EXPECT_FALSE(StringHelper::isEmpty(" "));
    EXPECT_TRUE(StringHelper::Contains("prayer", "aye"));
}

TEST(StringHelper, WidthAndRevisionNeverCutACharacter) {
    struct Case {
        std::string text;
        int width;
        int limit;
        std::string revised;
    };
    // ASCII counts 1 and a Chinese character 2, so \"abc中文\" is 3 + 2 + 2 = 7. With limit 4 one
    // column is left after \"abc\", too few for 中, so trimming stops there. It also stops at the
    // emoji, which needs 4, instead of skipping it and keeping the x.
    const Case cases[] = {
        {"a中", 3, 3, "a中"}, {"abc中文", 7, 5, "abc中"}, {"abc中文", 7, 4, "abc"},
        {"", 0, 0, ""},       {"😀x", 5, 2, ""},  // outside the BMP: two units of 2 each
        {"ab", 2, -1, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StringHelper::Length(c.text), c.width) << c.text;
        EXPECT_EQ(StringHelper::InputRevise(c.text, c.limit), c.revised) << c.text << " limit " << c.limit;
    }
}

TEST(StringHelper, SplitReplaceAndFormat) {
    EXPECT_EQ(StringHelper::GetSplit("1,,2"), (std::vector<std::string>{"1", "", "2"}));
    // Splitting never gives an empty list: a text without a separator, even an empty one, is one
    // piece.
    EXPECT_EQ(StringHelper::GetSplit(""), (std::vector<std::string>{""}));
    EXPECT_EQ(StringHelper::Replace("a-b-a", "a", "xy"), "xy-b-xy");
    // Matches are taken from the left and don't overlap, and the inserted text isn't searched
    // again.
    EXPECT_EQ(StringHelper::Replace("aaa", "aa", "b"), "ba");
    EXPECT_EQ(StringHelper::ToFormat("{0}-{1}-{0}", "a", "b"), "a-b-a");
    // A placeholder with no matching argument stays in the text as it is.
    EXPECT_EQ(StringHelper::ToFormat("{2}", "a"), "{2}");
    EXPECT_EQ(StringHelper::ToFormat("{0}/{1}", 3, 2.5f), "3/2.5");
    EXPECT_EQ(StringHelper::ToFormat("", "a"), "");
    EXPECT_EQ(StringHelper::RemoveAllSpaces(" a b  c "), "abc");
    // The input holds a backslash and an n, not a line break; the pair becomes a real one.
    EXPECT_EQ(StringHelper::ReplaceLine("one\\ntwo"), "one\ntwo");
    EXPECT_EQ(StringHelper::RemoverSpecificChar("你好，世界！ (a_b)·“c”—d…e:f`g\"h\\i"), "你好世界abcdefgh\\i");
    EXPECT_EQ(StringHelper::ToResPath("Combo1"), "Prefab/Effect/PinballCombo/Combo1");
}

TEST(StringHelper, ColourMarkup) {
    EXPECT_EQ(StringHelper::ToColor("hi", "FF0000"), "<color=#FF0000>hi</color>");
    // Alpha is left out, and 0.5 * 255 = 127.5 rounds up to 128, which is 80 in hex.
    EXPECT_EQ(StringHelper::ToColor("hi", engine::Color{1, 0.5f, 0, 0.2f}), "<color=#FF8000>hi</color>");
}

TEST(StringHelper, NumberFormats) {
    struct Case {
        float f;
        const char* percentage;
        const char* needPercentage;
        const char* f1;
        const char* f2;
        const char* f3;
        const char* needF1;
    };
    // Ties round away from zero: 0.25 gives 0.3 and -1.25 gives -1.3, where printf's usual
    // rounding to even would give 0.2 and -1.2. The need forms print whole values plainly, so 3 is
    // \"3\" and not \"300%\". They test the value before rounding, which is why 9.99 becomes
    // \"10.0\" and not \"10\".
    const Case cases[] = {
        {0.5f, "50%", "50%", "0.5", "0.50", "0.500", "0.5"},
        {0.125f, "12.5%", "12.5%", "0.1", "0.13", "0.125", "0.1"},
        {3.f, "300%", "3", "3.0", "3.00", "3.000", "3"},
        {1.f, "100%", "1", "1.0", "1.00", "1.000", "1"},
        {0.25f, "25%", "25%", "0.3", "0.25", "0.250", "0.3"},
        {0.f, "0%", "0", "0.0", "0.00", "0.000", "0"},
        {-1.25f, "-125%", "-125%", "-1.3", "-1.25", "-1.250", "-1.3"},
        {0.1f, "10%", "10%", "0.1", "0.10", "0.100", "0.1"},
        {0.33333f, "33.33%", "33.33%", "0.3", "0.33", "0.333", "0.3"},
        {9.99f, "999%", "999%", "10.0", "9.99", "9.990", "10.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.f);
        EXPECT_EQ(StringHelper::ToPercentage(c.f), c.percentage);
        EXPECT_EQ(StringHelper::ToNeedPercentage(c.f), c.needPercentage);
        EXPECT_EQ(StringHelper::ToF1(c.f), c.f1);
        EXPECT_EQ(StringHelper::ToF2(c.f), c.f2);
        EXPECT_EQ(StringHelper::ToF3(c.f), c.f3);
        EXPECT_EQ(StringHelper::ToNeedF1(c.f), c.needF1);
    }
}

TEST(StringHelper, ThousandsBothWays) {
    struct Out {
        int64_t value;
        const char* text;
    };
    // INT64_MIN has no positive counterpart in 64 bits, so the digits can't be had by simply
    // negating the value.
    for (auto [value, text] : {Out{1234567, "1,234,567"}, Out{0, "0"}, Out{999, "999"}, Out{1000, "1,000"},
                               Out{-1234, "-1,234"}, Out{INT64_MIN, "-9,223,372,036,854,775,808"}})
        EXPECT_EQ(StringHelper::numberToThousands(value), text);

    struct In {
        const char* text;
        bool ok;
        int value;
    };
    // Commas are dropped wherever they follow a digit, so \"1,2,3\" is 123, but a leading one is
    // refused. A fraction passes only if it is zero. Both ends of the int range are accepted and
    // one past the top is not.
    const In cases[] = {
        {"", true, 0},
        {"1,234", true, 1234},
        {"-12.00", true, -12},
        {"+7", true, 7},
        {"1,2,3", true, 123},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1},
        {"1.5", false, 0},
        {"abc", false, 0},
        {",1", false, 0},
        {" 1", false, 0},
        {"2147483648", false, 0},
        {"-", false, 0},
        {"1e3", false, 0},
    };
    for (const auto& c : cases) {
        // Starts at a value no row expects, which proves that the call writes out on failure too,
        // setting it to 0.
        int out = -99;
        EXPECT_EQ(StringHelper::TryThousandthToNumber(c.text, out), c.ok) << c.text;
        EXPECT_EQ(out, c.value) << c.text;
    }
    engine::LogCapture log;
    // A bad text isn't read up to its first wrong character. The result 0 is also a valid number,
    // so only the log tells the two apart.
    EXPECT_EQ(StringHelper::thousandthToNumber("12x"), 0);
    EXPECT_EQ(log.Count(engine::LogLevel::Error, "StringHelper.thousandthToNumber: not a whole number: \"12x\""), 1);
}

TEST(StringHelper, ChineseNumerals) {
    struct Case {
        int num;
        const char* text;
    };
    // Every place below the highest is spoken, zeros included: 105 is one hundred, zero tens,
    // five. Changing this to everyday Chinese would break these rows.
    for (auto [num, text] :
         {Case{0, "零"}, Case{7, "七"}, Case{12, "一十二"}, Case{10, "一十零"}, Case{105, "一百零十五"},
          Case{2000, "二千零百零十零"}, Case{123456789, "一亿二千三百四十五万六千七百八十九"}})
        EXPECT_EQ(StringHelper::ToChinese(num), text) << num;
    engine::LogCapture log;
    EXPECT_EQ(StringHelper::ToChinese(-3), "-3");
    // The first value above the supported range; like a negative one, it comes back as plain
    // digits with an error.
    EXPECT_EQ(StringHelper::ToChinese(1000000000), "1000000000");
    EXPECT_EQ(log.CountContaining(engine::LogLevel::Error, "outside 0..999999999"), 2);
}

TEST(StringHelper, Sha256Digest) {
    // Published digests of the algorithm, which also fix the output as 64 lower-case hex digits.
    EXPECT_EQ(StringHelper::sha256(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(StringHelper::sha256("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}
