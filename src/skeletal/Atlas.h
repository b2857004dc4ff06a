// Atlas: one texture page and its named regions, loaded from JSON (format in
// assets/Skeleton/README.md):
//   {"image": "lotus.png", "size": [512, 256], "regions": {"petal": [x, y, w, h], …}}
// Rectangles are page pixels with y down (as in the file) and must lie inside the page.
// The image itself is not read here: the caller resolves `image` to a file and passes its
// path, which becomes every region's texture.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "skeletal/SkeletonData.h"

namespace skeletal {

struct Atlas {
    std::string file;     // the JSON's name, for messages
    std::string image;    // `image` as written
    std::string texture;  // the resolved image file
    int width = 0, height = 0;
    std::map<std::string, TextureRegion> regions;
    [[nodiscard]] const TextureRegion* Find(const std::string& name) const;
};

struct AtlasResult {
    std::shared_ptr<const Atlas> atlas;  // null on failure
    std::string error;                   // "<file>: <json path>: <problem>"
};

// `texture` is stored as the regions' texture; `file` names the JSON in messages.
[[nodiscard]] AtlasResult ParseAtlas(const std::string& text, const std::string& file, const std::string& texture);

}  // namespace skeletal
