// Crypto: the OpenSSL libcrypto functions the game and its store use (digests, the save
// file's cipher, random bytes, base64), from libcrypto opened at their first use.
//
// libcrypto made a quarter of every start's symbol bindings, and a start-up to the login
// screen calls none of it: the first save read or written, or the first store token, opens
// it (kCryptoLibrary). When it cannot be opened one error names it and Crypto() is null;
// callers treat that as the call failing (a save that cannot be written, no token). Any
// thread.
#pragma once

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <string>

namespace engine {

inline constexpr const char* kCryptoLibrary = "libcrypto.so.3";

struct CryptoFunctions {
    decltype(&EVP_Digest) digest = nullptr;
    decltype(&EVP_sha256) sha256 = nullptr;
    decltype(&EVP_CIPHER_fetch) cipherFetch = nullptr;
    decltype(&EVP_CIPHER_free) cipherFree = nullptr;
    decltype(&EVP_aes_128_ecb) aes128Ecb = nullptr;
    decltype(&EVP_CIPHER_CTX_new) cipherCtxNew = nullptr;
    decltype(&EVP_CIPHER_CTX_free) cipherCtxFree = nullptr;
    decltype(&EVP_CipherInit_ex) cipherInit = nullptr;
    decltype(&EVP_CipherUpdate) cipherUpdate = nullptr;
    decltype(&EVP_CipherFinal_ex) cipherFinal = nullptr;
    decltype(&EVP_EncodeBlock) encodeBlock = nullptr;
    decltype(&EVP_DecodeBlock) decodeBlock = nullptr;
    decltype(&RAND_bytes) randBytes = nullptr;
};

// The functions (opening the library at the first call), or null when it cannot be.
[[nodiscard]] const CryptoFunctions* Crypto();

// Tests: the library the next call opens instead (the one opened stays open for what
// holds its functions). Not while other threads use it.
void SetCryptoLibraryForTesting(std::string soname);

}  // namespace engine
