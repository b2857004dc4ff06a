/*
 * Feeds SVG text to SvgNaturalSize and SvgResizedTo and checks the size read from the root tag,
 * then the rewritten tag and the untouched content behind it.
 */
#include "engine/backend/SvgResize.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace engine;

TEST(SvgResize, NaturalSizeFromTheRootElement) {
    struct Case {
        const char* svg;
        std::optional<Vec2i> size;
    };
    // A size needs both attributes, quoted, positive and in pixels, inside a closed svg tag; 12.5
    // rounds up to 13. The svg inside the XML comment and the longer name svgx are passed over.
    const Case cases[] = {
        {"<svg xmlns='http://www.w3.org/2000/svg' width='256' height='128'/>", Vec2i{256, 128}},
        {"<?xml version=\"1.0\"?>\n<!-- <svg width='1'> -->\n<svg width=\"90px\" height = \"12.5\">", Vec2i{90, 13}},
        {"<svgx width='1' height='1'/><svg\n width='3'\theight='4'>", Vec2i{3, 4}},
        {"<svg width='100%' height='10'>", std::nullopt},  // not pixels
        {"<svg viewBox='0 0 10 10'>", std::nullopt},
        {"<svg width='10' height='-2'>", std::nullopt},
        {"<svg width='10' height='10'", std::nullopt},  // no end of the tag
        {"<svg width=10 height=10>", std::nullopt},     // unquoted
        {"no svg here", std::nullopt},
    };
    for (const Case& c : cases) {
        auto got = SvgNaturalSize(c.svg);
        EXPECT_EQ(got.has_value(), c.size.has_value()) << c.svg;
        // A mismatch is already reported above; this guards the two dereferences.
        if (got && c.size) {
            EXPECT_EQ(got->x, c.size->x) << c.svg;
            EXPECT_EQ(got->y, c.size->y) << c.svg;
        }
    }
}

TEST(SvgResize, StretchesTheRootAndKeepsTheRest) {
    const std::string doc =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"900\" height=\"520\" viewBox=\"0 0 90 52\" "
        "preserveAspectRatio=\"xMidYMid\"><rect width=\"9\" height=\"5\"/></svg>";
    auto out = SvgResizedTo(doc, 450, 100);
    ASSERT_TRUE(out);
    // Going to 450 x 100 scales the 90 x 52 view box by 5 across and about 1.9 down. Unequal
    // scales need preserveAspectRatio none, or the picture would keep its shape inside the new
    // size.
    EXPECT_EQ(*out,
              "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 90 52\" width=\"450\" height=\"100\" "
              "preserveAspectRatio=\"none\"><rect width=\"9\" height=\"5\"/></svg>");
    // Without a view box, the natural size becomes one.
    auto bare = SvgResizedTo("<svg width='8' height='6'><g/></svg>", 16, 3);
    ASSERT_TRUE(bare);
    EXPECT_EQ(*bare, "<svg viewBox=\"0 0 8 6\" width=\"16\" height=\"3\" preserveAspectRatio=\"none\"><g/></svg>");
    // A zero side is refused even with a usable view box.
    EXPECT_FALSE(SvgResizedTo("<svg viewBox='0 0 1 1'>", 0, 3));
    EXPECT_FALSE(SvgResizedTo("<svg><g/></svg>", 4, 4));  // neither a view box nor a size
    EXPECT_EQ(SvgNaturalSize(*SvgResizedTo(doc, 450, 100))->x, 450);
}
