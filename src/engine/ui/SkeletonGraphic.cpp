/*
 * Plays skeletal animations inside the UI: setting the data builds a private skeleton and
 * animation state, a ticker registered while enabled advances them, and Draw turns the posed
 * skeleton into triangle commands. Draw also records the draw-list count, which the ticker reads
 * back to stop advancing a graphic that the latest list left out. Skin, start animation and loop
 * flag are read only when data is set, so cloning and template loading both fill those fields
 * first and hand over the data last.
 */
#include "engine/ui/SkeletonGraphic.h"

#include <algorithm>
#include <cmath>

#include "engine/Time.h"
#include "engine/assets/SkeletonCache.h"
#include "engine/assets/Template.h"
#include "engine/scene/Transform.h"
#include "engine/ui/UiRuntime.h"

namespace engine {

void SkeletonGraphic::SetSkeletonData(std::shared_ptr<const skeletal::SkeletonData> data) {
    _data = std::move(data);
    // Bumped for null data too, so a player comparing generations also notices that its state is
    // gone.
    ++_generation;
    _batches.clear();
    if (!_data) {
        _skeleton.reset();
        _state.reset();
        return;
    }
    _skeleton = std::make_unique<skeletal::Skeleton>(_data);
    _state = std::make_unique<skeletal::AnimationState>(_data);
    if (!initialSkinName.empty()) _skeleton->SetSkin(initialSkinName);
    if (!startAnimation.empty()) _state->SetAnimation(0, startAnimation, startLoop);
    // Poses at once, so a Draw that comes before the first tick already shows the start
    // animation's pose.
    RefreshPose();
}

void SkeletonGraphic::Advance(float dt) {
    if (!_state) return;
    _state->Update(dt * timeScale);
    // A listener may have cleared or replaced the data.
    RefreshPose();
}

void SkeletonGraphic::RefreshPose() {
    if (!_state || !_skeleton) return;
    _state->Apply(*_skeleton);
    _skeleton->UpdateWorldTransform();
}

bool SkeletonGraphic::Hidden() const {
    // Only once a draw list was built since it was enabled: until then it is not known.
    const uint64_t latest = UiRuntime::DrawListCount();
    // Enabled at count 10, it counts as shown while the count is still 10. Drawn at 11, it stays
    // shown at 11; if the count reaches 12 without a Draw, 11 < 12 makes it hidden.
    return latest > _enabledIn && _drawnIn < latest;
}

void SkeletonGraphic::OnEnable() {
    _enabledIn = UiRuntime::DrawListCount();
    // Both callbacks capture `this`, so the ticker has to be removed before the object dies. The
    // first ignores its argument and steps by Time::DeltaTime; the second tells whether there is
    // anything to animate.
    UiRuntime::AddTicker(
        this,
        [this](float) {
            if (!freeze && !Hidden()) Advance(Time::DeltaTime());
        },
        [this] { return !freeze && _state != nullptr && !Hidden(); });
}

void SkeletonGraphic::OnDisable() { UiRuntime::RemoveTicker(this); }
void SkeletonGraphic::OnDestroy() { UiRuntime::RemoveTicker(this); }

void SkeletonGraphic::Draw(DrawList& list, float alpha) const {
    if (!_skeleton) return;
    const Color tint{color.r, color.g, color.b, color.a * alpha};
    if (tint.a <= 0) return;
    // Recorded only after the alpha test: a fully transparent graphic counts as not drawn, and its
    // ticker pauses.
    _drawnIn = UiRuntime::DrawListCount();
    skeletal::BuildBatches(*_skeleton, _batches);
    const Affine2& m = gameObject()->transform().LocalToWorld();
    // Mirroring flips x about the skeleton's origin, before the object's own transform is applied.
    const float sx = scale * (Mirrored() ? -1.f : 1.f), sy = scale;
    for (const auto& batch : _batches) {
        DrawCommand cmd;
        cmd.kind = DrawCommand::Kind::Triangles;
        cmd.texture = batch.texture;
        cmd.color = tint;
        cmd.blend = batch.blend == skeletal::BlendMode::Additive ? GeometryBlend::Additive : GeometryBlend::Normal;
        cmd.fillPhase = std::clamp(fillPhase, 0.f, 1.f);
        cmd.vertices.reserve(batch.vertices.size());
        for (const auto& v : batch.vertices) {
            Vec2 p = m.Apply({v.x * sx, v.y * sy});
            cmd.vertices.push_back(
                {p, {v.u, v.v}, {v.color.r * tint.r, v.color.g * tint.g, v.color.b * tint.b, v.color.a * tint.a}});
        }
        // Indices can be copied unchanged because each batch gets its own command, with its
        // vertices in the same order.
        cmd.indices.assign(batch.indices.begin(), batch.indices.end());
        list.commands.push_back(std::move(cmd));
    }
}

bool SkeletonGraphic::HitTest(Vec2 screen) const { return _skeleton && Graphic::HitTest(screen); }

void SkeletonGraphic::CopyInto(SkeletonGraphic& copy) const {
    copy.color = color;
    copy.raycastTarget = raycastTarget;
    copy.freeze = freeze;
    copy.timeScale = timeScale;
    copy.scale = scale;
    copy.fillPhase = fillPhase;
    copy.initialSkinName = initialSkinName;
    copy.startAnimation = startAnimation;
    copy.startLoop = startLoop;
    // Must come last, since it reads the skin, animation and loop fields copied above.
    copy.SetSkeletonData(_data);
}

std::shared_ptr<Component> SkeletonGraphic::Clone() const {
    auto copy = std::make_shared<SkeletonGraphic>();
    CopyInto(*copy);
    return copy;
}

bool SkeletonAnimation::Mirrored() const {
    // Folds the angle into 0..360 without its sign: -190 becomes 190, 10 away from 180, so
    // mirrored; 270 is exactly 90 away, so not.
    const float y = std::fmod(std::fabs(gameObject()->transform().LocalEulerAngles().y), 360.f);
    return std::fabs(y - 180.f) < 90.f;
}

std::shared_ptr<Component> SkeletonAnimation::Clone() const {
    auto copy = std::make_shared<SkeletonAnimation>();
    CopyInto(*copy);
    copy->sortingOrder = sortingOrder;
    return copy;
}

// ---- template components ----

namespace {

// "skeleton" loads the data at once, so "animation" and "skin" (which must follow it) are
// checked against it; Finish makes the instance.
struct SkeletonScratch {
    std::shared_ptr<const skeletal::SkeletonData> data;
};

template <typename C>
ComponentReader<C, SkeletonScratch> SkeletonReader() {
    using Scratch = SkeletonScratch;
    // Returned unbuilt so that a derived component can append its own fields before Build.
    return ComponentReader<C, Scratch>()
        .Field("skeleton",
               [](C& c, Scratch& s, const TemplateField& f) {
                   std::string error;
                   s.data = SkeletonCache::Get(f.AsString(), &error);
                   if (!s.data) f.Fail(error);
               })
        .Field("animation",
               [](C& c, Scratch& s, const TemplateField& f) {
                   // Fail must not return here, because the lookup below dereferences `s.data`.
                   if (!s.data) f.Fail("needs \"skeleton\" before it");
                   c.startAnimation = f.AsString();
                   if (!s.data->FindAnimation(c.startAnimation)) f.Fail("no animation \"" + c.startAnimation + "\"");
               })
        .Field("skin",
               [](C& c, Scratch& s, const TemplateField& f) {
                   if (!s.data) f.Fail("needs \"skeleton\" before it");
                   c.initialSkinName = f.AsString();
                   if (!s.data->FindSkin(c.initialSkinName)) f.Fail("no skin \"" + c.initialSkinName + "\"");
               })
        .Field("loop", &C::startLoop)
        .Field("scale", &C::scale)
        .Field("timeScale", &C::timeScale)
        .Field("freeze", &C::freeze)
        .Field("color", &C::color)
        .Field("raycastTarget", [](C& c, const TemplateField& f) { c.raycastTarget = f.AsBool(); })
        .Finish([](C& c, Scratch& s) {
            // Runs after the fields are read, so "loop" takes effect even when it follows
            // "animation". Without a "skeleton" field the component stays empty.
            if (s.data) c.SetSkeletonData(s.data);
        });
}

}  // namespace

void RegisterSkeletonComponents(ComponentTable& table) {
    table.Add("SkeletonGraphic", SkeletonReader<SkeletonGraphic>().Build());
    table.Add("SkeletonAnimation",
              SkeletonReader<SkeletonAnimation>().Field("sortingOrder", &SkeletonAnimation::sortingOrder).Build());
}

}  // namespace engine
