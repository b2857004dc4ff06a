// Base64 of the save file: what decodes encodes back to a text of the same length that
// decodes to the same bytes (unused low bits of the last digit are not checked), and what
// is encoded decodes to the bytes again.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/Log.h"
#include "game/data/JsonSaver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::LogCapture quiet;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (auto bytes = game::JsonSaver::Base64Decode(text)) {
        const std::string again = game::JsonSaver::Base64Encode(*bytes);
        auto back = game::JsonSaver::Base64Decode(again);
        if (again.size() != text.size() || !back || *back != *bytes) std::abort();
    }
    const std::string encoded = game::JsonSaver::Base64Encode(text);
    auto back = game::JsonSaver::Base64Decode(encoded);
    if (!back || *back != text) std::abort();
    return 0;
}
