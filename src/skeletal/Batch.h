// Triangle batches: what a posed skeleton looks like, for any renderer.
//
// BuildBatches walks the draw order and emits one batch per run of consecutive visible
// attachments sharing a texture and blend mode. Vertices are in the skeleton's placement
// space (skeleton units, y up); uvs are normalised with v down (row 0 at the top of the
// image); colours are straight (not premultiplied) skeleton × slot × attachment colour.
// Attachments without a texture, with zero alpha or on a zero-sized region draw nothing.
// The output vectors are reused between calls (cleared, capacity kept).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "skeletal/Skeleton.h"

namespace skeletal {

struct BatchVertex {
    float x = 0, y = 0, u = 0, v = 0;
    Rgba color;
    bool operator==(const BatchVertex&) const = default;
};

struct TriangleBatch {
    std::string texture;
    BlendMode blend = BlendMode::Normal;
    std::vector<BatchVertex> vertices;
    std::vector<uint16_t> indices;  // into `vertices`, three per triangle
    bool operator==(const TriangleBatch&) const = default;
};

// Fills `out` (resized to the batches used). Returns the number of batches.
size_t BuildBatches(const Skeleton& skeleton, std::vector<TriangleBatch>& out);

}  // namespace skeletal
