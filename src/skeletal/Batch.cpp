/*
 * Turns a posed skeleton into triangle lists by walking the draw order once and putting each
 * visible attachment's points through its bone's world matrix. Those matrices are read as they
 * stand, so UpdateWorldTransform has to run after the last pose change and before this. A batch
 * grows only while texture and blend mode repeat; it is not reopened later, because that would
 * change which attachment covers which.
 */
#include "skeletal/Batch.h"

namespace skeletal {

namespace {

Rgba Mul(const Rgba& a, const Rgba& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

}  // namespace

size_t BuildBatches(const Skeleton& skeleton, std::vector<TriangleBatch>& out) {
    size_t used = 0;
    TriangleBatch* batch = nullptr;
    const auto& slots = skeleton.Slots();
    const auto& bones = skeleton.Bones();
    for (int index : skeleton.DrawOrder()) {
        const Slot& slot = slots[index];
        const Attachment* a = slot.attachment.get();
        if (!a || a->region.texture.empty() || a->region.pageWidth <= 0 || a->region.pageHeight <= 0) continue;
        const Rgba color = Mul(Mul(skeleton.color, slot.color), a->color);
        if (color.a <= 0) continue;
        const BlendMode blend = slot.data->blend;
        const size_t vertexCount = a->type == Attachment::Type::Region ? 4 : a->vertices->size();
        // A batch holds at most 65536 vertices (16-bit indices).
        if (!batch || batch->texture != a->region.texture || batch->blend != blend ||
            batch->vertices.size() + vertexCount > 65536) {
            // Growing `out` can move its elements, so `batch` is taken again straight after.
            if (used == out.size()) out.emplace_back();
            batch = &out[used++];
            batch->texture = a->region.texture;
            batch->blend = blend;
            batch->vertices.clear();
            batch->indices.clear();
        }
        const Affine& m = bones[slot.data->bone].world;
        const auto base = static_cast<uint16_t>(batch->vertices.size());
        const TextureRegion& r = a->region;
        const float u0 = r.U0(), v0 = r.V0(), u1 = r.U1(), v1 = r.V1();
        if (a->type == Attachment::Type::Region) {
            // Starts at the bottom-left corner like `offsets`; v1 comes first because v runs down
            // while y runs up.
            const float us[4] = {u0, u1, u1, u0}, vs[4] = {v1, v1, v0, v0};
            for (int i = 0; i < 4; ++i) {
                Vec2 p = m.Apply(a->offsets[i]);
                batch->vertices.push_back({p.x, p.y, us[i], vs[i], color});
            }
            // A second quad in the batch has base 4 and adds 4, 5, 6, 4, 6, 7.
            for (uint16_t i : {0, 1, 2, 0, 2, 3}) batch->indices.push_back(static_cast<uint16_t>(base + i));
        } else {
            const auto& verts = *a->vertices;
            const auto& uvs = *a->uvs;
            for (size_t i = 0; i < verts.size(); ++i) {
                Vec2 p = m.Apply(verts[i]);
                // With u0 = 0.125 and u1 = 0.375, a mesh u of 0.5 lands at 0.25 on the page.
                batch->vertices.push_back({p.x, p.y, u0 + uvs[i].x * (u1 - u0), v0 + uvs[i].y * (v1 - v0), color});
            }
            for (uint16_t i : *a->triangles) batch->indices.push_back(static_cast<uint16_t>(base + i));
        }
    }
    out.resize(used);
    return used;
}

}  // namespace skeletal
