/*
 * Drives one text label: plain setters write straight to it, while the tween methods change its
 * text, colour or alpha over time. Typing works on UTF-8 bytes: VisibleLength gives the tween's
 * end value, and each step cuts the content with VisiblePrefix, both skipping colour tags by the
 * same rule. The short-number setters format first and then either type or write the result. With
 * no label, setters do nothing, getters return defaults and tween methods return an empty tween.
 */
#include "game/ui/UITextComp.h"

#include <cmath>
#include <cstdio>

#include "engine/ui/Graphic.h"
#include "tween/TweenManager.h"

namespace game {

namespace {

// Second half of each tween key, next to the label. Separate values let typing, colour and fade
// run side by side on one label.
enum TextTween { kTweenText = 1, kTweenColor, kTweenFade };

// Length of a colour tag starting at `i`, 0 when there is none.
size_t TagLength(const std::string& s, size_t i) {
    // A tag needs its closing bracket: "<color=red>" at 0 finds '>' at 10 and gives 11. An
    // unfinished "<color=" gives 0, so its characters count as visible text.
    if (s[i] != '<') return 0;
    const bool open = s.compare(i, 7, "<color=") == 0;
    const bool close = s.compare(i, 8, "</color>") == 0;
    if (!open && !close) return 0;
    size_t end = s.find('>', i);
    return end == std::string::npos ? 0 : end - i + 1;
}

// Reads the length from the UTF-8 lead byte: 0xC3 gives 2, 0xE4 gives 3. A stray continuation byte
// gives 1, so the loops always move forward.
size_t CodePointBytes(unsigned char c) {
    if (c >= 0xF0) return 4;
    if (c >= 0xE0) return 3;
    if (c >= 0xC0) return 2;
    return 1;
}

std::string FormatFloat(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(v));
    return buf;
}

}  // namespace

std::string UITextComp::text() const {
    auto* label = widget();
    return label ? label->GetText() : std::string();
}

void UITextComp::SetText(const std::string& value) {
    if (auto* label = widget()) label->SetText(value);
}

void UITextComp::SetText(int value) { SetText(std::to_string(value)); }

engine::Color UITextComp::color() const {
    auto* label = widget();
    return label ? label->color : engine::Color::White();
}

void UITextComp::SetColor(engine::Color value) {
    if (auto* label = widget()) label->color = value;
}

void UITextComp::SetSize(float size) {
    if (auto* label = widget()) label->fontSize = size;
}

void UITextComp::SetFont(const std::string& font) {
    if (auto* label = widget()) label->SetFont(font);
}

size_t UITextComp::VisibleLength(const std::string& text, bool richText) {
    size_t count = 0;
    for (size_t i = 0; i < text.size();) {
        if (size_t tag = richText ? TagLength(text, i) : 0) {
            i += tag;
            continue;
        }
        i += CodePointBytes(static_cast<unsigned char>(text[i]));
        ++count;
    }
    return count;
}

// Tags are tested before the count, so those right after the last counted character are kept:
// "<color=red>ab</color>c" with count 2 gives "<color=red>ab</color>".
std::string UITextComp::VisiblePrefix(const std::string& text, size_t count, bool richText) {
    size_t i = 0, shown = 0;
    while (i < text.size()) {
        if (size_t tag = richText ? TagLength(text, i) : 0) {
            i += tag;
            continue;
        }
        if (shown == count) break;
        i += CodePointBytes(static_cast<unsigned char>(text[i]));
        ++shown;
    }
    // A multi-byte character cut off at the end of the text can push i past the size, hence the
    // clamp.
    return text.substr(0, i < text.size() ? i : text.size());
}

tween::Tween UITextComp::DoText(const std::string& content, float time, std::function<void()> action) {
    engine::Text* label = widget();
    if (!label) return {};
    label->supportRichText = true;
    // The label may be gone while the tween runs, so each step asks the reference again instead of
    // keeping the raw pointer.
    engine::Ref<engine::Text> ref(label);
    const float total = static_cast<float>(VisibleLength(content, true));
    auto t = tween::TweenManager::To(
        0.f, total, time,
        [ref, content](float shown) {
            // Rounding down shows a character only once it is fully reached: 4 characters over 2
            // seconds stand at 1.2 after 0.6 seconds, so one is shown.
            if (auto* l = ref.Get()) l->SetText(VisiblePrefix(content, static_cast<size_t>(std::floor(shown)), true));
        },
        {label, kTweenText});
    t.SetEase(tween::Ease::Linear);
    if (action) t.OnComplete(std::move(action));
    return t;
}

tween::Tween UITextComp::DoColor(engine::Color endColor, float time) {
    engine::Text* label = widget();
    if (!label) return {};
    engine::Ref<engine::Text> ref(label);
    return tween::TweenManager::To(
        [ref] {
            auto* l = ref.Get();
            return l ? l->color : engine::Color::White();
        },
        [ref](engine::Color c) {
            if (auto* l = ref.Get()) l->color = c;
        },
        endColor, time, {label, kTweenColor});
}

tween::Tween UITextComp::DoFade(float endValue, float duration) {
    engine::Text* label = widget();
    if (!label) return {};
    engine::Ref<engine::Text> ref(label);
    return tween::TweenManager::To(
        [ref] {
            auto* l = ref.Get();
            return l ? l->color.a : 1.f;
        },
        [ref](float a) {
            if (auto* l = ref.Get()) l->color.a = a;
        },
        endValue, duration, {label, kTweenFade});
}

void UITextComp::SetScale(float value) {
    if (auto* rect = uiRect()) rect->SetLocalScale({value, value, value});
}

// Negative numbers also take the first branch, so -5000 stays "-5000".
std::string UITextComp::FormatK(int num) {
    if (num < 1000) return std::to_string(num);
    return FormatFloat(static_cast<float>(num) / 1000.f) + "k";
}

std::string UITextComp::FormatK(float num) {
    if (num >= 1000) return FormatFloat(num / 1000.f) + "k";
    return FormatFloat(num);
}

void UITextComp::SetTextK(int num, float delayTime) { ShowK(FormatK(num), delayTime); }
void UITextComp::SetTextK(float num, float delayTime) { ShowK(FormatK(num), delayTime); }

// delayTime is how long the typing lasts, not a wait before it; zero or less writes the text at
// once.
void UITextComp::ShowK(const std::string& content, float delayTime) {
    if (delayTime > 0) DoText(content, delayTime);
    else SetText(content);
}

}  // namespace game
