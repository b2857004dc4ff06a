#include "game/screens/UIBgPanel.h"

#include <algorithm>
#include <string>

#include "engine/ui/Graphic.h"
#include "game/audio/AudioHelper.h"
#include "game/core/Observable.h"
#include "game/data/DataMgr.h"
#include "game/data/PropertyId.h"
#include "game/rules/SkinInterface.h"

namespace game {

namespace {
constexpr float kArtWidth = 1080, kArtHeight = 1920;
}

std::string UIBgPanel::BackgroundSprite(int beadIndex) {
    if (beadIndex < 0 || beadIndex > 3) beadIndex = 0;
    return "UI/Bg/Bg" + std::to_string(beadIndex);
}

void UIBgPanel::InitProperties() {
    InitSkin();
    AudioHelper::PlayBackground("Bg");
    _image = engine::ObjectRef(FindNode("Image"));
}

void UIBgPanel::InitSkin() { SkinInterface::SeedSkins(); }

void UIBgPanel::Destroy() { UIBasePanel<>::Destroy(); }

void UIBgPanel::RegisterEvents() {
    Observable::OnUpdate.Add(Action<>(this, &UIBgPanel::OnUpdate));
    OnUpdate();
}

void UIBgPanel::UnregisterEvents() { Observable::OnUpdate.Remove(Action<>(this, &UIBgPanel::OnUpdate)); }

void UIBgPanel::OnUpdate() {
    engine::GameObject* image = _image.Get();
    engine::RectTransform* panelRect = uiRect();
    if (!image || !panelRect) return;

    const auto bead = DataMgr::GetCache<int>(PropertyId::BeadIndex);
    const int index = bead ? bead->Value() : 0;
    if (index != _shownIndex) {
        if (auto* graphic = image->GetComponent<engine::Image>()) graphic->SetSprite(BackgroundSprite(index));
        _shownIndex = index;
    }

    // Cover: the smallest size at the art's aspect ratio that fills the panel.
    const engine::Rect area = panelRect->GetRect();
    if (area.w <= 0 || area.h <= 0) return;
    const float scale = std::max(area.w / kArtWidth, area.h / kArtHeight);
    const engine::Vec2 size{kArtWidth * scale, kArtHeight * scale};
    if (auto* rect = image->rectTransform(); rect && (rect->SizeDelta().x != size.x || rect->SizeDelta().y != size.y))
        rect->SetSizeDelta(size);
}

}  // namespace game
