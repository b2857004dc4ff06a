// ConfigManager: the config tables, loaded lazily from "TextAsset/Config/<row type>".
//
// A table is split once at "\n" (empty pieces dropped); each piece is `id=json`, the id
// being the text before the first "=" exactly as written. Rows are parsed on first use and
// then shared. Messages: a missing id (with tips) logs "没有找到配置数据: <Type>  <id>";
// a duplicate id logs "配置存在相同的id id:<id> tableName:<table>" and keeps the first row.
// A missing table asset or a line without "=" is logged with the table name (and line)
// and yields no row. Main thread only; Reset() forgets every table (tests).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/config/ConfigInfo.h"

namespace game {

class ConfigManager {
public:
    struct Table {
        std::vector<std::pair<std::string, ConfigInfo>> rows;  // file order
        [[nodiscard]] ConfigInfo* Find(const std::string& id);
    };

    template <typename T>
    [[nodiscard]] static std::shared_ptr<const T> GetCfg(int id, bool isTips = true) {
        return GetCfg<T>(std::to_string(id), isTips);
    }
    template <typename T>
    [[nodiscard]] static std::shared_ptr<const T> GetCfg(const std::string& id, bool isTips = true) {
        return std::static_pointer_cast<const T>(GetCfg(id, T::Type(), isTips));
    }
    [[nodiscard]] static std::shared_ptr<const CfgBase> GetCfg(const std::string& id, const ConfigType& type,
                                                               bool isTips = true);

    template <typename T>
    [[nodiscard]] static std::vector<std::shared_ptr<const T>> GetCfgGroup(
        const std::function<bool(const T&)>& condition = {}) {
        std::vector<std::shared_ptr<const T>> out;
        GetCfgGroup(
            [&](const std::shared_ptr<const CfgBase>& row) {
                if (!row) return;
                auto typed = std::static_pointer_cast<const T>(row);
                if (!condition || condition(*typed)) out.push_back(std::move(typed));
            },
            T::Type());
        return out;
    }
    // Calls `onAddList` with each row in file order (null for a row that does not parse).
    static void GetCfgGroup(const std::function<void(const std::shared_ptr<const CfgBase>&)>& onAddList,
                            const ConfigType& type);

    template <typename T>
    [[nodiscard]] static int GetCfgCount() {
        return GetCfgCount(T::Type());
    }
    template <typename T>
    [[nodiscard]] static int GetCfgCount(const std::function<bool(const T&)>& condition) {
        return static_cast<int>(GetCfgGroup<T>(condition).size());
    }
    [[nodiscard]] static int GetCfgCount(const ConfigType& type);

    // A row drawn uniformly (Common's generator); null when the table has no parsed row.
    template <typename T>
    [[nodiscard]] static std::shared_ptr<const T> RandomCfg() {
        auto group = GetCfgGroup<T>();
        if (group.empty()) return nullptr;
        return group[static_cast<size_t>(RandomIndex(static_cast<int>(group.size())))];
    }

    // The cached table, loading it on first use.
    static Table& TryGetTable(const std::string& tableName);
    // Fills `table` from the table's asset text.
    static void CacheTable(Table& table, const std::string& tableName);
    // Fills `table` from `text` (as if it were the asset's), for tools, tests and fuzzing.
    static void CacheTableText(Table& table, const std::string& text, const std::string& tableName);
    // Replaces the cached table `tableName` by one read from `text`.
    static void LoadTableText(const std::string& tableName, const std::string& text);

    static void Reset();

private:
    static int RandomIndex(int count);
};

}  // namespace game
