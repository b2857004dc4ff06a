// A user's settings.json: any bytes either load (every value then reads back through the
// typed getters) or are refused with a message naming the file, and a refusal keeps what
// was loaded before.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/Settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    engine::Settings::Reset();
    engine::Settings::Set("kept", "yes");
    if (auto error = engine::Settings::LoadText(text, "settings.json")) {
        if (error->rfind("settings.json:", 0) != 0) std::abort();
        if (engine::Settings::GetString("kept") != "yes") std::abort();
    }
    for (const char* key : {"save.codeKey", "store.clientId", "ads.fill", "a", "kept"}) {
        (void)engine::Settings::GetInt(key);
        (void)engine::Settings::GetDouble(key);
        (void)engine::Settings::GetBool(key);
        (void)engine::Settings::Origin(key);
    }
    return 0;
}
