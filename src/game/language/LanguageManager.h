// LanguageManager: the player's interface language (Chinese or English), kept across runs
// under the integer preference "LanguageType" (1 Chinese, 2 English), the phrase tables,
// and the registry of text elements that follow the current language.
//
// Until the player chooses (ChangeLanguage, SetLanguage: the switches, the command line),
// no preference is stored and each start follows the system's locale (LocaleLanguage of
// the locale reader's answer; Chinese without a reader).
//
// Texts are produced from keys. The game writes its texts directly in Chinese, so a key
// is its own Chinese text: GetLanguageText(key) returns the key while the language is
// Chinese (the default), and the English phrase while it is English; a key without an
// English phrase comes back unchanged, so a missing phrase shows Chinese, never nothing.
//
// Phrase table source (a text asset, UTF-8): one record per line, fields separated by a
// tab. The first line names the tables ("Key\tChinese\tEnglish"); every later line is a
// key and its text per table. Lines whose key is empty, starts with "#" or equals "no" in
// any case are skipped. InitConfig may run for several sources; their tables merge.
//
// Config names (realms of CfgLevel, skins of CfgSkin) are phrased by row id, under keys
// "CfgLevel.<id>.<field>" and "CfgSkin.<id>.name" (GetConfigText), so a change of the
// Chinese name in the table does not lose its translation.
//
// Class-wide state, main thread only. Elements are not owned; an element must unregister
// before it dies (TextLanguageElement does so itself). Refreshing an element may register
// or unregister others: the refresh walks a snapshot and skips what left meanwhile.
// Reset() forgets tables, elements, language and the preference seam (tests).
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Engine;
}

namespace game {

enum class LanguageType { Chinese = 1, English = 2 };

class ILanguageElement {
public:
    virtual ~ILanguageElement() = default;
    [[nodiscard]] virtual const std::string& Key() const = 0;
    virtual void OnChanged(const std::string& value) = 0;
};

class LanguageManager {
public:
    static constexpr const char* SaveLanguageKey = "LanguageType";

    // Integer preferences (engine::Platform once installed; in memory until then).
    struct PrefStore {
        std::function<int(const std::string& key, int fallback)> get;
        std::function<void(const std::string& key, int value)> set;
    };
    static void SetPrefStore(PrefStore store);

    // Creation: empty tables, then InitConfig(config).
    static void Create(const std::optional<std::string>& config);
    // The system locale ("zh_CN.UTF-8", "en_GB", "C"…), asked at Start when no choice is
    // stored; none set: Chinese.
    static void SetLocaleReader(std::function<std::string()> reader) { _s.localeReader = std::move(reader); }
    // "zh…" (any case) is Chinese; anything else, empty included, English.
    [[nodiscard]] static LanguageType LocaleLanguage(std::string_view locale);
    // First frame: applies the stored "LanguageType" or, without one, the locale's
    // language (stored nothing: it is not the player's choice).
    static void Start();
    // Production wiring: platform preferences, the phrase assets under
    // "TextAsset/Language/", then Start(). Needs nothing of the engine but its resources;
    // it takes the engine like every other installer.
    static void Install(engine::Engine& engine);
    static void Reset();

    [[nodiscard]] static const std::string& Language() { return _s.language; }
    [[nodiscard]] static bool IsDefault() { return _s.isDefault; }
    [[nodiscard]] static LanguageType Type() { return _s.type; }

    [[nodiscard]] static std::string GetLanguageText(const std::string& key);
    // A config row's name: the English phrase under "<table>.<id>.<field>" while English,
    // else (or when missing) `chineseText`.
    [[nodiscard]] static std::string GetConfigText(const std::string& table, const std::string& id,
                                                   const std::string& field, const std::string& chineseText);

    static void ChangeLanguage(LanguageType type);
    static void SetLanguage(LanguageType type) { ChangeLanguage(type); }
    // "zh" / "en" (or "Chinese" / "English"), from the command line. False and a warning
    // naming the value for anything else; the language then stays as it is.
    [[nodiscard]] static bool SetLanguage(std::string_view code);
    static void SwitchEnglishLanguage() { ChangeLanguage(LanguageType::English); }
    static void SwitchChineseLanguage() { ChangeLanguage(LanguageType::Chinese); }

    static void RegisterElement(ILanguageElement* element, bool isUpdateNow);
    static void UnRegisterElement(ILanguageElement* element);
    static void OnUpdateElement(ILanguageElement* element);
    [[nodiscard]] static size_t ElementCount() { return _s.elements.size(); }

    // True when the value was stored (both given and the table exists).
    static bool AddLanguageValue(LanguageType type, const std::string& key, const std::string& value);
    static bool AddLanguageValue(const std::string& type, const std::string& key, const std::string& value);
    static void InitConfig(const std::optional<std::string>& content);
    [[nodiscard]] static std::vector<std::string> ReadLines(const std::string& content);
    [[nodiscard]] static bool HasTable(const std::string& name) { return _s.phrases.count(name) > 0; }
    // The phrase of `key` in table `table`; none when absent.
    [[nodiscard]] static std::optional<std::string> Phrase(const std::string& table, const std::string& key);

private:
    struct State {
        std::map<std::string, std::map<std::string, std::string>> phrases;
        std::vector<ILanguageElement*> elements;
        std::string language = "Chinese";
        bool isDefault = true;
        LanguageType type = LanguageType::Chinese;
        PrefStore prefs;
        std::map<std::string, int> memoryPrefs;
        std::function<std::string()> localeReader;
    };
    static State _s;

    // Switches the language and refreshes the elements; ChangeLanguage also stores it.
    static void Apply(LanguageType type);
};

inline LanguageManager::State LanguageManager::_s;

}  // namespace game
