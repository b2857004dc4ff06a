/*
 * Keeps floating-point numbers in a shifted form and gives integers arithmetic that wraps on
 * overflow. sfloat and sdouble store the value's bit pattern plus an offset, next to that offset,
 * and Value() subtracts it again. GuardedRandom draws 32-bit values from one shared generator.
 */
#include "game/data/GuardedNumber.h"

#include <charconv>
#include <cstring>
#include <limits>
#include <optional>

#include "engine/Log.h"

namespace game {

namespace {
// Empty until Seed() or the first Next(); seeding before a run of draws makes them repeatable.
std::optional<std::mt19937>& Generator() {
    static std::optional<std::mt19937> generator;
    return generator;
}
}  // namespace

void GuardedRandom::Seed(uint32_t seed) { Generator().emplace(seed); }

int32_t GuardedRandom::Next() {
    auto& generator = Generator();
    if (!generator) generator.emplace(std::random_device{}());
    std::uniform_int_distribution<int32_t> range(std::numeric_limits<int32_t>::min(),
                                                 std::numeric_limits<int32_t>::max() - 1);
    return range(*generator);
}

namespace detail {

// Unsigned arithmetic wraps by definition; converting back is modular since C++20.
int32_t WrapAdd(int32_t a, int32_t b) {
    // 2147483647 + 1 becomes 0x80000000 and reads back as -2147483648.
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int32_t WrapSub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
int32_t WrapMul(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
int64_t WrapAdd(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}
int64_t WrapSub(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}
int64_t WrapMul(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
}

template <typename T>
T Divide(T a, T b) {
    if (b == 0) {
        engine::Log::Error("guarded number: division by zero, result 0");
        return 0;
    }
    // For the minimum, 0 - a wraps to the minimum itself: -2147483648 / -1 gives -2147483648.
    if (b == -1) return WrapSub(T{0}, a);  // min / -1 wraps instead of trapping
    return a / b;
}
int32_t SafeDiv(int32_t a, int32_t b) { return Divide(a, b); }
int64_t SafeDiv(int64_t a, int64_t b) { return Divide(a, b); }

// to_chars picks the fewest digits that read back as the same T, so a float must not be widened
// first: 0.1f gives "0.1", but as a double 0.10000000149011612.
template <typename T>
std::string ShortestText(T v) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : std::string();
}
std::string NumberText(float v) { return ShortestText(v); }
std::string NumberText(double v) { return ShortestText(v); }

}  // namespace detail

void sfloat::SetBits(float value, int32_t offset) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    _randomNumber = offset;
    // 1.0f has the bits 0x3F800000, so offset 5 stores 0x3F800005. The sum wraps modulo 2^32,
    // which the subtraction in Value() undoes exactly.
    _value = bits + static_cast<uint32_t>(offset);
}

float sfloat::Value() const {
    const uint32_t bits = _value - static_cast<uint32_t>(_randomNumber);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void sdouble::SetBits(double value, int32_t offset) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    _randomNumber = offset;
    // The offset is sign-extended, so -1 lowers the bits by one. Value() must widen it the same
    // way, or a negative offset would leave the bits 2^32 off.
    _value = bits + static_cast<uint64_t>(static_cast<int64_t>(offset));
}

double sdouble::Value() const {
    const uint64_t bits = _value - static_cast<uint64_t>(static_cast<int64_t>(_randomNumber));
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

}  // namespace game
