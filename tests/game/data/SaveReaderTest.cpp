// The strict save reader against the general (nlohmann/json) one: for every document and
// record text both give the same store, the same error and the same messages; the strict
// one covers the forms it is meant for. And the hand-written writer gives exactly the text
// nlohmann's dump gives.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "DataFixture.h"
#include "game/data/DataMgr.h"
#include "game/data/JsonCursor.h"
#include "game/data/SaveRecordJson.h"
#include "game/rules/BeadSkin.h"
#include "game/rules/Beads.h"
#include "game/rules/PrayerBeadsInterface.h"
#include "game/rules/SkinInterface.h"

namespace {

using engine::LogCapture;
using game::Beads;
using game::BeadSkin;
using game::DataMgr;
using Json = nlohmann::ordered_json;

// What one load leaves behind, reduced to plain values that can be compared: the error, the skip
// count, the whole store as text, and the messages in the order they were logged.
struct Outcome {
    // Empty when the load succeeded; otherwise the message, which both readers must word alike.
    std::optional<std::string> error;
    // Filled through the pointer handed to the reader. It starts at zero, so a reader that never
    // writes to it reports zero.
    int skipped = 0;
    std::string store;
    std::vector<std::string> log;
};

// Loads doc through one of the two readers from a known starting point. The reset and the seeded
// value come first on every call, so two calls with the same text differ only in the reader that
// ran, and nothing from an earlier case can reach a later one.
Outcome Read(const std::string& doc, bool reference) {
    DataMgr::Reset();
    DataMgr::SetValue<int>(77, 1);  // what a failed read must leave
    // The capture begins after the store is prepared, so messages from the reset or the seeding
    // stay out of it. It is still open while the store is serialized below, so messages from that
    // step would be collected too.
    LogCapture log;
    Outcome out;
    out.error =
        reference ? DataMgr::TryDeserializeReference(doc, &out.skipped) : DataMgr::TryDeserialize(doc, &out.skipped);
    // Taken whether or not the load failed, so what a failed read leaves in the store is compared
    // along with the results of good ones.
    out.store = DataMgr::SerializeDocument();
    // Level and text are joined into one string, so a message with the right words at the wrong
    // level still counts as a difference.
    for (const auto& e : log.Entries()) out.log.push_back(std::to_string(static_cast<int>(e.level)) + " " + e.text);
    return out;
}

// The central check: the document is loaded twice, strict reader first, and every part of the
// outcome must match. The checks are EXPECTs, so one run reports every part that differs. Only the
// general log is measured for length, which is enough because the two logs must be equal.
void ExpectSameOutcome(const std::string& doc) {
    const Outcome strict = Read(doc, false);
    const Outcome general = Read(doc, true);
    EXPECT_EQ(strict.error, general.error);
    EXPECT_EQ(strict.skipped, general.skipped);
    EXPECT_EQ(strict.store, general.store);
    EXPECT_EQ(strict.log, general.log);
    // Whatever the document holds, the log quotes only a short part of it.
    for (const auto& line : general.log) EXPECT_LT(line.size(), 1000u) << line.substr(0, 200);
}

// Builds the entry of one type. Both arguments go in as they stand, with no escaping or checking,
// which is what lets the cases place broken elements inside an otherwise well-formed entry.
// Entry("System.Int32", "1") gives {"TypeName":"System.Int32","Elements":[1]}.
std::string Entry(const char* tag, const std::string& elements) {
    return std::string(R"({"TypeName":")") + tag + R"(","Elements":[)" + elements + "]}";
}
// Wraps entries that are already joined by commas. The caller writes the commas, so a document
// with two types passes Entry(...) + "," + Entry(...).
std::string Doc(const std::string& entries) { return "[" + entries + "]"; }
std::string Ints(const std::string& elements) { return Doc(Entry("System.Int32", elements)); }
// Turns text into a JSON string literal with its quotes and escapes, as records are held inside a
// document: {"Id":1} becomes "{\"Id\":1}". The text has to be valid UTF-8, since nlohmann's dump
// throws on other bytes; cases with bad bytes are therefore spelled out by hand.
std::string Quoted(const std::string& text) { return Json(text).dump(); }

class SaveReader : public pbtest::DataFixture {
protected:
    // Plays a little through the game's own interfaces and returns the saved text. The store stays
    // filled afterwards, and the escaped-record test depends on that: it ignores the text and
    // takes the bracelets record straight from the store.
    static std::string PlayedGame() {
        DataMgr::Reset();
        DataMgr::TryInitProperty();
        game::PrayerBeadsInterface::ChangeBraceletIndex(2);
        game::PrayerBeadsInterface::ChangeBraceletLevel(7);
        game::PrayerBeadsInterface::ChangeBraceletExp(123);
        game::PrayerBeadsInterface::ChangeSkinId(5, 208);
        game::SkinInterface::ChangeProficiencyExp(207);
        return DataMgr::SerializeDocument();
    }
};

// What IsReadStrictly must answer for a document. No does not mean that the document is invalid: a
// member given twice is valid JSON that is left to the general reader. Either skips this check,
// and the comparison of the two readers still runs.
enum class Strict { Yes, No, Either };

TEST_F(SaveReader, EveryDocumentReadsTheSameThroughBothReaders) {
    const std::string played = PlayedGame();
    // The text of the bracelets record, found by position: second entry of the saved document,
    // first element. If the order of the saved entries changes, this line has to follow. One case
    // below drops the closing brace of this text and appends a second "Exp" member, which gives a
    // real record with a repeated name.
    const std::string beads = Json::parse(played)[1]["Elements"][0]["value"].get<std::string>();
    struct Case {
        // Shown by the trace when a check fails. It is the only sign of which case is running, so
        // each new case needs a label of its own.
        const char* what;
        // A std::string and not a C string, because a document may hold a NUL byte. The "[\0]"
        // case passes its length of 3 for that reason; built from the pointer alone, the text
        // would end after the bracket.
        std::string doc;
        // Concerns only which reader handles the document, not whether the load succeeds; success
        // or failure is left to the comparison of the two readers.
        Strict strict;
    } cases[] = {
        // What the game writes.
        {"a played game", played, Strict::Yes},
        {"no entries", "[]", Strict::Yes},
        {"empty elements", Ints(""), Strict::Yes},
        // Odd but valid.
        {"white space everywhere",
         " \r\n\t[ { \"TypeName\" :\t\"System.Int32\" ,\n \"Elements\" : [ { \"id\" : 1 , \"value\" : 5 } , "
         "{\"id\":2,\"value\":6} ] } ] \n",
         Strict::Yes},
        {"Elements before TypeName, value before id",
         R"([{"Elements":[{"value":4,"id":3}],"TypeName":"System.Int32"}])", Strict::Yes},
        {"unknown members of every kind",
         R"([{"x":[1,{"y":[[],{}]},"s\"",null,true,false,-1.5e3],"TypeName":"System.Int32","Elements":[{"id":1,"z":{"a":[1]},"value":2}],"w":{}}])",
         Strict::Yes},
        {"an escaped tag", R"([{"TypeName":"System.Int\u00332","Elements":[{"id":1,"value":2}]}])", Strict::Yes},
        {"an escaped member name", R"([{"Type\u004eame":"System.Int32","Elements":[{"\u0069d":1,"value":2}]}])",
         Strict::Yes},
        {"strings with every escape",
         Doc(Entry("System.String", R"({"id":1,"value":"\"\\\/\b\f\n\r\t\u00e9\u4e2d\ud83d\ude00\u0000end"})")),
         Strict::Yes},
        {"raw UTF-8", Doc(Entry("System.String", R"({"id":1,"value":"功德 ✓ 😀"})")), Strict::Yes},
        {"a string read as another kind",
         Doc(Entry("System.String", R"({"id":1,"value":5},{"id":2,"value":[]},{"id":3})")), Strict::Yes},
        {"int extremes and what falls outside",
         Ints(R"({"id":1,"value":2147483647},{"id":2,"value":-2147483648},{"id":3,"value":2147483648},)"
              R"({"id":4,"value":-2147483649},{"id":5,"value":-0},{"id":6,"value":12345678901234567890},)"
              R"({"id":7,"value":123456789012345678901234},{"id":-2147483648,"value":1},{"id":2147483647,"value":1})"),
         Strict::Yes},
        {"ints from doubles",
         Ints(R"({"id":1,"value":1e2},{"id":2,"value":1.9},{"id":3,"value":-1.9},{"id":4,"value":1e300},)"
              R"({"id":5,"value":-0.0},{"id":6,"value":2.5E+1},{"id":7,"value":2147483647.5})"),
         Strict::Yes},
        {"ints from other kinds",
         Ints(R"({"id":1,"value":"1"},{"id":2,"value":true},{"id":3,"value":null},{"id":4,"value":{"v":1}},{"id":5})"),
         Strict::Yes},
        {"longs",
         Doc(Entry(
             "System.Int64",
             R"({"id":1,"value":9223372036854775807},{"id":2,"value":-9223372036854775808},)"
             R"({"id":3,"value":9223372036854775808},{"id":4,"value":18446744073709551615},)"
             R"({"id":5,"value":18446744073709551616},{"id":6,"value":4.5e18},{"id":7,"value":-9223372036854775809})")),
         Strict::Yes},
        {"floats and doubles",
         Doc(Entry("System.Single", R"({"id":1,"value":0.1},{"id":2,"value":16777217},{"id":3,"value":-0.0},)"
                                    R"({"id":4,"value":3.4028234e38},{"id":5,"value":1e-7},{"id":6,"value":"0.5"})") +
             "," +
             Entry("System.Double", R"({"id":1,"value":0.1},{"id":2,"value":9007199254740993},{"id":3,"value":1e308},)"
                                    R"({"id":4,"value":-0.0},{"id":5,"value":100},{"id":6,"value":123.456e-7},)"
                                    R"({"id":7,"value":18446744073709551615},{"id":8,"value":false})")),
         Strict::Yes},
        {"a subnormal double", Doc(Entry("System.Double", R"({"id":1,"value":5e-324},{"id":2,"value":1e-400})")),
         Strict::Either},
        {"booleans",
         Doc(Entry(
             "System.Boolean",
             R"({"id":1,"value":true},{"id":2,"value":false},{"id":3,"value":1},{"id":4,"value":"true"},{"id":5,"value":null})")),
         Strict::Yes},
        {"duplicate plain ids: the last wins", Ints(R"({"id":3,"value":1},{"id":3,"value":2})"), Strict::Yes},
        {"duplicate record ids: the first stays, with the warning",
         Doc(Entry("Server.BeadSkin",
                   R"({"id":201,"value":"{\"Id\":201,\"proficiencyStar\":3}"},{"id":201,"value":"{\"Id\":201}"})")),
         Strict::Yes},
        {"two entries of one type",
         Doc(Entry("System.Int32", R"({"id":1,"value":1})") + "," +
             Entry("System.Int32", R"({"id":1,"value":9},{"id":2,"value":3})")),
         Strict::Yes},
        {"records written oddly",
         Doc(Entry(
                 "Server.Beads",
                 R"({"id":9999,"value":" { \"Level\" : [ 3.0 , 2 ,1e1,0] , \"x\":[{\"y\":null}], \"\u0045xp\":null, \"BeasLuck\":[{\"Index\":1,\"Uid\":-5,\"q\":\"\\\"\"}], \"BeasMerit\":null } "})") +
             "," +
             Entry(
                 "Server.BeadSkin",
                 R"({"id":202,"value":"{\"SkinType\":1,\"Id\":202,\"UnlockAd\":-0,\"extra\":{}}"},{"id":203,"value":"{}"})")),
         Strict::Yes},
        {"the bracelets record as saved, with its members twice",
         Doc(Entry("Server.Beads", "{\"id\":9999,\"value\":" +
                                       Quoted(beads.substr(0, beads.size() - 1) + ",\"Exp\":[9,9,9,9]}") + "}")),
         Strict::Yes},
        // Valid JSON the strict reader leaves to the general one.
        {"a member twice", Ints(R"({"id":1,"id":2,"value":5})"), Strict::No},
        {"TypeName twice", R"([{"TypeName":"System.Int32","Elements":[{"id":1,"value":5}],"TypeName":"System.Int64"}])",
         Strict::No},
        {"Elements twice", R"([{"TypeName":"System.Int32","Elements":[{"id":1,"value":5}],"Elements":[]}])",
         Strict::No},
        {"a byte-order mark", "\xEF\xBB\xBF" + Ints(R"({"id":1,"value":5})"), Strict::No},
        {"deep nesting in an unknown member",
         R"([{"TypeName":"System.Int32","Elements":[],"deep":)" + std::string(100, '[') + std::string(100, ']') + "}]",
         Strict::No},
        {"a record member twice, the first of the wrong kind (the record alone falls back)",
         Doc(Entry("Server.BeadSkin", R"({"id":201,"value":"{\"Id\":\"x\",\"Id\":201}"})")), Strict::Yes},
        // Hostile.
        {"empty", "", Strict::No},
        {"white space only", " \n", Strict::No},
        {"not JSON", "{{{", Strict::No},
        {"an object", R"({"TypeName":"System.Int32","Elements":[]})", Strict::No},
        {"a number", "42", Strict::No},
        {"trailing garbage", "[] x", Strict::No},
        {"two documents", "[][]", Strict::No},
        {"a trailing comma", Ints(R"({"id":1,"value":1},)"), Strict::No},
        {"a trailing comma in an object", Ints(R"({"id":1,"value":1,})"), Strict::No},
        {"a missing comma", Ints(R"({"id":1 "value":1})"), Strict::No},
        {"a leading zero", Ints(R"({"id":01,"value":1})"), Strict::No},
        {"a bare minus", Ints(R"({"id":1,"value":-})"), Strict::No},
        {"a bare point", Ints(R"({"id":1,"value":1.})"), Strict::No},
        {"an empty exponent", Ints(R"({"id":1,"value":1e})"), Strict::No},
        {"a plus sign", Ints(R"({"id":1,"value":+1})"), Strict::No},
        {"an infinite number", Ints(R"({"id":1,"value":1e400})"), Strict::No},
        {"a bad escape", Doc(Entry("System.String", R"({"id":1,"value":"\x"})")), Strict::No},
        {"a short \\u", Doc(Entry("System.String", R"({"id":1,"value":"\u12"})")), Strict::No},
        {"a lone high surrogate", Doc(Entry("System.String", R"({"id":1,"value":"\ud800"})")), Strict::No},
        {"a low surrogate first", Doc(Entry("System.String", R"({"id":1,"value":"\udc00\ud800"})")), Strict::No},
        {"a high surrogate before a letter", Doc(Entry("System.String", R"({"id":1,"value":"\ud800\u0041"})")),
         Strict::No},
        {"a raw control character", Doc(Entry("System.String", "{\"id\":1,\"value\":\"a\x01\"}")), Strict::No},
        {"a raw NUL between tokens", std::string("[\0]", 3), Strict::No},
        {"an invalid UTF-8 byte", Doc(Entry("System.String", "{\"id\":1,\"value\":\"\xff\"}")), Strict::No},
        {"an overlong UTF-8 form", Doc(Entry("System.String", "{\"id\":1,\"value\":\"\xc0\xaf\"}")), Strict::No},
        {"a UTF-8 surrogate", Doc(Entry("System.String", "{\"id\":1,\"value\":\"\xed\xa0\x80\"}")), Strict::No},
        {"a cut UTF-8 sequence", Doc(Entry("System.String", "{\"id\":1,\"value\":\"\xe4\xb8\"}")), Strict::No},
        {"an unterminated string", R"([{"TypeName":"System.Int32)", Strict::No},
        {"entry not an object", "[1,2]", Strict::No},
        {"no TypeName", R"([{"Elements":[]}])", Strict::No},
        {"TypeName a number", R"([{"TypeName":3,"Elements":[]}])", Strict::No},
        {"no Elements", R"([{"TypeName":"System.Int32"}])", Strict::No},
        {"Elements an object", R"([{"TypeName":"System.Int32","Elements":{}}])", Strict::No},
        {"element not an object", Ints("1"), Strict::No},
        {"element without id", Ints(R"({"value":1})"), Strict::No},
        {"id a string", Ints(R"({"id":"3","value":1})"), Strict::No},
        {"id too large", Ints(R"({"id":4294967296,"value":1})"), Strict::No},
        {"id below int", Ints(R"({"id":-2147483649,"value":1})"), Strict::No},
        {"id fractional", Ints(R"({"id":1.5,"value":1})"), Strict::No},
        {"id whole but a double", Ints(R"({"id":1.0,"value":1})"), Strict::No},
        {"an error after good elements", Ints(R"({"id":1,"value":1},{"id":2,"value":2},{"value":3})"), Strict::No},
        {"an unknown tag among good entries",
         Doc(Entry("System.Int32", R"({"id":1,"value":1})") + "," +
             Entry("Server.Nothing", R"({"id":1,"value":1},{"id":2,"value":{"a":[1,2.50]}})")),
         Strict::No},
        {"a record that is not a string", Doc(Entry("Server.Beads", R"({"id":9999,"value":{"Exp":[1]}})")), Strict::No},
        {"a record without value", Doc(Entry("Server.BeadSkin", R"({"id":201})")), Strict::No},
        {"a record whose text is not JSON", Doc(Entry("Server.Beads", R"({"id":9999,"value":"not json"})")),
         Strict::No},
        {"a record whose text is an array", Doc(Entry("Server.Beads", R"({"id":9999,"value":"[1]"})")), Strict::No},
        {"a record of wrong kinds",
         Doc(Entry("Server.Beads", R"({"id":9999,"value":"{\"Level\":[1,\"x\"],\"BeasMerit\":5}"})")), Strict::No},
        {"a record field out of int range",
         Doc(Entry("Server.BeadSkin", R"({"id":201,"value":"{\"Id\":2147483648}"})")), Strict::No},
        {"a record field fractional", Doc(Entry("Server.BeadSkin", R"({"id":201,"value":"{\"Id\":1.5}"})")),
         Strict::No},
        {"a record field null", Doc(Entry("Server.BeadSkin", R"({"id":201,"value":"{\"Id\":null}"})")), Strict::No},
        {"a bead that is not an object", Doc(Entry("Server.Beads", R"({"id":9999,"value":"{\"BeasLuck\":[1]}"})")),
         Strict::No},
        {"a record with trailing text", Doc(Entry("Server.BeadSkin", R"({"id":201,"value":"{} x"})")), Strict::No},
        {"deep nesting", std::string(5000, '[') + std::string(5000, ']'), Strict::No},
        {"a value nested 80,000 deep",
         Ints("{\"id\":1,\"value\":" + std::string(80000, '[') + std::string(80000, ']') + "}"), Strict::No},
        {"a record value nested 80,000 deep",
         Doc(Entry("Server.Beads",
                   "{\"id\":9999,\"value\":" + std::string(80000, '[') + std::string(80000, ']') + "}")),
         Strict::No},
        {"a record text nested 80,000 deep",
         Doc(Entry("Server.Beads",
                   "{\"id\":9999,\"value\":" + Quoted(std::string(80000, '[') + std::string(80000, ']')) + "}")),
         Strict::No},
        {"a record member nested 80,000 deep",
         Doc(Entry("Server.BeadSkin", "{\"id\":201,\"value\":" +
                                          Quoted("{\"Id\":" + std::string(80000, '[') + std::string(80000, ']') + "}") +
                                          "}")),
         Strict::No},
        {"a huge value of the wrong kind",
         Doc(Entry("Server.BeadSkin",
                   "{\"id\":201,\"value\":" + Quoted("{\"Id\":\"" + std::string(1000000, 'x') + "\"}") + "}")),
         Strict::No},
        {"a huge unknown element",
         Doc(Entry("Server.Nothing", "{\"id\":1,\"value\":\"" + std::string(1000000, 'x') + "\"}")), Strict::No},
        {"a cut document", played.substr(0, played.size() / 2), Strict::No},
    };
    // Cases do not depend on one another or on their order, since each load starts by resetting
    // the store. A new form needs only a new row.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.strict != Strict::Either) {
            EXPECT_EQ(DataMgr::IsReadStrictly(c.doc), c.strict == Strict::Yes);
        }
        // Runs for every case, the Either ones included: whichever reader ends up handling the
        // document, the visible result has to be that of the general one.
        ExpectSameOutcome(c.doc);
    }
}

// Reads record texts directly, with no document around them. Every text is read both as Beads and
// as BeadSkin, so each type also meets texts written for the other, whose member names it does not
// have.
TEST_F(SaveReader, RecordTextsReadTheSameThroughBothReaders) {
    const std::string texts[] = {
        game::record::ToJson(Beads()),
        R"({"Exp":[1,2,3,4],"Level":[5,6,7,8],"BeasMerit":[{"Uid":1,"Level":2,"Ad":3,"SkinId":201,"Index":0}]})",
        R"( {"Exp" : null , "Level":[2147483647,-2147483648,-0,4.0],"BeasLuck":null,"more":[{"x":1}]} )",
        R"({"BeasAffection":[{},{"Index":11,"Index":3}],"Exp":[]})",
        R"({"Id":201,"UnlockLevel":1,"UnlockAd":0,"proficiencyExp":0,"proficiencyStar":0,"SkinType":0})",
        R"({"SkinType":3,"Id":210,"proficiencyStar":6.0,"\u0049d":211})",
        "{}",
        // Each of these fails, with a message naming the member.
        R"({"Exp":[1,"2"]})",
        R"({"Exp":{}})",
        R"({"Level":[1.5]})",
        R"({"BeasMerit":[{"Uid":true}]})",
        R"({"BeasMerit":[7]})",
        R"({"BeasUndertaking":"x"})",
        R"({"Id":2147483648})",
        R"({"Id":-2147483649})",
        R"({"UnlockAd":[0]})",
        R"({"proficiencyExp":1e400})",
        "[]",
        "null",
        "",
        "{",
        R"({"Id":1}{)",
    };
    for (const auto& text : texts) {
        SCOPED_TRACE(text);
        // Passed by pointer and compared after success as well, so a reader that leaves a message
        // behind on a good read is noticed if the other one does not.
        std::string strictError, generalError;
        auto strict = game::record::FromJson<Beads>(text, &strictError);
        auto general = game::record::FromJsonReference<Beads>(text, &generalError);
        // Has to be an ASSERT: the lines below dereference both results once the strict one holds
        // a value, and a mismatch would mean reading an empty one. A failure here ends the test,
        // so the texts that follow are not tried.
        ASSERT_EQ(strict.has_value(), general.has_value());
        EXPECT_EQ(strictError, generalError);
        if (strict) {
            // The records are compared through their written text, which covers the members that
            // are saved.
            EXPECT_EQ(game::record::ToJson(*strict), game::record::ToJson(*general));
        }
        // Without the two clears, a message left from the Beads read could be taken for one from
        // the BeadSkin read.
        strictError.clear();
        generalError.clear();
        auto strictSkin = game::record::FromJson<BeadSkin>(text, &strictError);
        auto generalSkin = game::record::FromJsonReference<BeadSkin>(text, &generalError);
        ASSERT_EQ(strictSkin.has_value(), generalSkin.has_value());
        EXPECT_EQ(strictError, generalError);
        if (strictSkin) {
            EXPECT_EQ(game::record::ToJson(*strictSkin), game::record::ToJson(*generalSkin));
        }
    }
}

// The records' reader over the document's escaped string: where it takes a string it gives
// the record the general reader gives for the decoded text and stops just past the closing
// quote; where it does not (other escapes, other bytes, members it does not know, values
// that fail) it leaves the cursor where it was, and the document reader decodes the string.
enum class Takes { Beads, Skin, Both, Neither };

// Checks one escaped text against one record type. Here escaped is what stands between the quotes
// in a document, backslashes included, and takes says whether the direct reader is expected to
// accept it. The ASSERTs return from this helper only, so the calling loop goes on with its next
// case.
template <typename R>
void ExpectEscapedReadAsDecoded(const std::string& escaped, bool takes) {
    const std::string doc = "[\"" + escaped + "\"]";
    // The index of the first character after [" in the document built above. For escaped = {} the
    // document is ["{}"], six characters long: reading starts at 2, the closing quote is at 4, and
    // a successful read must stop at 5, which is doc.size() - 1.
    size_t pos = 2;
    auto fast = game::record::FromEscapedJson<R>(doc, pos);
    ASSERT_EQ(fast.has_value(), takes);
    if (!fast) {
        // A refused text must not move the position, because the document reader starts again from
        // the same place and decodes the string in the ordinary way.
        EXPECT_EQ(pos, 2u);
        return;
    }
    EXPECT_EQ(pos, doc.size() - 1);
    // With exceptions turned off, a literal that does not parse gives a discarded value and not a
    // throw. The is_string check below then reports it as a test failure.
    const Json decoded = Json::parse("\"" + escaped + "\"", nullptr, false);
    ASSERT_TRUE(decoded.is_string());
    // The expected record comes from the slower route: nlohmann decodes the string, then the
    // general reader parses the decoded text. The direct reader has to reach the same record
    // without that intermediate string.
    auto general = game::record::FromJsonReference<R>(decoded.get<std::string>());
    ASSERT_TRUE(general.has_value());
    EXPECT_EQ(game::record::ToJson(*fast), game::record::ToJson(*general));
}

// Tries each escaped text three ways: directly as Beads, directly as BeadSkin, and inside a full
// document where the normal fallback applies.
TEST_F(SaveReader, EscapedRecordsReadAsTheirDecodedText) {
    (void)PlayedGame();
    std::string played, newGame, skin;
    // Needs the store left by the PlayedGame call above; the returned pointer is dereferenced
    // without a check.
    game::record::AppendEscapedJson(*DataMgr::Get<Beads>(game::server::Const::BEAD_ID), played);
    game::record::AppendEscapedJson(Beads(), newGame);
    game::record::AppendEscapedJson(BeadSkin{212, 25, 3, -7, 6, 3}, skin);
    // One bead in the writer's member order, left without its closing brace on purpose. The cases
    // finish it themselves, with " }" for a space before the end or with a further member and then
    // the brace. In a raw literal each \" is two characters, as in a saved document.
    const std::string bead = R"({\"Uid\":5,\"Level\":1,\"Ad\":0,\"SkinId\":201,\"Index\":0)";
    struct Case {
        const char* what;
        std::string escaped;
        // Names the record types that must accept the text. Most accepted texts belong to one
        // type, because a member the type does not know makes the direct reader refuse; the empty
        // object has no members and so suits both.
        Takes takes;
    } cases[] = {
        // What the game writes.
        {"a played game's bracelets", played, Takes::Beads},
        {"a new game's bracelets", newGame, Takes::Beads},
        {"a skin", skin, Takes::Skin},
        {"an empty object", "{}", Takes::Both},
        // Other forms of the same grammar.
        {"spaces, members out of order and twice",
         R"(  { \"Level\" : [ 3 , 2 ] , \"Exp\":null, \"BeasLuck\" : [ { \"Index\" : 1 , \"Uid\" : -5 } ], \"Level\":[7] }  )",
         Takes::Beads},
        {"a skin out of order, a member twice", R"({\"SkinType\":3,\"Id\":210,\"proficiencyStar\":6,\"Id\":211})",
         Takes::Skin},
        {"ints in every form a record takes",
         R"({\"Id\":1.0,\"UnlockLevel\":1e1,\"UnlockAd\":-0,\"proficiencyExp\":2147483647,\"proficiencyStar\":-2147483648,\"SkinType\":1234567890})",
         Takes::Skin},
        {"ints of nine and ten digits, zeros",
         R"({\"Exp\":[999999999,-999999999,1000000000,-2147483648,0,-0,0.0,-0e5]})", Takes::Beads},
        {"a bead as written with a value in another form",
         R"({\"BeasMerit\":[{\"Uid\":5.0,\"Level\":1e0,\"Ad\":0,\"SkinId\":201,\"Index\":0}]})", Takes::Beads},
        {"a bead as written cut short", R"({\"BeasMerit\":[{\"Uid\":5,\"Level\":1}]})", Takes::Beads},
        {"a bead as written with a space before its end", "{\\\"BeasMerit\\\":[" + bead + " }]}", Takes::Beads},
        {"a bead as written with a member twice", "{\\\"BeasMerit\\\":[" + bead + ",\\\"Uid\\\":6}]}", Takes::Beads},
        {"empty and null lists", R"({\"BeasMerit\":[],\"BeasLuck\":null,\"Exp\":[],\"BeasAffection\":[{}]})",
         Takes::Beads},
        // Escapes other than \" (the decoded text reads, through the general path).
        {"an escaped line feed as white space", R"({\n\"Exp\":[1]})", Takes::Neither},
        {"an escaped tab as white space", R"({\"Exp\":[1,\t2]})", Takes::Neither},
        {"an escaped letter in a name", R"({\"\u0045xp\":[1],\"I\u0064\":3})", Takes::Neither},
        {"an escaped solidus", R"({\"Exp\":[1]\/})", Takes::Neither},
        {"a member with an escaped backslash", R"({\"Exp\":[1],\"x\":\"\\\\\"})", Takes::Neither},
        {"a member with an accented letter", R"({\"Id\":1,\"x\":\"caf\u00e9\"})", Takes::Neither},
        {"a member with raw UTF-8", "{\\\"Id\\\":1,\\\"功德\\\":2}", Takes::Neither},
        {"an unknown member", R"({\"Id\":1,\"x\":1})", Takes::Neither},
        {"a bead with a member more", "{\\\"BeasMerit\\\":[" + bead + ",\\\"x\\\":1}]}", Takes::Neither},
        {"an empty name", R"({\"\":1})", Takes::Neither},
        // Texts whose decoded record fails, or that are no JSON string at all.
        {"a backslash before the closing quote", "{}\\", Takes::Neither},
        {"an escaped backslash before a quote", R"({\\\"Exp\\\":[1]})", Takes::Neither},
        {"a raw quote", R"({"Exp":[1]})", Takes::Neither},
        {"a raw tab", "{\\\"Exp\\\":[1,\t2]}", Takes::Neither},
        {"a raw line feed", "{\n}", Takes::Neither},
        {"a string where an int is due", R"({\"Exp\":[1,\"2\"]})", Takes::Neither},
        {"an int out of range", R"({\"Id\":2147483648})", Takes::Neither},
        {"a ten-digit int out of range", R"({\"Id\":-2147483649})", Takes::Neither},
        {"a fraction", R"({\"Id\":1.5})", Takes::Neither},
        {"a leading zero", R"({\"Id\":01})", Takes::Neither},
        {"a bare minus", R"({\"Id\":-})", Takes::Neither},
        {"an infinite number", R"({\"Id\":1e400})", Takes::Neither},
        {"null for an int", R"({\"Id\":null})", Takes::Neither},
        {"a cut null", R"({\"BeasMerit\":nul})", Takes::Neither},
        {"a bead that is not an object", R"({\"BeasMerit\":[1]})", Takes::Neither},
        {"a list that is an object", R"({\"Exp\":{}})", Takes::Neither},
        {"a trailing comma", R"({\"Exp\":[1],})", Takes::Neither},
        {"a trailing comma in a list", R"({\"Exp\":[1,]})", Takes::Neither},
        {"trailing text", R"({\"Exp\":[1]} x)", Takes::Neither},
        {"an array", "[1]", Takes::Neither},
        {"empty", "", Takes::Neither},
        {"a cut object", R"({\"Exp\":[1])", Takes::Neither},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both types are tried for every text, so a text meant for one also proves that the other
        // refuses it and leaves its position alone.
        ExpectEscapedReadAsDecoded<Beads>(c.escaped, c.takes == Takes::Beads || c.takes == Takes::Both);
        ExpectEscapedReadAsDecoded<BeadSkin>(c.escaped, c.takes == Takes::Skin || c.takes == Takes::Both);
        // And in a document, the same store, error and messages as the general reader.
        const std::string value = "\"" + c.escaped + "\"";
        // The same string is used for a Beads and a BeadSkin element, so at least one of them
        // takes the fallback unless both types accept it. The good skin under id 211 comes last: a
        // reader that went on from the wrong place after the string before it would fail there or
        // store something else.
        ExpectSameOutcome(
            Doc(Entry("Server.Beads", R"({"id":9999,"value":)" + value + "}") + "," +
                Entry("Server.BeadSkin", R"({"id":212,"value":)" + value + R"(},{"id":211,"value":")" + skin + "\"}")));
    }
}

// The writer's text is nlohmann's compact dump of the same values, byte for byte.
TEST_F(SaveReader, TheWriterGivesNlohmannsCompactText) {
    Beads b;
    // Both ends of the int range are included, since the lowest int has no positive counterpart
    // and is easily lost by code that negates before writing digits.
    b.Exp = {0, -1, INT_MAX, INT_MIN};
    b.Level = {30};
    b.BeasMerit = {{INT_MIN, INT_MAX, -7, 201, 0}, {1, 1, 0, 202, 11}};
    b.BeasLuck = {{5, 1, 0, 210, 3}};
    BeadSkin skin{212, 25, 3, INT_MIN, 6, INT_MAX};
    using game::record::ToJson;
    for (const std::string& text : {ToJson(b), ToJson(Beads()), ToJson(skin), ToJson(BeadSkin())}) {
        SCOPED_TRACE(text);
        // Parsing and dumping gives the same text back only if spacing, escapes and number forms
        // are nlohmann's own. Json is the ordered type, so members keep the order in which they
        // were written; the plain type would sort them by name and the comparison would fail.
        EXPECT_EQ(Json::parse(text).dump(), text);
    }
    std::string escaped;
    game::record::AppendEscapedJson(b, escaped);
    // AppendEscapedJson leaves out the surrounding quotes, so they are added here. Dumping the
    // record's text as a JSON string gives the expected form, quotes included.
    EXPECT_EQ('"' + escaped + '"', Json(ToJson(b)).dump());
    escaped.clear();
    game::record::AppendEscapedJson(skin, escaped);
    EXPECT_EQ('"' + escaped + '"', Json(ToJson(skin)).dump());

    // Ids are counted separately for each type: id 1 is used below for an int, a long, a bool, a
    // string and a double, and each has its own place in the document.
    DataMgr::SetValue<int>(1, INT_MIN);
    DataMgr::SetValue<int64_t>(1, INT64_MIN);
    DataMgr::SetValue<int64_t>(2, INT64_MAX);
    DataMgr::SetValue<bool>(1, false);
    static constexpr char kText[] = "\"\\/\b\f\n\r\t\x01\x1f\x7f 功德 \0 end";
    // The explicit length keeps the embedded NUL and what follows it; the minus one drops only the
    // terminator that the compiler adds to the literal.
    DataMgr::SetValue<std::string>(1, std::string(kText, sizeof kText - 1));
    int id = 0;
    // The id is raised before each use, so the doubles get ids 1 to 10 in the order listed, and
    // 100.0 has id 2. The check on the document text further down relies on that position.
    for (double d : {0.1, 100.0, -0.0, 1e20, 1e15, 1e16, 1e-5, 123.456, 1.7976931348623157e308, -2.5})
        DataMgr::SetValue<double>(++id, d);
    // The ids run on from the doubles, 11 to 15. The document check parses these numbers back as
    // doubles, so a float has to be written in the form nlohmann gives for the double its text
    // reads as.
    for (float f : {0.1f, 0.5f, 16777216.0f, -3.4028235e38f, 1e-7f}) DataMgr::SetValue<float>(++id, f);
    (void)DataMgr::GetOrCreate<Beads>(9999);  // none: left out
    DataMgr::SetValue<BeadSkin>(212, std::make_shared<BeadSkin>(skin));
    DataMgr::SetValue<Beads>(9998, std::make_shared<Beads>(b));
    const std::string doc = DataMgr::SerializeDocument();
    EXPECT_EQ(Json::parse(doc).dump(), doc);
    // A whole double keeps its ".0". Written as 100 it would be parsed as an integer, and the
    // parse-and-dump check above would still pass, so this is checked separately.
    EXPECT_NE(doc.find(R"({"id":2,"value":100.0})"), std::string::npos) << doc;
    // And reads back to the same text through both readers.
    EXPECT_TRUE(DataMgr::IsReadStrictly(doc));
    ASSERT_FALSE(DataMgr::TryDeserialize(doc).has_value());
    // Saving what was just loaded must give the same bytes again, so that repeated saves and loads
    // do not let values drift.
    EXPECT_EQ(DataMgr::SerializeDocument(), doc);
    ASSERT_FALSE(DataMgr::TryDeserializeReference(doc).has_value());
    EXPECT_EQ(DataMgr::SerializeDocument(), doc);
}

// A record of the shape the game will add (beads counted per bracelet per day), declared
// only by its fields and one registration: it is written as nlohmann writes it, read back
// by the strict reader, and read by both readers alike in every odd form.
struct Tally {
    int Day = 0;
    // The parentheses matter: they ask for four zeros, while braces holding 4 and 0 would make a
    // list of two elements. A default record is written with "Counts":[0,0,0,0], and the test
    // below expects exactly that.
    std::vector<int> Counts = std::vector<int>(4, 0);
    std::vector<game::Bead> Worn;
};
// The one description of the record that writer and readers share. The names are the JSON member
// names, and the order here is the order in which they are written. The function is declared
// beside Tally so that the record templates can find it through the type of its argument.
constexpr auto SaveFields(game::record::Of<Tally>) {
    return game::record::Fields(game::record::Field("Day", &Tally::Day), game::record::Field("Counts", &Tally::Counts),
                                game::record::Field("Worn", &Tally::Worn));
}

TEST_F(SaveReader, ARecordDeclaredByItsFieldsIsSavedAndReadLikeTheGamesOwn) {
    // Ties the C++ type to the tag used as TypeName in the document. It is done before the first
    // Tally is stored or read.
    DataMgr::RegisterKind(game::record::RecordKind<Tally>("Test.Tally", "Tally"));
    Tally t{20260101, {3, 0, 12, INT_MAX}, {{1, 1, 0, 204, 3}}};
    DataMgr::SetValue<Tally>(20260101, std::make_shared<Tally>(t));
    // A record with nothing but default values is still saved, unlike an id that has no record at
    // all.
    DataMgr::SetValue<Tally>(20260102, std::make_shared<Tally>());
    const std::string doc = DataMgr::SerializeDocument();
    const std::string text = game::record::ToJson(t);
    // Compared with a literal and not with nlohmann's output, so a renamed or reordered field
    // shows up here even if writer and readers agree with each other.
    EXPECT_EQ(
        text,
        R"({"Day":20260101,"Counts":[3,0,12,2147483647],"Worn":[{"Uid":1,"Level":1,"Ad":0,"SkinId":204,"Index":3}]})");
    // The whole document is compared, so an entry for any other type would fail the check. The
    // record text appears inside it as a quoted string, escaped once more.
    EXPECT_EQ(doc,
              Doc(Entry("Test.Tally", "{\"id\":20260101,\"value\":" + Quoted(text) + R"(},{"id":20260102,"value":)" +
                                          Quoted(R"({"Day":0,"Counts":[0,0,0,0],"Worn":[]})") + "}")));
    EXPECT_TRUE(DataMgr::IsReadStrictly(doc));
    ASSERT_FALSE(DataMgr::TryDeserialize(doc).has_value());
    EXPECT_EQ(game::record::ToJson(*DataMgr::Get<Tally>(20260101)), text);
    // This and the check above need the loaded store, so they come before the loop below, whose
    // loads reset it.
    EXPECT_EQ(DataMgr::SerializeDocument(), doc);

    // Puts one record text into a document as the only Tally, under id 1, so that each odd text
    // can be tried both in a document and by itself.
    auto tally = [](const std::string& value) {
        return Doc(Entry("Test.Tally", R"({"id":1,"value":)" + Quoted(value) + "}"));
    };
    // Forms the writer does not produce: null for a list, whole numbers written as doubles, an
    // unknown member, a repeated name, partly filled beads, and values of the wrong kind at each
    // level of the record.
    const std::string odd[] = {
        R"({"Worn":null,"Day":5,"x":{"y":[1]},"Counts":[1.0,2e1]})",
        R"({"Counts":[1],"Counts":null})",
        R"({"Worn":[{"SkinId":210},{}]})",
        R"({"Day":"5"})",
        R"({"Counts":[true]})",
        R"({"Worn":[{"Index":1.5}]})",
        R"({"Worn":[3]})",
        "[]",
    };
    for (const auto& value : odd) {
        SCOPED_TRACE(value);
        ExpectSameOutcome(tally(value));
        std::string strictError, generalError;
        auto strict = game::record::FromJson<Tally>(value, &strictError);
        auto general = game::record::FromJsonReference<Tally>(value, &generalError);
        // Stops here on a mismatch, since both results are dereferenced below.
        ASSERT_EQ(strict.has_value(), general.has_value());
        EXPECT_EQ(strictError, generalError);
        if (strict) {
            EXPECT_EQ(game::record::ToJson(*strict), game::record::ToJson(*general));
        }
    }
    // The loop shows only that both readers give the same message. This fixes the wording itself
    // for a nested value: the list and index, the member name, what was expected and what was
    // found. The same text is in the list above, so the strict reader is held to this wording too.
    std::string error;
    EXPECT_FALSE(game::record::FromJsonReference<Tally>(R"({"Worn":[{"Index":1.5}]})", &error));
    EXPECT_EQ(error, R"(Worn[0]: member "Index": expected an integer, found 1.5)");
}

// The cursor's numbers, where the document and record readers depend on them.
TEST(JsonCursor, NumbersKeepIntegersExactAndReadTheRestAsDoubles) {
    using T = game::JsonNumber::Type;
    struct Case {
        const char* text;
        // When false, the type and value in that row are fillers and are not compared.
        bool ok;
        // The sign and the form decide the type. Whole numbers without a minus are Uint, those
        // with one are Int, so "-0" is Int while "0" is Uint. A fraction, an exponent or a size
        // beyond 64 bits makes a Float.
        T type;
        // Near the 64-bit limits this cannot tell neighbours apart: 18446744073709551615 and
        // 18446744073709551616 are the same double. In those rows it is the type, Uint against
        // Float, that shows the integer was kept.
        double value;
    } cases[] = {
        {"0", true, T::Uint, 0},
        {"-0", true, T::Int, 0},
        {"18446744073709551615", true, T::Uint, 18446744073709551615.0},
        {"18446744073709551616", true, T::Float, 18446744073709551616.0},
        {"-9223372036854775808", true, T::Int, -9223372036854775808.0},
        {"-9223372036854775809", true, T::Float, -9223372036854775809.0},
        {"1.5e2", true, T::Float, 150},
        {"1E-2", true, T::Float, 0.01},
        {"-", false, T::Int, 0},
        {"1.", false, T::Int, 0},
        {".5", false, T::Int, 0},
        {"1e+", false, T::Int, 0},
        {"1e999", false, T::Int, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        game::JsonCursor cursor(c.text);
        game::JsonNumber n;
        // AtEnd is part of the condition because a reader might accept the "1" of "1." and stop
        // there; such a text counts as refused only if something is left over or the read itself
        // fails.
        ASSERT_EQ(cursor.ReadNumber(n) && cursor.AtEnd(), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(n.type, c.type);
        EXPECT_EQ(n.ToDouble(), c.value);
    }
    game::JsonCursor exact("-9223372036854775808 9223372036854775807");
    game::JsonNumber a, b;
    ASSERT_TRUE(exact.ReadNumber(a) && exact.ReadNumber(b));
    EXPECT_EQ(a.i, INT64_MIN);
    // A number without a minus is kept in the unsigned field even when it would fit the signed
    // one, so readers of signed values have to look at both.
    EXPECT_EQ(b.u, uint64_t{INT64_MAX});
}

}  // namespace
