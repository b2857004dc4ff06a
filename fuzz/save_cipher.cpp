// The save file's envelope (Base64 of AES-128-ECB with PKCS#7): any text either decrypts
// to UTF-8 or is refused; what decrypts encrypts again to a text that decrypts the same.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/Log.h"
#include "game/data/JsonSaver.h"

namespace {
constexpr const char* kKey = "3f9a1c7e5b2d8064";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::LogCapture quiet;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (auto plain = game::JsonSaver::DecryptStr(text, kKey)) {
        auto again = game::JsonSaver::EncryptStr(*plain, kKey);
        if (!again) std::abort();
        auto back = game::JsonSaver::DecryptStr(*again, kKey);
        if (!back || *back != *plain) std::abort();
    }
    return 0;
}
