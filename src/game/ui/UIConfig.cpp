/*
 * Holds the fixed panel table and the lookups on the registry that Register fills from it.
 * Registration copies a table row into PanelConfigDic together with a factory for the class;
 * opening a panel then needs only GetPanelType, so a type with a table row still gives null until
 * it is registered.
 */
#include "game/ui/UIConfig.h"

#include <cxxabi.h>

#include <cassert>
#include <cstdlib>

#include "engine/Log.h"

namespace game {

const std::array<UIPanelRow, 8>& UIConfig::PanelTable() {
    static const std::array<UIPanelRow, 8> table{{
        {UIPanelType::Bg, UILayer::Background, "Main/UIBgPanel", "UIBgPanel", false},
        {UIPanelType::Main, UILayer::Normal, "Main/UIMainPanel", "UIMainPanel", false},
        {UIPanelType::Game, UILayer::Normal, "Main/UIGamePanel", "UIGamePanel", false},
        {UIPanelType::Skin, UILayer::Normal, "Skin/UISkinPanel", "UISkinPanel", true},
        {UIPanelType::Login, UILayer::Normal, "Login/UILoginPanel", "UILoginPanel", true},
        {UIPanelType::PrivacyTips, UILayer::Normal, "Login/UIPrivacyTipsPanel", "UIPrivacyTipsPanel", true},
        {UIPanelType::BlueLightTips, UILayer::Top, "Common/BlueLightTipsPanel", "BlueLightTipsPanel", false},
        {UIPanelType::Guide, UILayer::Normal, "Common/UIGuidePanel", "UIGuidePanel", true},
    }};
    return table;
}

const UIPanelRow* UIConfig::TableRow(UIPanelType type) {
    for (const auto& row : PanelTable())
        if (row.type == type) return &row;
    return nullptr;
}

// The pointer refers to the map's own entry. It stays valid when other types are registered, but
// not after Unregister of this type or Reset.
const UIPanelConfig* UIConfig::GetPanelType(UIPanelType panelType) {
    auto it = PanelConfigDic.find(panelType);
    return it == PanelConfigDic.end() ? nullptr : &it->second;
}

void UIConfig::Unregister(UIPanelType type) { PanelConfigDic.erase(type); }

void UIConfig::Reset() { PanelConfigDic.clear(); }

// The log line still reports the mistake where NDEBUG removes the assert; Register then returns
// without adding anything.
void UIConfig::RejectUnknown(UIPanelType type) {
    engine::Log::Error(std::string("UIConfig: the panel table has no row for ") + PanelTypeName(type));
    assert(false && "UIConfig::Register<T>(type) needs a row of the panel table");
}

std::string UIConfig::ShortTypeName(const std::type_info& type) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : type.name();
    // The demangler allocates its result with malloc, so it is freed here, after the copy; freeing
    // null is harmless.
    std::free(demangled);
    // Template arguments go first, because they may contain "::" themselves:
    // "game::Box<game::Item>" becomes "game::Box", then "Box".
    if (auto angle = name.find('<'); angle != std::string::npos) name.erase(angle);
    if (auto colon = name.rfind("::"); colon != std::string::npos) name.erase(0, colon + 2);
    return name;
}

}  // namespace game
