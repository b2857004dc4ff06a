/*
 * Decrypts, encrypts and examines save files from the command line. RunSaveCommand picks Decode,
 * Encode or Check by word and argument count, and their int result is the exit code. All three
 * fetch the key first and stop when there is none; Decode and Check then share Decrypt, while
 * Encode goes the other way, from JSON to cipher text. Encode and Check load the document into
 * DataMgr, and Check reads its report back through the rule interfaces, so loading has to come
 * before any printing. Log entries gathered by a LogCapture supply the details of failures and the
 * problem list.
 */
#include "game/app/SaveCommand.h"

#include <unistd.h>

#include <iostream>
#include <nlohmann/json.hpp>

#include "engine/BoundedJson.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Settings.h"
#include "game/data/DataMgr.h"
#include "game/data/FileHelper.h"
#include "game/data/JsonSaver.h"
#include "game/data/PropertyId.h"
#include "game/rules/Practice.h"
#include "game/rules/PrayerBeadsInterface.h"
#include "game/rules/SaveRecords.h"
#include "game/rules/SkinInterface.h"

namespace game {
namespace {

constexpr const char* kUsage =
    "usage: prayer-beads save decode FILE\n"
    "       prayer-beads save encode DOC.json FILE\n"
    "       prayer-beads save check FILE\n";

// Indexed by bracelet number, 0 to 3. The same index selects the bead list, Level, Exp and the
// practice arrays in Check, so the order here must match theirs.
constexpr const char* kBraceletNames[4] = {"Merit", "Undertaking", "Affection", "Luck"};

// A key that is already set wins: the settings file is loaded only when the lookup finds nothing.
std::optional<std::string> Key(std::ostream& err) {
    const std::string file = engine::Resources::Root() + "/settings.json";
    if (!engine::Settings::Get("save.codeKey")) {
        // The file's own error (which file, which line) says more than the missing key would.
        if (auto error = engine::Settings::Load(file)) {
            err << "save: the settings could not be loaded: " << *error << "\n";
            return std::nullopt;
        }
    }
    // Looked up again because the load above may have supplied it. An empty key counts as missing,
    // so nothing is encrypted or decrypted with one.
    auto key = engine::Settings::Get("save.codeKey");
    if (!key || key->empty()) {
        err << "save: the setting save.codeKey is missing (looked in " << file << ")\n";
        return std::nullopt;
    }
    return key;
}

// Info entries are left out, so only warnings and worse appear below an error line.
void PrintLog(const engine::LogCapture& capture, std::ostream& err, const std::string& prefix) {
    for (const auto& entry : capture.Entries())
        if (entry.level != engine::LogLevel::Info) err << prefix << entry.text << "\n";
}

// The decrypted document of FILE, or none with the reason written to `err`.
std::optional<std::string> Decrypt(const std::string& file, const std::string& key, std::ostream& err) {
    // Opened before the read, so that what the file and cipher helpers log can be printed,
    // indented, under the reason for the failure.
    engine::LogCapture capture;
    auto text = FileHelper::ReadAllText(file);
    if (!text) {
        err << file << ": cannot be read (no such file?)\n";
        PrintLog(capture, err, "  ");
        return std::nullopt;
    }
    // Told apart from a failed decryption, so that an empty file is not blamed on the key.
    if (text->empty()) {
        err << file << ": the file is empty\n";
        return std::nullopt;
    }
    auto plain = JsonSaver::DecryptStr(*text, key);
    if (!plain) {
        err << file << ": does not decrypt with the build's key\n";
        PrintLog(capture, err, "  ");
        return std::nullopt;
    }
    return plain;
}

int Decode(const std::string& file, std::ostream& out, std::ostream& err) {
    auto key = Key(err);
    if (!key) return 1;
    auto plain = Decrypt(file, *key, err);
    if (!plain) return 1;
    // Exactly the document, byte for byte, as the cipher holds it: what `openssl enc -d`
    // gives for the same file. A terminal gets a line end so the prompt starts anew.
    out << *plain;
    // Comparing addresses tells whether `out` is the real standard output; the terminal test says
    // nothing about another stream. With output sent to a file or a pipe no byte is added, so the
    // result can be encoded again unchanged.
    if (&out == &std::cout && isatty(STDOUT_FILENO)) out << "\n";
    return 0;
}

int Encode(const std::string& docFile, const std::string& file, std::ostream& err) {
    auto key = Key(err);
    if (!key) return 1;
    auto text = FileHelper::ReadAllText(docFile);
    if (!text) {
        err << docFile << ": cannot be read\n";
        return 1;
    }
    engine::JsonReadError jsonError;
    // ordered_json keeps the members in the order of the input file, where the plain json type
    // would sort them by key.
    auto doc = engine::ParseBoundedJson<nlohmann::ordered_json>(*text, &jsonError);
    if (!doc) {
        err << docFile << ":" << jsonError.Line(*text) << ": not JSON (" << jsonError.what << ")\n";
        return 1;
    }
    // Without an indent argument dump() writes no optional white space. This one string is both
    // checked and encrypted, so what was tested is exactly what lands in the file.
    const std::string compact = doc->dump();
    engine::LogCapture capture;
    int skipped = 0;
    // A trial load into the data store: it replaces guesswork about the format with the loader the
    // game itself uses.
    if (auto error = DataMgr::TryDeserialize(compact, &skipped)) {
        err << docFile << ": not a save document: " << *error << "\n";
        return 1;
    }
    // Even one skipped element refuses the whole document, before FILE is touched; otherwise the
    // command would write a save that loads only in part.
    if (skipped > 0) {
        err << docFile << ": " << skipped << " element(s) would not load:\n";
        PrintLog(capture, err, "  ");
        return 1;
    }
    auto cipher = JsonSaver::EncryptStr(compact, *key);
    // The order of the two tests matters: with no cipher text the write is not attempted and an
    // existing FILE stays as it was.
    if (!cipher || !JsonSaver::WriteAllText(file, *cipher)) {
        err << file << ": cannot be written\n";
        PrintLog(capture, err, "  ");
        return 1;
    }
    return 0;
}

int Check(const std::string& file, std::ostream& out, std::ostream& err) {
    auto key = Key(err);
    if (!key) return 1;
    auto plain = Decrypt(file, *key, err);
    if (!plain) return 1;
    // Opened only after decryption and kept to the end, so that it covers the load, the property
    // set-up and every read made for the report.
    engine::LogCapture capture;
    int skipped = 0;
    if (auto error = DataMgr::TryDeserialize(*plain, &skipped)) {
        err << file << ": decrypts, but is not a save document: " << *error << "\n";
        return 1;
    }
    // Runs inside the capture, so a warning it logs counts as a problem of the file.
    DataMgr::TryInitProperty();
    out << file << ": reads (" << plain->size() << " bytes of document)\n";
    out << "current bracelet " << PrayerBeadsInterface::GetBraceletIndex() << "; sound "
        << DataMgr::Get<int>(PropertyId::AudioToggle) << ", music " << DataMgr::Get<int>(PropertyId::MusicToggle)
        << ", vibrate " << DataMgr::Get<int>(PropertyId::Vibrate) << "\n";
    if (auto beads = PrayerBeadsInterface::GetBeadsData()) {
        for (int i = 0; i < 4; ++i) {
            const auto* list = beads->GetBeads(static_cast<SkinType>(i));
            out << "bracelet " << kBraceletNames[i] << ": level " << beads->Level[static_cast<size_t>(i)] << ", exp "
                << beads->Exp[static_cast<size_t>(i)] << ", " << list->size() << " beads, skins";
            for (const auto& bead : *list) out << " " << bead.SkinId;
            out << "\n";
        }
    }
    if (auto practice = PracticeInterface::Get()) {
        out << "practice: lifetime " << PracticeInterface::LifetimeAll() << " beads, day " << practice->Day << " "
            << PracticeInterface::TodayAll() << " beads, daily goal " << practice->DailyGoal << ", "
            << practice->Days.size() << " day(s) kept, streak " << PracticeInterface::Streak() << "\n";
        for (int i = 0; i < 4; ++i) {
            const auto at = static_cast<size_t>(i);
            out << "  bracelet " << kBraceletNames[i] << ": lifetime " << practice->Lifetime[at] << ", on day "
                << practice->Today[at] << ", rounds " << practice->Rounds[at] << " of " << practice->RoundLength[at]
                << " (" << practice->RoundBeads[at] << " into the open one)\n";
        }
    }
    auto skins = SkinInterface::GetBeadSkins();
    out << "skins: " << (skins ? skins->size() : 0) << " records\n";
    if (skins) {
        for (const auto& skin : *skins) {
            out << "  skin " << skin->Id << " (bracelet " << skin->SkinType << "): stars " << skin->proficiencyStar
                << ", proficiency " << skin->proficiencyExp << ", adverts left " << skin->UnlockAd << ", unlock level "
                << skin->UnlockLevel << "\n";
        }
    }
    int problems = 0;
    // The verdict rests on the log: two warnings and one Info entry give "2 problem(s)" and exit
    // code 2, with the report above still printed in full.
    for (const auto& entry : capture.Entries())
        if (entry.level != engine::LogLevel::Info) ++problems;
    if (problems == 0) {
        out << "no problems\n";
        return 0;
    }
    out << problems << " problem(s):\n";
    for (const auto& entry : capture.Entries())
        if (entry.level != engine::LogLevel::Info) out << "  " << entry.text << "\n";
    return 2;
}

}  // namespace

int RunSaveCommand(const std::vector<std::string>& args) { return RunSaveCommand(args, std::cout, std::cerr); }

// The records are registered before any document is loaded. The argument count must match exactly:
// "encode" with a single path falls through to the usage text and exit code 1.
int RunSaveCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    RegisterSaveRecords();
    if (args.size() == 2 && args[0] == "decode") return Decode(args[1], out, err);
    if (args.size() == 3 && args[0] == "encode") return Encode(args[1], args[2], err);
    if (args.size() == 2 && args[0] == "check") return Check(args[1], out, err);
    err << kUsage;
    return 1;
}

}  // namespace game
