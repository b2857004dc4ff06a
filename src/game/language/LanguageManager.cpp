/*
 * Parses tab-separated phrase sources into per-language tables, picks the current language and
 * pushes the matching phrases to the registered elements. All of it works on the one static state,
 * where the language name doubles as the name of the table to search. The preference store and the
 * locale reader have to be set before Start, which consults them once. Start and ChangeLanguage
 * both end in Apply, which updates the state and then refreshes the elements.
 */
#include "game/language/LanguageManager.h"

#include <algorithm>
#include <cctype>

#include "engine/Log.h"

namespace game {

namespace {
// The result holds at least one field, even for an empty line, so callers may read element 0
// unchecked. Empty fields are kept to hold the columns in place: "a\t\tb" gives "a", "", "b".
std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        size_t tab = line.find('\t', start);
        out.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
    return out;
}

bool IsSkippedKey(const std::string& key) {
    if (key.empty() || key[0] == '#') return true;
    // The casts matter because tolower is undefined for negative char values, which UTF-8 bytes
    // can be.
    return key.size() == 2 && std::tolower(static_cast<unsigned char>(key[0])) == 'n' &&
           std::tolower(static_cast<unsigned char>(key[1])) == 'o';
}

// These names must equal the column names in the phrase source's first line, since Apply uses the
// result as the table to search. Another value becomes its number, such as "7".
std::string NameOf(LanguageType type) {
    switch (type) {
        case LanguageType::Chinese: return "Chinese";
        case LanguageType::English: return "English";
    }
    return std::to_string(static_cast<int>(type));
}
}  // namespace

void LanguageManager::SetPrefStore(PrefStore store) { _s.prefs = std::move(store); }

// Without a getter the in-memory map answers, which is where ChangeLanguage writes when there is
// no setter.
static int ReadPref(const LanguageManager::PrefStore& prefs, std::map<std::string, int>& memory, const std::string& key,
                    int fallback) {
    if (prefs.get) return prefs.get(key, fallback);
    auto it = memory.find(key);
    return it == memory.end() ? fallback : it->second;
}

// Clears the phrases only; elements, language and preferences stay. With no content the tables
// remain empty, and lookups then return their keys.
void LanguageManager::Create(const std::optional<std::string>& config) {
    _s.phrases.clear();
    InitConfig(config);
}

LanguageType LanguageManager::LocaleLanguage(std::string_view locale) {
    const bool zh =
        locale.size() >= 2 && (locale[0] == 'z' || locale[0] == 'Z') && (locale[1] == 'h' || locale[1] == 'H');
    return zh ? LanguageType::Chinese : LanguageType::English;
}

void LanguageManager::Start() {
    // Doubles as the fallback passed to the store, so it must not be the number of a language.
    constexpr int kNone = -1;
    const int stored = ReadPref(_s.prefs, _s.memoryPrefs, SaveLanguageKey, kNone);
    if (stored != kNone) {
        Apply(static_cast<LanguageType>(stored));
        return;
    }
    Apply(_s.localeReader ? LocaleLanguage(_s.localeReader()) : LanguageType::Chinese);
}

void LanguageManager::Reset() { _s = State{}; }

std::optional<std::string> LanguageManager::Phrase(const std::string& table, const std::string& key) {
    auto t = _s.phrases.find(table);
    if (t == _s.phrases.end()) return std::nullopt;
    auto p = t->second.find(key);
    if (p == t->second.end()) return std::nullopt;
    return p->second;
}

std::string LanguageManager::GetLanguageText(const std::string& key) {
    if (_s.isDefault) return key;
    auto phrase = Phrase(_s.language, key);
    // An empty phrase counts as missing, as when a row leaves its English column blank.
    return phrase && !phrase->empty() ? *phrase : key;
}

std::string LanguageManager::GetConfigText(const std::string& table, const std::string& id, const std::string& field,
                                           const std::string& chineseText) {
    if (_s.isDefault) return chineseText;
    // For table "CfgSkin", id "3" and field "name" the key is "CfgSkin.3.name". If that has no
    // text, the Chinese text itself is tried as a key, and comes back unchanged when that fails
    // too.
    auto phrase = Phrase(_s.language, table + "." + id + "." + field);
    if (phrase && !phrase->empty()) return *phrase;
    return GetLanguageText(chineseText);
}

void LanguageManager::ChangeLanguage(LanguageType type) {
    if (_s.prefs.set) _s.prefs.set(SaveLanguageKey, static_cast<int>(type));
    else _s.memoryPrefs[SaveLanguageKey] = static_cast<int>(type);
    Apply(type);
}

void LanguageManager::Apply(LanguageType type) {
    // The state changes before the refresh because OnUpdateElement reads it through
    // GetLanguageText.
    _s.language = NameOf(type);
    _s.type = type;
    _s.isDefault = type == LanguageType::Chinese;
    // A callback that registers or unregisters would invalidate iterators into the live list,
    // hence the copy. The lookup before each call compares pointers only, so an element destroyed
    // meanwhile is not touched. Elements added during the walk are not visited by it.
    const std::vector<ILanguageElement*> snapshot = _s.elements;
    for (ILanguageElement* element : snapshot)
        if (std::find(_s.elements.begin(), _s.elements.end(), element) != _s.elements.end()) OnUpdateElement(element);
}

bool LanguageManager::SetLanguage(std::string_view code) {
    if (code == "zh" || code == "Chinese") {
        ChangeLanguage(LanguageType::Chinese);
        return true;
    }
    if (code == "en" || code == "English") {
        ChangeLanguage(LanguageType::English);
        return true;
    }
    engine::Log::Warning("Unknown language \"" + std::string(code) + "\" (expected zh or en)");
    return false;
}

void LanguageManager::RegisterElement(ILanguageElement* element, bool isUpdateNow) {
    if (!element) return;
    // Registering twice keeps one entry, but the element is still refreshed when isUpdateNow is
    // set.
    if (std::find(_s.elements.begin(), _s.elements.end(), element) == _s.elements.end()) _s.elements.push_back(element);
    if (isUpdateNow) OnUpdateElement(element);
}

void LanguageManager::UnRegisterElement(ILanguageElement* element) { std::erase(_s.elements, element); }

void LanguageManager::OnUpdateElement(ILanguageElement* element) {
    if (element) element->OnChanged(GetLanguageText(element->Key()));
}

// The empty check belongs to this overload; the one taking a table name stores an empty value as
// given. Neither creates a table.
bool LanguageManager::AddLanguageValue(LanguageType type, const std::string& key, const std::string& value) {
    if (key.empty() || value.empty()) return false;
    return AddLanguageValue(NameOf(type), key, value);
}

bool LanguageManager::AddLanguageValue(const std::string& type, const std::string& key, const std::string& value) {
    auto t = _s.phrases.find(type);
    if (t == _s.phrases.end()) return false;
    t->second[key] = value;
    return true;
}

// With the header "Key\tChinese\tEnglish", the row "A\tB\tC" stores B under A in table Chinese and
// C under A in table English. Existing tables are kept, and a repeated key takes the later value,
// even an empty one. A short row leaves the tables of its absent columns alone.
void LanguageManager::InitConfig(const std::optional<std::string>& content) {
    if (!content || content->empty()) return;
    std::vector<std::string> lines = ReadLines(*content);
    if (lines.empty()) return;
    std::string header = lines[0];
    // Left in place, the mark would become part of the first column's name.
    if (header.rfind("\xEF\xBB\xBF", 0) == 0) header.erase(0, 3);  // byte-order mark
    const std::vector<std::string> headers = SplitTabs(header);
    for (const auto& name : headers) _s.phrases.try_emplace(name);
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> fields = SplitTabs(lines[i]);
        if (IsSkippedKey(fields[0])) continue;
        // Fields beyond the header's columns name no table and are ignored.
        for (size_t f = 1; f < fields.size() && f < headers.size(); ++f) {
            auto t = _s.phrases.find(headers[f]);
            if (t != _s.phrases.end()) t->second[fields[0]] = fields[f];
        }
    }
}

// Accepts "\n", "\r\n" and a lone "\r" as line ends. Blank lines inside the text are kept, but a
// final line break adds none: "a\r\n\nb\n" gives "a", "", "b".
std::vector<std::string> LanguageManager::ReadLines(const std::string& content) {
    std::vector<std::string> lines;
    std::string current;
    bool pending = false;
    for (size_t i = 0; i < content.size(); ++i) {
        char c = content[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(std::move(current));
            current.clear();
            pending = false;
            if (c == '\r' && i + 1 < content.size() && content[i + 1] == '\n') ++i;
            continue;
        }
        current.push_back(c);
        pending = true;
    }
    if (pending) lines.push_back(std::move(current));
    return lines;
}

}  // namespace game
