/*
 * Checks the easing curves through Evaluate, which turns a curve and a progress value into an
 * eased value. One test walks the whole enumeration for the end points and for input outside 0 to
 * 1, and the other compares single points with worked values. The assertions sit in loops, so
 * SCOPED_TRACE adds the curve's name to a failure.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tween/Ease.h"

namespace {

using tween::Ease;
using tween::Evaluate;

TEST(EaseTest, EveryEaseMapsZeroToZeroAndOneToOne) {
    // Relies on the enumerators running from 0 without gaps, with Count last; a curve added before
    // Count is then covered too.
    for (int i = 0; i < static_cast<int>(Ease::Count); ++i) {
        const auto ease = static_cast<Ease>(i);
        SCOPED_TRACE(tween::EaseName(ease));
        EXPECT_NEAR(Evaluate(ease, 0.f), 0.f, 1e-6f);
        EXPECT_NEAR(Evaluate(ease, 1.f), 1.f, 1e-6f);
        // Out-of-range and NaN input clamps instead of extrapolating.
        EXPECT_NEAR(Evaluate(ease, -3.f), 0.f, 1e-6f);
        EXPECT_NEAR(Evaluate(ease, 7.f), 1.f, 1e-6f);
        EXPECT_NEAR(Evaluate(ease, std::nanf("")), 0.f, 1e-6f);
    }
}

TEST(EaseTest, KnownMidpoints) {
    struct Case {
        Ease ease;
        float t;
        float expected;
    };
    // InOutQuad at 0.25 is 2 * 0.25 * 0.25 = 0.125. In and Out forms mirror each other, so the two
    // bounce values add up to 1. The Back curves leave the 0 to 1 range on purpose: input is
    // clamped, output is not.
    const Case cases[] = {
        {Ease::Linear, 0.3f, 0.3f},         {Ease::InQuad, 0.5f, 0.25f},         {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::InOutQuad, 0.25f, 0.125f},   {Ease::InCubic, 0.5f, 0.125f},       {Ease::OutCubic, 0.5f, 0.875f},
        {Ease::InQuart, 0.5f, 0.0625f},     {Ease::OutQuart, 0.5f, 0.9375f},     {Ease::InSine, 0.5f, 0.29289322f},
        {Ease::OutSine, 0.5f, 0.70710678f}, {Ease::InExpo, 0.5f, 0.03125f},      {Ease::OutExpo, 0.5f, 0.96875f},
        {Ease::InBack, 0.5f, -0.0876975f},  {Ease::OutBack, 0.5f, 1.0876975f},   {Ease::OutBounce, 0.5f, 0.765625f},
        {Ease::InBounce, 0.5f, 0.234375f},  {Ease::OutElastic, 0.5f, 1.015625f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(tween::EaseName(c.ease));
        EXPECT_NEAR(Evaluate(c.ease, c.t), c.expected, 1e-5f);
    }
    // Every InOut curve passes through its centre.
    for (Ease e : {Ease::InOutQuad, Ease::InOutCubic, Ease::InOutQuart, Ease::InOutSine, Ease::InOutExpo,
                   Ease::InOutBack, Ease::InOutElastic, Ease::InOutBounce}) {
        SCOPED_TRACE(tween::EaseName(e));
        EXPECT_NEAR(Evaluate(e, 0.5f), 0.5f, 1e-5f);
    }
}

}  // namespace
