#include "engine/Crypto.h"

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

// Never destroyed: statics torn down at exit (a fetched cipher) still call into it.
OpenedOnce<Opened>& TheLoader() {
    static auto* loader = new OpenedOnce<Opened>(kCryptoLibrary);
    return *loader;
}

}  // namespace

const CryptoFunctions* Crypto() {
    const Opened& opened = TheLoader().Get();
    return opened.library.Ok() ? &opened.fn : nullptr;
}

void SetCryptoLibraryForTesting(std::string soname) { TheLoader().SetForTesting(std::move(soname)); }

}  // namespace engine
