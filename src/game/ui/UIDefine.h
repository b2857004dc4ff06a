// UIDefine: the enumerations the whole UI speaks in, and the nine anchor constants.
//
// `UILayer` members are also the names of the layer containers under the UI root
// (LayerName). `UIPanelType::Mask` is reserved: the panel registry never has a row for
// it. Names returned by PanelTypeName are the member names ("Skin"), "?" for values
// outside the enumeration.
#pragma once

#include <array>
#include <cstdint>

#include "engine/Math.h"

namespace game {

enum class UILayer : int32_t { Background = 0, Normal = 1, Top = 2 };

enum class UIPanelType : uint16_t {
    Mask = 0,
    Bg = 1,
    Main = 2,
    Game = 3,
    Skin = 4,
    Login = 5,
    PrivacyTips = 6,
    BlueLightTips = 7,
    Guide = 8,
};

// Every layer in declaration order.
inline constexpr std::array<UILayer, 3> kAllLayers{UILayer::Background, UILayer::Normal, UILayer::Top};

[[nodiscard]] const char* LayerName(UILayer layer);
[[nodiscard]] const char* PanelTypeName(UIPanelType type);

// Normalised anchor positions (x, y).
struct UIAnchor {
    static constexpr engine::Vec2 LeftTop{0, 1};
    static constexpr engine::Vec2 Top{0.5f, 1};
    static constexpr engine::Vec2 RightTop{1, 1};
    static constexpr engine::Vec2 LeftCenter{0, 0.5f};
    static constexpr engine::Vec2 Center{0.5f, 0.5f};
    static constexpr engine::Vec2 RightCenter{1, 0.5f};
    static constexpr engine::Vec2 LeftBottom{0, 0};
    static constexpr engine::Vec2 Bottom{0.5f, 0};
    static constexpr engine::Vec2 RightBottom{1, 0};
};

}  // namespace game
