// The save document, the load chain at login and what is kept when something is wrong.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>

#include "DataFixture.h"
#include "game/data/DataMgr.h"
#include "game/data/PropertyId.h"
#include "game/rules/BeadSkin.h"
#include "game/rules/Beads.h"
#include "game/rules/Practice.h"
#include "game/rules/PrayerBeadsInterface.h"
#include "game/rules/SkinInterface.h"

namespace {

namespace fs = std::filesystem;
using engine::LogCapture;
using engine::LogLevel;
using game::Beads;
using game::BeadSkin;
using game::DataMgr;
using game::JsonSaver;
using game::PrayerBeadsInterface;
using game::PropertyId;
using game::SkinInterface;
using Json = nlohmann::ordered_json;

// Drives the whole save path through the static DataMgr: a login loads, play changes the records,
// and Serialize2Disk writes. Since the store belongs to the process, DataMgr::Reset stands for
// closing the game, and a login after it has to find everything on disk or in the archive. The
// helpers work together: what PlaySomething sets, ExpectPlayedGame looks for, while ExpectPlayable
// asks just that the store is complete, whatever was lost.
class SaveFile : public pbtest::DataFixture {
protected:
    std::string SavePath(const std::string& uid = "ab1") { return JsonSaver::GetPath(uid); }
    void WriteSave(const std::string& doc, const std::string& uid = "ab1") {
        ASSERT_TRUE(JsonSaver::WriteDecryptFile(uid, pbtest::kTestKey, doc));
    }
    // A played game: bracelet 2 at level 7, some skins worn, some proficiency.
    static void PlaySomething() {
        // Makes the records that the calls below change, so the helper also works without a login,
        // when a test needs no more than a played game's document.
        DataMgr::TryInitProperty();
        // Chosen first because the level, experience and bead changes below apply to the selected
        // bracelet.
        PrayerBeadsInterface::ChangeBraceletIndex(2);
        PrayerBeadsInterface::ChangeBraceletLevel(7);
        PrayerBeadsInterface::ChangeBraceletExp(123);
        PrayerBeadsInterface::ChangeSkinId(5, 208);
        SkinInterface::ChangeProficiencyExp(207);
    }
    static void ExpectPlayedGame() {
        // The index comes first: level, experience and bead 5 are read for the selected bracelet,
        // so a wrong index makes the next checks fail too.
        EXPECT_EQ(PrayerBeadsInterface::GetBraceletIndex(), 2);
        EXPECT_EQ(PrayerBeadsInterface::GetBraceletLevel(), 7);
        EXPECT_EQ(PrayerBeadsInterface::GetBraceletExp(), 123);
        EXPECT_EQ(PrayerBeadsInterface::GetBeadItem(5)->SkinId, 208);
        EXPECT_EQ(SkinInterface::GetProficiency(207), 1);
    }
    // Requires four bracelets of twelve beads and a record for each skin from 201 to 212. It
    // selects each bracelet in turn and leaves bracelet 0 selected, so a test that cares about the
    // loaded index has to read it before this call.
    static void ExpectPlayable() {
        auto beads = PrayerBeadsInterface::GetBeadsData();
        ASSERT_NE(beads, nullptr);
        ASSERT_EQ(beads->Exp.size(), 4u);
        ASSERT_EQ(beads->Level.size(), 4u);
        for (int i = 0; i < 4; ++i) {
            const auto& list = *beads->GetBeads(static_cast<game::SkinType>(i));
            ASSERT_EQ(list.size(), 12u);
            for (int b = 0; b < 12; ++b) {
                PrayerBeadsInterface::ChangeBraceletIndex(i);
                ASSERT_NE(PrayerBeadsInterface::GetBeadItem(b), nullptr);
            }
        }
        PrayerBeadsInterface::ChangeBraceletIndex(0);
        for (int id = 201; id <= 212; ++id) ASSERT_NE(DataMgr::Get<BeadSkin>(id), nullptr) << id;
    }
    static std::vector<std::string> FilesIn(const std::string& folder) {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
        // The directory iterator gives names in no set order; sorting lets tests compare whole
        // lists.
        std::sort(names.begin(), names.end());
        return names;
    }
};

// ---- The document ---------------------------------------------------------------------

TEST_F(SaveFile, TheFourTogglesGiveOneEntryThatDecryptsToExactlyTheDocument) {
    // Ids are set in the order 1, 2, 4, 3, and the document below lists them so: elements keep the
    // order in which they were first set, not that of their ids.
    for (int id : {1, 2, 4, 3}) DataMgr::SetValue<int>(id, id == 3 ? 0 : 1);
    DataMgr::OnGameStartup("ab1");  // no file, no archive: defaults and the new game
    LogCapture log;
    // Takes out the record types so that one entry is left. AllRemove has to drop the type itself:
    // a type that stays without records is still written, with an empty Elements list.
    DataMgr::AllRemove<Beads>();
    DataMgr::AllRemove<BeadSkin>();
    DataMgr::AllRemove<game::Practice>();
    DataMgr::Serialize2Disk();
    const std::string doc =
        R"([{"TypeName":"System.Int32","Elements":[{"id":1,"value":1},{"id":2,"value":1},{"id":4,"value":1},{"id":3,"value":0}]}])";
    // Reads the file itself instead of asking the store, so the text compared has gone through
    // encryption and the disk.
    EXPECT_EQ(JsonSaver::DecryptStr(pbtest::ReadFile(dir.File("616231")), pbtest::kTestKey), doc);
}

TEST_F(SaveFile, RecordsAreJsonTextInsideStringsInFieldOrder) {
    DataMgr::TryInitProperty();
    // Json is nlohmann's ordered_json, which keeps keys as they stand in the text; the plain json
    // type would sort them and hide a wrong field order.
    const Json doc = Json::parse(DataMgr::SerializeDocument());
    ASSERT_EQ(doc.size(), 4u);
    EXPECT_EQ(doc[0]["TypeName"], "System.Int32");
    EXPECT_EQ(doc[1]["TypeName"], "Server.Beads");
    EXPECT_EQ(doc[2]["TypeName"], "Server.BeadSkin");
    EXPECT_EQ(doc[3]["TypeName"], "Server.Practice");
    EXPECT_EQ(doc[3]["Elements"][0]["id"], 9998);
    EXPECT_EQ(doc[1]["Elements"][0]["id"], 9999);
    // A record's value is a string that itself holds JSON, so it takes a second parse to reach the
    // fields.
    const Json beads = Json::parse(doc[1]["Elements"][0]["value"].get<std::string>());
    std::vector<std::string> keys;
    for (const auto& [k, v] : beads.items()) keys.push_back(k);
    EXPECT_EQ(keys,
              (std::vector<std::string>{"Exp", "Level", "BeasMerit", "BeasUndertaking", "BeasAffection", "BeasLuck"}));
    std::vector<std::string> beadKeys;
    for (const auto& [k, v] : beads["BeasMerit"][0].items()) beadKeys.push_back(k);
    EXPECT_EQ(beadKeys, (std::vector<std::string>{"Uid", "Level", "Ad", "SkinId", "Index"}));
    EXPECT_EQ(doc[2]["Elements"].size(), 24u);  // one per row of the shipped skin table
    EXPECT_EQ(doc[2]["Elements"][0]["value"],
              R"({"Id":201,"UnlockLevel":1,"UnlockAd":0,"proficiencyExp":0,"proficiencyStar":0,"SkinType":0})");
}

TEST_F(SaveFile, PlainKindsRoundTrip) {
    DataMgr::SetValue<float>(1, 0.5f);
    DataMgr::SetValue<int64_t>(2, 5);
    // Too large for a double to hold exactly (2^63 - 1 needs 63 bits, a double has 53), so it
    // shows that integers do not pass through floating point.
    DataMgr::SetValue<int64_t>(3, INT64_MAX);
    DataMgr::SetValue<std::string>(4, "功德 \"quoted\"\n");
    DataMgr::SetValue<bool>(5, true);
    DataMgr::SetValue<double>(6, 0.1);
    DataMgr::SetValue<int>(7, -12);
    const std::string doc = DataMgr::SerializeDocument();
    EXPECT_NE(doc.find(R"({"TypeName":"System.Single","Elements":[{"id":1,"value":0.5}]})"), std::string::npos);
    DataMgr::Reset();
    ASSERT_FALSE(DataMgr::TryDeserialize(doc).has_value());
    EXPECT_EQ(DataMgr::Get<float>(1), 0.5f);
    EXPECT_EQ(DataMgr::Get<int64_t>(2), 5);
    EXPECT_EQ(DataMgr::Get<int64_t>(3), INT64_MAX);
    EXPECT_EQ(DataMgr::Get<std::string>(4), "功德 \"quoted\"\n");
    EXPECT_EQ(DataMgr::Get<bool>(5), true);
    EXPECT_EQ(DataMgr::Get<double>(6), 0.1);
    EXPECT_EQ(DataMgr::Get<int>(7), -12);
    // Writing again gives the same text: the order of types and elements survives a load, as does
    // the spelling of the numbers.
    EXPECT_EQ(DataMgr::SerializeDocument(), doc);
}

TEST_F(SaveFile, ARecordThatIsNoneIsLeftOutButItsTypeIsWritten) {
    (void)DataMgr::GetOrCreate<BeadSkin>(5);
    // Id 5 has a slot in the store but no record in it; writing skips the slot, and the type entry
    // still appears with an empty list.
    EXPECT_EQ(DataMgr::SerializeDocument(), R"([{"TypeName":"Server.BeadSkin","Elements":[]}])");
}

TEST_F(SaveFile, ReadingPlainKindsFollowsTheJsonKinds) {
    // Id 1 is used under three types at once: an id is unique within its type, not in the whole
    // store.
    const std::string doc = R"([{"TypeName":"System.Int32","Elements":[{"id":3,"value":1},{"id":3,"value":2},
        {"id":1,"value":"1"},{"id":2,"value":1.9},{"id":4,"value":99999999999}]},
        {"TypeName":"System.String","Elements":[{"id":1,"value":5}]},
        {"TypeName":"System.Boolean","Elements":[{"id":1,"value":1}]}])";
    LogCapture log;
    ASSERT_FALSE(DataMgr::TryDeserialize(doc).has_value());
    EXPECT_EQ(DataMgr::Get<int>(3), 2);  // the last one wins, silently
    EXPECT_EQ(DataMgr::Get<int>(1), 0);  // another kind reads as zero
    EXPECT_EQ(DataMgr::Get<int>(2), 1);
    // 99999999999 is above the int limit of 2147483647; it becomes 0, neither wrapped nor cut to
    // the limit.
    EXPECT_EQ(DataMgr::Get<int>(4), 0);  // out of range
    EXPECT_EQ(DataMgr::Get<std::string>(1), "");
    EXPECT_FALSE(DataMgr::Get<bool>(1));
    // Plain values of a wrong kind are read as defaults without a word, unlike the records in the
    // next test, which are logged.
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(SaveFile, ElementsThatCannotBeBuiltAreLoggedAndSkipped) {
    const std::string doc = R"([{"TypeName":"Server.Beads","Elements":[{"id":9999,"value":"not json"}]},
        {"TypeName":"Server.Gadget","Elements":[{"id":1,"value":"x"},{"id":2,"value":{"a":1}}]},
        {"TypeName":"Server.BeadSkin","Elements":[{"id":201,"value":"{\"Id\":201,\"proficiencyStar\":3}"},
                                                   {"id":201,"value":"{\"Id\":201,\"proficiencyStar\":5}"},
                                                   {"id":202,"value":7}]},
        {"TypeName":"System.Int32","Elements":[{"id":3,"value":2}]}])";
    LogCapture log;
    int skipped = 0;
    ASSERT_FALSE(DataMgr::TryDeserialize(doc, &skipped).has_value());
    // Has to run after the load: it fills in the records that the document failed to give and
    // keeps those it did.
    DataMgr::TryInitProperty();
    // Five: beads 9999, the two gadgets of an unknown type, the second skin 201, and skin 202 with
    // a number for its value.
    EXPECT_EQ(skipped, 5);
    // A known type is logged by its short name, Beads, an unknown one with the full tag from the
    // document, Server.Gadget.
    EXPECT_TRUE(log.Has(LogLevel::Error, "DeserializeObjectError: id=9999  type=Beads value=not json"));
    EXPECT_TRUE(log.Has(LogLevel::Error, "DeserializeObjectError: id=1  type=Server.Gadget value=x"));
    EXPECT_TRUE(log.Has(LogLevel::Error, R"(DeserializeObjectError: id=2  type=Server.Gadget value={"a":1})"));
    EXPECT_TRUE(log.Has(LogLevel::Error, "DeserializeObjectError: id=202  type=BeadSkin value=7"));
    // Records differ from plain values here: for a repeated plain id the last one counts, for a
    // repeated record the first.
    EXPECT_EQ(log.Count(LogLevel::Warning, "已存在相同的数据id: 201"), 1);
    EXPECT_EQ(SkinInterface::GetProficiencyStar(201), 3);  // the first one stays
    // Read before ExpectPlayable, which would set it to 0.
    EXPECT_EQ(PrayerBeadsInterface::GetBraceletIndex(), 2);
    ExpectPlayable();  // fresh starting beads, and records for the lost skins
}

// ---- Login and load ---------------------------------------------------------------------

TEST_F(SaveFile, AGameSavedAndLoadedIsTheSameGame) {
    DataMgr::OnGameStartup("ab1");
    PlaySomething();
    DataMgr::Serialize2Disk();
    const std::string doc = DataMgr::SerializeDocument();
    DataMgr::Reset();
    DataMgr::OnGameStartup("ab1");
    ExpectPlayedGame();
    // Equal text covers every record, beyond the few values that ExpectPlayedGame looks at.
    EXPECT_EQ(DataMgr::SerializeDocument(), doc);
}

TEST_F(SaveFile, FirstLoginWithoutFileOrArchiveGivesANewGameAndTheFirstPauseWritesIt) {
    SkinInterface::SeedSkins();
    bool asked = false;
    // Stands in for the cloud request: it gets the path of the save and a callback, and answering
    // with no value means that there is no archive. The answer comes within the call here, so the
    // login is complete when OnGameStartup returns.
    DataMgr::SetArchiveRequester([&](const std::string& path, DataMgr::ArchiveAnswer answer) {
        EXPECT_EQ(path, SavePath());
        asked = true;
        answer(std::nullopt);
    });
    LogCapture log;
    DataMgr::OnGameStartup("ab1");
    EXPECT_TRUE(asked);
    EXPECT_TRUE(log.Has(LogLevel::Warning, "云存档回调"));
    EXPECT_EQ(DataMgr::Get<int>(PropertyId::AudioToggle), 1);
    EXPECT_EQ(DataMgr::Get<int>(PropertyId::Vibrate), 1);
    ExpectPlayable();
    EXPECT_EQ(PrayerBeadsInterface::GetBraceletLevel(), 1);
    // The new game is in memory alone until the first save, so a login that is given up at once
    // leaves no file behind.
    EXPECT_FALSE(fs::exists(SavePath()));
    DataMgr::Serialize2Disk();
    EXPECT_TRUE(fs::exists(SavePath()));
}

TEST_F(SaveFile, NothingIsWrittenBeforeLoginOrForAnEmptyStore) {
    DataMgr::SetValue<int>(1, 1);
    // No login yet, so there is no user id to name a file with, although the store has a value.
    DataMgr::Serialize2Disk();
    DataMgr::Reset();
    JsonSaver::SetFolder(dir.Path());
    DataMgr::OnGameStartup("ab1");
    // Empties the store after the login; a write now must not put an empty document where a save
    // could be.
    DataMgr::Reset();
    DataMgr::Serialize2Disk();
    EXPECT_EQ(DataMgr::GetSerialize2DiskArchive().text, "");
    EXPECT_TRUE(FilesIn(dir.Path()).empty());
}

TEST_F(SaveFile, APlainDocumentLeftByAnUploadIsNotReadButTheArchiveIs) {
    DataMgr::OnGameStartup("ab1");
    PlaySomething();
    // This text is the plain document, not its encrypted form, which is what makes the file
    // unreadable once it is written under the save's name.
    const std::string plain = DataMgr::GetSerialize2DiskArchive().text;
    pbtest::WriteFile(SavePath(), plain);  // what the store channel leaves after an upload
    // The skin change saved at once, so the upload's write kept that save as the backup,
    // which a load would take before asking the archive; this case has none.
    fs::remove(SavePath() + ".bak");
    DataMgr::Reset();
    JsonSaver::SetFolder(dir.Path());
    // The archive holds plain JSON and is read without decryption, so the same text that fails as
    // a file loads as an answer.
    DataMgr::SetArchiveRequester([&](const std::string&, DataMgr::ArchiveAnswer answer) { answer(plain); });
    LogCapture log;
    DataMgr::OnGameStartup("ab1");
    ExpectPlayedGame();
    EXPECT_EQ(log.CountContaining(LogLevel::Error, "save decryption"), 1);
}

TEST_F(SaveFile, TheWholeDocumentAndTheKeyAreNeverLogged) {
    DataMgr::OnGameStartup("ab1");
    PlaySomething();
    DataMgr::Serialize2Disk();
    DataMgr::Reset();
    LogCapture log;
    DataMgr::OnGameStartup("ab1");
    DataMgr::Serialize2Disk();
    // Without this line, a run that logs nothing would pass the loop below without checking
    // anything.
    ASSERT_FALSE(log.Entries().empty());
    for (const auto& e : log.Entries()) {
        // Each entry of a document carries the word TypeName, so its absence shows that no line
        // quotes the document as it stands.
        EXPECT_EQ(e.text.find("TypeName"), std::string::npos) << e.text;
        EXPECT_EQ(e.text.find(pbtest::kTestKey), std::string::npos) << e.text;
    }
    EXPECT_EQ(log.CountContaining(LogLevel::Info, "save file read: "), 1);
}

TEST_F(SaveFile, NothingIsWrittenWhileTheArchiveAnswerIsPending) {
    SkinInterface::SeedSkins();
    // Keeps the callback instead of calling it, which holds the login between request and answer
    // until the test calls `pending`.
    DataMgr::ArchiveAnswer pending;
    DataMgr::SetArchiveRequester(
        [&](const std::string&, DataMgr::ArchiveAnswer answer) { pending = std::move(answer); });
    int completed = 0;
    DataMgr::SetOnLoadCompleted([&] { ++completed; });
    DataMgr::OnGameStartup("ab1");
    EXPECT_TRUE(DataMgr::IsLoadPending());
    EXPECT_EQ(PrayerBeadsInterface::GetBraceletLevel(), 1);  // safe to read while pending
    // There are no beads until the answer comes, so code that runs before then has to allow for
    // null here.
    EXPECT_EQ(PrayerBeadsInterface::GetBeads(), nullptr);
    // A write now would put a half-made store under the save's name before the cloud copy had a
    // chance to load.
    DataMgr::Serialize2Disk();
    EXPECT_EQ(DataMgr::GetSerialize2DiskArchive().text, "");
    EXPECT_FALSE(fs::exists(SavePath()));
    EXPECT_EQ(completed, 0);

    // The cloud copy arrives and becomes the game.
    DataMgr::Reset();
    JsonSaver::SetFolder(dir.Path());
    PlaySomething();
    const std::string cloud = DataMgr::SerializeDocument();
    DataMgr::Reset();
    JsonSaver::SetFolder(dir.Path());
    DataMgr::SetArchiveRequester(
        [&](const std::string&, DataMgr::ArchiveAnswer answer) { pending = std::move(answer); });
    DataMgr::SetOnLoadCompleted([&] { ++completed; });
    DataMgr::OnGameStartup("ab1");
    // The load runs inside this call, so the checks below need no waiting.
    pending(cloud);
    EXPECT_FALSE(DataMgr::IsLoadPending());
    EXPECT_EQ(completed, 1);
    ExpectPlayedGame();
    DataMgr::Serialize2Disk();
    EXPECT_TRUE(fs::exists(SavePath()));
}

TEST_F(SaveFile, AStaleArchiveAnswerForAnEarlierLoginIsIgnored) {
    // Holds the callbacks of both logins, so they can be answered separately: 0 belongs to
    // `first`, 1 to `second`.
    std::vector<DataMgr::ArchiveAnswer> answers;
    DataMgr::SetArchiveRequester([&](const std::string&, DataMgr::ArchiveAnswer answer) { answers.push_back(answer); });
    DataMgr::OnGameStartup("first");
    DataMgr::OnGameStartup("second");
    PlaySomething();
    const std::string firstsCloud = DataMgr::SerializeDocument();
    // Takes the beads just played out of the store again; a level of 7 later could then come from
    // the stale answer alone.
    DataMgr::DeleteValue<Beads>(9999);
    LogCapture log;
    answers[0](firstsCloud);
    EXPECT_TRUE(DataMgr::IsLoadPending());
    EXPECT_EQ(log.CountContaining(LogLevel::Warning, "earlier login"), 1);
    answers[1](std::nullopt);
    EXPECT_EQ(PrayerBeadsInterface::GetBraceletLevel(), 1);
}

TEST_F(SaveFile, ASecondAccountWithoutSaveStartsANewGame) {
    SkinInterface::SeedSkins();
    DataMgr::OnGameStartup("ab1");
    PlaySomething();
    DataMgr::Serialize2Disk();
    // No reset in between: the login itself has to clear what the first account left in memory.
    DataMgr::OnGameStartup("cd2");  // neither file nor archive
    EXPECT_EQ(PrayerBeadsInterface::GetBraceletIndex(), 0);
    // Selects the bracelet that the first account raised to level 7, where a leftover would show;
    // that account did not raise bracelet 0.
    PrayerBeadsInterface::ChangeBraceletIndex(2);
    EXPECT_EQ(PrayerBeadsInterface::GetBraceletLevel(), 1);
    EXPECT_EQ(SkinInterface::GetProficiency(207), 0);
    ExpectPlayable();
    DataMgr::Serialize2Disk();
    // The first account's file is still its own.
    DataMgr::Reset();
    JsonSaver::SetFolder(dir.Path());
    DataMgr::OnGameStartup("ab1");
    ExpectPlayedGame();
}

// ---- Writing safely ---------------------------------------------------------------------

TEST_F(SaveFile, EachWriteKeepsThePreviousGoodSaveAsTheBackup) {
    DataMgr::OnGameStartup("ab1");
    PlaySomething();
    DataMgr::Serialize2Disk();
    const std::string first = pbtest::ReadFile(SavePath());
    PrayerBeadsInterface::ChangeBraceletExp(124);
    DataMgr::Serialize2Disk();
    EXPECT_EQ(pbtest::ReadFile(SavePath() + ".bak"), first);
    EXPECT_EQ(FilesIn(dir.Path()), (std::vector<std::string>{"616231", "616231.bak"}));

    // The save is damaged (a crash of the disk, an edit): the backup is loaded.
    pbtest::WriteFile(SavePath(), "garbage");
    DataMgr::Reset();
    JsonSaver::SetFolder(dir.Path());
    bool askedCloud = false;
    DataMgr::SetArchiveRequester([&](const std::string&, DataMgr::ArchiveAnswer) { askedCloud = true; });
    LogCapture log;
    DataMgr::OnGameStartup("ab1");
    EXPECT_FALSE(askedCloud);
    // Expects experience 123, the value in the backup; the 124 of the second write was lost with
    // the damaged file.
    ExpectPlayedGame();
    EXPECT_EQ(log.CountContaining(LogLevel::Warning, "its backup was loaded"), 1);
}

TEST_F(SaveFile, AFileThatFailedToLoadIsMovedAsideBeforeItIsOverwritten) {
    pbtest::WriteFile(SavePath(), "not a save at all");
    LogCapture log;
    DataMgr::OnGameStartup("ab1");  // no backup, no archive: a new game
    ExpectPlayable();
    DataMgr::Serialize2Disk();
    // No .bak yet: what stood under the save's name was unreadable and went aside, not into the
    // backup. The suffix is a fixed time, so the clock behind it must stand still in these tests.
    EXPECT_EQ(FilesIn(dir.Path()), (std::vector<std::string>{"616231", "616231.unreadable-20260101-000000"}));
    EXPECT_EQ(pbtest::ReadFile(dir.File("616231.unreadable-20260101-000000")), "not a save at all");
    // Once aside, later writes replace the new save as usual.
    DataMgr::Serialize2Disk();
    EXPECT_EQ(FilesIn(dir.Path()),
              (std::vector<std::string>{"616231", "616231.bak", "616231.unreadable-20260101-000000"}));
}

TEST_F(SaveFile, AFileThatLoadedOnlyInPartIsKeptAside) {
    // The text decrypts and is valid JSON, but Exp is a string where a list belongs, so the beads
    // cannot be taken as they are.
    WriteSave(R"([{"TypeName":"Server.Beads","Elements":[{"id":9999,"value":"{\"Exp\":\"lots\"}"}]}])");
    LogCapture log;
    DataMgr::OnGameStartup("ab1");
    ExpectPlayable();
    const std::string original = pbtest::ReadFile(SavePath());
    DataMgr::Serialize2Disk();
    EXPECT_EQ(pbtest::ReadFile(dir.File("616231.unreadable-20260101-000000")), original);
}

// The backup is replaced by every later write: one that failed to load, wholly or in
// part, is the only copy of what it holds and goes aside first.
TEST_F(SaveFile, ABackupThatFailedToLoadIsKeptAsideBeforeItIsReplaced) {
    DataMgr::TryInitProperty();
    PlaySomething();
    // Builds a document that loads in part: substr(1) cuts the opening bracket, and the literal
    // puts it back with an entry of an unknown type before the rest. The game itself loads, yet
    // one element is skipped.
    const std::string partial = *JsonSaver::EncryptStr(
        R"([{"TypeName":"Server.Nothing","Elements":[{"id":1,"value":1}]},)" + DataMgr::SerializeDocument().substr(1),
        pbtest::kTestKey);
    struct Case {
        const char* what;
        const char* main;  // nullptr: no main file
        std::string backup;
    } cases[] = {
        {"no main, damaged backup", nullptr, "damaged backup"},
        {"damaged main, damaged backup", "damaged main", "damaged backup"},
        {"damaged main, backup read in part", "damaged main", partial},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DataMgr::Reset();
        // The cases share one folder, so files set aside by one could satisfy the check of the
        // next if they stayed.
        fs::remove_all(dir.Path());
        fs::create_directories(dir.Path());
        JsonSaver::SetFolder(dir.Path());
        if (c.main) pbtest::WriteFile(SavePath(), c.main);
        pbtest::WriteFile(SavePath() + ".bak", c.backup);
        LogCapture log;
        DataMgr::OnGameStartup("ab1");
        ExpectPlayable();
        for (int i = 0; i < 3; ++i) DataMgr::Serialize2Disk();
        bool kept = false;
        // The .bak name itself does not count as kept, since later writes replace it; the content
        // must be found under another name.
        for (const auto& name : FilesIn(dir.Path()))
            if (name != "616231.bak") kept = kept || pbtest::ReadFile(dir.File(name)) == c.backup;
        EXPECT_TRUE(kept);
        if (c.main) {
            bool mainKept = false;
            for (const auto& name : FilesIn(dir.Path()))
                mainKept = mainKept || pbtest::ReadFile(dir.File(name)) == c.main;
            EXPECT_TRUE(mainKept);
        }
    }
}

TEST_F(SaveFile, AFailedWriteLeavesThePreviousSave) {
    DataMgr::OnGameStartup("ab1");
    PlaySomething();
    DataMgr::Serialize2Disk();
    const std::string first = pbtest::ReadFile(SavePath());
    // A key of 5 bytes makes encryption fail before the old file is touched, and the reason is
    // logged once.
    engine::Settings::Set("save.codeKey", "short");  // encryption fails
    LogCapture log;
    DataMgr::Serialize2Disk();
    EXPECT_EQ(pbtest::ReadFile(SavePath()), first);
    EXPECT_EQ(log.CountContaining(LogLevel::Error, "must be 16 bytes"), 1);
}

// The cloud-save button's document: said written only when the file holds it, and still
// given when the write failed, so that the upload keeps the progress.
TEST_F(SaveFile, TheArchiveDocumentSaysWhetherTheFileWasWritten) {
    DataMgr::OnGameStartup("ab1");
    PlaySomething();
    const auto good = DataMgr::GetSerialize2DiskArchive();
    EXPECT_TRUE(good.written);
    EXPECT_EQ(good.text, DataMgr::SerializeDocument());
    // The file holds the encrypted form, the returned text is plain: decrypting the one must give
    // the other.
    EXPECT_EQ(*JsonSaver::DecryptStr(pbtest::ReadFile(SavePath()), pbtest::kTestKey), good.text);

    const std::string first = pbtest::ReadFile(SavePath());
    PrayerBeadsInterface::ChangeBraceletExp(5);
    engine::Settings::Set("save.codeKey", "short");  // encryption fails
    LogCapture log;
    const auto failed = DataMgr::GetSerialize2DiskArchive();
    EXPECT_FALSE(failed.written);
    // The text holds the new experience of 5 although the file still has 123.
    EXPECT_EQ(failed.text, DataMgr::SerializeDocument());
    EXPECT_NE(failed.text, good.text);
    EXPECT_EQ(pbtest::ReadFile(SavePath()), first);
    ASSERT_TRUE(DataMgr::LastWrite().has_value());
    EXPECT_EQ(DataMgr::LastWrite()->kind, DataMgr::SaveNotice::Kind::WriteFailed);
}

// ---- What the player is told ---------------------------------------------------------------

TEST_F(SaveFile, AnUnreadableSaveIsToldWhereItWasKeptBeforeTheGameStarts) {
    pbtest::WriteFile(SavePath(), "damaged main");
    pbtest::WriteFile(SavePath() + ".bak", "damaged backup");
    // One list for the notices and the completion hook, so the comparison also fixes their order:
    // save, backup, then the start of the game.
    std::vector<std::string> heard;
    DataMgr::SetSaveNoticeHook([&](const DataMgr::SaveNotice& n) {
        // ASSERT returns from this lambda alone, so a notice of another kind is missing from the
        // list and the comparison below fails as well.
        ASSERT_EQ(n.kind, DataMgr::SaveNotice::Kind::SetAside);
        heard.push_back(n.file + " -> " + n.detail);
    });
    DataMgr::SetOnLoadCompleted([&] { heard.push_back("game starts"); });
    LogCapture log;
    DataMgr::OnGameStartup("ab1");
    const std::string aside = SavePath() + ".unreadable-20260101-000000";
    const std::string backupAside = SavePath() + ".bak.unreadable-20260101-000000";
    EXPECT_EQ(heard, (std::vector<std::string>{SavePath() + " -> " + aside, SavePath() + ".bak -> " + backupAside,
                                               "game starts"}));
    EXPECT_EQ(pbtest::ReadFile(aside), "damaged main");
    EXPECT_EQ(pbtest::ReadFile(backupAside), "damaged backup");
}

// Both files garbage: the next start reads the new save, and the garbage backup (set
// aside at the first start) is never written over by later ones.
TEST_F(SaveFile, AnUnreadableBackupSurvivesTheNextStarts) {
    pbtest::WriteFile(SavePath(), "damaged main");
    pbtest::WriteFile(SavePath() + ".bak", "damaged backup");
    // Each pass is a whole session: a fresh store, a login and two writes, of which the second
    // turns the first into the backup.
    for (int start = 0; start < 3; ++start) {
        DataMgr::Reset();
        JsonSaver::SetFolder(dir.Path());
        LogCapture log;
        DataMgr::OnGameStartup("ab1");
        ExpectPlayable();
        for (int i = 0; i < 2; ++i) DataMgr::Serialize2Disk();
    }
    int backups = 0, mains = 0;
    for (const auto& name : FilesIn(dir.Path())) {
        // Counts by content, since a file may have been given another name; the comparison adds 1
        // or 0. Exactly one copy must remain, neither lost nor doubled.
        backups += pbtest::ReadFile(dir.File(name)) == "damaged backup";
        mains += pbtest::ReadFile(dir.File(name)) == "damaged main";
    }
    EXPECT_EQ(backups, 1);
    EXPECT_EQ(mains, 1);
}

TEST_F(SaveFile, AFailedWriteIsToldAtOnceAndTriedAgainAtTheNextSave) {
    DataMgr::OnGameStartup("ab1");
    PlaySomething();
    std::vector<DataMgr::SaveNotice> heard;
    // Set after PlaySomething, because its skin change already saves and would put a notice in the
    // list.
    DataMgr::SetSaveNoticeHook([&](const DataMgr::SaveNotice& n) { heard.push_back(n); });
    // The save's folder cannot be made: a file stands where it should be.
    pbtest::WriteFile(dir.File("blocked"), "a file");
    // The parent `blocked` is a regular file, so creating the folder fails for any user, which
    // taking away permissions would not achieve for root.
    JsonSaver::SetFolder(dir.File("blocked/saves"));
    LogCapture log;
    DataMgr::Serialize2Disk();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].kind, DataMgr::SaveNotice::Kind::WriteFailed);
    EXPECT_EQ(heard[0].detail, "its folder cannot be created");
    EXPECT_EQ(DataMgr::LastWrite()->kind, DataMgr::SaveNotice::Kind::WriteFailed);
    // Nothing latches: once the way is clear, the next save moment writes.
    fs::remove(dir.File("blocked"));
    DataMgr::Serialize2Disk();
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1].kind, DataMgr::SaveNotice::Kind::Written);
    DataMgr::Reset();
    JsonSaver::SetFolder(dir.File("blocked/saves"));
    DataMgr::OnGameStartup("ab1");
    ExpectPlayedGame();
}

TEST_F(SaveFile, StrayFilesUnderTemporaryNamesCannotBlockAWrite) {
    DataMgr::OnGameStartup("ab1");
    PlaySomething();
    // A folder cannot be opened for writing, nor replaced by renaming a file onto it, so a write
    // that relied on one of these names would fail here.
    for (const char* stray : {"616231.tmp", "616231.tmp-000000", "616231.bak.tmp"})
        fs::create_directories(dir.File(stray));
    pbtest::WriteFile(dir.File("616231.tmp-AAAAAA"), "stray");
    LogCapture log;
    for (int i = 0; i < 3; ++i) DataMgr::Serialize2Disk();
    EXPECT_EQ(DataMgr::LastWrite()->kind, DataMgr::SaveNotice::Kind::Written);
    EXPECT_TRUE(fs::is_regular_file(dir.File("616231.bak")));
    DataMgr::Reset();
    JsonSaver::SetFolder(dir.Path());
    DataMgr::OnGameStartup("ab1");
    ExpectPlayedGame();
    // Each write's own temporary file is gone again; the strays are left as they were.
    EXPECT_EQ(FilesIn(dir.Path()), (std::vector<std::string>{"616231", "616231.bak", "616231.bak.tmp", "616231.tmp",
                                                             "616231.tmp-000000", "616231.tmp-AAAAAA"}));
}

TEST_F(SaveFile, AFileOfAnOlderBuildsNameIsStillFound) {
    // Split so that the escape ends before the `a`. The current name is 0561; the legacy one drops
    // the zero of 0x05 and is 561.
    const std::string uid =
        "\x05"
        "a";
    DataMgr::TryInitProperty();
    PlaySomething();
    const std::string doc = DataMgr::SerializeDocument();
    DataMgr::Reset();
    pbtest::WriteFile(dir.File(JsonSaver::LegacyHexString(uid)), *JsonSaver::EncryptStr(doc, pbtest::kTestKey));
    LogCapture log;
    DataMgr::OnGameStartup(uid);
    ExpectPlayedGame();
    DataMgr::Serialize2Disk();
    EXPECT_TRUE(fs::exists(dir.File("0561")));
    EXPECT_TRUE(fs::exists(dir.File("561")));  // left as it was
}

// ---- Hostile input --------------------------------------------------------------------------

TEST_F(SaveFile, HostileFilesEndInAPlayableStoreWithNothingLost) {
    DataMgr::TryInitProperty();
    PlaySomething();
    const std::string good = DataMgr::SerializeDocument();
    const std::string goodCipher = *JsonSaver::EncryptStr(good, pbtest::kTestKey);
    // Entry 1 of the document is Server.Beads; its value is the record's JSON text, used below to
    // build a document with the same record twice.
    const std::string beads12 = Json::parse(good)[1]["Elements"][0]["value"].get<std::string>();
    auto enc = [](const std::string& doc) { return *JsonSaver::EncryptStr(doc, pbtest::kTestKey); };
    // Hostile things under the save's name that are no file's text: each made in place.
    const std::string outside = dir.File("../" + fs::path(dir.Path()).filename().string() + "-outside");
    pbtest::WriteFile(outside, goodCipher);
    auto folder = [](const std::string& path) { fs::create_directories(path + "/inner"); };
    // Opening a pipe for reading normally waits until someone opens it for writing, so a load that
    // opens whatever has the save's name would hang here.
    auto pipe = [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); };
    auto linkOut = [&](const std::string& path) { fs::create_symlink(outside, path); };
    // The rows fail at different depths: as a file, as cipher text, as JSON and as records. The 64
    // characters of the block cut decode to 48 bytes, three whole blocks, so they pass the length
    // check and have to fail later. The rows with 80000 or more nested brackets would exhaust the
    // stack of a parser that recurses for each level.
    struct Case {
        const char* what;
        std::string file;
        std::function<void(const std::string&)> make = {};  // instead of writing `file`
    } cases[] = {
        {"empty file", ""},
        {"a folder", "", folder},
        {"a named pipe", "", pipe},
        {"a link out of the data folder", "", linkOut},
        {"deep value of a record", enc(R"([{"TypeName":"Server.Beads","Elements":[{"id":9999,"value":)" +
                                       std::string(80000, '[') + std::string(80000, ']') + "}]}]")},
        {"deep value of a number", enc(R"([{"TypeName":"System.Int32","Elements":[{"id":1,"value":)" +
                                       std::string(80000, '[') + std::string(80000, ']') + "}]}]")},
        {"deep document", enc(std::string(100000, '[') + std::string(100000, ']'))},
        {"huge record value", enc(R"([{"TypeName":"Server.Beads","Elements":[{"id":9999,"value":[")" +
                                  std::string(1000000, 'x') + "\"]}]}]")},
        {"truncated base64", goodCipher.substr(0, goodCipher.size() / 2 + 1)},
        {"cut at a block", goodCipher.substr(0, 64)},
        {"wrong key", *JsonSaver::EncryptStr(good, "0123456789abcdef")},
        {"plain json", good},
        {"binary", std::string("\0\xff\x01\x80", 4)},
        {"not json", enc("{{{")},
        {"an object", enc(R"({"TypeName":"System.Int32","Elements":[]})")},
        {"a number", enc("42")},
        {"null", enc("null")},
        {"entry not an object", enc("[1,2]")},
        {"no TypeName", enc(R"([{"Elements":[]}])")},
        {"TypeName a number", enc(R"([{"TypeName":3,"Elements":[]}])")},
        {"no Elements", enc(R"([{"TypeName":"System.Int32"}])")},
        {"Elements an object", enc(R"([{"TypeName":"System.Int32","Elements":{}}])")},
        {"element without id", enc(R"([{"TypeName":"System.Int32","Elements":[{"value":1}]}])")},
        {"id a string", enc(R"([{"TypeName":"System.Int32","Elements":[{"id":"3","value":1}]}])")},
        {"id too large", enc(R"([{"TypeName":"System.Int32","Elements":[{"id":4294967296,"value":1}]}])")},
        {"id fractional", enc(R"([{"TypeName":"System.Int32","Elements":[{"id":1.5,"value":1}]}])")},
        {"unknown tag", enc(R"([{"TypeName":"Server.Nothing","Elements":[{"id":1,"value":1}]}])")},
        {"beads not an object", enc(R"([{"TypeName":"Server.Beads","Elements":[{"id":9999,"value":"[1]"}]}])")},
        {"beads with wrong kinds",
         enc(R"([{"TypeName":"Server.Beads","Elements":[{"id":9999,"value":"{\"Level\":[1,\"x\"],\"BeasMerit\":5}"}]}])")},
        {"beads of wrong lengths",
         enc(R"([{"TypeName":"Server.Beads","Elements":[{"id":9999,"value":"{\"Exp\":[1],\"Level\":[99,2,3,4,5,6],\"BeasMerit\":[{\"Index\":3,\"SkinId\":999},{\"Index\":3},{\"Index\":40}]}"}]}])")},
        {"beads null", enc(R"([{"TypeName":"Server.Beads","Elements":[{"id":9999,"value":null}]}])")},
        {"beads lists null",
         enc(R"([{"TypeName":"Server.Beads","Elements":[{"id":9999,"value":"{\"Exp\":null,\"BeasLuck\":null}"}]}])")},
        {"bad bead index", enc(R"([{"TypeName":"System.Int32","Elements":[{"id":3,"value":-7}]}])")},
        {"duplicate records", enc("[{\"TypeName\":\"Server.Beads\",\"Elements\":[{\"id\":9999,\"value\":" +
                                  Json(beads12).dump() + "},{\"id\":9999,\"value\":" + Json(beads12).dump() + "}]}]")},
        {"skin with wrong kinds",
         enc(R"([{"TypeName":"Server.BeadSkin","Elements":[{"id":201,"value":"{\"Id\":true}"}]}])")},
        {"deep nesting", enc(std::string(5000, '[') + std::string(5000, ']'))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DataMgr::Reset();
        // remove_all deletes a link and not its target, so the file outside stays for the later
        // cases.
        fs::remove_all(dir.Path());
        fs::create_directories(dir.Path());
        JsonSaver::SetFolder(dir.Path());
        if (c.make) c.make(SavePath());
        else pbtest::WriteFile(SavePath(), c.file);
        LogCapture log;
        DataMgr::OnGameStartup("ab1");
        EXPECT_FALSE(DataMgr::IsLoadPending());
        ExpectPlayable();
        // Whatever the file held, no log line quotes an unbounded part of it.
        for (const auto& e : log.Entries()) EXPECT_LT(e.text.size(), 1000u) << e.text.substr(0, 200);
        EXPECT_EQ(PrayerBeadsInterface::GetBraceletIndex(), 0);
        for (int i = 0; i < 4; ++i) {
            PrayerBeadsInterface::ChangeBraceletIndex(i);
            EXPECT_GE(PrayerBeadsInterface::GetBraceletLevel(), 1);
            // Holds for the row whose first level is 99 as well, which has to come down to the
            // limit of 30.
            EXPECT_LE(PrayerBeadsInterface::GetBraceletLevel(), 30);
        }
        PrayerBeadsInterface::ChangeBraceletIndex(0);
        DataMgr::Serialize2Disk();
        ASSERT_TRUE(DataMgr::LastWrite());
        EXPECT_EQ(DataMgr::LastWrite()->kind, DataMgr::SaveNotice::Kind::Written);
        // symlink_status looks at the name itself without following it: a save written through the
        // link would still show a link here.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(SavePath())));
        // The file as it was is still there, beside or under the new save.
        bool kept = c.file.empty() && !c.make;
        // Rows made in place have no text to compare, so a name with the unreadable- mark is
        // enough; the others must be found by content. A row with an empty file has nothing to
        // keep and counts as kept from the start.
        for (const auto& name : FilesIn(dir.Path()))
            kept = kept ||
                   (c.make ? name.rfind("616231.unreadable-", 0) == 0 : pbtest::ReadFile(dir.File(name)) == c.file);
        EXPECT_TRUE(kept);
        EXPECT_EQ(pbtest::ReadFile(outside), goodCipher);  // a link is moved, never its target
        // And what was written reads back cleanly.
        DataMgr::Reset();
        JsonSaver::SetFolder(dir.Path());
        LogCapture again;
        DataMgr::OnGameStartup("ab1");
        // The empty text matches every error line, so this asks for a second login without a
        // single error.
        EXPECT_EQ(again.CountContaining(LogLevel::Error, ""), 0);
    }
    fs::remove(outside);
}

TEST_F(SaveFile, RepairsAreLoggedOneByOne) {
    // The literals join into one document in which each part parses; what is wrong are ranges,
    // list lengths, a doubled bead and an unknown skin. That puts the repairs to work, not the
    // element errors.
    WriteSave(
        R"([{"TypeName":"System.Int32","Elements":[{"id":3,"value":9}]},)"
        R"({"TypeName":"Server.BeadSkin","Elements":[{"id":201,"value":"{\"Id\":201,\"proficiencyStar\":2147483647}"},)"
        R"({"id":202,"value":"{\"Id\":202,\"proficiencyStar\":-3}"}]},)"
        R"({"TypeName":"Server.Beads","Elements":[{"id":9999,"value":"{\"Exp\":[1,2,3,4,5],\"Level\":[31,2,3],\"BeasMerit\":[{\"Index\":0,\"SkinId\":201},{\"Index\":0,\"SkinId\":202},{\"Index\":1,\"SkinId\":777}]}"}]}])");
    LogCapture log;
    DataMgr::OnGameStartup("ab1");
    EXPECT_TRUE(log.Has(LogLevel::Warning, "save repaired: BeadIndex 9 is outside 0..3, set to 0"));
    EXPECT_TRUE(log.Has(LogLevel::Warning, "save repaired: Exp has 5 values, set to 4"));
    EXPECT_TRUE(log.Has(LogLevel::Warning, "save repaired: Level has 3 values, set to 4"));
    EXPECT_TRUE(log.Has(LogLevel::Warning, "save repaired: Level[0] 31 set to 30"));
    EXPECT_TRUE(log.Has(LogLevel::Warning, "save repaired: BeasMerit: second bead with Index 0 dropped"));
    EXPECT_TRUE(log.Has(LogLevel::Warning, "save repaired: BeasMerit: bead 1 wears unknown skin 777, given 201"));
    EXPECT_TRUE(log.Has(LogLevel::Warning, "save repaired: BeasMerit: missing bead 2 added with skin 201"));
    // The document has no BeasLuck at all, so the whole list has to be filled in; its last bead
    // gets skin 210, where a missing bead of BeasMerit gets 201.
    EXPECT_TRUE(log.Has(LogLevel::Warning, "save repaired: BeasLuck: missing bead 11 added with skin 210"));
    EXPECT_TRUE(log.Has(LogLevel::Warning, "save repaired: skin 201 has 2147483647 stars, set to 6"));
    EXPECT_TRUE(log.Has(LogLevel::Warning, "save repaired: skin 202 has -3 stars, set to 0"));
    EXPECT_EQ(SkinInterface::GetProficiencyStar(201), 6);
    EXPECT_EQ(SkinInterface::GetProficiencyStar(202), 0);
    auto beads = PrayerBeadsInterface::GetBeadsData();
    EXPECT_EQ(beads->Exp, (std::vector<int>{1, 2, 3, 4}));
    // The 31 comes down to 30 and the missing fourth value becomes 0; in Exp above, the fifth
    // value is cut and the first four stay.
    EXPECT_EQ(beads->Level, (std::vector<int>{30, 2, 3, 0}));
    // Of the two beads with Index 0 the first stays, so the skin is 201 and not 202. Bracelet 0 is
    // selected because the index 9 was set to 0.
    EXPECT_EQ(PrayerBeadsInterface::GetBeadItem(0)->SkinId, 201);
    ExpectPlayable();
}

}  // namespace
