// SkeletonJson: reads our skeleton format (assets/Skeleton/README.md) into SkeletonData.
//
// Bad data fails as a whole with one message "<file>: <json path>: <problem>"
// ("Skeleton/Lotus/lotus.json: slots[2].bone: unknown bone \"stem\""); nothing is
// returned and nothing is cached by callers. Checked: JSON syntax and nesting depth
// (at most kMaxDepth), types, finite numbers, unknown or cyclic bone parents, slots on
// missing bones, skins naming missing slots or atlas regions, mesh indices and sizes,
// key times out of order, timelines on missing bones, slots or events, draw orders that
// are not permutations of the slots. Never throws, never crashes on any input.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "skeletal/Atlas.h"
#include "skeletal/SkeletonData.h"

namespace skeletal {

struct SkeletonResult {
    std::shared_ptr<const SkeletonData> data;  // null on failure
    std::string error;
};

// The atlas named by "skeleton.atlas"; null with `error` set when it cannot be had.
using AtlasLookup = std::function<std::shared_ptr<const Atlas>(const std::string& name, std::string& error)>;

class SkeletonJson {
public:
    static constexpr int kMaxDepth = 32;
    static constexpr size_t kMaxItems = 65535;  // bones, slots, vertices, keys per list

    [[nodiscard]] static SkeletonResult Parse(const std::string& text, const std::string& file,
                                              const AtlasLookup& atlases);
};

}  // namespace skeletal
