/*
 * Tests number wrappers that store their value shifted by a random offset and undo the shift on
 * reading. Every write draws a new offset from GuardedRandom, so equal values usually have
 * different stored forms, and comparison and arithmetic must work on the values read back. The
 * fixture seeds the generator before each test, which makes the offsets repeatable.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/Log.h"
#include "game/data/GuardedNumber.h"

using namespace game;

namespace {
class GuardedNumberTest : public ::testing::Test {
protected:
    // With a fixed seed, the checks that two masked fields differ cannot fail by chance.
    void SetUp() override { GuardedRandom::Seed(12345); }
};
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
}  // namespace

TEST_F(GuardedNumberTest, EveryWriteDrawsAFreshOffsetAndReadsBackExactly) {
    sint a = 5;
    const int32_t firstMask = a.MaskedField();
    a = 5;
    EXPECT_NE(a.MaskedField(), firstMask);
    EXPECT_EQ(a.Value(), 5);
    EXPECT_EQ(sint().Value(), 0);
    EXPECT_EQ(sfloat().Value(), 0.f);

    for (int i = 0; i < 200; ++i) {  // many offsets: wrap-around in both directions
        for (int32_t v : {kMax, kMin, 0, -1, 1}) ASSERT_EQ(sint(v).Value(), v);
        for (int64_t v : {std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min(), int64_t{-7}})
            ASSERT_EQ(slong(v).Value(), v);
        // Exact equality is intended, since reading must restore the very same float. The literal
        // 16777217 is itself rounded to 16777216 before it is stored.
        for (float v : {0.5f, 3.14159f, 1e30f, -2.5e-38f, 16777217.f}) ASSERT_EQ(sfloat(v).Value(), v);
        for (double v : {0.1, -1e300, 123456789.123456789}) ASSERT_EQ(sdouble(v).Value(), v);
    }
    // NaN is not equal to itself, so an equality check could not be used.
    EXPECT_TRUE(std::isnan(sfloat(NAN).Value()));
}

TEST_F(GuardedNumberTest, ComparisonsUseTheReadValues) {
    sint x = 7, y = 7, z = 9;
    EXPECT_NE(x.MaskedField(), y.MaskedField());
    EXPECT_TRUE(x == y);
    EXPECT_FALSE(x != y);
    EXPECT_TRUE(x < z && z > x && x <= y && x >= y);
    EXPECT_TRUE(x == 7);
    EXPECT_TRUE(sdouble(1.5) < sdouble(2.5));
    EXPECT_TRUE(slong(3) >= slong(3));
}

TEST_F(GuardedNumberTest, ArithmeticWithPlainNumbers) {
    struct Case {
        const char* what;
        int32_t got, expected;
    };
    sint six = 6, ten = 10, max = kMax, min = kMin;
    // Results wrap in 32 bits: max * 2 is 4294967294, which reads as -2. Negating min gives
    // 2147483648, one above max, so min / -1 comes back as min; with plain int that division is
    // undefined.
    const Case cases[] = {
        {"6 * 3", six * 3, 18},
        {"3 * 6", 3 * six, 18},
        {"6 + 3", six + 3, 9},
        {"10 - 4", ten - 4, 6},
        {"4 - 10 (plain on the left)", 4 - ten, -6},
        {"10 / 4 divides", ten / 4, 2},
        {"40 / 10 (plain on the left)", 40 / ten, 4},
        {"max + 1 wraps", max + 1, kMin},
        {"min - 1 wraps", min - 1, kMax},
        {"max * 2 wraps", max * 2, -2},
        {"min / -1 wraps", min / -1, kMin},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;

    EXPECT_FLOAT_EQ(sfloat(3.f) / 2.f, 1.5f);
    EXPECT_FLOAT_EQ(1.f - sfloat(3.f), -2.f);
    EXPECT_DOUBLE_EQ(9.0 / sdouble(3.0), 3.0);
    EXPECT_EQ(100 - slong(1), 99);
    EXPECT_EQ(slong(std::numeric_limits<int64_t>::max()) + 1, std::numeric_limits<int64_t>::min());

    engine::LogCapture log;
    // A zero divisor yields 0 and logs an error, whether the wrapper is on the left or the right;
    // hence two entries.
    EXPECT_EQ(six / 0, 0);
    EXPECT_EQ(5 / sint(0), 0);
    EXPECT_EQ(log.CountContaining(engine::LogLevel::Error, "division by zero"), 2);
}

TEST_F(GuardedNumberTest, TextAndSeedingAreDeterministic) {
    EXPECT_EQ(sint(-42).ToString(), "-42");
    EXPECT_EQ(slong(1234567890123).ToString(), "1234567890123");
    EXPECT_EQ(sfloat(0.5f).ToString(), "0.5");
    EXPECT_EQ(sdouble(3).ToString(), "3");

    GuardedRandom::Seed(7);
    const int32_t a = sint(1).MaskedField();
    // Seeding again restarts the sequence, so the first offset drawn, and with it the masked
    // field, is the same.
    GuardedRandom::Seed(7);
    EXPECT_EQ(sint(1).MaskedField(), a);
    // Samples the generator's upper end: the largest int32_t must not be drawn.
    for (int i = 0; i < 1000; ++i) ASSERT_NE(GuardedRandom::Next(), kMax);
}
