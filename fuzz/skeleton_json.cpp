// Fuzzes the skeleton loader: the bytes are a skeleton file read against a fixed atlas;
// whatever loads is then played — every animation set, queued and mixed over uneven
// deltas, applied, batched — and its skins repacked, so that data the loader accepts
// cannot crash the runtime either.
#include <cstdint>
#include <string>
#include <vector>

#include "skeletal/AnimationState.h"
#include "skeletal/Batch.h"
#include "skeletal/Repack.h"
#include "skeletal/SkeletonJson.h"

namespace {

const std::shared_ptr<const skeletal::Atlas>& FixedAtlas() {
    static const auto atlas = skeletal::ParseAtlas(
                                  R"({"image": "parts.png", "size": [256, 128],
            "regions": {"body": [0, 0, 64, 32], "arm": [64, 0, 32, 16], "leaf": [96, 0, 16, 16], "alt": [0, 64, 64, 64]}})",
                                  "parts.atlas.json", "parts.png")
                                  .atlas;
    return atlas;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    auto result =
        skeletal::SkeletonJson::Parse(text, "fuzz.json", [](const std::string&, std::string&) { return FixedAtlas(); });
    if (!result.data) return 0;
    skeletal::Skeleton skeleton(result.data);
    skeletal::AnimationState state(result.data);
    state.defaultMix = 0.1f;
    int events = 0;
    state.AddListener([&](const skeletal::AnimationEvent&) { ++events; });
    std::vector<skeletal::TriangleBatch> batches;
    const float deltas[] = {0, 1.f / 60, 0.5f, 3.25f, 1e-4f};
    for (const auto& anim : result.data->animations) {
        state.SetAnimation(0, anim.name, true);
        state.AddAnimation(0, anim.name, false, 0);
        state.AddAnimation(1, anim.name, false, 0.2f);
        for (float dt : deltas) {
            state.Update(dt);
            state.Apply(skeleton);
            skeleton.UpdateWorldTransform();
            skeletal::BuildBatches(skeleton, batches);
        }
    }
    for (const auto& skin : result.data->skins) {
        skeleton.SetSkin(skin);
        skeletal::BuildBatches(skeleton, batches);
        (void)skeletal::RepackSkin(*skin, "Repacked skin", "runtime:fuzz");
    }
    return events & 0;
}
