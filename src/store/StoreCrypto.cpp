/*
 * Turns random bytes and SHA-256 digests from the engine into lower-case hex, and converts bytes
 * to and from Base64. Failure shows in two ways: RandomHex and Base64Decode answer absent, while
 * Sha256Hex and Base64Encode answer an empty string that the caller has to test for.
 */
#include "store/StoreCrypto.h"
#include "engine/Crypto.h"

#include <vector>

namespace store {
namespace {

std::string ToHex(const unsigned char* data, size_t size) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        hex += kDigits[data[i] >> 4];
        hex += kDigits[data[i] & 0xF];
    }
    return hex;
}

}  // namespace

std::optional<std::string> RandomHex(int bytes) {
    if (bytes <= 0) return std::nullopt;
    std::vector<unsigned char> buffer(static_cast<size_t>(bytes));
    if (!engine::RandomBytes(buffer.data(), buffer.size())) return std::nullopt;
    return ToHex(buffer.data(), buffer.size());
}

std::string Sha256Hex(const std::string& text) {
    const auto digest = engine::Sha256(text);
    return digest ? ToHex(digest->data(), digest->size()) : std::string();
}

std::string Base64Encode(const std::string& bytes) {
    const engine::CryptoFunctions* crypto = engine::Crypto();
    if (crypto == nullptr) return {};
    // Four characters for each started group of three bytes, plus one for the terminating NUL the
    // encoder writes: 4 bytes need 4 * 2 + 1 = 9. The resize below drops the NUL.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n =
        crypto->encodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
}

std::optional<std::string> Base64Decode(const std::string& text) {
    if (text.size() % 4 != 0) return std::nullopt;
    for (char c : text) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
                        c == '/' || c == '=';
        if (!ok) return std::nullopt;
    }
    size_t padding = 0;
    if (!text.empty() && text.back() == '=') ++padding;
    if (text.size() > 1 && text[text.size() - 2] == '=') ++padding;
    // Padding may stand only at the end: in "A=B=" the first '=' is at 1, before 4 - 1 = 3, so the
    // text is refused. Without any '=' find gives npos, which passes.
    if (text.find('=') < text.size() - padding) return std::nullopt;
    std::string out(text.size() / 4 * 3, '\0');
    if (text.empty()) return out;
    const engine::CryptoFunctions* crypto = engine::Crypto();
    if (crypto == nullptr) return std::nullopt;
    const int n =
        crypto->decodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (n < 0 || static_cast<size_t>(n) < padding) return std::nullopt;
    // The decoder counts padding as zero bytes: "TQ==" gives 3 bytes, and taking off 2 leaves the
    // one real byte.
    out.resize(static_cast<size_t>(n) - padding);
    return out;
}

}  // namespace store
