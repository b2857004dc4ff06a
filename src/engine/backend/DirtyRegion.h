// DirtyRegion: which pixels of a frame can differ from the frame before it, found from
// what each frame drew, so that a renderer whose target keeps its pixels redraws only those.
//
// A frame is a sequence of drawn items, each with the pixels it may touch (`bounds`, in
// target pixels, already cut to its clip) and an identity: two items are the same when
// they would put the same pixels into the same place (same call, texture, colours,
// transform and clip). The previous and the current sequence are matched in order
// (MatchItems); a pixel that no unmatched item of either frame touches sees the same
// items in the same order in both frames, so it keeps its value. The dirty rectangles
// cover every unmatched item's bounds.
//
// Some items cannot be cut anywhere by a clip without drawing other pixels than when
// drawn whole (a stretched blit resamples from the clipped edge): an item marked `whole`
// is either wholly inside a dirty rectangle or outside all of them, rectangles growing
// until that holds. Rectangles that overlap or lie close are merged, so a pixel is
// redrawn once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace engine {

// A pixel rectangle [x0, x1) x [y0, y1); empty when x1 <= x0 or y1 <= y0.
struct PixelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    [[nodiscard]] bool Empty() const { return x1 <= x0 || y1 <= y0; }
    [[nodiscard]] long Area() const { return Empty() ? 0 : static_cast<long>(x1 - x0) * (y1 - y0); }
    [[nodiscard]] bool Intersects(const PixelRect& o) const;
    [[nodiscard]] bool Contains(const PixelRect& o) const;  // an empty `o` is contained
    [[nodiscard]] PixelRect Intersect(const PixelRect& o) const;
    [[nodiscard]] PixelRect Union(const PixelRect& o) const;  // of two non-empty rectangles
    bool operator==(const PixelRect&) const = default;
};

struct DrawnItem {
    uint64_t hash = 0;  // equal items have equal hashes
    PixelRect bounds;
    bool whole = false;
};

// For each item of `prev` and of `cur`: whether it was matched with one of the other frame,
// in an order-preserving matching; `same(i, j)` says whether prev[i] and cur[j] are the
// same item (asked only when their hashes agree).
struct ItemMatch {
    std::vector<bool> prevMatched, curMatched;
};
[[nodiscard]] ItemMatch MatchItems(std::span<const DrawnItem> prev, std::span<const DrawnItem> cur,
                                   const std::function<bool(size_t, size_t)>& same);

// The rectangles to redraw so that the target shows `cur` where it showed `prev`, inside
// `target`; empty when nothing changed.
[[nodiscard]] std::vector<PixelRect> FindDirtyRects(std::span<const DrawnItem> prev, std::span<const DrawnItem> cur,
                                                    const std::function<bool(size_t, size_t)>& same,
                                                    const PixelRect& target);

// The same from an earlier matching of the two frames.
[[nodiscard]] std::vector<PixelRect> DirtyRectsOf(const ItemMatch& match, std::span<const DrawnItem> prev,
                                                  std::span<const DrawnItem> cur, const PixelRect& target);

// Merges `rects` in place until no two overlap or lie close enough that one rectangle
// costs little more than both, then grows them around the `whole` items of `items` (see
// the header comment); every rectangle is cut to `target`.
void SettleDirtyRects(std::vector<PixelRect>& rects, std::span<const DrawnItem> items, const PixelRect& target);

}  // namespace engine
