/*
 * Gathers the distinct texture rectangles of a skin, finds a page that holds them, then builds a
 * new skin whose attachments point into that page. One index ties the steps together: a region's
 * place in `sizes` is also its place in `regions`, in the packed positions and in the recipe's
 * copies. Packing tries pages from the smallest area up and takes the first on which the shelf
 * layout succeeds.
 */
#include "skeletal/Repack.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <tuple>

namespace skeletal {

namespace {

// Shelves left to right, rows bottom to top of the page in file order (y down).
bool Shelf(const std::vector<std::pair<int, int>>& sizes, const std::vector<size_t>& order, int w, int h, int padding,
           std::vector<PackedRect>& out) {
    // (x, y) is the next free corner and `row` the tallest height in the current row. On a 16x16
    // page with padding 2, 10x8 goes to (0, 0); 10x6 would start at x = 12 and overrun, so it
    // wraps to (0, 10) and just fits.
    int x = 0, y = 0, row = 0;
    for (size_t i : order) {
        const auto [iw, ih] = sizes[i];
        // The wrap below is skipped at x = 0, so a rectangle wider than the page has to be refused
        // here.
        if (iw > w || ih > h) return false;
        if (x > 0 && x + iw > w) {
            x = 0;
            y += row + padding;
            row = 0;
        }
        if (y + ih > h) return false;
        out[i] = {x, y};
        x += iw + padding;
        row = std::max(row, ih);
    }
    return true;
}

}  // namespace

PackResult PackRects(const std::vector<std::pair<int, int>>& sizes, int maxSize, int padding) {
    PackResult result;
    result.positions.resize(sizes.size());
    std::vector<size_t> order(sizes.size());
    std::iota(order.begin(), order.end(), 0);
    // With the tallest first, the first rectangle of a row sets its height and later ones waste
    // little. Equal sizes keep their input order, so the layout is repeatable.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return std::tie(sizes[a].second, sizes[a].first) > std::tie(sizes[b].second, sizes[b].first);
    });
    long area = 0;
    for (const auto& [w, h] : sizes) {
        if (w < 1 || h < 1) return result;
        area += static_cast<long>(w) * h;
    }
    // Candidate pages by area, then squarer first.
    std::vector<std::pair<int, int>> pages;
    for (int w = 16; w <= maxSize; w *= 2)
        for (int h = 16; h <= maxSize; h *= 2) pages.emplace_back(w, h);
    // At area 1024 this tries 32x32 before 16x64; 16x32 and 32x16 tie and keep the loop order,
    // narrower first.
    std::stable_sort(pages.begin(), pages.end(), [](const auto& a, const auto& b) {
        long aa = static_cast<long>(a.first) * a.second, ba = static_cast<long>(b.first) * b.second;
        if (aa != ba) return aa < ba;
        return std::abs(a.first - a.second) < std::abs(b.first - b.second);
    });
    for (const auto& [w, h] : pages) {
        if (static_cast<long>(w) * h < area) continue;  // cannot hold them even without gaps
        // A failed try leaves some positions written, but a successful one overwrites every entry.
        if (Shelf(sizes, order, w, h, padding, result.positions)) {
            result.ok = true;
            result.width = w;
            result.height = h;
            return result;
        }
    }
    return result;
}

RepackResult RepackSkin(const Skin& source, const std::string& skinName, const std::string& textureName, int maxSize,
                        int padding) {
    RepackResult result;
    using RegionKey = std::tuple<std::string, int, int, int, int>;
    std::map<RegionKey, size_t> distinct;
    std::vector<std::pair<int, int>> sizes;
    std::vector<const TextureRegion*> regions;
    for (const auto& [key, attachment] : source.Attachments()) {
        const TextureRegion& r = attachment->region;
        if (r.texture.empty() || r.width <= 0 || r.height <= 0) continue;
        RegionKey rk{r.texture, r.x, r.y, r.width, r.height};
        // The index is taken before the push below, so it names the entry about to be added; a
        // repeated rectangle keeps its first index.
        if (distinct.emplace(rk, sizes.size()).second) {
            sizes.emplace_back(r.width, r.height);
            regions.push_back(&r);
        }
    }
    PackResult packed = PackRects(sizes, maxSize, padding);
    // Having nothing to pack is no failure, even when maxSize is below 16 and there is no
    // candidate page.
    if (!packed.ok && !sizes.empty()) {
        result.error = std::to_string(sizes.size()) + " regions do not fit a " + std::to_string(maxSize) + "x" +
                       std::to_string(maxSize) + " page with " + std::to_string(padding) + " px between them";
        return result;
    }
    result.texture.name = textureName;
    result.texture.width = sizes.empty() ? 0 : packed.width;
    result.texture.height = sizes.empty() ? 0 : packed.height;
    for (size_t i = 0; i < regions.size(); ++i) {
        const TextureRegion& r = *regions[i];
        result.texture.copies.push_back(
            {r.texture, r.x, r.y, r.width, r.height, packed.positions[i].x, packed.positions[i].y});
    }
    auto skin = std::make_shared<Skin>(skinName);
    for (const auto& [key, attachment] : source.Attachments()) {
        const TextureRegion& r = attachment->region;
        auto it = distinct.find(RegionKey{r.texture, r.x, r.y, r.width, r.height});
        // Regions skipped while gathering, such as those of zero width, have no packed position
        // and keep their original attachment.
        if (r.texture.empty() || it == distinct.end()) {
            skin->SetAttachment(key.first, key.second, attachment);
            continue;
        }
        TextureRegion moved = r;
        moved.texture = textureName;
        moved.pageWidth = packed.width;
        moved.pageHeight = packed.height;
        moved.x = packed.positions[it->second].x;
        moved.y = packed.positions[it->second].y;
        // The attachment is copied because the source skin still shares the original; width and
        // height stay the same, so only the page position changes.
        skin->SetAttachment(key.first, key.second, attachment->CopyWithRegion(moved));
    }
    result.skin = skin;
    return result;
}

}  // namespace skeletal
