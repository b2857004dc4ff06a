// ByteHelper: byte-level helpers (no caller in the game; kept for tools).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace game {

class ByteHelper {
public:
    // XOR each byte i in place with the low byte of key[i % key.size()]; nothing for an
    // empty key. Decode is the same operation.
    static void Encrypt(std::vector<unsigned char>& data, std::string_view key);
    static void Decode(std::vector<unsigned char>& data, std::string_view key) { Encrypt(data, key); }
    // As JsonSaver::StringToHexString.
    [[nodiscard]] static std::string StringToHexString(std::string_view s);
    // Two hexadecimal digits per byte; none for an odd length or a non-hex digit.
    [[nodiscard]] static std::optional<std::string> HexStringToString(std::string_view hs);
    [[nodiscard]] static std::string bytesToString(const std::vector<unsigned char>& bytes);
    [[nodiscard]] static std::vector<unsigned char> stringToBytes(std::string_view str);
};

}  // namespace game
