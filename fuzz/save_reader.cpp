// Fuzzes the save reader: the first byte chooses the path, the rest is the input.
//   even: the bytes are a save file's text (Base64 -> AES -> document -> store)
//   odd:  the bytes are a plain document, as the cloud archive hands it over
// Every input must end in a playable store: the checks below abort otherwise.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Settings.h"
#include "game/data/DataMgr.h"
#include "game/data/JsonSaver.h"
#include "game/rules/PrayerBeadsInterface.h"

namespace {
constexpr const char* kKey = "3f9a1c7e5b2d8064";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* assets = std::getenv("PB_ASSETS");
    engine::Resources::SetRoot(assets ? assets : "assets");
    engine::Settings::Set("save.codeKey", kKey);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    engine::LogCapture quiet;
    game::DataMgr::Reset();
    const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] % 2 == 0) {
        if (auto plain = game::JsonSaver::DecryptStr(input, kKey)) game::DataMgr::DeserializeFormDisk(*plain);
        else game::DataMgr::TryInitProperty();
    } else {
        game::DataMgr::DeserializeFormDisk(input);
    }
    auto beads = game::PrayerBeadsInterface::GetBeadsData();
    if (!beads || beads->Exp.size() != 4 || beads->Level.size() != 4) std::abort();
    for (int i = 0; i < 4; ++i) {
        game::PrayerBeadsInterface::ChangeBraceletIndex(i);
        for (int b = 0; b < 12; ++b)
            if (!game::PrayerBeadsInterface::GetBeadItem(b)) std::abort();
        const int level = game::PrayerBeadsInterface::GetBraceletLevel();
        if (level < 1 || level > 30) std::abort();
    }
    // What was loaded writes and reads back without error.
    const std::string doc = game::DataMgr::SerializeDocument();
    if (game::DataMgr::TryDeserialize(doc)) std::abort();
    return 0;
}
