// Crypto: the OpenSSL libcrypto functions the game and its store use (the digest, the
// save file's cipher, base64), from libcrypto opened at their first use, and random bytes.
//
// libcrypto made a quarter of every start's symbol bindings, and a start-up to the login
// screen calls none of it: the first save read or written, or the first store token, opens
// it (kCryptoLibrary). When it cannot be opened one error names it and Crypto() is null;
// callers treat that as the call failing (a save that cannot be written, no token). Any
// thread.
#pragma once

#include <openssl/aes.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

inline constexpr const char* kCryptoLibrary = "libcrypto.so.3";

// The block cipher and the digest are OpenSSL's own functions, not their EVP forms: the
// first EVP fetch initialises its providers and their name tables, about 2.4 MB of the
// process's memory for one cipher and one digest, where these touch about 0.1 MB.
struct CryptoFunctions {
    int (*aesSetEncryptKey)(const unsigned char* key, int bits, AES_KEY* out) = nullptr;
    int (*aesSetDecryptKey)(const unsigned char* key, int bits, AES_KEY* out) = nullptr;
    void (*aesEncrypt)(const unsigned char* in, unsigned char* out, const AES_KEY* key) = nullptr;
    void (*aesDecrypt)(const unsigned char* in, unsigned char* out, const AES_KEY* key) = nullptr;
    int (*sha256Init)(SHA256_CTX* ctx) = nullptr;
    int (*sha256Update)(SHA256_CTX* ctx, const void* data, size_t size) = nullptr;
    int (*sha256Final)(unsigned char* digest, SHA256_CTX* ctx) = nullptr;
    decltype(&EVP_EncodeBlock) encodeBlock = nullptr;
    decltype(&EVP_DecodeBlock) decodeBlock = nullptr;
};

// The functions (opening the library at the first call), or null when it cannot be.
[[nodiscard]] const CryptoFunctions* Crypto();

// SHA-256 of `data`; none without libcrypto.
[[nodiscard]] std::optional<std::array<unsigned char, 32>> Sha256(std::string_view data);

// `size` bytes from the kernel's random generator (getrandom, what OpenSSL seeds from; no
// library needed); false when it cannot give them.
[[nodiscard]] bool RandomBytes(unsigned char* out, size_t size);

// Tests: the library the next call opens instead (the one opened stays open for what
// holds its functions). Not while other threads use it.
void SetCryptoLibraryForTesting(std::string soname);

}  // namespace engine
