#include "engine/backend/DirtyRegion.h"

#include <algorithm>

namespace engine {

bool PixelRect::Intersects(const PixelRect& o) const {
    return !Empty() && !o.Empty() && x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1;
}

bool PixelRect::Contains(const PixelRect& o) const {
    return o.Empty() || (x0 <= o.x0 && y0 <= o.y0 && o.x1 <= x1 && o.y1 <= y1);
}

PixelRect PixelRect::Intersect(const PixelRect& o) const {
    return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
}

PixelRect PixelRect::Union(const PixelRect& o) const {
    return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
}

namespace {

// Items inserted or removed between frames are usually few and close together (a text
// appears, a panel closes): a look-ahead this far finds where the sequences agree again.
constexpr size_t kLookAhead = 24;

// Two rectangles are drawn as one when that costs at most this much more than both: a
// little overdraw is cheaper than walking the frame again.
bool WorthMerging(const PixelRect& a, const PixelRect& b) {
    if (a.Intersects(b)) return true;
    const long joined = a.Union(b).Area();
    return joined <= (a.Area() + b.Area()) * 5 / 4 + 64 * 64;
}

void MergeAll(std::vector<PixelRect>& rects) {
    bool merged = true;
    while (merged) {
        merged = false;
        for (size_t i = 0; i < rects.size(); ++i) {
            for (size_t j = i + 1; j < rects.size();) {
                if (!WorthMerging(rects[i], rects[j])) {
                    ++j;
                    continue;
                }
                // The grown rectangle may now be worth merging with one already passed.
                rects[i] = rects[i].Union(rects[j]);
                rects[j] = rects.back();
                rects.pop_back();
                merged = true;
                j = i + 1;
            }
        }
    }
}

}  // namespace

ItemMatch MatchItems(std::span<const DrawnItem> prev, std::span<const DrawnItem> cur,
                     const std::function<bool(size_t, size_t)>& same) {
    ItemMatch m;
    m.prevMatched.assign(prev.size(), false);
    m.curMatched.assign(cur.size(), false);
    auto equal = [&](size_t i, size_t j) { return prev[i].hash == cur[j].hash && same(i, j); };
    size_t i = 0, j = 0;
    while (i < prev.size() && j < cur.size()) {
        if (equal(i, j)) {
            m.prevMatched[i++] = true;
            m.curMatched[j++] = true;
            continue;
        }
        // The nearest place where either sequence meets the other's next item again.
        size_t skipCur = 0, skipPrev = 0;
        for (size_t k = 1; k <= kLookAhead && j + k < cur.size(); ++k) {
            if (equal(i, j + k)) {
                skipCur = k;
                break;
            }
        }
        for (size_t k = 1; k <= kLookAhead && i + k < prev.size(); ++k) {
            if (equal(i + k, j)) {
                skipPrev = k;
                break;
            }
        }
        if (skipCur > 0 && (skipPrev == 0 || skipCur <= skipPrev)) {
            j += skipCur;  // items inserted in this frame
        } else if (skipPrev > 0) {
            i += skipPrev;  // items removed since the last frame
        } else {
            ++i;  // one item changed in place
            ++j;
        }
    }
    return m;
}

void SettleDirtyRects(std::vector<PixelRect>& rects, std::span<const DrawnItem> items, const PixelRect& target) {
    for (PixelRect& r : rects) r = r.Intersect(target);
    std::erase_if(rects, [](const PixelRect& r) { return r.Empty(); });
    MergeAll(rects);
    // Rectangles only grow and stay inside the target, so this ends.
    bool grown = true;
    while (grown) {
        grown = false;
        for (const DrawnItem& item : items) {
            if (!item.whole) continue;
            const PixelRect b = item.bounds.Intersect(target);
            if (b.Empty()) continue;
            for (PixelRect& r : rects) {
                if (r.Intersects(b) && !r.Contains(b)) {
                    r = r.Union(b);
                    grown = true;
                }
            }
        }
        if (grown) MergeAll(rects);
    }
}

std::vector<PixelRect> DirtyRectsOf(const ItemMatch& m, std::span<const DrawnItem> prev, std::span<const DrawnItem> cur,
                                    const PixelRect& target) {
    std::vector<PixelRect> rects;
    for (size_t i = 0; i < prev.size(); ++i)
        if (!m.prevMatched[i] && !prev[i].bounds.Empty()) rects.push_back(prev[i].bounds);
    for (size_t j = 0; j < cur.size(); ++j)
        if (!m.curMatched[j] && !cur[j].bounds.Empty()) rects.push_back(cur[j].bounds);
    SettleDirtyRects(rects, cur, target);
    return rects;
}

std::vector<PixelRect> FindDirtyRects(std::span<const DrawnItem> prev, std::span<const DrawnItem> cur,
                                      const std::function<bool(size_t, size_t)>& same, const PixelRect& target) {
    return DirtyRectsOf(MatchItems(prev, cur, same), prev, cur, target);
}

}  // namespace engine
