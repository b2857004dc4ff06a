/*
 * Checks a JSON reader that refuses nesting past 64 levels: where it stops, how it reports a
 * failure, and that it matches nlohmann's own parser on a set of good and bad texts. Tables of
 * texts go through ParseBoundedJson, whose result is empty on failure, while a JsonReadError
 * receives the message, a zero-based offset, the key path and a flag for excess depth. The last
 * test covers Excerpt, which shortens long text by bytes.
 */
#include "engine/BoundedJson.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using engine::JsonReadError;
using engine::ParseBoundedJson;

// Each level opens with the five characters {"k":, so level n starts at offset 5 * (n - 1). With
// 65 levels the first brace past the bound is at 320, the 64 * 5 the table below expects.
std::string NestedObjects(int levels) {
    std::string text;
    for (int i = 0; i < levels; ++i) text += "{\"k\":";
    return text + "1" + std::string(levels, '}');
}

TEST(BoundedJson, RefusesNestingPastTheBoundWhereverItIs) {
    const std::string atBound = std::string(64, '[') + std::string(64, ']');
    struct Case {
        const char* what;
        std::string text;
        bool ok;
        size_t offset;  // where a refusal is reported
    } cases[] = {
        {"arrays at the bound", atBound, true, 0},
        {"arrays one past", "[" + atBound + "]", false, 64},
        {"objects at the bound", NestedObjects(64), true, 0},
        {"objects one past", NestedObjects(65), false, 64 * 5},
        {"objects mixed in", R"({"a":)" + std::string(64, '[') + std::string(64, ']') + "}", false, 68},
        {"brackets in strings do not count", "[\"" + std::string(1000, '[') + "\\\"[\"]", true, 0},
        {"100,000 deep", std::string(100000, '[') + std::string(100000, ']'), false, 64},
        {"deep and cut short", std::string(100000, '['), false, 64},
    };
    // Arrays and objects count together: behind {"a": the 64th bracket is level 65, at offset 5 +
    // 63 = 68. The 100,000 deep texts are refused at offset 64 whether closed or not, so depth is
    // reported ahead of missing ends.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        JsonReadError error;
        auto parsed = ParseBoundedJson<nlohmann::ordered_json>(c.text, &error);
        EXPECT_EQ(parsed.has_value(), c.ok) << error.what;
        if (!c.ok) {
            EXPECT_TRUE(error.tooDeep);
            EXPECT_EQ(error.what, "nested deeper than 64 levels");
            EXPECT_EQ(error.offset, c.offset);
        }
    }
}

TEST(BoundedJson, OtherFailuresNameTheirLineAndKey) {
    struct Case {
        const char* text;
        int line;
        const char* key;
        const char* whatPart;
    } cases[] = {
        {"{\n\"a\": 1,\n\"b\": }", 3, "b", "syntax error"},
        {"{\"outer\": {\"inner\": 1e400}}", 1, "outer.inner", "a number out of range"},
        {"[1, -1e999]", 1, "", "a number out of range"},
        {"", 1, "", "unexpected end of input"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        JsonReadError error;
        EXPECT_FALSE(ParseBoundedJson<nlohmann::json>(c.text, &error));
        EXPECT_FALSE(error.tooDeep);
        EXPECT_EQ(error.Line(c.text), c.line);
        // The key is the path of member names joined by dots. Array elements add nothing to it, so
        // the bad number in [1, -1e999] has an empty key.
        EXPECT_EQ(error.key, c.key);
        EXPECT_NE(error.what.find(c.whatPart), std::string::npos) << error.what;
    }
}

TEST(BoundedJson, GivesWhatTheParserItselfGivesValuesMessagesAndOffsets) {
    const char* texts[] = {
        R"({"b": [1, 2.5, -3, 18446744073709551615], "a": {"x": null, "y": true}, "b": "again"})",
        R"(["\u00e9\ud83d\ude00", "", {}, [], 0, -0.0, 1e-400])",
        "  7  ",
        "{\"a\": 1,}",
        "[1 2]",
        "[1] x",
        "{\"k\": tru}",
        "\"unterminated",
        "\"bad \xff utf-8\"",
        "{\"a\"",
        "[01]",
        "",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        JsonReadError error;
        const auto bounded = ParseBoundedJson<nlohmann::ordered_json>(text, &error);
        try {
            const auto plain = nlohmann::ordered_json::parse(text);
            ASSERT_TRUE(bounded.has_value()) << error.what;
            EXPECT_EQ(*bounded, plain);
            // Equality treats -0.0 and 0.0 as the same number, so the dumped text is compared as
            // well.
            EXPECT_EQ(bounded->dump(), plain.dump()) << "the same members in the same order";
        } catch (const nlohmann::json::parse_error& e) {
            ASSERT_FALSE(bounded.has_value());
            EXPECT_EQ(error.what, e.what());
            // The parser counts bytes from 1 and offset counts from 0; byte 0 is kept as it is
            // because the unsigned subtraction would wrap.
            EXPECT_EQ(error.offset, e.byte == 0 ? 0 : e.byte - 1);
        }
    }
}

TEST(BoundedJson, ExcerptsStayShortAndWholeCharacters) {
    EXPECT_EQ(engine::Excerpt("short"), "short");
    const std::string huge(1000000, 'x');
    EXPECT_EQ(engine::Excerpt(huge), std::string(120, 'x') + "... (1000000 bytes)");
    // "é" is two bytes: a cut through it moves back to its start.
    EXPECT_EQ(engine::Excerpt("abcé", 4), "abc... (5 bytes)");
}

}  // namespace
