/*
 * Runs tables of typed names through CheckAccountName and checks both halves of its result: `name`
 * holds the trimmed name when the input is accepted and is empty on refusal, when `error` holds
 * the reason.
 */
#include <gtest/gtest.h>

#include "store/AccountName.h"

using store::CheckAccountName;

TEST(AccountName, AcceptsLettersDigitsAndFewMarksOfAnyCommonScriptTrimmed) {
    struct Case {
        const char* typed;
        const char* name;
    };
    // The limit of 32 counts characters, not bytes: the last row is 32 Chinese characters, 96
    // bytes in UTF-8, and passes.
    const Case cases[] = {
        {"Ann", "Ann"},
        {"  小明\t\n", "小明"},
        {"a b_c-d.e9", "a b_c-d.e9"},
        {"Zoë Ñandú", "Zoë Ñandú"},
        {"Иван", "Иван"},
        {"さくら ミク", "さくら ミク"},
        {"김철수", "김철수"},
        {"１２３ＡＢＣ", "１２３ＡＢＣ"},
        {"12345678901234567890123456789012", "12345678901234567890123456789012"},
        {"一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二",
         "一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二"},
    };
    for (const Case& c : cases) {
        auto check = CheckAccountName(c.typed);
        ASSERT_TRUE(check.name) << c.typed << ": " << check.error;
        EXPECT_EQ(*check.name, c.name);
    }
}

TEST(AccountName, RefusesWithAReason) {
    struct Case {
        std::string typed;
        const char* reasonPart;
    };
    // Emoji positions count characters from 1, so the face after the five letters of "emoji" is
    // the 6th. One control character row splits its literal because "\x01b" would be read as a
    // single longer hex escape.
    const Case cases[] = {
        {"", "不能为空"},
        {"   \t", "不能为空"},
        {"123456789012345678901234567890123", "最多32个字符"},
        {"a'b", "“'”"},
        {"a;b", "“;”"},
        {"<script>", "“<”"},
        {"emoji😀", "不能含有表情符号（第6个字符）"},  // the font has none: named, not quoted
        {"🇨🇳", "不能含有表情符号（第1个字符）"},
        {"ok👍🏽", "不能含有表情符号（第3个字符）"},
        {"a☀", "不能含有表情符号（第2个字符）"},
        {"a\x01"
         "b",
         "控制字符"},
        {"a\tb", "控制字符"},
        {"中，文", "“，”"},
        {std::string("bad\xC3"), "UTF-8"},
        {std::string("\xC0\xAF"), "UTF-8"},      // overlong '/'
        {std::string("\xED\xA0\x80"), "UTF-8"},  // a surrogate
    };
    for (const Case& c : cases) {
        auto check = CheckAccountName(c.typed);
        EXPECT_FALSE(check.name) << c.typed;
        EXPECT_NE(check.error.find(c.reasonPart), std::string::npos) << c.typed << " -> " << check.error;
    }
}
