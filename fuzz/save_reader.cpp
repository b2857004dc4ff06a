// Fuzzes the save reader: the first byte chooses the path, the rest is the input.
//   even: the bytes are a save file's text (Base64 -> AES -> document -> store)
//   odd:  the bytes are a plain document, as the cloud archive hands it over; the strict
//         reader and the general one must give the same store, error and messages
//   3 mod 4: also read as a record's text by both record readers, which must agree, and as
//         the escaped inside of a document's string: where the escaped reader takes it, the
//         general reader must give the same record for the decoded string
// Every input must end in a playable store: the checks below abort otherwise.
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Settings.h"
#include "game/data/DataMgr.h"
#include "game/data/JsonSaver.h"
#include "game/data/SaveRecordJson.h"
#include "game/rules/BeadSkin.h"
#include "game/rules/Beads.h"
#include "game/rules/PrayerBeadsInterface.h"
#include "game/rules/SaveRecords.h"
#include "support/RecordOracle.h"

namespace {
constexpr const char* kKey = "3f9a1c7e5b2d8064";

struct Outcome {
    std::optional<std::string> error;
    int skipped = 0;
    std::string store;
    std::vector<std::string> log;
    bool operator==(const Outcome&) const = default;
};

Outcome ReadWith(const std::string& doc, bool general) {
    game::DataMgr::Reset();
    game::DataMgr::SetValue<int>(77, 1);  // what a failed read must leave
    engine::LogCapture log;
    Outcome out;
    out.error = general ? game::DataMgr::TryDeserializeReference(doc, &out.skipped)
                        : game::DataMgr::TryDeserialize(doc, &out.skipped);
    out.store = game::DataMgr::SerializeDocument();
    for (const auto& e : log.Entries()) out.log.push_back(std::to_string(static_cast<int>(e.level)) + e.text);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* assets = std::getenv("PB_ASSETS");
    engine::Resources::SetRoot(assets ? assets : "assets");
    engine::Settings::Set("save.codeKey", kKey);
    game::RegisterSaveRecords();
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
        if (ReadWith(input, false) != ReadWith(input, true)) std::abort();
        if (data[0] % 4 == 3) {
            fuzz::CompareRecordReaders<game::Beads>(input);
            fuzz::CompareRecordReaders<game::BeadSkin>(input);
            fuzz::CompareEscapedReader<game::Beads>(input);
            fuzz::CompareEscapedReader<game::BeadSkin>(input);
        }
        game::DataMgr::Reset();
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
