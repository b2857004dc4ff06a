// StoreUser: the signed-in store account as the SDK hands it to the game.
//
// A value type. `ObjectId()` is the account's id in the store backend (24 lower-case hex
// characters for the embedded backend). `SessionToken()` is the secret of the current
// session: pass it only to store calls, never log or show it — `ToString()` leaves it out.
// Properties are read by key ("nickname", "avatar"); a property may be text, a number or a
// flag, and `GetString` answers only for text.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <variant>

namespace store {

using StoreValue = std::variant<std::string, double, bool>;

class StoreUser {
public:
    StoreUser() = default;
    StoreUser(std::string objectId, std::string sessionToken)
        : _objectId(std::move(objectId)), _sessionToken(std::move(sessionToken)) {}

    [[nodiscard]] const std::string& ObjectId() const { return _objectId; }
    [[nodiscard]] const std::string& SessionToken() const { return _sessionToken; }

    // Null when the property is missing.
    [[nodiscard]] const StoreValue* Get(const std::string& key) const;
    // The property when it is text; absent when missing or of another kind.
    [[nodiscard]] std::optional<std::string> GetString(const std::string& key) const;
    void Set(const std::string& key, StoreValue value) { _properties[key] = std::move(value); }

    // "StoreUser{objectId=…, nickname=…}": for log lines; never carries the token.
    [[nodiscard]] std::string ToString() const;

private:
    std::string _objectId;
    std::string _sessionToken;
    std::map<std::string, StoreValue> _properties;
};

}  // namespace store
