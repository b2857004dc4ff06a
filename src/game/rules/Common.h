// Common: small random and geometry helpers.
//
// All randomness comes from one generator that tests seed (Seed) and Reset restores to
// its fixed start seed, so runs are repeatable.
#pragma once

#include <cstdint>

#include "engine/Math.h"

namespace game {

class Common {
public:
    // 100000 + the first two bytes (little-endian) of a fresh random 128-bit identifier.
    [[nodiscard]] static int GetUid();
    [[nodiscard]] static bool IsZero(engine::Vec2i v) { return v.x == 0 && v.y == 0; }
    // value clamped to 0..1; true when a uniform float in [0, 1) is below it.
    [[nodiscard]] static bool IsRandomRangeF(float value);
    // value clamped to 0..10000; true when it is above a uniform integer 0..9999.
    [[nodiscard]] static bool IsRandomRange(float value);
    // per clamped to 0..100; true when a uniform integer 0..99 is below it.
    [[nodiscard]] static bool IsRandomRangePer(int per);
    // A uniform integer 0..9999.
    [[nodiscard]] static int RandomNumber();
    // A uniform integer in [minInclusive, maxInclusive] (min when the range is empty).
    [[nodiscard]] static int RandomInt(int minInclusive, int maxInclusive);
    // `point` rotated about `pivot` by Euler angles in degrees (applied z, then x, then y).
    [[nodiscard]] static engine::Vec3 RotateAround(engine::Vec3 point, engine::Vec3 pivot, engine::Vec3 euler);

    static void Seed(uint32_t seed);
    static void Reset();
};

}  // namespace game
