// Small value types of the skeletal runtime: a 2D vector and a 2D affine matrix.
// The runtime depends on no engine, so it carries its own.
#pragma once

#include <cmath>

namespace skeletal {

struct Vec2 {
    float x = 0, y = 0;
    constexpr bool operator==(const Vec2&) const = default;
};

// p' = (a·x + b·y + x, c·x + d·y + y): columns (a, c) and (b, d) are the images of the
// local x and y axes.
struct Affine {
    float a = 1, b = 0, c = 0, d = 1, x = 0, y = 0;
    [[nodiscard]] constexpr Vec2 Apply(Vec2 p) const { return {a * p.x + b * p.y + x, c * p.x + d * p.y + y}; }
    // this ∘ o
    [[nodiscard]] constexpr Affine operator*(const Affine& o) const {
        return {a * o.a + b * o.c, a * o.b + b * o.d,     c * o.a + d * o.c,
                c * o.b + d * o.d, a * o.x + b * o.y + x, c * o.x + d * o.y + y};
    }
};

constexpr float kDegRad = 3.14159265358979323846f / 180.f;

// The angle `to - from` wrapped into (-180, 180]: the short way round.
[[nodiscard]] inline float ShortestDelta(float from, float to) {
    float d = std::fmod(to - from, 360.f);
    if (d > 180.f) d -= 360.f;
    if (d <= -180.f) d += 360.f;
    return d;
}

}  // namespace skeletal
