#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SkeletalTestData.h"
#include "skeletal/AnimationState.h"

using namespace skeletal;

namespace {

// Records what the state reports as "type:animation[:event]".
struct Recorder {
    std::vector<std::string> lines;
    void Attach(AnimationState& state) {
        state.AddListener([this](const AnimationEvent& e) {
            static const char* names[] = {"start", "event", "complete", "end"};
            std::string line = std::string(names[static_cast<int>(e.type)]) + ":" + e.entry->Name();
            if (e.data) line += ":" + e.data->name;
            lines.push_back(line);
        });
    }
    [[nodiscard]] int Count(const std::string& line) const {
        return static_cast<int>(std::count(lines.begin(), lines.end(), line));
    }
};

}  // namespace

// One update of a whole span and many small updates over it report the same things:
// per loop one "tick", one "over" and one completion, including on exact keys.
TEST(AnimationStateEvents, OneLargeDeltaAndManySmallOnesFireTheSameEvents) {
    auto data = skeltest::LoadTest();
    struct Case {
        const char* what;
        float total;
        int steps;
        int ticks, overs, completes;
    };
    const Case cases[] = {
        {"one step, three loops and a half", 3.5f, 1, 4, 3, 3},
        {"1/64 steps, three and a half", 3.5f, 224, 4, 3, 3},
        {"lands exactly on the end", 2.f, 1, 2, 2, 2},
        {"exactly on the end in quarters", 2.f, 8, 2, 2, 2},
        {"exactly on a tick", 0.25f, 1, 1, 0, 0},
        {"short of the first tick", 0.125f, 2, 0, 0, 0},
    };
    for (const Case& c : cases) {
        AnimationState state(data);
        Recorder rec;
        rec.Attach(state);
        state.SetAnimation(0, "spin", true);
        for (int i = 0; i < c.steps; ++i) state.Update(c.total / static_cast<float>(c.steps));
        EXPECT_EQ(rec.Count("event:spin:tick"), c.ticks) << c.what;
        EXPECT_EQ(rec.Count("event:spin:over"), c.overs) << c.what;
        EXPECT_EQ(rec.Count("complete:spin"), c.completes) << c.what;
        EXPECT_EQ(rec.Count("start:spin"), 1) << c.what;
    }
}

TEST(AnimationStateEvents, ANonLoopingEntryCompletesOnceAndHoldsItsLastPose) {
    auto data = skeltest::LoadTest();
    AnimationState state(data);
    Recorder rec;
    rec.Attach(state);
    auto entry = state.SetAnimation(0, "spin", false);
    state.Update(0.6f);
    state.Update(0.4f);  // exactly at the end
    state.Update(5.f);
    EXPECT_EQ(rec.lines,
              (std::vector<std::string>{"start:spin", "event:spin:tick", "event:spin:over", "complete:spin"}));
    Skeleton sk(data);
    state.Apply(sk);
    EXPECT_NEAR(sk.Bones()[2].rotation, 90, 1e-4f);
    EXPECT_TRUE(entry->IsComplete());
}

TEST(AnimationStateQueue, AddStartsAfterItsDelayAndSetReplacesAtOnce) {
    auto data = skeltest::LoadTest();
    AnimationState state(data);
    Recorder rec;
    rec.Attach(state);
    state.SetAnimation(0, "spin", false);
    state.AddAnimation(0, "wave", true, 0.5f);
    state.Update(0.4f);
    EXPECT_EQ(state.GetCurrent(0)->Name(), "spin");
    state.Update(0.2f);  // crosses 0.5: wave starts and has played 0.1 s
    ASSERT_EQ(state.GetCurrent(0)->Name(), "wave");
    EXPECT_NEAR(state.GetCurrent(0)->TrackTime(), 0.1, 1e-5);
    EXPECT_EQ(rec.lines, (std::vector<std::string>{"start:spin", "event:spin:tick", "end:spin", "start:wave"}));
    // Queued with delay 0: at the end of the one before.
    rec.lines.clear();
    state.SetAnimation(0, "spin", false);
    state.AddAnimation(0, "wave", false, 0);
    state.Update(1.25f);
    EXPECT_EQ(rec.lines, (std::vector<std::string>{"end:wave", "start:spin", "event:spin:tick", "event:spin:over",
                                                   "complete:spin", "end:spin", "start:wave"}));
    EXPECT_NEAR(state.GetCurrent(0)->TrackTime(), 0.25, 1e-5);
    // Unknown names change nothing.
    EXPECT_EQ(state.SetAnimation(0, "nope", true), nullptr);
    EXPECT_EQ(state.AddAnimation(0, "nope", true, 0), nullptr);
    EXPECT_EQ(state.SetAnimation(AnimationState::kMaxTracks, "spin", true), nullptr);
    EXPECT_EQ(state.GetCurrent(0)->Name(), "wave");
}

TEST(AnimationStateMix, AMixBlendsFromTheOldPoseToTheNewOne) {
    auto data = skeltest::LoadTest();
    AnimationState state(data);
    Recorder rec;
    rec.Attach(state);
    state.SetMix("wave", "spin", 1.f);
    state.SetAnimation(0, "wave", true);
    state.Update(0.5f);  // body translated (8, 4) by wave, arm at 30
    state.SetAnimation(0, "spin", true);
    Skeleton sk(data);
    struct Step {
        float dt;
        float armRotation, bodyX;
    };
    // spin's arm goes 0 → 90 over 1 s; mixing from wave's 30 by t (the mix fraction):
    // arm = 30 + (90t − 30)·t; body x, keyed by wave only (which still plays), fades to its
    // setup 10: 18, then (14 → 10)·0.5 = 14 at t 0.5, (14 → 10)·0.75 = 11 at t 0.75.
    const Step steps[] = {{0, 30, 18}, {0.5f, 37.5f, 14}, {0.25f, 30 + (67.5f - 30) * 0.75f, 11}, {0.25f, 90, 10}};
    for (const Step& s : steps) {
        state.Update(s.dt);
        state.Apply(sk);
        EXPECT_NEAR(sk.Bones()[2].rotation, s.armRotation, 1e-3f) << "after " << s.dt;
        EXPECT_NEAR(sk.Bones()[1].x, s.bodyX, 1e-3f) << "after " << s.dt;
    }
    // The mixed-out entry ends when the mix is over, not before.
    EXPECT_EQ(rec.Count("end:wave"), 1);
    EXPECT_EQ(state.GetCurrent(0)->MixingFrom(), nullptr);
}

TEST(AnimationStateMix, MixedRotationTakesTheShortWay) {
    const char* text = R"({"skeleton": {}, "bones": [{"name": "root"}, {"name": "b", "parent": "root"}],
      "animations": {"a": {"bones": {"b": {"rotate": [{"value": 170}]}}},
                     "c": {"bones": {"b": {"rotate": [{"value": -170}]}}}}})";
    auto data = skeletal::SkeletonJson::Parse(text, "t.json", nullptr).data;
    ASSERT_TRUE(data);
    AnimationState state(data);
    state.SetMix("a", "c", 1);
    state.SetAnimation(0, "a", true);
    state.Update(0.1f);
    state.SetAnimation(0, "c", true);
    state.Update(0.5f);
    Skeleton sk(data);
    state.Apply(sk);
    // 170 → -170 through 180, not through 0.
    EXPECT_NEAR(std::fabs(ShortestDelta(0, sk.Bones()[1].rotation)), 180, 1e-3f);
}

TEST(AnimationStateListeners, ListenersMayChangeTheStateWhileBeingNotified) {
    auto data = skeltest::LoadTest();
    AnimationState state(data);
    std::vector<std::string> lines;
    int selfRemoving = 0;
    int id = 0;
    id = state.AddListener([&](const AnimationEvent& e) {
        ++selfRemoving;
        state.RemoveListener(id);
    });
    state.AddListener([&](const AnimationEvent& e) {
        lines.push_back(e.entry->Name() + std::to_string(static_cast<int>(e.type)));
        // The tap protocol: on "over", go back to the idle loop.
        if (e.type == EventType::Event && e.data->name == "over") state.SetAnimation(0, "wave", true);
    });
    state.SetAnimation(0, "spin", false);
    state.Update(2.f);
    EXPECT_EQ(selfRemoving, 1);
    EXPECT_EQ(state.ListenerCount(), 1u);
    EXPECT_EQ(state.GetCurrent(0)->Name(), "wave");
    // start, tick, over, complete of spin; its end and wave's start follow, reported after.
    EXPECT_EQ(lines, (std::vector<std::string>{"spin0", "spin1", "spin1", "spin2", "spin3", "wave0"}));
}

TEST(AnimationStateTime, TimeScalesMultiplyAndBadDeltasAreIgnored) {
    auto data = skeltest::LoadTest();
    AnimationState state(data);
    auto entry = state.SetAnimation(0, "spin", true);
    state.timeScale = 2;
    entry->timeScale = 0.5f;
    state.Update(0.3f);
    EXPECT_NEAR(entry->TrackTime(), 0.3, 1e-6);
    state.Update(-1.f);
    state.Update(std::nanf(""));
    EXPECT_NEAR(entry->TrackTime(), 0.3, 1e-6);
    // A zero-length animation completes once and never loops forever.
    Recorder rec;
    rec.Attach(state);
    state.SetAnimation(0, "zero", true);
    state.Update(1.f);
    state.Update(1.f);
    EXPECT_EQ(rec.Count("complete:zero"), 1);
}
