/*
 * Maps layers and panel types to fixed names through one switch per enumeration.
 */
#include "game/ui/UIDefine.h"

namespace game {

const char* LayerName(UILayer layer) {
    switch (layer) {
        case UILayer::Background: return "Background";
        case UILayer::Normal: return "Normal";
        case UILayer::Top: return "Top";
    }
    // Reached only by a value cast from outside the enumeration. Leaving out a default label lets
    // compilers warn when a new layer has no case.
    return "?";
}

const char* PanelTypeName(UIPanelType type) {
    switch (type) {
        case UIPanelType::Mask: return "Mask";
        case UIPanelType::Bg: return "Bg";
        case UIPanelType::Main: return "Main";
        case UIPanelType::Game: return "Game";
        case UIPanelType::Skin: return "Skin";
        case UIPanelType::Login: return "Login";
        case UIPanelType::PrivacyTips: return "PrivacyTips";
        case UIPanelType::BlueLightTips: return "BlueLightTips";
        case UIPanelType::Guide: return "Guide";
    }
    return "?";
}

}  // namespace game
