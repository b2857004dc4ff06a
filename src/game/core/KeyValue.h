// KeyValue<TKey, TValue>: a plain pair with public fields `key` and `value`.
#pragma once

#include <utility>

namespace game {

template <typename TKey, typename TValue>
struct KeyValue {
    TKey key{};
    TValue value{};

    KeyValue() = default;
    KeyValue(TKey k, TValue v) : key(std::move(k)), value(std::move(v)) {}
};

}  // namespace game
