/*
 * Forwards sprite, colour, fill and layout calls to the node's image or rectangle, looked up
 * afresh on each call. Without an image the getters answer white or false, and the tween methods
 * return an empty Tween. Sprite requests by path, atlas or id all end in the overload taking a
 * sprite pointer, which handles the missing-sprite case. Tweens outlive the call, so their
 * callbacks hold a Ref and check it on every use.
 */
#include "game/ui/UIImageComp.h"

#include "engine/Log.h"
#include "engine/assets/SpriteCache.h"
#include "game/ui/UIHelper.h"
#include "tween/TweenManager.h"

namespace game {

namespace {
// Second half of the tween key, next to the image. Distinct values let a fill tween and a colour
// tween run on one image without replacing each other.
enum ImageTween { kTweenFill = 1, kTweenColor };
}

engine::Color UIImageComp::color() const {
    auto* image = widget();
    return image ? image->color : engine::Color::White();
}

void UIImageComp::SetColor(engine::Color value) {
    if (auto* image = widget()) image->color = value;
}

void UIImageComp::SetColor(bool isShowWhite) { SetColor(isShowWhite ? engine::Color::White() : UIHelper::Grey); }

bool UIImageComp::raycastTarget() const {
    auto* image = widget();
    return image && image->raycastTarget;
}

void UIImageComp::SetRaycastTarget(bool value) {
    if (auto* image = widget()) image->raycastTarget = value;
}

void UIImageComp::SetSprite(const std::string& spritePath, bool isNativeSize) {
    // Stored before the lookup, so it names the last path asked for even when that sprite is
    // missing. The pointer and atlas overloads leave it unchanged.
    path = spritePath;
    const engine::Sprite* sprite = engine::SpriteCache::Get(spritePath);
    // Loading is synchronous, so no newer request can have replaced this one meanwhile.
    if (path == spritePath) SetSprite(sprite, isNativeSize);
}

void UIImageComp::SetSprite(const engine::Sprite* sprite, bool isNativeSize) {
    auto* image = widget();
    if (sprite) {
        if (image) image->SetSprite(sprite->path);
    } else {
        engine::Log::Error("找不到资源");
    }
    if (isNativeSize) SetNativeSize();
}

void UIImageComp::SetSprite(const std::string& atlasName, const std::string& spriteName, bool isNativeSize) {
    SetSprite(AssetsManager::GetSprite(atlasName, spriteName), isNativeSize);
}

void UIImageComp::SetAtlasSprite(AtlasType atlas, const std::string& spriteName, bool isNativeSize) {
    SetSprite(std::string(AtlasTypeName(atlas)), spriteName, isNativeSize);
}

void UIImageComp::SetBeadSprite(int id) { SetSprite("UI/FoZhu/" + std::to_string(id), false); }

void UIImageComp::SetNativeSize() {
    if (auto* image = widget()) image->SetNativeSize();
}

void UIImageComp::SetPivot() {
    auto* image = widget();
    auto* rect = uiRect();
    if (!image || !rect || !image->GetSprite()) return;
    const engine::Vec2 size = rect->SizeDelta();
    if (size.x == 0 || size.y == 0) return;
    // Half the native size is the sprite's centre in pixels; dividing by the rectangle's size
    // makes it a fraction. A 100x100 sprite in a 200x100 rectangle gives (50/200, 50/100) = (0.25,
    // 0.5), and the zero check above keeps the division finite.
    const engine::Vec2 pivotPx = image->GetSprite()->nativeSize * 0.5f;
    rect->SetPivot({pivotPx.x / size.x, pivotPx.y / size.y});
}

void UIImageComp::SetImageType(engine::ImageType type) {
    if (auto* image = widget()) image->type = type;
}

void UIImageComp::SetFillAmount(float value) {
    if (auto* image = widget()) image->SetFillAmount(value);
}

void UIImageComp::SetFillAmount(float curNum, float num) {
    // A zero total would make 0/0 a NaN fill; the sign of the numerator decides instead.
    if (num == 0) {
        SetFillAmount(curNum > 0 ? 1.f : 0.f);
        return;
    }
    SetFillAmount(curNum / num);
}

tween::Tween UIImageComp::FillAmountTween(float start, float end, float time) {
    engine::Image* image = widget();
    if (!image) return {};
    // Applied at once, so the image shows the start value without waiting for the tween's first
    // step.
    image->SetFillAmount(start);
    engine::Ref<engine::Image> ref(image);
    return tween::TweenManager::To(start, end, time,
                                   [ref](float v) {
                                       if (auto* i = ref.Get()) i->SetFillAmount(v);
                                   },
                                   {image, kTweenFill});
}

void UIImageComp::SetPosition(engine::Vec2 position) {
    if (auto* rect = uiRect()) rect->SetLocalPosition({position.x, position.y, 0});
}

void UIImageComp::SetSizeData(float x, float y) {
    if (auto* rect = uiRect()) rect->SetSizeDelta({x, y});
}

tween::Tween UIImageComp::DoColor(engine::Color start, engine::Color end, float duration) {
    // Must come first: the overload called next takes its starting colour from the image itself.
    SetColor(start);
    return DoColor(end, duration);
}

tween::Tween UIImageComp::DoColor(engine::Color endValue, float duration) {
    engine::Image* image = widget();
    if (!image) return {};
    engine::Ref<engine::Image> ref(image);
    return tween::TweenManager::To(
        [ref] {
            // The image may be destroyed while the tween is alive; white then stands in for its
            // colour, and the setter below does nothing.
            auto* i = ref.Get();
            return i ? i->color : engine::Color::White();
        },
        [ref](engine::Color c) {
            if (auto* i = ref.Get()) i->color = c;
        },
        endValue, duration, {image, kTweenColor});
}

}  // namespace game
