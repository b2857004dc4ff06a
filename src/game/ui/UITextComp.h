// UITextComp: wraps the node's engine Text label.
//
// DoText types `content` in over `time` seconds of game time, one code point after the
// other; with rich text `<color…>`/`</color>` tags are written whole and never count as
// characters. Tweens are keyed on the label, so a newer tween of the same property
// replaces an older one. SetTextK writes short numbers: below 1000 as they are, else
// divided by 1000 with "k" (1500 → "1.5k", 12345 → "12.345k"; at most 7 significant digits).
#pragma once

#include <functional>
#include <string>

#include "engine/Math.h"
#include "engine/ui/Graphic.h"
#include "game/ui/UIBaseComp.h"
#include "tween/Tween.h"

namespace game {

class UITextComp : public UIWidgetComp<engine::Text> {
public:
    [[nodiscard]] std::string text() const;
    void SetText(const std::string& value);
    void SetText(int value);
    [[nodiscard]] engine::Color color() const;
    void SetColor(engine::Color value);
    void SetSize(float size);
    void SetFont(const std::string& font);

    tween::Tween DoText(const std::string& content, float time, std::function<void()> action = nullptr);
    tween::Tween DoColor(engine::Color endColor, float time);
    tween::Tween DoFade(float endValue, float duration);
    void SetScale(float value);
    void SetTextK(int num, float delayTime);
    void SetTextK(float num, float delayTime);

    // The short-number text of SetTextK.
    [[nodiscard]] static std::string FormatK(int num);
    [[nodiscard]] static std::string FormatK(float num);
    // The first `count` visible code points of `text`, markup kept whole when `richText`.
    [[nodiscard]] static std::string VisiblePrefix(const std::string& text, size_t count, bool richText);
    [[nodiscard]] static size_t VisibleLength(const std::string& text, bool richText);

private:
    void ShowK(const std::string& content, float delayTime);
};

}  // namespace game
