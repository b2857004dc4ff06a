/*
 * Draws random numbers and rotates points. Every draw, whichever helper asks for it, advances the
 * one generator behind Rng, so adding, removing or reordering a call changes all later results for
 * the same seed.
 */
#include "game/rules/Common.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace game {
namespace {

constexpr uint32_t kStartSeed = 20240601u;

std::mt19937& Rng() {
    static std::mt19937 rng(kStartSeed);
    return rng;
}

}  // namespace

int Common::GetUid() {
    // Only the first two bytes of the identifier are read; drawing those is the same.
    std::uniform_int_distribution<int> byte(0, 255);
    // Two statements fix which draw is the low byte.
    int b0 = byte(Rng());
    int b1 = byte(Rng());
    // b0 = 1 and b1 = 2 give 100000 + 513 = 100513. The range is 100000..165535, so ids can
    // repeat.
    return 100000 + (b0 | (b1 << 8));
}

bool Common::IsRandomRangeF(float value) {
    value = std::clamp(value, 0.0f, 1.0f);
    std::uniform_real_distribution<float> dist(0.0f, 1.0f);
    return dist(Rng()) < value;
}

bool Common::IsRandomRange(float value) {
    value = std::clamp(value, 0.0f, 10000.0f);
    // The strict comparison makes 0 never succeed and 10000 always succeed.
    return value > static_cast<float>(RandomNumber());
}

bool Common::IsRandomRangePer(int per) {
    per = std::clamp(per, 0, 100);
    return RandomInt(0, 99) < per;
}

int Common::RandomNumber() { return RandomInt(0, 9999); }

int Common::RandomInt(int minInclusive, int maxInclusive) {
    // The distribution requires min <= max. This early return also draws nothing, so the sequence
    // stays where it was.
    if (maxInclusive <= minInclusive) return minInclusive;
    std::uniform_int_distribution<int> dist(minInclusive, maxInclusive);
    return dist(Rng());
}

engine::Vec3 Common::RotateAround(engine::Vec3 point, engine::Vec3 pivot, engine::Vec3 euler) {
    constexpr double kDeg = 3.14159265358979323846 / 180.0;
    double x = point.x - pivot.x, y = point.y - pivot.y, z = point.z - pivot.z;
    // Turns a toward b: 90 degrees take (1, 0) to (0, 1).
    auto rotate = [](double angle, double& a, double& b) {
        const double c = std::cos(angle), s = std::sin(angle);
        const double na = c * a - s * b, nb = s * a + c * b;
        a = na;
        b = nb;
    };
    rotate(euler.z * kDeg, x, y);  // about z: x toward y
    rotate(euler.x * kDeg, y, z);  // about x: y toward z
    rotate(euler.y * kDeg, z, x);  // about y: z toward x
    return {static_cast<float>(pivot.x + x), static_cast<float>(pivot.y + y), static_cast<float>(pivot.z + z)};
}

void Common::Seed(uint32_t seed) { Rng().seed(seed); }
void Common::Reset() { Rng().seed(kStartSeed); }

}  // namespace game
