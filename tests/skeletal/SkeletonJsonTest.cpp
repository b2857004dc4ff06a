/*
 * Checks that the skeleton and atlas loaders refuse faulty input, and that repacking moves a
 * skin's regions onto one texture page. The error tests are tables: each row is parsed, must give
 * a null result, and must report an error containing the expected text, so the wording of messages
 * and paths is pinned here. The repack tests build a skin of many regions, run it through
 * RepackSkin, and compare the copy rectangles and the new skin with the source. The limits of the
 * page itself are tested on PackRects directly.
 */
#include <gtest/gtest.h>

#include <string>

#include "SkeletalTestData.h"
#include "skeletal/Repack.h"

using namespace skeletal;

namespace {

// Changes the first match only, so the pattern must carry enough context to hit the intended
// place: "name": "body" alone would also match a slot. If the pattern is gone from the fixture,
// the text comes back unchanged and the failure names the pattern, which tells a stale test from a
// loader fault.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << "fixture lacks " << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

}  // namespace

// Each fault of the data fails the whole load with the file and the JSON path.
TEST(SkeletonJsonErrors, BadDataNamesTheFileAndTheJsonPathAndLoadsNothing) {
    // Rows made from this text differ from a loadable skeleton in one place, so the error they get
    // can be traced to that edit.
    const std::string good = skeltest::kSkeleton;
    // The text is an owned string because most rows are built at run time. The error is matched as
    // a substring, so a row may leave out the file and path, as the cycle row does.
    struct Case {
        const char* what;
        std::string text;
        std::string error;
    };
    // Indices in the paths count entries as written in the JSON, not as loaded: "arm" is bones[1]
    // here though it loads as bone 2. Mesh arrays are flat, so six uv numbers are 3 uvs, and the
    // last of six triangle indices is triangles[5]. The two large numbers fail at different
    // stages: 1e999 overflows a double and is refused as syntax for the whole document, while 1e30
    // parses and is refused at its own path.
    const Case cases[] = {
        {"syntax", "{\"bones\": [", "test.json: $: not valid JSON"},
        {"not an object", "[1]", "test.json: $: expected an object"},
        {"unknown parent", Replace(good, R"("parent": "body", "x": 50)", R"("parent": "bodx", "x": 50)"),
         "test.json: bones[1].parent: unknown bone \"bodx\""},
        {"cycle", Replace(good, R"({"name": "body", "parent": "root")", R"({"name": "body", "parent": "arm")"),
         "is its own ancestor (a cycle)"},
        {"two roots", Replace(good, R"({"name": "tip", "parent": "root", )", R"({"name": "tip", )"),
         "test.json: bones: expected exactly one root bone"},
        {"duplicate bone", Replace(good, R"({"name": "tip")", R"({"name": "arm")"),
         "test.json: bones[3].name: bone \"arm\" defined twice"},
        {"slot on missing bone", Replace(good, R"("bone": "tip")", R"("bone": "tap")"),
         "test.json: slots[2].bone: unknown bone \"tap\""},
        {"skin names missing slot", Replace(good, R"("arm": {"arm": {"x": 16}})", R"("hand": {"arm": {"x": 16}})"),
         "test.json: skins[0].attachments.hand: unknown slot \"hand\""},
        {"missing region", Replace(good, R"({"region": "alt", "width")", R"({"region": "alx", "width")"),
         "test.json: skins[1].attachments.body.body.region: no region \"alx\""},
        {"keys out of order", Replace(good, R"({"time": 1, "value": 90})", R"({"time": 0, "value": 90})"),
         "test.json: animations.spin.bones.arm.rotate[1].time: keys out of order"},
        {"event keys out of order", Replace(good, R"({"time": 1, "name": "over"})", R"({"time": 0.1, "name": "over"})"),
         "test.json: animations.spin.events[1].time: keys out of order"},
        {"number overflow", Replace(good, R"("x": 50)", R"("x": 1e999)"), "test.json: $: not valid JSON"},
        {"huge number", Replace(good, R"("x": 50)", R"("x": 1e30)"), "test.json: bones[1].x: not a finite number"},
        {"mesh index out of range",
         Replace(good, R"("triangles": [0, 1, 2, 0, 2, 3])", R"("triangles": [0, 1, 2, 0, 2, 4])"),
         "test.json: skins[0].attachments.leaf.leaf.triangles[5]: index 4 out of range (4 vertices)"},
        {"mesh uv count", Replace(good, R"("uvs": [0, 1, 1, 1, 1, 0, 0, 0])", R"("uvs": [0, 1, 1, 1, 1, 0])"),
         "test.json: skins[0].attachments.leaf.leaf.uvs: 3 uvs for 4 vertices"},
        {"mesh triangle count", Replace(good, R"("triangles": [0, 1, 2, 0, 2, 3])", R"("triangles": [0, 1, 2, 0])"),
         "triangles: expected a non-empty multiple of 3 indices"},
        {"negative index", Replace(good, R"("triangles": [0, 1, 2, 0, 2, 3])", R"("triangles": [0, 1, 2, 0, 2, -1])"),
         "triangles[5]: index -1 out of range"},
        {"linked mesh parent", Replace(good, R"("parent": "leaf", "skin")", R"("parent": "leaf2", "skin")"),
         "test.json: skins[1].attachments.leaf.leaf.parent: no mesh \"leaf2\" in that slot"},
        {"timeline on missing bone", Replace(good, R"("bones": {"arm": {"rotate")", R"("bones": {"leg": {"rotate")"),
         "test.json: animations.spin.bones.leg: unknown bone \"leg\""},
        {"unknown event", Replace(good, R"("name": "tick"})", R"("name": "tock"})"),
         "test.json: animations.spin.events[0].name: unknown event \"tock\""},
        {"bad curve", Replace(good, R"({"time": 0, "value": 0})", R"({"time": 0, "value": 0, "curve": [2, 0, 1, 1]})"),
         "rotate[0].curve: x1 and x2 must lie within 0..1"},
        {"draw order not a permutation",
         Replace(good, R"("order": ["leaf", "arm", "body"])", R"("order": ["leaf", "arm"])"),
         "test.json: animations.colours.drawOrder[0].order: lists 2 of 3 slots"},
        {"wrong type", Replace(good, R"("x": 50)", R"("x": "50")"), "test.json: bones[1].x: expected a number"},
        {"bad colour", Replace(good, R"("color": "#ff8000")", R"("color": "#ff80zz")"),
         "test.json: slots[1].color: expected #RRGGBB"},
        {"missing atlas", Replace(good, R"("atlas": "parts")", R"("atlas": "other")"),
         "test.json: skeleton.atlas: no atlas other"},
        {"setup attachment nowhere",
         Replace(good, R"("attachment": "leaf", "blend")", R"("attachment": "twig", "blend")"),
         "test.json: slots[2].attachment: no skin has attachment \"twig\""},
        {"too deep", std::string(200, '[') + std::string(200, ']'), "test.json: $: nested deeper than 32 levels"},
    };
    // A row that loads by mistake fails both checks, since an empty error cannot contain the
    // expected text.
    for (const Case& c : cases) {
        auto r = SkeletonJson::Parse(c.text, "test.json", skeltest::TestAtlases());
        EXPECT_EQ(r.data, nullptr) << c.what;
        EXPECT_NE(r.error.find(c.error), std::string::npos) << c.what << ": got " << r.error;
    }
}

TEST(SkeletonJsonErrors, BadAtlasesAreRefusedWithTheirPath) {
    struct Case {
        const char* what;
        const char* text;
        const char* error;
    };
    // The first row has a valid corner but ends at 60 + 8 = 68 on a page 64 wide, so the far edge
    // must be checked too. The huge page has no regions, which shows that the size is checked on
    // its own.
    const Case cases[] = {
        {"outside the page", R"({"image": "a.png", "size": [64, 64], "regions": {"r": [60, 0, 8, 8]}})",
         "a.json: regions.r: rectangle outside the 64x64 page"},
        {"no size", R"({"image": "a.png", "regions": {}})", "a.json: size: missing"},
        {"bad region", R"({"image": "a.png", "size": [64, 64], "regions": {"r": [0, 0, 8]}})",
         "a.json: regions.r: expected [x, y, width, height]"},
        {"huge page", R"({"image": "a.png", "size": [100000, 64], "regions": {}})",
         "a.json: size: page size outside 1..8192"},
    };
    for (const Case& c : cases) {
        auto r = ParseAtlas(c.text, "a.json", "a.png");
        EXPECT_EQ(r.atlas, nullptr) << c.what;
        EXPECT_NE(r.error.find(c.error), std::string::npos) << c.what << ": got " << r.error;
    }
}

// ---- repacking ----

namespace {

// Two rectangles are too close only if their spans, widened by the gap, meet on both axes. The
// comparisons are strict, so exactly the gap is allowed: with a 90 wide copy at 0 and a gap of 2,
// one at 92 passes and one at 91 does not.
bool Overlap(const TextureRecipe::Copy& a, const TextureRecipe::Copy& b, int gap) {
    return a.dx < b.dx + b.width + gap && b.dx < a.dx + a.width + gap && a.dy < b.dy + b.height + gap &&
           b.dy < a.dy + a.height + gap;
}

// Puts one attachment in each slot from 0 to count - 1, so slots from count upwards are free for a
// test's own additions.
Skin SkinOf(int count, int w, int h) {
    Skin skin("src");
    for (int i = 0; i < count; ++i) {
        auto a = std::make_shared<Attachment>();
        a->name = "a" + std::to_string(i);
        // The x offset i * 3 makes every region distinct, so none can share a copy. For i = 7 the
        // region lies on sheet1.png at x 21 and measures w + 2 by h + 0; the varied sizes keep the
        // packer from seeing a plain grid.
        a->region = {a->name, "sheet" + std::to_string(i % 3) + ".png", 2048, 2048, i * 3, 0, w + i % 5, h + i % 7};
        skin.SetAttachment(i, a->name, a);
    }
    return skin;
}

}  // namespace

TEST(SkeletonRepack, RegionsGoOnOnePageTwoPixelsApart) {
    Skin source = SkinOf(20, 90, 120);
    // One attachment without texture stays as it is; two sharing a region share its copy.
    auto bare = std::make_shared<Attachment>();
    source.SetAttachment(30, "bare", bare);
    // This is the same attachment object as in slot 0, so 22 attachments need only 20 copies.
    source.SetAttachment(31, "same", source.Find(0, "a0")[0]);
    RepackResult r = RepackSkin(source, "Repacked skin", "runtime:1");
    ASSERT_TRUE(r.skin) << r.error;
    EXPECT_LE(r.texture.width, 1024);
    EXPECT_LE(r.texture.height, 1024);
    ASSERT_EQ(r.texture.copies.size(), 20u);
    for (size_t i = 0; i < r.texture.copies.size(); ++i) {
        const auto& a = r.texture.copies[i];
        EXPECT_LE(a.dx + a.width, r.texture.width);
        EXPECT_LE(a.dy + a.height, r.texture.height);
        // Starting at i + 1 visits each pair once, which is enough because Overlap is symmetric.
        for (size_t j = i + 1; j < r.texture.copies.size(); ++j)
            EXPECT_FALSE(Overlap(a, r.texture.copies[j], 2)) << i << " and " << j << " closer than 2 px";
    }
    EXPECT_EQ(r.skin->Size(), 22u);
    // Pointer equality: the untextured attachment is carried over as the same object, not cloned.
    EXPECT_EQ(r.skin->Get(30, "bare"), bare.get());
    const Attachment* moved = r.skin->Get(0, "a0");
    // The last argument of RepackSkin becomes the texture name of the moved regions, and their
    // page size becomes that of the new texture.
    EXPECT_EQ(moved->region.texture, "runtime:1");
    EXPECT_EQ(moved->region.pageWidth, r.texture.width);
    EXPECT_EQ(r.skin->Get(31, "same")->region, moved->region);
    // The source skin is untouched.
    EXPECT_EQ(source.Get(0, "a0")->region.texture, "sheet0.png");
}

TEST(SkeletonRepack, RegionsThatDoNotFitFailTheWholeRepack) {
    // 40 regions of at least 200 x 200 cover 1,600,000 pixels, more than the 1,048,576 of the
    // page, so no arrangement can succeed.
    RepackResult r = RepackSkin(SkinOf(40, 200, 200), "Repacked skin", "runtime:2");
    EXPECT_EQ(r.skin, nullptr);
    EXPECT_EQ(r.error, "40 regions do not fit a 1024x1024 page with 2 px between them");
    // One region exactly the page size fits; one pixel more does not.
    EXPECT_TRUE(PackRects({{1024, 1024}}, 1024, 2).ok);
    // The gap counts between rectangles, not against the page edge; otherwise the full-page
    // rectangle above would be refused as well.
    EXPECT_FALSE(PackRects({{1025, 10}}, 1024, 2).ok);
    PackResult two = PackRects({{16, 16}, {16, 16}}, 1024, 2);
    ASSERT_TRUE(two.ok);
    // The product accepts 64x16 and 16x64 alike. A 32x32 page has the same area but cannot hold
    // the 34 pixels needed along either axis.
    EXPECT_EQ(two.width * two.height, 64 * 16);  // 16 + 2 + 16 does not fit 32 wide
}
