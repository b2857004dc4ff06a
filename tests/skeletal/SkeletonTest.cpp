/*
 * Follows a skeleton from loaded data to drawable triangles: bone order, world transforms, skins,
 * timeline sampling and batches. Most tests load the shared fixture, build a Skeleton on it,
 * change its pose by hand or with ApplyAnimation, and compare the result with worked values. Local
 * pose and world matrices are separate steps, so UpdateWorldTransform runs after the pose is set
 * and before matrices or batches are read. Bones and slots are addressed by loaded index: bones
 * are root 0, body 1, arm 2; slots are body 0, arm 1, leaf 2.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "SkeletalTestData.h"
#include "skeletal/Apply.h"
#include "skeletal/Batch.h"
#include "skeletal/Skeleton.h"

using namespace skeletal;

namespace {

// Room for float rounding through sines and matrix products on coordinates of around 100.
constexpr float kEps = 1e-4f;

// A failure is reported at these lines and not at the caller's, so the text must identify the
// case.
void ExpectNear(Vec2 got, Vec2 want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, kEps) << what;
    EXPECT_NEAR(got.y, want.y, kEps) << what;
}

}  // namespace

TEST(SkeletonLoad, ParentsNamedLaterAreOrderedBeforeTheirChildren) {
    auto data = skeltest::LoadTest();
    ASSERT_TRUE(data);
    // Later lines index the bones directly, so a wrong count has to stop the test here.
    ASSERT_EQ(data->bones.size(), 4u);
    EXPECT_EQ(data->bones[0].name, "root");
    EXPECT_EQ(data->bones[1].name, "body");
    EXPECT_EQ(data->bones[2].name, "arm");
    // Parent and slot links are indices into the loaded order. The fixture lists "arm" before
    // "body", so its parent must come out as 1, lower than its own index 2.
    EXPECT_EQ(data->bones[2].parent, 1);
    EXPECT_EQ(data->slots[1].bone, 2);
    // The linked mesh shares its parent's geometry and shows its own region.
    const Attachment* linked = data->FindSkin("moren")->Get(2, "leaf");
    const Attachment* parent = data->defaultSkin->Get(2, "leaf");
    ASSERT_TRUE(linked && parent);
    EXPECT_EQ(linked->vertices, parent->vertices);
    EXPECT_EQ(linked->region.name, "alt");
    // The duration comes from the last key, which for "spin" is at 1 s; an animation without keys
    // lasts 0.
    EXPECT_EQ(data->FindAnimation("spin")->duration, 1.f);
    EXPECT_EQ(data->FindAnimation("zero")->duration, 0.f);
}

// World transforms against values worked out by hand.
TEST(SkeletonPose, WorldTransformsMatchHandComputedValues) {
    auto data = skeltest::LoadTest();
    struct Case {
        const char* what;
        float x, y, scaleX, scaleY;
        float bodyRotation, bodyScaleX, bodyShearY;
        Vec2 bodyOrigin, armOrigin, armXAxis, armYAxis;
    };
    const float s = std::sqrt(0.5f);
    // The arm sits at local x 50 with no rotation of its own, so its axes equal the body's. In the
    // setup row the body is turned 90°, which sends that 50 upwards: (10, 20 + 50). Mirroring at x
    // 100 gives 100 - 10 = 90 and flips the x part of each axis. With a body scale of 2 the arm
    // lands at 10 + 2 * 50 = 110.
    const Case cases[] = {
        {"setup", 0, 0, 1, 1, 90, 1, 0, {10, 20}, {10, 70}, {0, 1}, {-1, 0}},
        {"placed", 100, 5, 1, 1, 90, 1, 0, {110, 25}, {110, 75}, {0, 1}, {-1, 0}},
        {"mirrored", 100, 0, -1, 1, 90, 1, 0, {90, 20}, {90, 70}, {0, 1}, {1, 0}},
        {"rotated 45", 0, 0, 1, 1, 45, 1, 0, {10, 20}, {10 + 50 * s, 20 + 50 * s}, {s, s}, {-s, s}},
        {"scaled x2", 0, 0, 1, 1, 0, 2, 0, {10, 20}, {110, 20}, {2, 0}, {0, 1}},
        // Shearing y by -90 lays the body's y axis onto its x axis.
        {"sheared", 0, 0, 1, 1, 0, 1, -90, {10, 20}, {60, 20}, {1, 0}, {1, 0}},
    };
    for (const Case& c : cases) {
        // A new skeleton for each row starts from the setup pose, so no row inherits another's
        // changes.
        Skeleton sk(data);
        sk.x = c.x;
        sk.y = c.y;
        sk.scaleX = c.scaleX;
        sk.scaleY = c.scaleY;
        Bone* body = sk.FindBone("body");
        body->rotation = c.bodyRotation;
        body->scaleX = c.bodyScaleX;
        body->shearY = c.bodyShearY;
        sk.UpdateWorldTransform();
        const Affine& b = body->world;
        const Affine& a = sk.FindBone("arm")->world;
        ExpectNear({b.x, b.y}, c.bodyOrigin, std::string(c.what) + " body");
        ExpectNear({a.x, a.y}, c.armOrigin, std::string(c.what) + " arm origin");
        // The columns of the matrix are the axes: (a, c) is where local x points and (b, d) where
        // local y points.
        ExpectNear({a.a, a.c}, c.armXAxis, std::string(c.what) + " arm x axis");
        ExpectNear({a.b, a.d}, c.armYAxis, std::string(c.what) + " arm y axis");
    }
}

TEST(SkeletonSkin, ASkinReplacesByNameAndFallsBackToTheDefaultSkin) {
    auto data = skeltest::LoadTest();
    Skeleton sk(data);
    // The default skin is in effect from construction, before any SetSkin call.
    EXPECT_EQ(sk.Slots()[0].attachment->region.name, "body");
    ASSERT_TRUE(sk.SetSkin("moren"));
    EXPECT_EQ(sk.Slots()[0].attachment->region.name, "alt");
    EXPECT_EQ(sk.Slots()[1].attachment->region.name, "arm");  // not in "moren": default skin
    EXPECT_FALSE(sk.SetSkin("missing"));
    // An unknown name must leave the current skin in place, not clear it.
    EXPECT_EQ(sk.GetSkin()->Name(), "moren");
    // A run-time skin changed in place is seen once it is set again.
    auto equips = std::make_shared<Skin>("Equips");
    // The new skin is still empty, so each slot falls back to the default skin and "moren" no
    // longer shows.
    sk.SetSkin(equips);
    EXPECT_EQ(sk.Slots()[0].attachment->region.name, "body");
    equips->SetAttachment(0, "body", data->FindSkin("moren")->Find(0, "body")[0]);
    sk.SetSkin(equips);
    EXPECT_EQ(sk.Slots()[0].attachment->region.name, "alt");
}

// ---- sampling ----

namespace {

// The curve belongs to the first key and shapes only the stretch from time 1 to 3; the later keys
// keep the default. The last step, 30 to 350, is there for the rotation test, where it crosses 0°.
BoneTimeline Timeline(BoneTimeline::Type type, Curve curve) {
    BoneTimeline tl;
    tl.type = type;
    tl.keys = {{1, 10, 100, curve}, {3, 30, 300, {}}, {4, 350, 0, {}}};
    return tl;
}

}  // namespace

TEST(SkeletonSampling, KeysAreHeldOutsideAndEasedBetween) {
    Curve linear;
    Curve stepped{Curve::Type::Stepped};
    Curve easeIn{Curve::Type::Bezier, 0.42f, 0, 1, 1};
    struct Case {
        const char* what;
        Curve curve;
        float time, a, b;
    };
    // The fraction is taken within the segment: at time 1.5 it is (1.5 - 1) / (3 - 1) = 0.25,
    // giving 10 + 0.25 * 20 = 15. A time exactly on a key takes that key's value, even after a
    // stepped curve.
    const Case cases[] = {
        {"before first", linear, 0, 10, 100},
        {"on first", linear, 1, 10, 100},
        {"linear middle", linear, 2, 20, 200},
        {"linear quarter", linear, 1.5f, 15, 150},
        {"on second", linear, 3, 30, 300},
        {"after last", linear, 9, 350, 0},
        {"stepped holds", stepped, 2.999f, 10, 100},
        {"stepped on next", stepped, 3, 30, 300},
        // cubic-bezier(0.42, 0, 1, 1) at x = 0.5 is y ≈ 0.31536 (ease-in, slow start).
        {"ease-in middle", easeIn, 2, 10 + 20 * 0.31536f, 100 + 200 * 0.31536f},
        {"ease-in start", easeIn, 1, 10, 100},
    };
    for (const Case& c : cases) {
        BoneSample s = SampleBone(Timeline(BoneTimeline::Type::Translate, c.curve), c.time);
        // The tolerance is wider than kEps because the expected ease-in value is itself rounded to
        // five digits and then multiplied by 200.
        EXPECT_NEAR(s.a, c.a, 1e-3f) << c.what;
        EXPECT_NEAR(s.b, c.b, 1e-3f) << c.what;
    }
}

TEST(SkeletonSampling, RotationTakesTheShortWayRound) {
    BoneTimeline tl = Timeline(BoneTimeline::Type::Rotate, {});
    // 30 → 350 is -40 the short way: halfway is 10, not 190.
    EXPECT_NEAR(SampleBone(tl, 3.5f).a, 10, 1e-3f);
    EXPECT_NEAR(ShortestDelta(350, 10), 20, 1e-4f);
    EXPECT_NEAR(ShortestDelta(10, 350), -20, 1e-4f);
    // Half a turn is equally short both ways; the positive one is expected.
    EXPECT_NEAR(ShortestDelta(0, 180), 180, 1e-4f);
    // More than a full turn is reduced first: 630 - 720 = -90.
    EXPECT_NEAR(ShortestDelta(0, 540 + 90), -90, 1e-4f);
}

TEST(SkeletonSampling, ColoursAttachmentsAndDrawOrderApply) {
    auto data = skeltest::LoadTest();
    Skeleton sk(data);
    const Animation& anim = *data->FindAnimation("colours");
    // A quarter of the way from opaque to transparent leaves alpha 0.75. The draw order's first
    // key is at 0.5, so the setup order still holds.
    ApplyAnimation(anim, sk, 0.25f, 1);
    EXPECT_NEAR(sk.Slots()[1].color.a, 0.75f, kEps);
    EXPECT_EQ(sk.Slots()[1].attachmentName, "arm");
    EXPECT_EQ(sk.DrawOrder(), (std::vector<int>{0, 1, 2}));
    // Keys take effect at their exact time. The empty attachment name clears the slot, and "leaf,
    // arm, body" becomes slot indices 2, 1, 0.
    ApplyAnimation(anim, sk, 0.5f, 1);
    EXPECT_EQ(sk.Slots()[1].attachment, nullptr);
    EXPECT_EQ(sk.DrawOrder(), (std::vector<int>{2, 1, 0}));
    sk.SetSlotsToSetupPose();
    EXPECT_EQ(sk.Slots()[1].attachmentName, "arm");
    EXPECT_EQ(sk.DrawOrder(), (std::vector<int>{0, 1, 2}));
}

// ---- batches ----

TEST(SkeletonBatches, RegionsAndMeshesBecomeTrianglesGroupedByTextureAndBlend) {
    auto data = skeltest::LoadTest();
    Skeleton sk(data);
    sk.UpdateWorldTransform();
    std::vector<TriangleBatch> batches;
    ASSERT_EQ(BuildBatches(sk, batches), 2u);  // body + arm normal, leaf additive
    const TriangleBatch& first = batches[0];
    EXPECT_EQ(first.texture, "parts.png");
    EXPECT_EQ(first.blend, BlendMode::Normal);
    ASSERT_EQ(first.vertices.size(), 8u);
    // Indices count from the start of the batch, so the arm's quad repeats the body's pattern
    // raised by 4.
    EXPECT_EQ(first.indices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    // The body (64 x 32) centred on its bone at (10, 20), rotated 90°: its bottom-left
    // corner (-32, -16) lands at (10 + 16, 20 - 32).
    EXPECT_NEAR(first.vertices[0].x, 26, kEps);
    EXPECT_NEAR(first.vertices[0].y, -12, kEps);
    EXPECT_NEAR(first.vertices[0].u, 0, kEps);
    // The bottom corner has the larger v, as v runs down the page: the body region spans y 0 to 32
    // of 128. Vertex 2 is the opposite corner, at the region's right and top edges.
    EXPECT_NEAR(first.vertices[0].v, 32.f / 128, kEps);
    EXPECT_NEAR(first.vertices[2].u, 64.f / 256, kEps);
    EXPECT_NEAR(first.vertices[2].v, 0, kEps);
    // Slot colour #ff8000 tints the arm.
    EXPECT_NEAR(first.vertices[4].color.g, 128.f / 255, kEps);
    const TriangleBatch& leaf = batches[1];
    EXPECT_EQ(leaf.blend, BlendMode::Additive);
    ASSERT_EQ(leaf.vertices.size(), 4u);
    // The leaf hangs on "tip" at (0, -30), so mesh vertex (10, 10) lands at (10, -20).
    EXPECT_NEAR(leaf.vertices[2].x, 10, kEps);
    EXPECT_NEAR(leaf.vertices[2].y, -20, kEps);
    EXPECT_NEAR(leaf.vertices[2].u, 112.f / 256, kEps);  // leaf region 96..112
    // A hidden or transparent slot draws nothing; reusing the vector keeps one batch.
    sk.Slots()[2].color.a = 0;
    // With the leaf transparent and the arm's attachment cleared by an empty name, only the body's
    // four vertices remain.
    sk.SetAttachment("arm", "");
    ASSERT_EQ(BuildBatches(sk, batches), 1u);
    EXPECT_EQ(batches[0].vertices.size(), 4u);
}

TEST(SkeletonInstances, TwoInstancesOfOneDataAreIndependentAndLeaveTheDataUnchanged) {
    auto data = skeltest::LoadTest();
    // A copy, not a reference, or the checks at the end would compare the data with itself.
    const BoneData before = data->bones[2];
    Skeleton a(data), b(data);
    // Half of spin's 0 to 90 turn gives 45 on this instance; the other must stay at 0 and keep the
    // default skin.
    ApplyAnimation(*data->FindAnimation("spin"), a, 0.5f, 1);
    a.SetSkin("moren");
    a.UpdateWorldTransform();
    b.UpdateWorldTransform();
    EXPECT_NEAR(a.Bones()[2].rotation, 45, kEps);
    EXPECT_NEAR(b.Bones()[2].rotation, 0, kEps);
    EXPECT_EQ(b.Slots()[0].attachment->region.name, "body");
    EXPECT_EQ(data->bones[2].rotation, before.rotation);
    EXPECT_EQ(data->bones[2].x, before.x);
}
