/*
 * Converts between raw bytes, strings and hexadecimal text, and XORs buffers with a repeating key,
 * keeping no state of its own.
 */
#include "game/data/ByteHelper.h"

#include "game/data/JsonSaver.h"

namespace game {

void ByteHelper::Encrypt(std::vector<unsigned char>& data, std::string_view key) {
    // The modulo below would divide by zero on an empty key.
    if (key.empty()) return;
    for (size_t i = 0; i < data.size(); ++i) data[i] ^= static_cast<unsigned char>(key[i % key.size()]);
}

std::string ByteHelper::StringToHexString(std::string_view s) { return JsonSaver::StringToHexString(s); }

std::optional<std::string> ByteHelper::HexStringToString(std::string_view hs) {
    if (hs.size() % 2 != 0) return std::nullopt;
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    out.reserve(hs.size() / 2);
    for (size_t i = 0; i < hs.size(); i += 2) {
        // The even length checked above keeps i + 1 in range.
        int hi = digit(hs[i]), lo = digit(hs[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        // "4a" gives hi 4 and lo 10, so 64 + 10 = 74, 'J'.
        out += static_cast<char>((hi << 4) | lo);
    }
    return out;
}

std::string ByteHelper::bytesToString(const std::vector<unsigned char>& bytes) { return {bytes.begin(), bytes.end()}; }

// Copies by length, so embedded zero bytes survive.
std::vector<unsigned char> ByteHelper::stringToBytes(std::string_view str) { return {str.begin(), str.end()}; }

}  // namespace game
