// UIConfig: the panel registry. For each UIPanelType, the template to load, the layer to
// place it on and the panel class that drives it.
//
// The rows of the game (the panel table, PanelTable()) are fixed data here; the panel
// classes live in the screens library, which calls Register<T>(type) for each row at
// start-up, so that this library does not depend on the screens. Register<T>(type) takes
// the layer and path of the table row; the three-argument form registers any row (tests,
// tools) and replaces an existing one. `TemplatePath` is always "Prefab/UI/" + the
// relative path.
//
// GetPanelType gives the row or null (Mask never has one). Rows are meant to be set up
// before the first panel opens and not changed afterwards; Reset() forgets them (tests).
// Main thread only.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>

#include "game/ui/UIDefine.h"
#include "game/ui/UIPanel.h"

namespace game {

struct UIPanelConfig {
    std::string TemplatePath;
    std::type_index ClassType = typeid(void);
    std::string ClassName;  // the panel class's name without namespace; names its node
    UILayer layer = UILayer::Normal;
    std::function<std::unique_ptr<UIPanel>()> Create;
};

// One row of the game's panel table.
struct UIPanelRow {
    UIPanelType type;
    UILayer layer;
    const char* path;       // relative to "Prefab/UI/"
    const char* className;  // the screen class that drives it
    bool isBlackBg;         // the dimming backdrop the class is expected to have
};

class UIConfig {
public:
    static constexpr const char* PathPrefix = "Prefab/UI/";

    // The panel table, in registration order.
    [[nodiscard]] static const std::array<UIPanelRow, 8>& PanelTable();
    // The table row of `type`; null for Mask.
    [[nodiscard]] static const UIPanelRow* TableRow(UIPanelType type);

    // Registers T under `type` with the table's layer and path. Asserts that `type` has a
    // table row.
    template <typename T>
    static void Register(UIPanelType type) {
        const UIPanelRow* row = TableRow(type);
        if (!row) {
            RejectUnknown(type);
            return;
        }
        AddPanelConfig<T>(type, row->layer, row->path, row->className);
    }
    // Registers T under `type` with the given layer and relative template path.
    template <typename T>
    static void Register(UIPanelType type, UILayer layer, const std::string& path) {
        AddPanelConfig<T>(type, layer, path, ShortTypeName(typeid(T)));
    }

    // The row of `panelType`, null when it has none.
    [[nodiscard]] static const UIPanelConfig* GetPanelType(UIPanelType panelType);
    static void Unregister(UIPanelType type);
    static void Reset();

    // "game::UISkinPanel" → "UISkinPanel" (demangled, namespaces and template arguments kept off).
    [[nodiscard]] static std::string ShortTypeName(const std::type_info& type);

    static inline std::map<UIPanelType, UIPanelConfig> PanelConfigDic;

private:
    template <typename T>
    static void AddPanelConfig(UIPanelType type, UILayer layer, const std::string& path, std::string className) {
        static_assert(std::is_base_of_v<UIPanel, T>, "panel classes derive from UIPanel");
        static_assert(std::is_default_constructible_v<T>, "panel classes need a parameterless constructor");
        UIPanelConfig config;
        config.TemplatePath = PathPrefix + path;
        config.ClassType = typeid(T);
        config.ClassName = std::move(className);
        config.layer = layer;
        config.Create = [] { return std::unique_ptr<UIPanel>(new T()); };
        PanelConfigDic.insert_or_assign(type, std::move(config));
    }
    static void RejectUnknown(UIPanelType type);
};

}  // namespace game
