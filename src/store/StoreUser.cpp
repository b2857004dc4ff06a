/*
 * Reads a store account's properties from its map: one lookup yields a pointer, and the text
 * getter and log text build on it.
 */
#include "store/StoreUser.h"

namespace store {

const StoreValue* StoreUser::Get(const std::string& key) const {
    // Using find, not operator[], adds no entry for a missing key.
    auto it = _properties.find(key);
    return it == _properties.end() ? nullptr : &it->second;
}

std::optional<std::string> StoreUser::GetString(const std::string& key) const {
    const StoreValue* value = Get(key);
    if (value == nullptr || !std::holds_alternative<std::string>(*value)) return std::nullopt;
    return std::get<std::string>(*value);
}

std::string StoreUser::ToString() const {
    std::string text = "StoreUser{objectId=" + _objectId;
    if (auto nickname = GetString("nickname")) text += ", nickname=" + *nickname;
    return text + "}";
}

}  // namespace store
