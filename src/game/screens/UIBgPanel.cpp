#include "game/screens/UIBgPanel.h"

#include <algorithm>
#include <string>

#include "engine/Engine.h"
#include "engine/assets/SpriteCache.h"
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
    PreloadOthers(*image);
}

void UIBgPanel::PreloadOthers(engine::GameObject& image) {
    // From the second frame on, when the drawn size is known and the shown background has
    // had the worker first: the other bracelets' backgrounds are rasterised ahead, so the
    // first switch to each shows its art at once.
    auto* rect = image.rectTransform();
    engine::Engine* engine = engine::Engine::Current();
    if (rect == nullptr || engine == nullptr || ++_framesShown < 2) return;
    const engine::Rect drawn = rect->WorldRect();
    const engine::Vec2i size{static_cast<int>(drawn.w), static_cast<int>(drawn.h)};
    if (size.x <= 0 || size.y <= 0 || size == _preloadedSize) return;
    _preloadedSize = size;
    for (int i = 0; i < 4; ++i) {
        if (i == _shownIndex) continue;
        if (const engine::Sprite* sprite = engine::SpriteCache::Get(BackgroundSprite(i)))
            engine->Backend().PreloadImage(sprite->file, size);
    }
}

}  // namespace game
