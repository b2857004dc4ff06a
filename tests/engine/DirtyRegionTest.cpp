// Which changes between two frames' drawn items mark which pixels to redraw.
#include "engine/backend/DirtyRegion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;

namespace {

// Rectangles are given as x0, y0, x1, y1 with the far edges exclusive: one from x 5 to x 5 has no
// pixels. Results are cut to this target, so 900,900-1200,1100 becomes 900,900-1000,1000.
const PixelRect kTarget{0, 0, 1000, 1000};

// An item named by `id` (equal ids: the same drawing) at `bounds`.
DrawnItem Item(uint64_t id, PixelRect bounds, bool whole = false) { return {id, bounds, whole}; }

// The callback takes an index into prev and one into cur, in that order. Here equal ids alone mean
// the same drawing, so a case changes an item by giving it a new id.
std::vector<PixelRect> Dirty(const std::vector<DrawnItem>& prev, const std::vector<DrawnItem>& cur) {
    return FindDirtyRects(
        prev, cur, [&](size_t i, size_t j) { return prev[i].hash == cur[j].hash; }, kTarget);
}

// Keeps the order of the rectangles, so a case with two of them also fixes which comes first.
std::string Show(const std::vector<PixelRect>& rects) {
    std::string out;
    for (const PixelRect& r : rects) {
        if (!out.empty()) out += " ";
        out +=
            std::to_string(r.x0) + "," + std::to_string(r.y0) + "-" + std::to_string(r.x1) + "," + std::to_string(r.y1);
    }
    return out.empty() ? "none" : out;
}

// The background covers the whole target and is the same in both frames of each case, so it must
// neither be marked nor widen a change above it. The other three lie far enough apart that their
// rectangles are not joined.
const PixelRect kBackground{0, 0, 1000, 1000};
const PixelRect kA{100, 100, 200, 200};
const PixelRect kB{600, 600, 700, 700};
const PixelRect kC{120, 700, 180, 760};

struct Case {
    const char* what;
    std::vector<DrawnItem> prev, cur;
    const char* dirty;
};

// Matching keeps draw order, so when 1, 2, 5 becomes 1, 5, 2 only one of the swapped items can
// stay matched; the other, 5, is marked where it stands. Rectangles need not touch to be joined: a
// gap from x 200 to 205 still gives one. An item flagged whole that meets a dirty area is added
// entire, and this repeats: the change at 100-110 takes in the item reaching x 300, which meets
// the one starting at x 290, giving 100,100-310,600.
TEST(DirtyRegionTest, EachChangeMarksThePixelsOfBothItsOldAndNewPlace) {
    const std::vector<Case> cases = {
        {"nothing changed", {Item(1, kBackground), Item(2, kA)}, {Item(1, kBackground), Item(2, kA)}, "none"},
        {"an item changed in place",
         {Item(1, kBackground), Item(2, kA)},
         {Item(1, kBackground), Item(3, kA)},
         "100,100-200,200"},
        {"an item moved: both places",
         {Item(1, kBackground), Item(2, kA)},
         {Item(1, kBackground), Item(3, kB)},
         "100,100-200,200 600,600-700,700"},
        {"an item appeared",
         {Item(1, kBackground), Item(2, kA)},
         {Item(1, kBackground), Item(2, kA), Item(4, kB)},
         "600,600-700,700"},
        {"an item vanished",
         {Item(1, kBackground), Item(2, kA), Item(4, kB)},
         {Item(1, kBackground), Item(4, kB)},
         "100,100-200,200"},
        {"an item inserted before others keeps them matched",
         {Item(1, kBackground), Item(2, kA), Item(5, kB)},
         {Item(1, kBackground), Item(6, kC), Item(2, kA), Item(5, kB)},
         "120,700-180,760"},
        {"two items swapped draw order: one of them is redrawn",
         {Item(1, kBackground), Item(2, kA), Item(5, kB)},
         {Item(1, kBackground), Item(5, kB), Item(2, kA)},
         "600,600-700,700"},
        {"close rectangles are drawn as one",
         {Item(1, kBackground), Item(2, {100, 100, 200, 200}), Item(3, {205, 100, 300, 200})},
         {Item(1, kBackground), Item(7, {100, 100, 200, 200}), Item(8, {205, 100, 300, 200})},
         "100,100-300,200"},
        {"overlapping rectangles are drawn as one",
         {Item(1, kBackground), Item(2, {100, 100, 200, 200})},
         {Item(1, kBackground), Item(3, {150, 150, 260, 260})},
         "100,100-260,260"},
        {"a change under a stretched item grows around all of it",
         {Item(1, kBackground), Item(2, {100, 100, 120, 120}), Item(9, {50, 50, 400, 150}, true)},
         {Item(1, kBackground), Item(3, {100, 100, 120, 120}), Item(9, {50, 50, 400, 150}, true)},
         "50,50-400,150"},
        {"a stretched item away from the change stays out",
         {Item(1, kBackground), Item(2, kA), Item(9, kB, true)},
         {Item(1, kBackground), Item(3, kA), Item(9, kB, true)},
         "100,100-200,200"},
        {"growing around one stretched item reaches the next",
         {Item(1, kBackground), Item(2, {100, 100, 110, 110}), Item(9, {100, 100, 300, 120}, true),
          Item(10, {290, 100, 310, 600}, true)},
         {Item(1, kBackground), Item(3, {100, 100, 110, 110}), Item(9, {100, 100, 300, 120}, true),
          Item(10, {290, 100, 310, 600}, true)},
         "100,100-310,600"},
        {"bounds beyond the target are cut to it",
         {Item(1, kBackground), Item(2, {900, 900, 1200, 1100})},
         {Item(1, kBackground)},
         "900,900-1000,1000"},
        {"an item with no pixels marks none",
         {Item(1, kBackground), Item(2, {5, 5, 5, 9})},
         {Item(1, kBackground)},
         "none"},
    };
    for (const Case& c : cases) EXPECT_EQ(Show(Dirty(c.prev, c.cur)), c.dirty) << c.what;
}

TEST(DirtyRegionTest, ItemsWithEqualHashesAreStillAskedWhetherTheyAreTheSame) {
    // Hashes may collide: the comparison decides.
    const std::vector<DrawnItem> prev = {Item(1, kBackground), Item(2, kA)};
    const std::vector<DrawnItem> cur = {Item(1, kBackground), Item(2, kA)};
    // Only the background is confirmed as the same. Trusting the equal hashes of the second item
    // would give no dirty pixels and leave its old picture on screen.
    auto rects = FindDirtyRects(
        prev, cur, [](size_t i, size_t) { return i == 0; }, kTarget);
    EXPECT_EQ(Show(rects), "100,100-200,200");
}

TEST(DirtyRegionTest, MatchingKeepsOrderSoEveryUnchangedPixelSeesTheSameItems) {
    // Whatever is matched appears in the same order in both frames.
    const std::vector<DrawnItem> prev = {Item(1, kA), Item(2, kA), Item(3, kA), Item(4, kA), Item(5, kA)};
    // The order is fully reversed, so a match that keeps order can pair only one of the five
    // items. They share the same bounds, so drawing them in another order could change the pixels.
    const std::vector<DrawnItem> cur = {Item(5, kA), Item(4, kA), Item(3, kA), Item(2, kA), Item(1, kA)};
    const ItemMatch m = MatchItems(prev, cur, [&](size_t i, size_t j) { return prev[i].hash == cur[j].hash; });
    std::vector<uint64_t> matchedPrev, matchedCur;
    // The flags are indexed like the lists they describe, so walking each list in turn gives its
    // matched items in draw order.
    for (size_t i = 0; i < prev.size(); ++i)
        if (m.prevMatched[i]) matchedPrev.push_back(prev[i].hash);
    for (size_t j = 0; j < cur.size(); ++j)
        if (m.curMatched[j]) matchedCur.push_back(cur[j].hash);
    EXPECT_EQ(matchedPrev, matchedCur);
    // Two empty lists would also compare equal, so a matcher that pairs nothing has to be ruled
    // out here.
    EXPECT_FALSE(matchedPrev.empty());
}

}  // namespace
