/*
 * Binds libcrypto functions at run time and computes SHA-256 through them, while random bytes come
 * straight from the kernel. Crypto() asks one process-wide loader for the opened library and
 * returns its function table, or null if that library is not Ok. Sha256 goes through Crypto() on
 * each call and keeps no pointer between calls; RandomBytes shares none of this state.
 */
#include "engine/Crypto.h"

#include <sys/random.h>

#include <cerrno>

#include "engine/Log.h"
#include "engine/SharedLibrary.h"

namespace engine {
namespace {

struct Opened {
    explicit Opened(std::string soname) : library(std::move(soname)) {
        library.Bind(fn.aesSetEncryptKey, "AES_set_encrypt_key");
        library.Bind(fn.aesSetDecryptKey, "AES_set_decrypt_key");
        library.Bind(fn.aesEncrypt, "AES_encrypt");
        library.Bind(fn.aesDecrypt, "AES_decrypt");
        library.Bind(fn.sha256Init, "SHA256_Init");
        library.Bind(fn.sha256Update, "SHA256_Update");
        library.Bind(fn.sha256Final, "SHA256_Final");
        library.Bind(fn.encodeBlock, "EVP_EncodeBlock");
        library.Bind(fn.decodeBlock, "EVP_DecodeBlock");
        // Checked once after all the binds, so a failed load logs one line instead of one per
        // function.
        if (!library.Ok()) Log::Error("cryptography unavailable: libcrypto cannot be loaded (" + library.Error() + ")");
    }
    SharedLibrary library;
    CryptoFunctions fn;
};

// Never destroyed: statics torn down at exit (a fetched cipher) still call into it.
OpenedOnce<Opened>& TheLoader() {
    static auto* loader = new OpenedOnce<Opened>(kCryptoLibrary);
    return *loader;
}

}  // namespace

const CryptoFunctions* Crypto() {
    const Opened& opened = TheLoader().Get();
    // The pointer refers to the table inside the loader's object, so callers must not free it.
    return opened.library.Ok() ? &opened.fn : nullptr;
}

std::optional<std::array<unsigned char, 32>> Sha256(std::string_view data) {
    const CryptoFunctions* crypto = Crypto();
    if (crypto == nullptr) return std::nullopt;
    SHA256_CTX ctx;
    std::array<unsigned char, 32> digest{};
    // These OpenSSL calls return 1 on success; the || chain stops at the first failure, so a
    // partial digest is never returned.
    if (crypto->sha256Init(&ctx) != 1 || crypto->sha256Update(&ctx, data.data(), data.size()) != 1 ||
        crypto->sha256Final(digest.data(), &ctx) != 1)
        return std::nullopt;
    return digest;
}

bool RandomBytes(unsigned char* out, size_t size) {
    while (size > 0) {
        // getrandom may deliver fewer bytes than asked: if 300 are wanted and 256 arrive, the loop
        // asks for the other 44.
        const ssize_t n = getrandom(out, size, 0);
        // A signal interrupted the call before any bytes were written, so the same request is
        // repeated.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        out += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

void SetCryptoLibraryForTesting(std::string soname) { TheLoader().SetForTesting(std::move(soname)); }

}  // namespace engine
