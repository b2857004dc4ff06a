#include "engine/Crypto.h"

#include <deque>
#include <memory>
#include <mutex>

#include "engine/Log.h"
#include "engine/SharedLibrary.h"

namespace engine {
namespace {

struct Opened {
    explicit Opened(std::string soname) : library(std::move(soname)) {
        library.Bind(fn.digest, "EVP_Digest");
        library.Bind(fn.sha256, "EVP_sha256");
        library.Bind(fn.cipherFetch, "EVP_CIPHER_fetch");
        library.Bind(fn.cipherFree, "EVP_CIPHER_free");
        library.Bind(fn.aes128Ecb, "EVP_aes_128_ecb");
        library.Bind(fn.cipherCtxNew, "EVP_CIPHER_CTX_new");
        library.Bind(fn.cipherCtxFree, "EVP_CIPHER_CTX_free");
        library.Bind(fn.cipherInit, "EVP_CipherInit_ex");
        library.Bind(fn.cipherUpdate, "EVP_CipherUpdate");
        library.Bind(fn.cipherFinal, "EVP_CipherFinal_ex");
        library.Bind(fn.encodeBlock, "EVP_EncodeBlock");
        library.Bind(fn.decodeBlock, "EVP_DecodeBlock");
        library.Bind(fn.randBytes, "RAND_bytes");
        if (!library.Ok()) Log::Error("cryptography unavailable: libcrypto cannot be loaded (" + library.Error() + ")");
    }
    SharedLibrary library;
    CryptoFunctions fn;
};

struct Loader {
    std::mutex mutex;
    std::string soname = kCryptoLibrary;
    const Opened* current = nullptr;
    std::deque<std::unique_ptr<Opened>> opened;  // every one stays, see the header
};

// Never destroyed: statics torn down at exit (a fetched cipher) still call into it.
Loader& TheLoader() {
    static auto* loader = new Loader;
    return *loader;
}

}  // namespace

const CryptoFunctions* Crypto() {
    Loader& loader = TheLoader();
    std::lock_guard lock(loader.mutex);
    if (loader.current == nullptr)
        loader.current = loader.opened.emplace_back(std::make_unique<Opened>(loader.soname)).get();
    return loader.current->library.Ok() ? &loader.current->fn : nullptr;
}

void SetCryptoLibraryForTesting(std::string soname) {
    Loader& loader = TheLoader();
    std::lock_guard lock(loader.mutex);
    loader.soname = std::move(soname);
    loader.current = nullptr;
}

}  // namespace engine
