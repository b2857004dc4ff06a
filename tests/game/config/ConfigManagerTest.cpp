/*
 * Checks how ConfigManager turns lines of the form id=json into typed rows, and then that the
 * level and skin tables keep the game's balance rules. A row stays text until it is first asked
 * for; a good row is then shared, while a broken one gives null and is reported on each request.
 * The parser tests feed their own text through LoadTableText, and the later ones read the tables
 * reached through the fixture. Most expectations come in pairs: the row returned and the messages
 * captured.
 */
#include "game/config/ConfigManager.h"

#include <gtest/gtest.h>

#include <set>

#include "../data/DataFixture.h"
#include "game/config/CfgLevel.h"
#include "game/config/CfgSkin.h"

namespace {

using engine::LogCapture;
using engine::LogLevel;
using game::CfgLevel;
using game::CfgSkin;
using game::ConfigManager;

class ConfigTables : public pbtest::DataFixture {};

TEST_F(ConfigTables, IdsAreTextAsWrittenAndOnlyTheFirstEqualsSigns) {
    // The id is everything before the first equals sign, spaces and leading zeros included. The
    // integer 6 is looked up as "6" and so misses the row " 6", just as 7 misses "07". The second
    // equals sign stays inside the name, and blank lines are passed over.
    ConfigManager::LoadTableText("CfgSkin",
                                 "5={\"id\":5,\"name\":\"a=b\"}\n 6={\"id\":6}\n07={\"id\":7}\n\n\n8={\"id\":8}\r\n");
    EXPECT_EQ(ConfigManager::GetCfg<CfgSkin>(5)->name, "a=b");
    LogCapture log;
    EXPECT_EQ(ConfigManager::GetCfg<CfgSkin>(6), nullptr);
    EXPECT_EQ(ConfigManager::GetCfg<CfgSkin>(7), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Warning, "没有找到配置数据: CfgSkin  6"), 1);
    EXPECT_EQ(ConfigManager::GetCfg<CfgSkin>(" 6")->id, 6);
    EXPECT_EQ(ConfigManager::GetCfg<CfgSkin>("07")->id, 7);
    EXPECT_EQ(ConfigManager::GetCfg<CfgSkin>(8)->id, 8);  // a carriage return is white space to JSON
    EXPECT_EQ(ConfigManager::GetCfg<CfgSkin>(9, false), nullptr);
    // The two entries are the misses for 6 and 7.
    EXPECT_EQ(log.Entries().size(), 2u);  // the silent lookup added nothing
    EXPECT_EQ(ConfigManager::GetCfgCount<CfgSkin>(), 4);
}

TEST_F(ConfigTables, ADuplicateIdWarnsOnceAndTheFirstRowStays) {
    LogCapture log;
    // The second row 3 is dropped with a warning, so value1 stays 10 and two rows remain. The
    // empty object of row 4 is still a valid row.
    ConfigManager::LoadTableText("CfgLevel", "3={\"value1\":10}\n3={\"value1\":20}\n4={}");
    EXPECT_EQ(log.Count(LogLevel::Warning, "配置存在相同的id id:3 tableName:CfgLevel"), 1);
    EXPECT_EQ(ConfigManager::GetCfg<CfgLevel>(3)->value1, 10);
    EXPECT_EQ(ConfigManager::GetCfgCount<CfgLevel>(), 2);
}

TEST_F(ConfigTables, ABrokenRowIsReportedOnEveryRequestAndTheOthersWork) {
    // Row 2 is cut off and is not valid JSON. Row 3 is valid JSON, but its id is text where a
    // number is needed. Rows 1 and 4 are sound.
    ConfigManager::LoadTableText("CfgSkin",
                                 "1={\"id\":1}\n2={\"id\":\n3={\"id\":\"three\"}\n4={\"id\":4,\"savvy\":[5,6]}");
    LogCapture log;
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(ConfigManager::GetCfg<CfgSkin>(2), nullptr);
        EXPECT_EQ(ConfigManager::GetCfg<CfgSkin>(3), nullptr);
    }
    // Each failed request logs the row's text as Info and the reason as Error. Two broken rows
    // asked for twice give four errors, and two of them, from row 3, name the member.
    EXPECT_EQ(log.Count(LogLevel::Info, "{\"id\":"), 2);
    EXPECT_EQ(log.Count(LogLevel::Info, "{\"id\":\"three\"}"), 2);
    EXPECT_EQ(log.CountContaining(LogLevel::Error, "CfgSkin: "), 4);
    EXPECT_EQ(log.CountContaining(LogLevel::Error, "member \"id\""), 2);
    // The plain count includes broken rows, so it is 4. The typed group and the filtered count
    // leave them out: rows 1 and 4 remain, and one of them has an id above 1.
    EXPECT_EQ(ConfigManager::GetCfgCount<CfgSkin>(), 4);
    const auto group = ConfigManager::GetCfgGroup<CfgSkin>();
    ASSERT_EQ(group.size(), 2u);
    EXPECT_EQ(group[1]->Savvy(1), 6);
    // An index past the end of savvy gives 0 instead of failing.
    EXPECT_EQ(group[1]->Savvy(2), 0);
    EXPECT_EQ(ConfigManager::GetCfgCount<CfgSkin>([](const CfgSkin& s) { return s.id > 1; }), 1);
    int rows = 0, nulls = 0;
    // This form visits broken rows too and passes null for them, so a callback must test the
    // pointer. The row type is erased here, which is why the table is chosen by CfgSkin::Type().
    ConfigManager::GetCfgGroup([&](const std::shared_ptr<const game::CfgBase>& row) { ++rows, nulls += !row; },
                               CfgSkin::Type());
    EXPECT_EQ(rows, 4);
    EXPECT_EQ(nulls, 2);
}

// A hostile table: each row fails with a short message and a short quote of the row, and
// nothing walks a row nested deeper than the parser allows.
TEST_F(ConfigTables, DeepAndHugeRowsFailWithShortMessages) {
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const std::string huge = "{\"id\":\"" + std::string(1000000, 'x') + "\"}";
    // Row 1 is too deep at its top level, row 3 inside a member, and row 2 holds a million
    // characters where a number belongs. Row 4 shows that the rest of the table still works.
    ConfigManager::LoadTableText("CfgSkin", "1=" + deep + "\n2=" + huge + "\n3={\"id\":" + deep + "}\n4={\"id\":4}");
    LogCapture log;
    for (int id : {1, 2, 3}) EXPECT_EQ(ConfigManager::GetCfg<CfgSkin>(id), nullptr) << id;
    ASSERT_NE(ConfigManager::GetCfg<CfgSkin>(4), nullptr);
    // Rows 1 and 3 meet the depth limit before their members are read; row 2 is flat and fails on
    // the type of its id.
    EXPECT_EQ(log.Count(LogLevel::Error, "CfgSkin: nested deeper than 64 levels"), 2);
    EXPECT_EQ(log.CountContaining(LogLevel::Error, "CfgSkin: member \"id\""), 1);
    for (const auto& e : log.Entries()) EXPECT_LT(e.text.size(), 300u) << e.text.substr(0, 100);
}

TEST_F(ConfigTables, ARowIsParsedOnceAndShared) {
    ConfigManager::LoadTableText("CfgLevel", "1={\"id\":1,\"content\":\"x\",\"value1\":5}");
    auto a = ConfigManager::GetCfg<CfgLevel>(1);
    auto b = ConfigManager::GetCfg<CfgLevel>("1");
    // Compares pointers, not contents: the integer and the text key lead to the same row object.
    EXPECT_EQ(a, b);
    // The stored JSON text is given up once the row is parsed, so later requests depend on the
    // shared object.
    EXPECT_FALSE(ConfigManager::TryGetTable("CfgLevel").Find("1")->json.has_value());
}

TEST_F(ConfigTables, LinesWithoutAnEqualsSignAndMissingTablesAreReported) {
    LogCapture log;
    ConfigManager::LoadTableText("CfgSkin", "1={}\nnonsense\n\r\n");
    EXPECT_EQ(log.Count(LogLevel::Warning, "config table CfgSkin line 2: no \"=\", line skipped"), 1);
    EXPECT_EQ(log.Count(LogLevel::Warning, "config table CfgSkin line 3: no \"=\", line skipped"), 1);
    EXPECT_EQ(ConfigManager::GetCfgCount<CfgSkin>(), 1);
    engine::Resources::SetRoot(dir.Path());
    // Forgets the tables already loaded, so the next request searches the new root, where CfgLevel
    // does not exist.
    ConfigManager::Reset();
    EXPECT_EQ(ConfigManager::GetCfgCount<CfgLevel>(), 0);
    EXPECT_EQ(log.Count(LogLevel::Error, "config table TextAsset/Config/CfgLevel not found; the table is empty"), 1);
    // An empty table has no row to draw, so callers of RandomCfg must expect null.
    EXPECT_EQ(ConfigManager::RandomCfg<CfgLevel>(), nullptr);
}

TEST_F(ConfigTables, LevelColumnsFollowTheBraceletOrder) {
    // The columns pair up as content with value1, career with value2, love with value3 and luck
    // with value4, for bracelets 0 to 3. An index outside that range gives 0 or an empty name.
    ConfigManager::LoadTableText(
        "CfgLevel",
        R"(1={"content":"a","value1":1,"career":"b","value2":2,"love":"c","value3":3,"luck":"d","value4":4})");
    auto row = ConfigManager::GetCfg<CfgLevel>(1);
    const char* names[] = {"a", "b", "c", "d"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(row->GetBeadValue(i), i + 1);
        EXPECT_EQ(row->GetBeadName(i), names[i]);
    }
    EXPECT_EQ(row->GetBeadValue(-1), 0);
    EXPECT_EQ(row->GetBeadName(4), "");
}

TEST_F(ConfigTables, RandomRowsAreRepeatableWithASeed) {
    auto draw = [] {
        std::vector<int> ids;
        for (int i = 0; i < 8; ++i) ids.push_back(ConfigManager::RandomCfg<CfgSkin>()->id);
        return ids;
    };
    // Seeding again with the same number restarts the sequence, so eight draws repeat exactly.
    game::Common::Seed(7);
    auto first = draw();
    game::Common::Seed(7);
    EXPECT_EQ(draw(), first);
}

// ---- The shipped tables ---------------------------------------------------------------------

TEST_F(ConfigTables, TheShippedLevelTableRisesSmoothlyToLevel30) {
    // Opened before the first table request, so that messages from loading are caught as well.
    LogCapture log;
    ASSERT_EQ(ConfigManager::GetCfgCount<CfgLevel>(), 30);
    for (int bracelet = 0; bracelet < 4; ++bracelet) {
        std::set<std::string> names;
        // Starting at 0 forces level 1 to ask for something; after that each level must ask for
        // strictly more than the one before.
        int previous = 0;
        for (int level = 1; level <= 30; ++level) {
            auto row = ConfigManager::GetCfg<CfgLevel>(level);
            ASSERT_NE(row, nullptr) << level;
            EXPECT_EQ(row->id, level);
            EXPECT_GT(row->GetBeadValue(bracelet), previous) << level;
            EXPECT_FALSE(row->GetBeadName(bracelet).empty());
            names.insert(row->GetBeadName(bracelet));
            previous = row->GetBeadValue(bracelet);
        }
        EXPECT_EQ(names.size(), 30u) << "every realm of a ladder has its own name";
    }
    // Level 2 within a minute of tapping at two beads a second with the starting skin.
    auto first = ConfigManager::GetCfg<CfgLevel>(1);
    auto start = ConfigManager::GetCfg<CfgSkin>(201);
    // Skin 201 belongs to bracelet 0, so it is measured against value1, that bracelet's column.
    EXPECT_LE(first->value1 / start->exp, 120);
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(ConfigTables, TheShippedSkinTableHasSixSkinsPerBracelet) {
    LogCapture log;
    const auto skins = ConfigManager::GetCfgGroup<CfgSkin>();
    ASSERT_EQ(skins.size(), 24u);
    EXPECT_EQ(ConfigManager::GetCfgCount<CfgSkin>(), 24);
    std::set<int> sounds;
    std::vector<int> perBracelet(4, 0);
    for (size_t i = 0; i < skins.size(); ++i) {
        const auto& s = *skins[i];
        SCOPED_TRACE(s.id);
        // Ids in threes per bracelet: 201-212 the first three of each, 213-224 the next three.
        EXPECT_EQ(s.id, 201 + static_cast<int>(i));
        // The position alone decides the bracelet. Id 218 is at i = 17: 17 % 12 = 5, and 5 / 3
        // gives bracelet 1.
        EXPECT_EQ(s.type, static_cast<int>((i % 12) / 3));
        // These two stop the test on failure, because the type is used as an index into
        // perBracelet next.
        ASSERT_GE(s.type, 0);
        ASSERT_LT(s.type, 4);
        ++perBracelet[static_cast<size_t>(s.type)];
        EXPECT_FALSE(s.name.empty());
        // The first two entries are the chance and the bonus used in the balance test below.
        EXPECT_GE(s.savvy.size(), 2u);
        EXPECT_GT(s.exp, 0);
        EXPECT_GT(s.proficiency, 0);
        EXPECT_GE(s.unlock, 1);
        EXPECT_LE(s.unlock, 30);
        EXPECT_GE(s.Sound, 1);
        EXPECT_LE(s.Sound, 24);
        sounds.insert(s.Sound);
        // True for i = 0, 3, 6 and 9, that is ids 201, 204, 207 and 210: one free skin per
        // bracelet.
        const bool starting = i % 3 == 0 && i < 12;
        if (starting) {
            EXPECT_EQ(s.ADunlock, 0);
            EXPECT_EQ(s.unlock, 1);
        } else {
            EXPECT_TRUE(s.ADunlock > 0 || s.unlock > 1) << "a later skin needs levels or adverts";
        }
    }
    EXPECT_EQ(perBracelet, std::vector<int>(4, 6));
    EXPECT_EQ(sounds.size(), 24u) << "every skin has its own click";
    EXPECT_TRUE(log.Entries().empty());
}

// Better skins are felt, yet none makes the climb trivial: each bracelet's skins rise in
// what a tap gives on average, and even fully starred, the skin still needs ten thousand
// taps or more from the level at which it unlocks to level 30.
TEST_F(ConfigTables, BetterSkinsAreFeltButNeverMakeALevelTrivial) {
    const auto skins = ConfigManager::GetCfgGroup<CfgSkin>();
    for (int bracelet = 0; bracelet < 4; ++bracelet) {
        double previous = 0;
        for (int tier = 0; tier < 6; ++tier) {
            // Tiers 0 to 2 lie in the first block of ids and 3 to 5 in the second. Bracelet 2,
            // tier 4 gives 213 + 6 + 1 = 220.
            const int id = tier < 3 ? 201 + bracelet * 3 + tier : 213 + bracelet * 3 + (tier - 3);
            auto s = ConfigManager::GetCfg<CfgSkin>(id);
            ASSERT_NE(s, nullptr) << id;
            const double chance = (s->Savvy(0) + 1) / 100.0;
            // The average gain of one tap: exp always, plus the bonus weighted by its chance. With
            // exp 10, Savvy(0) 9 and Savvy(1) 50, that is 10 + 0.10 * 50 = 15.
            const double bare = s->exp + chance * s->Savvy(1);
            const double starred = bare + 6.0 * s->gain;
            EXPECT_GT(bare, previous) << id;
            previous = bare;
            double rest = 0;
            for (int l = s->unlock; l <= 30; ++l) {
                auto level = ConfigManager::GetCfg<CfgLevel>(l);
                ASSERT_NE(level, nullptr) << l;
                rest += level->GetBeadValue(bracelet);
            }
            // Continuing that example with a gain of 2, a starred tap gives 15 + 12 = 27, so the
            // remaining levels must ask for at least 270,000.
            EXPECT_GE(rest / starred, 10000.0) << id;
        }
    }
}

}  // namespace
