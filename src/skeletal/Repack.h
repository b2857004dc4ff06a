// Repacking a skin: every textured attachment's region copied into one new texture so
// the skin draws in one batch.
//
// The runtime knows no pixels: RepackSkin decides where each distinct source region goes
// (a shelf packing, tallest first, `padding` pixels between regions, the smallest page of
// power-of-two sides up to maxSize that holds them) and returns the new skin, whose
// attachments point at `textureName`, with a recipe of copies (source texture rectangle →
// page position) from which a renderer composes the page. Attachments sharing a source
// region share its copy; attachments without a texture stay as they are. Regions that
// cannot fit fail the whole repack (error set, no skin).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "skeletal/SkeletonData.h"

namespace skeletal {

struct TextureRecipe {
    struct Copy {
        std::string texture;                        // source image file
        int sx = 0, sy = 0, width = 0, height = 0;  // source rectangle, pixels, y down
        int dx = 0, dy = 0;                         // destination corner on the page
        bool operator==(const Copy&) const = default;
    };
    std::string name;
    int width = 0, height = 0;
    std::vector<Copy> copies;
};

struct PackedRect {
    int x = 0, y = 0;
};

struct PackResult {
    bool ok = false;
    int width = 0, height = 0;
    std::vector<PackedRect> positions;  // one per input size, in input order
};

// Sizes are (width, height) pairs in pixels, each ≥ 1.
[[nodiscard]] PackResult PackRects(const std::vector<std::pair<int, int>>& sizes, int maxSize, int padding);

struct RepackResult {
    std::shared_ptr<Skin> skin;  // null on failure
    TextureRecipe texture;
    std::string error;
};

[[nodiscard]] RepackResult RepackSkin(const Skin& source, const std::string& skinName, const std::string& textureName,
                                      int maxSize = 1024, int padding = 2);

}  // namespace skeletal
