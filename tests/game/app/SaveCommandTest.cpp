/*
 * Tests the save command's decode, encode and check actions by calling RunSaveCommand in-process
 * with an argument list and two string streams. Documents come from a played DataMgr state or from
 * literals, and pass as files through the fixture's temporary folder, encrypted either by encode
 * or directly with the test key. The tests then compare the exit code, the output and the error
 * text. The codes they expect are 0 for success, 1 for input or settings that cannot be used, and
 * 2 when check reads a save but finds problems in it.
 */
#include "game/app/SaveCommand.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>

#include "game/data/DataFixture.h"
#include "game/data/DataMgr.h"
#include "game/rules/PrayerBeadsInterface.h"

namespace {

using game::DataMgr;
using game::JsonSaver;
using game::RunSaveCommand;

class SaveCommand : public pbtest::DataFixture {
protected:
    // Both streams are emptied first, so the checks after a call see only what that call wrote,
    // even when a test runs several commands.
    int Run(const std::vector<std::string>& args) {
        out.str("");
        err.str("");
        return RunSaveCommand(args, out, err);
    }
    // The bracelet is selected before its level and experience are changed, since those two calls
    // act on the current one: bracelet 1 ends at level 9 with 77 experience. DataMgr is reset
    // after serializing, so the text is the only copy of that state left for the test.
    std::string PlayedDocument() {
        DataMgr::TryInitProperty();
        game::PrayerBeadsInterface::ChangeBraceletIndex(1);
        game::PrayerBeadsInterface::ChangeBraceletLevel(9);
        game::PrayerBeadsInterface::ChangeBraceletExp(77);
        std::string doc = DataMgr::SerializeDocument();
        DataMgr::Reset();
        return doc;
    }
    std::ostringstream out, err;
};

TEST_F(SaveCommand, EncodeThenDecodeGivesTheDocumentBack) {
    const std::string doc = PlayedDocument();
    pbtest::WriteFile(dir.File("doc.json"), doc);
    ASSERT_EQ(Run({"encode", dir.File("doc.json"), dir.File("save")}), 0) << err.str();
    ASSERT_EQ(Run({"decode", dir.File("save")}), 0) << err.str();
    EXPECT_EQ(out.str(), doc);  // nothing else: the same bytes the cipher holds
    EXPECT_EQ(err.str(), "");
    // The game reads what the inspector wrote.
    JsonSaver::SetFolder(dir.Path());
    // Moves the encoded file to where the game looks for player u1. SetFolder has to come first so
    // that this path lies in the temporary folder.
    std::rename(dir.File("save").c_str(), JsonSaver::GetPath("u1").c_str());
    // Empties the manager before the load, so the level 9 read below can come only from the file.
    DataMgr::Reset();
    DataMgr::OnGameStartup("u1");
    game::PrayerBeadsInterface::ChangeBraceletIndex(1);
    EXPECT_EQ(game::PrayerBeadsInterface::GetBraceletLevel(), 9);
}

TEST_F(SaveCommand, EncodeAcceptsAPrettyDocumentAndWritesItCompact) {
    pbtest::WriteFile(dir.File("doc.json"),
                      "[\n  {\"TypeName\": \"System.Int32\", \"Elements\": [ {\"id\": 1, \"value\": 0} ]}\n]\n");
    ASSERT_EQ(Run({"encode", dir.File("doc.json"), dir.File("save")}), 0) << err.str();
    // Decrypts the file directly rather than through decode, so the check is on what encode itself
    // stored: the same values with the spaces and line breaks gone.
    EXPECT_EQ(JsonSaver::DecryptStr(pbtest::ReadFile(dir.File("save")), pbtest::kTestKey),
              R"([{"TypeName":"System.Int32","Elements":[{"id":1,"value":0}]}])");
}

TEST_F(SaveCommand, CheckSummarisesAGoodSave) {
    pbtest::WriteFile(dir.File("save"), *JsonSaver::EncryptStr(PlayedDocument(), pbtest::kTestKey));
    ASSERT_EQ(Run({"check", dir.File("save")}), 0) << err.str() << out.str();
    const std::string text = out.str();
    EXPECT_NE(text.find("reads"), std::string::npos);
    // These numbers are the ones PlayedDocument set on bracelet 1, which the summary lists by
    // name.
    EXPECT_NE(text.find("bracelet Undertaking: level 9, exp 77, 12 beads"), std::string::npos) << text;
    EXPECT_NE(text.find("skins: 24 records"), std::string::npos) << text;
    EXPECT_NE(text.find("no problems"), std::string::npos);
    // The summary may end up on a screen or in a log, so the key must not be part of it.
    EXPECT_EQ(text.find(pbtest::kTestKey), std::string::npos);
}

// The save holds one problem of each kind. Int32 record 3 is the bead index, and its 8 lies
// outside 0..3; Beads record 9999 holds a string where an object belongs. Both go to the normal
// output with code 2, because the file itself could be read.
TEST_F(SaveCommand, CheckReportsRepairsAndSkippedElements) {
    pbtest::WriteFile(dir.File("save"),
                      *JsonSaver::EncryptStr(R"([{"TypeName":"System.Int32","Elements":[{"id":3,"value":8}]},)"
                                             R"({"TypeName":"Server.Beads","Elements":[{"id":9999,"value":"oops"}]}])",
                                             pbtest::kTestKey));
    EXPECT_EQ(Run({"check", dir.File("save")}), 2);
    EXPECT_NE(out.str().find("DeserializeObjectError: id=9999  type=Beads value=oops"), std::string::npos);
    EXPECT_NE(out.str().find("BeadIndex 8 is outside 0..3"), std::string::npos);
}

// The files fail at different stages: "plain" is valid JSON but not encrypted, "notdoc" decrypts
// to an object instead of a list, "notjson.json" stops after its opening bracket, and "bad.json"
// parses but has an element that does not load.
TEST_F(SaveCommand, BadInputGetsAClearMessageAndAFailure) {
    pbtest::WriteFile(dir.File("plain"), "[]");
    pbtest::WriteFile(dir.File("empty"), "");
    pbtest::WriteFile(dir.File("notdoc"), *JsonSaver::EncryptStr("{\"a\":1}", pbtest::kTestKey));
    pbtest::WriteFile(dir.File("bad.json"), R"([{"TypeName":"Server.Beads","Elements":[{"id":1,"value":"x"}]}])");
    pbtest::WriteFile(dir.File("notjson.json"), "[");
    // Writing the document back out walks its nesting; 100,000 levels must be refused first.
    pbtest::WriteFile(dir.File("deep.json"), std::string(100000, '[') + std::string(100000, ']'));
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{}, "usage:"},
        {{"decode"}, "usage:"},
        {{"explode", "x"}, "usage:"},
        {{"decode", dir.File("missing")}, "cannot be read"},
        {{"decode", dir.File("plain")}, "does not decrypt"},
        {{"decode", dir.File("empty")}, "is empty"},
        {{"check", dir.File("plain")}, "does not decrypt"},
        {{"check", dir.File("notdoc")}, "not a save document"},
        {{"encode", dir.File("missing.json"), dir.File("out")}, "cannot be read"},
        {{"encode", dir.File("notjson.json"), dir.File("out")}, "notjson.json:1: not JSON"},
        {{"encode", dir.File("deep.json"), dir.File("out")}, "deep.json:1: not JSON (nested deeper than 64 levels)"},
        {{"encode", dir.File("bad.json"), dir.File("out")}, "would not load"},
    };
    for (const auto& c : cases) {
        // Every case has to give code 1, explain itself on the error stream and leave the normal
        // output empty, so a caller that redirects the output never takes a message for a
        // document.
        EXPECT_EQ(Run(c.args), 1) << c.message;
        EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
        EXPECT_EQ(out.str(), "");
    }
    // The failing encode cases share this target name, so one look after the loop shows that none
    // of them left a file behind.
    EXPECT_FALSE(std::ifstream(dir.File("out")).good());
}

// Here settings.json loads but has no save section. The reset comes first so that settings loaded
// earlier cannot supply the key.
TEST_F(SaveCommand, AMissingKeyIsNamed) {
    engine::Settings::Reset();
    engine::Resources::SetRoot(dir.Path());
    pbtest::WriteFile(dir.File("settings.json"), R"({"store": {"region": "cn"}})");
    // The file "x" does not exist either, yet the message is about the key: the key is looked up
    // before the save is opened.
    EXPECT_EQ(Run({"decode", dir.File("x")}), 1);
    EXPECT_NE(err.str().find("save.codeKey is missing (looked in " + dir.File("settings.json") + ")"),
              std::string::npos)
        << err.str();
    // With the shipped settings the key is found.
    engine::Resources::SetRoot(pbtest::AssetsDir());
    pbtest::WriteFile(dir.File("save"), *JsonSaver::EncryptStr("[]", pbtest::kTestKey));
    EXPECT_EQ(Run({"decode", dir.File("save")}), 0) << err.str();
    EXPECT_EQ(out.str(), "[]");
}

// A settings file that cannot be loaded is named with its own error, not as a missing key.
TEST_F(SaveCommand, ASettingsFileThatDoesNotLoadIsNamedWithItsError) {
    // Without text no settings.json is written at all, which separates a missing file from one
    // that does not parse.
    struct Case {
        const char* what;
        std::optional<std::string> text;
        std::string expected;
    } cases[] = {
        {"no file", std::nullopt, "settings.json: cannot be read"},
        {"not JSON", std::string("{\n  \"save\": {\"codeKey\": }\n}"), "settings.json:2: not valid JSON"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each round drops the settings state of the one before and gets an empty folder of its
        // own, so the second case does not see the first one's failure.
        engine::Settings::Reset();
        const pbtest::TempDir root;
        engine::Resources::SetRoot(root.Path());
        if (c.text) pbtest::WriteFile(root.File("settings.json"), *c.text);
        EXPECT_EQ(Run({"decode", dir.File("x")}), 1);
        // File() only joins the folder and the given text, so passing "settings.json:2: not valid
        // JSON" builds the full path with the error behind it. The 2 is the line of the text where
        // the value of codeKey is absent.
        EXPECT_NE(err.str().find("save: the settings could not be loaded: " + root.File(c.expected)), std::string::npos)
            << err.str();
        EXPECT_EQ(err.str().find("is missing"), std::string::npos) << err.str();
    }
}

}  // namespace
