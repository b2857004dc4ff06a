// MultiKeyDictionary<T1, T2, T3>: a map from T1 to maps from T2 to T3.
//
// `operator[](key1)` returns the inner map, creating and storing an empty one when key1
// is missing (the reference stays valid until key1 is erased). `ContainsKey(key1, key2)`
// is true when the inner map of key1 exists and holds key2; it never creates anything.
#pragma once

#include <map>

namespace game {

template <typename T1, typename T2, typename T3>
class MultiKeyDictionary : public std::map<T1, std::map<T2, T3>> {
public:
    using Inner = std::map<T2, T3>;

    Inner& operator[](const T1& key1) { return std::map<T1, Inner>::operator[](key1); }

    [[nodiscard]] bool ContainsKey(const T1& key1, const T2& key2) const {
        auto it = this->find(key1);
        return it != this->end() && it->second.count(key2) > 0;
    }
};

}  // namespace game
