// Guarded numbers: sint, slong, sfloat, sdouble hold a number so that its plain value is
// never stored as such. Each write draws a fresh random offset and stores the masked
// value; each read removes the offset again.
//
// Contracts:
//   - a read always gives back exactly the value written (for sfloat / sdouble the
//     offset masks the bit pattern, so no precision is lost);
//   - integer arithmetic (+, -, *, /) wraps around at the type's width like unsigned
//     arithmetic; nothing here is undefined behaviour;
//   - integer division by 0 logs an error and gives 0; the quotient of the minimum by
//     -1 wraps to the minimum;
//   - `a - b` and `a / b` compute exactly that, whichever side the guarded number is on;
//   - a default-constructed value reads 0.
// The offsets come from one generator (std::mt19937) seeded from the device at first
// use; `GuardedRandom::Seed` makes it deterministic (tests). Main thread only.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <type_traits>

namespace game {

class GuardedRandom {
public:
    static void Seed(uint32_t seed);
    // A uniform integer in [-2147483648, 2147483646].
    [[nodiscard]] static int32_t Next();
};

namespace detail {
[[nodiscard]] int32_t WrapAdd(int32_t a, int32_t b);
[[nodiscard]] int32_t WrapSub(int32_t a, int32_t b);
[[nodiscard]] int32_t WrapMul(int32_t a, int32_t b);
[[nodiscard]] int32_t SafeDiv(int32_t a, int32_t b);
[[nodiscard]] int64_t WrapAdd(int64_t a, int64_t b);
[[nodiscard]] int64_t WrapSub(int64_t a, int64_t b);
[[nodiscard]] int64_t WrapMul(int64_t a, int64_t b);
[[nodiscard]] int64_t SafeDiv(int64_t a, int64_t b);
[[nodiscard]] std::string NumberText(float v);
[[nodiscard]] std::string NumberText(double v);
}  // namespace detail

// Arithmetic with a plain number on either side gives a plain number. The plain side is
// any arithmetic type, converted to the guarded type's own (so `g + 5L` is not ambiguous).
#define PB_GUARDED_ARITHMETIC(Type, Plain)                                      \
    template <typename N, typename = std::enable_if_t<std::is_arithmetic_v<N>>> \
    friend Plain operator+(const Type& a, N b) {                                \
        return Type::Add(a.Value(), static_cast<Plain>(b));                     \
    }                                                                           \
    template <typename N, typename = std::enable_if_t<std::is_arithmetic_v<N>>> \
    friend Plain operator+(N a, const Type& b) {                                \
        return Type::Add(static_cast<Plain>(a), b.Value());                     \
    }                                                                           \
    template <typename N, typename = std::enable_if_t<std::is_arithmetic_v<N>>> \
    friend Plain operator-(const Type& a, N b) {                                \
        return Type::Sub(a.Value(), static_cast<Plain>(b));                     \
    }                                                                           \
    template <typename N, typename = std::enable_if_t<std::is_arithmetic_v<N>>> \
    friend Plain operator-(N a, const Type& b) {                                \
        return Type::Sub(static_cast<Plain>(a), b.Value());                     \
    }                                                                           \
    template <typename N, typename = std::enable_if_t<std::is_arithmetic_v<N>>> \
    friend Plain operator*(const Type& a, N b) {                                \
        return Type::Mul(a.Value(), static_cast<Plain>(b));                     \
    }                                                                           \
    template <typename N, typename = std::enable_if_t<std::is_arithmetic_v<N>>> \
    friend Plain operator*(N a, const Type& b) {                                \
        return Type::Mul(static_cast<Plain>(a), b.Value());                     \
    }                                                                           \
    template <typename N, typename = std::enable_if_t<std::is_arithmetic_v<N>>> \
    friend Plain operator/(const Type& a, N b) {                                \
        return Type::Div(a.Value(), static_cast<Plain>(b));                     \
    }                                                                           \
    template <typename N, typename = std::enable_if_t<std::is_arithmetic_v<N>>> \
    friend Plain operator/(N a, const Type& b) {                                \
        return Type::Div(static_cast<Plain>(a), b.Value());                     \
    }

class sint {
public:
    sint() = default;
    sint(int32_t value) { SetValue(value); }  // NOLINT: implicit by design
    operator int32_t() const { return Value(); }

    [[nodiscard]] int32_t Value() const { return detail::WrapSub(_value, _randomNumber); }
    void SetValue(int32_t value) {
        _randomNumber = GuardedRandom::Next();
        _value = detail::WrapAdd(value, _randomNumber);
    }
    [[nodiscard]] std::string ToString() const { return std::to_string(Value()); }
    [[nodiscard]] int32_t MaskedField() const { return _value; }  // diagnostics and tests

    PB_GUARDED_ARITHMETIC(sint, int32_t)

private:
    static int32_t Add(int32_t a, int32_t b) { return detail::WrapAdd(a, b); }
    static int32_t Sub(int32_t a, int32_t b) { return detail::WrapSub(a, b); }
    static int32_t Mul(int32_t a, int32_t b) { return detail::WrapMul(a, b); }
    static int32_t Div(int32_t a, int32_t b) { return detail::SafeDiv(a, b); }
    int32_t _value = 0;
    int32_t _randomNumber = 0;
};

class slong {
public:
    slong() = default;
    slong(int64_t value) { SetValue(value); }  // NOLINT: implicit by design
    operator int64_t() const { return Value(); }

    [[nodiscard]] int64_t Value() const { return detail::WrapSub(_value, static_cast<int64_t>(_randomNumber)); }
    void SetValue(int64_t value) {
        _randomNumber = GuardedRandom::Next();
        _value = detail::WrapAdd(value, static_cast<int64_t>(_randomNumber));
    }
    [[nodiscard]] std::string ToString() const { return std::to_string(Value()); }
    [[nodiscard]] int64_t MaskedField() const { return _value; }

    PB_GUARDED_ARITHMETIC(slong, int64_t)

private:
    static int64_t Add(int64_t a, int64_t b) { return detail::WrapAdd(a, b); }
    static int64_t Sub(int64_t a, int64_t b) { return detail::WrapSub(a, b); }
    static int64_t Mul(int64_t a, int64_t b) { return detail::WrapMul(a, b); }
    static int64_t Div(int64_t a, int64_t b) { return detail::SafeDiv(a, b); }
    int64_t _value = 0;
    int32_t _randomNumber = 0;
};

// The floating types mask the value's bit pattern: adding the offset to the float
// itself would round the value through the precision of value + offset.
class sfloat {
public:
    sfloat() { SetBits(0.f, 0); }
    sfloat(float value) { SetValue(value); }  // NOLINT: implicit by design
    operator float() const { return Value(); }

    [[nodiscard]] float Value() const;
    void SetValue(float value) { SetBits(value, GuardedRandom::Next()); }
    [[nodiscard]] std::string ToString() const { return detail::NumberText(Value()); }
    [[nodiscard]] uint32_t MaskedField() const { return _value; }

    PB_GUARDED_ARITHMETIC(sfloat, float)

private:
    static float Add(float a, float b) { return a + b; }
    static float Sub(float a, float b) { return a - b; }
    static float Mul(float a, float b) { return a * b; }
    static float Div(float a, float b) { return a / b; }
    void SetBits(float value, int32_t offset);
    uint32_t _value = 0;
    int32_t _randomNumber = 0;
};

class sdouble {
public:
    sdouble() { SetBits(0.0, 0); }
    sdouble(double value) { SetValue(value); }  // NOLINT: implicit by design
    operator double() const { return Value(); }

    [[nodiscard]] double Value() const;
    void SetValue(double value) { SetBits(value, GuardedRandom::Next()); }
    [[nodiscard]] std::string ToString() const { return detail::NumberText(Value()); }
    [[nodiscard]] uint64_t MaskedField() const { return _value; }

    PB_GUARDED_ARITHMETIC(sdouble, double)

private:
    static double Add(double a, double b) { return a + b; }
    static double Sub(double a, double b) { return a - b; }
    static double Mul(double a, double b) { return a * b; }
    static double Div(double a, double b) { return a / b; }
    void SetBits(double value, int32_t offset);
    uint64_t _value = 0;
    int32_t _randomNumber = 0;
};

// Comparisons between two guarded numbers of one type compare the read values; `g == 5`
// and `g < 5` get their own overloads (plain on the right) so that they are not ambiguous.
#define PB_GUARDED_COMPARE(Type, Plain)                                                     \
    inline bool operator==(const Type& a, const Type& b) { return a.Value() == b.Value(); } \
    inline bool operator!=(const Type& a, const Type& b) { return a.Value() != b.Value(); } \
    inline bool operator<(const Type& a, const Type& b) { return a.Value() < b.Value(); }   \
    inline bool operator>(const Type& a, const Type& b) { return a.Value() > b.Value(); }   \
    inline bool operator<=(const Type& a, const Type& b) { return a.Value() <= b.Value(); } \
    inline bool operator>=(const Type& a, const Type& b) { return a.Value() >= b.Value(); } \
    template <typename N, typename = std::enable_if_t<std::is_arithmetic_v<N>>>             \
    inline bool operator==(const Type& a, N b) {                                            \
        return a.Value() == static_cast<Plain>(b);                                          \
    }                                                                                       \
    template <typename N, typename = std::enable_if_t<std::is_arithmetic_v<N>>>             \
    inline bool operator!=(const Type& a, N b) {                                            \
        return a.Value() != static_cast<Plain>(b);                                          \
    }                                                                                       \
    template <typename N, typename = std::enable_if_t<std::is_arithmetic_v<N>>>             \
    inline bool operator<(const Type& a, N b) {                                             \
        return a.Value() < static_cast<Plain>(b);                                           \
    }                                                                                       \
    template <typename N, typename = std::enable_if_t<std::is_arithmetic_v<N>>>             \
    inline bool operator>(const Type& a, N b) {                                             \
        return a.Value() > static_cast<Plain>(b);                                           \
    }                                                                                       \
    template <typename N, typename = std::enable_if_t<std::is_arithmetic_v<N>>>             \
    inline bool operator<=(const Type& a, N b) {                                            \
        return a.Value() <= static_cast<Plain>(b);                                          \
    }                                                                                       \
    template <typename N, typename = std::enable_if_t<std::is_arithmetic_v<N>>>             \
    inline bool operator>=(const Type& a, N b) {                                            \
        return a.Value() >= static_cast<Plain>(b);                                          \
    }
PB_GUARDED_COMPARE(sint, int32_t)
PB_GUARDED_COMPARE(slong, int64_t)
PB_GUARDED_COMPARE(sfloat, float)
PB_GUARDED_COMPARE(sdouble, double)
#undef PB_GUARDED_COMPARE
#undef PB_GUARDED_ARITHMETIC

}  // namespace game
