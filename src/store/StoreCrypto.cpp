#include "store/StoreCrypto.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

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
    if (RAND_bytes(buffer.data(), bytes) != 1) return std::nullopt;
    return ToHex(buffer.data(), buffer.size());
}

std::string Sha256Hex(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr) != 1) return {};
    return ToHex(digest, length);
}

}  // namespace store
