/*
 * Exercises the static LanguageManager, with the formatter and text elements built on it, first
 * against a small inline table and then against the phrase files under the assets folder. Its
 * state is shared by the whole process, so both fixtures reset it before and after a test.
 * Tab-separated text goes through Create into tables named by language, and a lookup that finds no
 * phrase there gives back the key. Start takes the language from the stored preference first and
 * the locale second, and a language change is pushed to the registered elements.
 */
#include <gtest/gtest.h>

#include <map>

#include "engine/Log.h"
#include "engine/Resources.h"
#include "game/language/LanguageExtension.h"
#include "game/language/LanguageManager.h"
#include "game/language/TextLanguageElement.h"
#include "support/TestSupport.h"

using game::LanguageExtension;
using game::LanguageManager;
using game::LanguageType;

namespace {

// Preferences kept in a map that outlives "runs" of the manager.
struct FakePrefs {
    std::map<std::string, int> values;
    int writes = 0;
    // Both lambdas capture this, so the FakePrefs object must stay in place for as long as the
    // manager may call them. The fixture meets this because TearDown resets the manager before the
    // members are destroyed.
    LanguageManager::PrefStore Store() {
        // Reading uses find, since operator[] would insert the key and break the tests that expect
        // no stored LanguageType.
        return {[this](const std::string& key, int fallback) {
                    auto it = values.find(key);
                    return it == values.end() ? fallback : it->second;
                },
                [this](const std::string& key, int value) {
                    values[key] = value;
                    ++writes;
                }};
    }
};

class FakeText : public game::ILanguageTextTarget {
public:
    explicit FakeText(std::string text) : _text(std::move(text)) {}
    void SetText(std::string text) override {
        _text = std::move(text);
        ++sets;
    }
    std::string Text() const override { return _text; }
    int sets = 0;

private:
    std::string _text;
};

// The header row names the language of each column. The last row leaves its English cell empty on
// purpose, to test the fallback for a phrase that is present in one language and blank in another.
const char* const Table =
    "Key\tChinese\tEnglish\n"
    "开始游戏\t开始游戏\tPlay\n"
    "功德\t功德\tMerit\n"
    "熟练度:{0}\t熟练度:{0}\tProficiency: {0}\n"
    "只有中文\t只有中文\t\n";

class LanguageManagerTest : public ::testing::Test {
protected:
    // Start is left to the tests, so that they can plant a stored value or a locale reader before
    // the language is chosen.
    void SetUp() override {
        LanguageManager::Reset();
        LanguageManager::SetPrefStore(prefs.Store());
        LanguageManager::Create(std::string(Table));
    }
    void TearDown() override { LanguageManager::Reset(); }
    // A new run: the tables and the preference store stay, the language is read again.
    void Restart() {
        // Reset also drops the preference store, so the store and the table have to be supplied
        // again before Start. The prefs member itself survives, which is what carries a choice
        // from one run to the next.
        LanguageManager::Reset();
        LanguageManager::SetPrefStore(prefs.Store());
        LanguageManager::Create(std::string(Table));
        LanguageManager::Start();
    }
    FakePrefs prefs;
};

TEST_F(LanguageManagerTest, FirstRunWithoutALocaleIsChineseAndStoresNothing) {
    // With no locale reader at all the result is Chinese, while the next test shows that a reader
    // returning an empty string gives English.
    LanguageManager::Start();
    EXPECT_EQ(LanguageManager::Language(), "Chinese");
    EXPECT_TRUE(LanguageManager::IsDefault());
    EXPECT_EQ(prefs.values.count("LanguageType"), 0u) << "the player has not chosen yet";
}

TEST_F(LanguageManagerTest, FirstRunsFollowTheSystemLocaleUntilThePlayerChooses) {
    struct Case {
        const char* locale;
        // A locale counts as Chinese when it begins with "zh" in either case, whatever region or
        // encoding follows. "z" checks that a string shorter than the prefix is handled, and it
        // falls to English like the rest.
        const char* want;
    } cases[] = {{"zh_CN.UTF-8", "Chinese"}, {"zh_TW", "Chinese"}, {"ZH", "Chinese"}, {"en_US.UTF-8", "English"},
                 {"de_DE.UTF-8", "English"}, {"C", "English"},     {"", "English"},   {"z", "English"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        // A value left in the map would win over the locale, so each case starts without one.
        prefs.values.clear();
        std::string locale = c.locale;
        Restart();  // the reader is set before Start below
        LanguageManager::SetLocaleReader([locale] { return locale; });
        // Restart has already called Start without this case's reader, so it is this second call
        // that applies the locale. It works because Start determines the language anew each time
        // while nothing is stored.
        LanguageManager::Start();
        EXPECT_EQ(LanguageManager::Language(), c.want);
        EXPECT_EQ(prefs.values.count("LanguageType"), 0u);
    }
    // Once chosen, the choice wins over the locale on every later start.
    LanguageManager::ChangeLanguage(game::LanguageType::Chinese);
    Restart();
    LanguageManager::SetLocaleReader([] { return std::string("en_US.UTF-8"); });
    LanguageManager::Start();
    EXPECT_EQ(LanguageManager::Language(), "Chinese");
    // Chinese is stored as 1 and English as 2. These numbers live in players' preferences, so
    // renumbering the enumeration would change the language of existing installs.
    EXPECT_EQ(prefs.values.at("LanguageType"), 1);
}

TEST_F(LanguageManagerTest, TheChoicePersistsAcrossRuns) {
    LanguageManager::Start();
    LanguageManager::SwitchEnglishLanguage();
    EXPECT_EQ(prefs.values.at("LanguageType"), 2);
    Restart();
    EXPECT_EQ(LanguageManager::Language(), "English");
    EXPECT_FALSE(LanguageManager::IsDefault());
    LanguageManager::SwitchChineseLanguage();
    Restart();
    EXPECT_EQ(LanguageManager::Language(), "Chinese");
}

TEST_F(LanguageManagerTest, AStoredValueOutsideTheEnumerationIsNamedByItsNumber) {
    // The number is written straight into the map, as ChangeLanguage would not normally produce
    // it. Start keeps 7 rather than falling back to a default, and the language name becomes the
    // text "7".
    prefs.values["LanguageType"] = 7;
    LanguageManager::Start();
    EXPECT_EQ(LanguageManager::Language(), "7");
    EXPECT_FALSE(LanguageManager::IsDefault());
    EXPECT_EQ(LanguageManager::GetLanguageText("功德"), "功德") << "no table of that name: keys come back";
}

TEST_F(LanguageManagerTest, LookupFollowsTheLanguageAndFallsBackToTheKey) {
    struct Case {
        LanguageType language;
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {LanguageType::Chinese, "开始游戏", "开始游戏"},
        {LanguageType::Chinese, "没有的键", "没有的键"},
        {LanguageType::English, "开始游戏", "Play"},
        {LanguageType::English, "功德", "Merit"},
        {LanguageType::English, "没有的键", "没有的键"},
        {LanguageType::English, "只有中文", "只有中文"},  // an empty phrase counts as missing
        {LanguageType::English, "", ""},
    };
    for (const Case& c : cases) {
        LanguageManager::ChangeLanguage(c.language);
        EXPECT_EQ(LanguageManager::GetLanguageText(c.key), c.expected) << c.key;
    }
}

TEST_F(LanguageManagerTest, ToLanguageFormatsThePhraseOfTheCurrentLanguage) {
    // This format is not a key of the table, so the lookup returns it unchanged and it serves as
    // its own phrase. The number 12 is turned into text before it is inserted.
    EXPECT_EQ(LanguageExtension::ToLanguage("{0}+{1}", "功德", 12), "功德+12");
    EXPECT_EQ(LanguageExtension::ToLanguage("上传云存档成功"), "上传云存档成功");
    LanguageManager::SwitchEnglishLanguage();
    // The lookup happens before the formatting: the key must still hold its {0} to match the
    // table. It yields "Proficiency: {0}", and then 3 takes the placeholder's place.
    EXPECT_EQ(LanguageExtension::ToLanguage("熟练度:{0}", 3), "Proficiency: 3");

    struct Case {
        const char* format;
        std::vector<std::string> args;
        const char* expected;
    };
    const Case cases[] = {
        {"{1}-{0}", {"a", "b"}, "b-a"},
        {"{0}{0}", {"x"}, "xx"},
        {"{{0}} {0}", {"x"}, "{0} x"},
        {"{2} {x} {", {"a"}, "{2} {x} {"},
        {"", {}, ""},
    };
    // Doubled braces give literal ones, so "{{0}} {0}" with x becomes "{0} x". Whatever cannot be
    // filled is copied as it stands: with one argument, {2} is out of range, {x} is not a number
    // and the last brace is never closed.
    for (const Case& c : cases) EXPECT_EQ(LanguageExtension::Format(c.format, c.args), c.expected) << c.format;
    // The text has no padding zeros, unlike std::to_string, which would give 1.500000.
    EXPECT_EQ(LanguageExtension::ToText(1.5f), "1.5");
}

TEST_F(LanguageManagerTest, PhraseSourcesSkipCommentsNoAndUnknownColumns) {
    LanguageManager::Reset();
    // Each row tests one rule of the parser. Rows are dropped if they start with #, have an empty
    // key or have "No" as key in any case. "Beyond" is a fourth cell under a three-column header,
    // so it has no table to go to. The line ends are mixed as well: \r\n, \n and a lone \r.
    LanguageManager::Create(
        std::string("Key\tEnglish\tExtra\r\n"
                    "#注释\tComment\n"
                    "No\tno\n"
                    "nO\tno\n"
                    "\tEmpty key\n"
                    "好\tGood\tMore\tBeyond\r"
                    "坏\tBad"));
    EXPECT_TRUE(LanguageManager::HasTable("Key")) << "the first header names a table too";
    EXPECT_EQ(LanguageManager::Phrase("English", "好"), "Good");
    EXPECT_EQ(LanguageManager::Phrase("Extra", "好"), "More");
    EXPECT_EQ(LanguageManager::Phrase("English", "坏"), "Bad") << "a last line without a line end counts";
    for (const char* skipped : {"#注释", "No", "nO", ""})
        EXPECT_FALSE(LanguageManager::Phrase("English", skipped).has_value()) << skipped;
    EXPECT_FALSE(LanguageManager::AddLanguageValue("Missing", "k", "v")) << "a table that does not exist";
    EXPECT_TRUE(LanguageManager::AddLanguageValue(LanguageType::English, "k", "v"));
    // An empty value is refused and does not erase the earlier one, as the next check finds "v"
    // still there.
    EXPECT_FALSE(LanguageManager::AddLanguageValue(LanguageType::English, "k", ""));
    EXPECT_EQ(LanguageManager::Phrase("English", "k"), "v");

    // A missing text and an empty one are both accepted. After the two calls the English table
    // used above is gone, so Create does not simply add to what was loaded before.
    LanguageManager::Create(std::nullopt);
    LanguageManager::Create(std::string());
    EXPECT_FALSE(LanguageManager::HasTable("English"));
}

TEST_F(LanguageManagerTest, ReadLinesRemovesEveryKindOfLineEnd) {
    // \r\n has to count as one line end; taken as two it would put an empty line between "b" and
    // "c".
    EXPECT_EQ(LanguageManager::ReadLines("a\nb\r\nc\rd"), (std::vector<std::string>{"a", "b", "c", "d"}));
    // A blank line in the middle is kept, but the line end after the last "b" does not open
    // another, empty line.
    EXPECT_EQ(LanguageManager::ReadLines("a\n\nb\n"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_TRUE(LanguageManager::ReadLines("").empty());
}

TEST_F(LanguageManagerTest, TextElementsRefreshOnEnableAndOnEveryLanguageChange) {
    // The targets are declared before the elements, so they are destroyed after them and the
    // elements' pointers stay valid.
    FakeText play("开始游戏");
    FakeText title("功德");
    game::TextLanguageElement playElement(&play);
    {
        // The inner scope destroys this element while playElement lives on, which lets the test
        // check the registry count after the destructor has run.
        game::TextLanguageElement titleElement(&title);
        playElement.OnEnable();
        titleElement.OnEnable();
        EXPECT_EQ(LanguageManager::ElementCount(), 2u);

        play.SetText("changed by code");
        LanguageManager::SwitchEnglishLanguage();
        EXPECT_EQ(play.Text(), "Play") << "the creation-time key decides, not what code wrote";
        EXPECT_EQ(title.Text(), "Merit");

        titleElement.OnDisable();
        LanguageManager::SwitchChineseLanguage();
        EXPECT_EQ(play.Text(), "开始游戏");
        EXPECT_EQ(title.Text(), "Merit") << "a disabled element is not refreshed";
        // Enabling catches up at once on the change missed while disabled, without waiting for
        // another switch.
        titleElement.OnEnable();
        EXPECT_EQ(title.Text(), "功德");
    }
    EXPECT_EQ(LanguageManager::ElementCount(), 1u) << "a destroyed element leaves the registry";
    playElement.OnEnable();
    EXPECT_EQ(LanguageManager::ElementCount(), 1u) << "no duplicates";
    LanguageManager::RegisterElement(nullptr, true);
    EXPECT_EQ(LanguageManager::ElementCount(), 1u);
}

// An element that, when refreshed, disables another one.
class DisablingElement : public game::ILanguageElement {
public:
    // Not owned. Set it before the refresh, since OnChanged hands it to UnRegisterElement.
    game::ILanguageElement* victim = nullptr;
    int calls = 0;
    const std::string& Key() const override { return _key; }
    // Changes the registry while the manager is still walking it, so the walk must tolerate an
    // entry vanishing ahead of its position.
    void OnChanged(const std::string&) override {
        ++calls;
        LanguageManager::UnRegisterElement(victim);
    }

private:
    std::string _key = "k";
};

TEST_F(LanguageManagerTest, AnElementUnregisteredDuringARefreshIsNotRefreshed) {
    DisablingElement first, second;
    first.victim = &second;
    // Passing false registers without an immediate refresh; otherwise first.calls would be 2 after
    // the switch. The order matters too: first has to be refreshed before second to take it out in
    // time.
    LanguageManager::RegisterElement(&first, false);
    LanguageManager::RegisterElement(&second, false);
    LanguageManager::SwitchEnglishLanguage();
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(second.calls, 0);
}

TEST_F(LanguageManagerTest, CommandLineCodesSelectTheLanguage) {
    engine::LogCapture log;
    EXPECT_TRUE(LanguageManager::SetLanguage(std::string_view("en")));
    EXPECT_EQ(LanguageManager::Language(), "English");
    // An unknown code returns false, logs a warning and leaves English, the language set just
    // before, in place.
    EXPECT_FALSE(LanguageManager::SetLanguage(std::string_view("fr")));
    EXPECT_EQ(LanguageManager::Language(), "English");
    EXPECT_TRUE(log.Has(engine::LogLevel::Warning, "Unknown language \"fr\" (expected zh or en)"));
    EXPECT_TRUE(LanguageManager::SetLanguage(std::string_view("zh")));
    EXPECT_TRUE(LanguageManager::IsDefault());
}

TEST_F(LanguageManagerTest, WithoutAPreferenceStoreTheChoiceLivesInMemory) {
    // This drops the store that SetUp installed. Start then has nothing to read and must keep the
    // current language instead of going back to the default.
    LanguageManager::Reset();
    LanguageManager::SwitchEnglishLanguage();
    LanguageManager::Start();
    EXPECT_EQ(LanguageManager::Language(), "English");
}

// ---- the shipped phrase tables ----------------------------------------------------------

class ShippedPhrasesTest : public ::testing::Test {
protected:
    void SetUp() override {
        LanguageManager::Reset();
        engine::Resources::SetRoot(pbtest::AssetsDir());
        // Both texts end up in the same language tables: the tests below find plain keys and id
        // keys such as CfgSkin.201.name through the same calls. No preference store is set, so the
        // switch to English stays in memory.
        LanguageManager::Create(engine::Resources::LoadText("TextAsset/Language/Language"));
        LanguageManager::InitConfig(engine::Resources::LoadText("TextAsset/Language/ConfigNames"));
        LanguageManager::SwitchEnglishLanguage();
    }
    void TearDown() override { LanguageManager::Reset(); }
};

TEST_F(ShippedPhrasesTest, EveryKeyHasAnEnglishPhraseAndTheChineseColumnIsTheKey) {
    auto text = engine::Resources::LoadText("TextAsset/Language/Language");
    ASSERT_TRUE(text.has_value());
    int keys = 0;
    for (const std::string& line : LanguageManager::ReadLines(*text)) {
        // Skips blank lines, comments and the header, where rfind with position 0 is a test for a
        // prefix. A row keyed "No" is not skipped here, although the parser drops it, so such a
        // row would fail the test.
        if (line.empty() || line[0] == '#' || line.rfind("Key\t", 0) == 0) continue;
        const std::string key = line.substr(0, line.find('\t'));
        ++keys;
        EXPECT_EQ(LanguageManager::Phrase("Chinese", key), key);
        auto english = LanguageManager::Phrase("English", key);
        EXPECT_TRUE(english && !english->empty()) << key;
    }
    // Without this check a file with no phrases would pass, because the loop would have compared
    // nothing.
    EXPECT_GT(keys, 0);
}

TEST_F(ShippedPhrasesTest, TheGamesTipsAndNamesAreTranslated) {
    const std::pair<const char*, const char*> cases[] = {
        {"上传云存档成功", "Cloud save uploaded"},
        {"上传云存档失败", "Cloud save failed"},
        {"云存档暂不可用", "Cloud save is not available"},
        {"功德", "Merit"},
        {"事业", "Career"},
        {"感情", "Love"},
        {"运气", "Luck"},
        {"请需要打勾阅读", "Please tick the box to accept the privacy policy first"},
    };
    for (auto [key, english] : cases) EXPECT_EQ(LanguageManager::GetLanguageText(key), english) << key;
    EXPECT_EQ(LanguageExtension::ToLanguage("{0}级解锁", 5), "Unlocks at level 5");
    EXPECT_EQ(LanguageExtension::ToLanguage("达成境界：{0}", "First Resolve"), "Realm complete: First Resolve");
}

TEST_F(ShippedPhrasesTest, EveryRealmAndSkinHasAnEnglishNameById) {
    for (const char* field : {"content", "career", "love", "luck"})
        for (int level = 1; level <= 30; ++level) {
            // The key is table, id and field joined by dots, for example CfgLevel.1.content. Four
            // fields over 30 levels make 120 phrases that must exist.
            auto phrase = LanguageManager::Phrase("English", "CfgLevel." + std::to_string(level) + "." + field);
            EXPECT_TRUE(phrase && !phrase->empty()) << field << " " << level;
        }
    // The id key is tried before the Chinese text given as the last argument, which is why 201
    // gives its own name.
    EXPECT_EQ(LanguageManager::GetConfigText("CfgSkin", "201", "name", "檀香木"), "Sandalwood");
    EXPECT_EQ(LanguageManager::GetConfigText("CfgSkin", "999", "name", "功德"), "Merit")
        << "an id without an entry falls back to the phrase of the Chinese text";
    LanguageManager::SwitchChineseLanguage();
    EXPECT_EQ(LanguageManager::GetConfigText("CfgSkin", "201", "name", "檀香木"), "檀香木");
}

// Keeps the id-keyed names in step with the config tables: every row of CfgLevel and
// CfgSkin that ships must have its English names here.
TEST_F(ShippedPhrasesTest, EveryShippedConfigRowHasItsEnglishNames) {
    const std::pair<const char*, std::vector<std::string>> tables[] = {
        {"CfgLevel", {"content", "career", "love", "luck"}},
        {"CfgSkin", {"name"}},
    };
    int rows = 0;
    for (const auto& [table, fields] : tables) {
        auto text = engine::Resources::LoadText(std::string("TextAsset/Config/") + table);
        // An absent table is passed over rather than failed, so the test also works with just one
        // of the two present.
        if (!text) continue;
        for (const std::string& line : LanguageManager::ReadLines(*text)) {
            // The row id is what stands before the first equals sign: a CfgSkin line starting
            // "201=" requires the phrase CfgSkin.201.name. Lines without the sign are not rows and
            // are not counted.
            const size_t eq = line.find('=');
            if (line.empty() || eq == std::string::npos) continue;
            ++rows;
            for (const std::string& field : fields) {
                const std::string key = std::string(table) + "." + line.substr(0, eq) + "." + field;
                auto phrase = LanguageManager::Phrase("English", key);
                EXPECT_TRUE(phrase && !phrase->empty()) << "missing " << key << " in TextAsset/Language/ConfigNames";
            }
        }
    }
    // Reports a skip when no row was seen, so that a run that checked nothing does not look like a
    // pass.
    if (rows == 0) GTEST_SKIP() << "no config tables shipped yet";
}

}  // namespace
