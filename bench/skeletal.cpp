// The skeletal runtime's costs, each next to what it is measured against:
//   BM_SkeletonsHeadless       one frame of 10 skeletons of 30 bones each (update, pose,
//                              world transforms, batches), no drawing; its
//                              "pct_of_16.7ms" counter is the share of a 60 Hz frame it takes,
//                              in per cent;
//   BM_SkeletonsSoftware1080   the same frame drawn by the software renderer at 1080 x 1920
//                              (the draw list of the UI runtime, SDL_RenderGeometry, present);
//   BM_EmptySoftware1080       the baseline: that frame with nothing on it (clear + present),
//                              so the skeletons' own share is the difference;
//   BM_Repack20                repacking a skin of 20 attachments into one page, against
//   BM_Pack20                  packing the same 20 rectangles alone.
// Run from the source tree, or point PB_ASSETS at the assets folder.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "OffscreenBench.h"
#include "engine/Resources.h"
#include "engine/Time.h"
#include "engine/backend/sdl/SdlBackend.h"
#include "engine/scene/Canvas.h"
#include "engine/scene/Transform.h"
#include "engine/ui/SkeletonGraphic.h"
#include "engine/ui/UiRuntime.h"
#include "skeletal/AnimationState.h"
#include "skeletal/Batch.h"
#include "skeletal/Repack.h"
#include "skeletal/SkeletonJson.h"

namespace {

constexpr double kFrame = 1.0 / 60;

// A fan of 30 bones (a root, then chains of three) with one region each on the lotus's
// atlas, and an animation turning, moving and scaling every bone.
std::shared_ptr<const skeletal::SkeletonData> ThirtyBones(const std::string& texture) {
    std::string bones = R"({"name": "root"})", slots, skin, timelines;
    for (int i = 1; i < 30; ++i) {
        const std::string name = "b" + std::to_string(i);
        const std::string parent = (i % 3 == 1) ? "root" : "b" + std::to_string(i - 1);
        bones += R"(, {"name": ")" + name + R"(", "parent": ")" + parent + R"(", "x": 40, "rotation": )" +
                 std::to_string(i * 37 % 360) + "}";
        slots += std::string(i > 1 ? ", " : "") + R"({"name": ")" + name + R"(", "bone": ")" + name +
                 R"(", "attachment": "petal"})";
        skin += std::string(i > 1 ? ", " : "") + "\"" + name + R"(": {"petal": {"x": 50, "width": 104, "height": 46}})";
        timelines +=
            std::string(i > 1 ? ", " : "") + "\"" + name +
            R"(": {"rotate": [{"time": 0, "value": 0}, {"time": 1, "value": 30, "curve": [0.4, 0, 0.6, 1]}, {"time": 2, "value": 0}],
                            "translate": [{"time": 0, "x": 0, "y": 0}, {"time": 2, "x": 5, "y": 3}],
                            "scale": [{"time": 0, "x": 1, "y": 1}, {"time": 1, "x": 1.1, "y": 0.9}, {"time": 2, "x": 1, "y": 1}]})";
    }
    const std::string text = R"({"skeleton": {"atlas": "a"}, "bones": [)" + bones + R"(], "slots": [)" + slots +
                             R"(], "skins": [{"name": "default", "attachments": {)" + skin +
                             R"(}}], "animations": {"moren": {"bones": {)" + timelines + "}}}}";
    auto atlas =
        skeletal::ParseAtlas(R"({"image": "lotus.png", "size": [512, 512], "regions": {"petal": [0, 302, 208, 92]}})",
                             "lotus.atlas.json", texture)
            .atlas;
    auto result =
        skeletal::SkeletonJson::Parse(text, "bench.json", [atlas](const std::string&, std::string&) { return atlas; });
    return result.data;
}

// Time per iteration as a percentage of a 60 Hz frame.
benchmark::Counter PercentOfFrame(const benchmark::State& state) {
    return benchmark::Counter(static_cast<double>(state.iterations()) * kFrame / 100,
                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

std::string LotusPng() { return benchsupport::AssetsDir() + "/Skeleton/Lotus/lotus.png"; }

void BM_SkeletonsHeadless(benchmark::State& state) {
    auto data = ThirtyBones(LotusPng());
    if (!data) return state.SkipWithError("the benchmark skeleton did not load");
    struct Instance {
        std::unique_ptr<skeletal::Skeleton> skeleton;
        std::unique_ptr<skeletal::AnimationState> animation;
        std::vector<skeletal::TriangleBatch> batches;
    };
    std::vector<Instance> instances(10);
    for (size_t i = 0; i < instances.size(); ++i) {
        instances[i].skeleton = std::make_unique<skeletal::Skeleton>(data);
        instances[i].animation = std::make_unique<skeletal::AnimationState>(data);
        instances[i].animation->SetAnimation(0, "moren", true);
        instances[i].animation->Update(static_cast<float>(i) * 0.1f);  // out of phase
    }
    size_t vertices = 0;
    for (auto _ : state) {
        for (auto& in : instances) {
            in.animation->Update(static_cast<float>(kFrame));
            in.animation->Apply(*in.skeleton);
            in.skeleton->UpdateWorldTransform();
            skeletal::BuildBatches(*in.skeleton, in.batches);
            vertices += in.batches[0].vertices.size();
        }
    }
    benchmark::DoNotOptimize(vertices);
    state.counters["pct_of_16.7ms"] = PercentOfFrame(state);
}
BENCHMARK(BM_SkeletonsHeadless)->Unit(benchmark::kMicrosecond);

// 10 skeleton graphics on a 1080 x 1920 canvas, or none (the baseline).
void SoftwareFrame(benchmark::State& state, bool withSkeletons) {
    engine::SdlBackend backend;
    if (!benchsupport::StartOffscreen(backend, {1080, 1920}, state)) return;
    engine::Resources::SetRoot(benchsupport::AssetsDir());
    auto data = ThirtyBones(LotusPng());
    if (!data) return state.SkipWithError("the benchmark skeleton did not load");
    auto* canvas = engine::Scene::Create("Canvas");
    canvas->AddComponent<engine::Canvas>();
    if (withSkeletons) {
        for (int i = 0; i < 10; ++i) {
            auto* node = engine::Scene::Create("S" + std::to_string(i), canvas);
            node->rectTransform()->SetAnchoredPosition(
                {static_cast<float>(i % 2) * 500 - 250, static_cast<float>(i / 2) * 360 - 720});
            auto* g = node->AddComponent<engine::SkeletonGraphic>();
            g->SetSkeletonData(data);
            g->State()->SetAnimation(0, "moren", true);
            g->Advance(static_cast<float>(i) * 0.1f);
        }
    }
    engine::DrawList list;
    for (auto _ : state) {
        engine::Time::BeginFrame(kFrame);
        engine::UiRuntime::Update(static_cast<float>(kFrame));
        list.commands.clear();
        list.clearColor = engine::Color::Hex(0x141a3a);
        engine::UiRuntime::Frame(list);
        // An empty frame is the same every time, and the driver redraws only what changed:
        // exposed, it stays a whole clear.
        if (!withSkeletons) backend.ExposeWindow();
        backend.Present(list);
    }
    state.counters["pct_of_16.7ms"] = PercentOfFrame(state);
    if (withSkeletons && list.commands.size() != 10) state.SkipWithError("the skeletons were not drawn");
    engine::UiRuntime::ResetAll();
    backend.Shutdown();
}

void BM_SkeletonsSoftware1080(benchmark::State& state) { SoftwareFrame(state, true); }
void BM_EmptySoftware1080(benchmark::State& state) { SoftwareFrame(state, false); }
BENCHMARK(BM_SkeletonsSoftware1080)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EmptySoftware1080)->Unit(benchmark::kMicrosecond);

// 20 attachments on regions of two sheets, as a dressed skin holds them.
skeletal::Skin TwentyAttachments() {
    skeletal::Skin skin("Collected skin");
    for (int i = 0; i < 20; ++i) {
        auto a = std::make_shared<skeletal::Attachment>();
        a->name = "a" + std::to_string(i);
        a->region = {a->name,
                     i % 2 ? "sheet.png" : "other.png",
                     1024,
                     1024,
                     (i % 8) * 120,
                     (i / 8) * 150,
                     60 + (i * 13) % 60,
                     80 + (i * 7) % 60};
        a->width = static_cast<float>(a->region.width);
        a->height = static_cast<float>(a->region.height);
        a->UpdateRegionOffsets();
        skin.SetAttachment(i, a->name, a);
    }
    return skin;
}

void BM_Repack20(benchmark::State& state) {
    skeletal::Skin skin = TwentyAttachments();
    for (auto _ : state) {
        auto r = skeletal::RepackSkin(skin, "Repacked skin", "runtime:bench", 1024, 2);
        benchmark::DoNotOptimize(r.skin);
    }
}
BENCHMARK(BM_Repack20)->Unit(benchmark::kMicrosecond);

void BM_Pack20(benchmark::State& state) {
    std::vector<std::pair<int, int>> sizes;
    // Named: a range over a member of a temporary skin would read it after it is gone.
    const skeletal::Skin skin = TwentyAttachments();
    for (const auto& [key, a] : skin.Attachments()) sizes.emplace_back(a->region.width, a->region.height);
    for (auto _ : state) {
        auto r = skeletal::PackRects(sizes, 1024, 2);
        benchmark::DoNotOptimize(r.ok);
    }
}
BENCHMARK(BM_Pack20)->Unit(benchmark::kMicrosecond);

}  // namespace
