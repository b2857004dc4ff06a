/*
 * Loads config tables on demand and hands out their rows parsed. A lookup goes by the type's name
 * to a cached table, which is read from resources on first use and split into pairs of id and raw
 * JSON. Each row is parsed only when someone asks for it, and the result then replaces its text.
 * All tables sit in one process-wide map, which tests or tools can fill directly with
 * LoadTableText or empty with Reset.
 */
#include "game/config/ConfigManager.h"

#include <map>

#include "engine/BoundedJson.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "game/rules/Common.h"

namespace game {
namespace {

// Built on first call, so it is usable even from another file's static initialisation.
std::map<std::string, ConfigManager::Table>& Tables() {
    static std::map<std::string, ConfigManager::Table> tables;
    return tables;
}

}  // namespace

// Once a row is parsed, type is no longer looked at, so a row must be requested with the same type
// each time.
std::shared_ptr<const CfgBase> ConfigInfo::GetCfg(const ConfigType& type) {
    if (cfg) return cfg;
    if (!json) return nullptr;
    std::string error;
    auto parsed = type.parse(*json, &error);
    if (!parsed) {
        engine::Log::Error(std::string(type.name) + ": " + error);
        engine::Log::Info(engine::Excerpt(*json));  // the row's start: a table is outside data
        return nullptr;
    }
    cfg = std::move(parsed);
    // The text goes only after a successful parse; from here on cfg is the sole source of the row.
    json.reset();
    return cfg;
}

// A linear scan in file order. The pointer is good only until the table's rows change or the table
// is replaced.
ConfigInfo* ConfigManager::Table::Find(const std::string& id) {
    for (auto& [rowId, info] : rows)
        if (rowId == id) return &info;
    return nullptr;
}

// isTips silences only the warning for an unknown id; a row that fails to parse is logged either
// way.
std::shared_ptr<const CfgBase> ConfigManager::GetCfg(const std::string& id, const ConfigType& type, bool isTips) {
    Table& table = TryGetTable(type.name);
    ConfigInfo* info = table.Find(id);
    if (!info) {
        if (isTips) engine::Log::Warning(std::string("没有找到配置数据: ") + type.name + "  " + id);
        return nullptr;
    }
    return info->GetCfg(type);
}

// Visits rows in file order and parses those not yet parsed. A row that fails to parse reaches the
// callback as null. The callback must not reset or reload this table, since the loop is still
// walking its rows.
void ConfigManager::GetCfgGroup(const std::function<void(const std::shared_ptr<const CfgBase>&)>& onAddList,
                                const ConfigType& type) {
    if (!onAddList) return;
    Table& table = TryGetTable(type.name);
    for (auto& [id, info] : table.rows) onAddList(info.GetCfg(type));
}

int ConfigManager::GetCfgCount(const ConfigType& type) { return static_cast<int>(TryGetTable(type.name).rows.size()); }

ConfigManager::Table& ConfigManager::TryGetTable(const std::string& tableName) {
    auto& tables = Tables();
    auto it = tables.find(tableName);
    if (it != tables.end()) return it->second;
    Table table;
    CacheTable(table, tableName);
    // A table whose file was missing is stored too, empty, so the error is logged once and not on
    // each lookup. Map nodes do not move, so the returned reference survives the loading of other
    // tables.
    return tables.emplace(tableName, std::move(table)).first->second;
}

void ConfigManager::CacheTable(Table& table, const std::string& tableName) {
    const std::string path = "TextAsset/Config/" + tableName;
    auto text = engine::Resources::LoadText(path);
    if (!text) {
        engine::Log::Error("config table " + path + " not found; the table is empty");
        return;
    }
    CacheTableText(table, *text, tableName);
}

// Each line is id=json, cut at the first "=", so later ones stay in the JSON: 7={"a":"x=y"} gives
// id 7. For a repeated id the first row wins. Empty lines are skipped silently but still counted,
// which keeps the line numbers in warnings true to the file.
void ConfigManager::CacheTableText(Table& table, const std::string& text, const std::string& tableName) {
    // A lookup index only while filling: the table itself keeps file order in a vector.
    std::map<std::string, bool> seen;
    for (const auto& [id, info] : table.rows) seen[id] = true;
    size_t start = 0;
    int line = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        ++line;
        if (end > start) {
            std::string piece = text.substr(start, end - start);
            size_t eq = piece.find('=');
            if (eq == std::string::npos) {
                engine::Log::Warning("config table " + tableName + " line " + std::to_string(line) +
                                     ": no \"=\", line skipped");
            } else {
                std::string id = piece.substr(0, eq);
                if (seen.count(id)) {
                    engine::Log::Warning("配置存在相同的id id:" + id + " tableName:" + tableName);
                } else {
                    // Must come before the next statement, which moves id away.
                    seen[id] = true;
                    table.rows.emplace_back(std::move(id), ConfigInfo(piece.substr(eq + 1)));
                }
            }
        }
        if (end == text.size()) break;
        start = end + 1;
    }
}

// Replaces the whole table, so later lookups of this name do not read the resource file. Parsed
// rows already handed out live on through their shared_ptr.
void ConfigManager::LoadTableText(const std::string& tableName, const std::string& text) {
    Table table;
    CacheTableText(table, text, tableName);
    Tables()[tableName] = std::move(table);
}

void ConfigManager::Reset() { Tables().clear(); }

int ConfigManager::RandomIndex(int count) { return Common::RandomInt(0, count - 1); }

}  // namespace game
