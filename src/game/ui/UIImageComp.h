// UIImageComp: wraps the node's engine Image.
//
// SetSprite(path, …) remembers the last requested path; a missing sprite logs the error
// "找不到资源" and keeps the image's previous sprite. Native size is applied after every
// SetSprite with isNativeSize, found or not. Tweens are keyed on the image (the newest
// tween of a property wins); they do nothing once the image is destroyed.
#pragma once

#include <string>

#include "engine/Math.h"
#include "engine/backend/Backend.h"
#include "engine/ui/Graphic.h"
#include "game/ui/AssetsManager.h"
#include "game/ui/UIBaseComp.h"
#include "tween/Tween.h"

namespace game {

class UIImageComp : public UIWidgetComp<engine::Image> {
public:
    std::string path;

    [[nodiscard]] engine::Color color() const;
    void SetColor(engine::Color value);
    void SetColor(bool isShowWhite);
    [[nodiscard]] bool raycastTarget() const;
    void SetRaycastTarget(bool value);

    void SetSprite(const std::string& spritePath, bool isNativeSize);
    void SetSprite(const engine::Sprite* sprite, bool isNativeSize);
    void SetSprite(const std::string& atlasName, const std::string& spriteName, bool isNativeSize);
    void SetAtlasSprite(AtlasType atlas, const std::string& spriteName, bool isNativeSize);
    // "UI/FoZhu/<id>", not native size.
    void SetBeadSprite(int id);
    void SetNativeSize();
    // Pivot from the sprite's centre in pixels over the size delta (sprites pivot at their centre).
    void SetPivot();
    void SetImageType(engine::ImageType type);
    void SetFillAmount(float value);
    // curNum ÷ num; the image keeps fills within 0..1 (num 0 gives 0 or 1 by the sign).
    void SetFillAmount(float curNum, float num);
    tween::Tween FillAmountTween(float start, float end, float time);
    void SetPosition(engine::Vec2 position);
    void SetPosition(float x, float y) { SetPosition(engine::Vec2{x, y}); }
    void SetSizeData(float x, float y);
    void SetSizeData(engine::Vec2 size) { SetSizeData(size.x, size.y); }
    tween::Tween DoColor(engine::Color start, engine::Color end, float duration);
    tween::Tween DoColor(engine::Color endValue, float duration);
};

}  // namespace game
