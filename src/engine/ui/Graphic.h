// Graphic widgets: Image, RawImage, Text. Each draws into its object's RectTransform.
//
// `color` multiplies the sprite (alpha included) and is multiplied again by CanvasGroup
// alphas above it. `raycastTarget` makes the graphic a pointer hit target (see
// EventSystem.h). A disabled graphic or one on an inactive object is neither drawn nor hit.
// Sprites are resource paths resolved through SpriteCache; a missing sprite logs once
// and draws nothing (an Image without any sprite draws a plain `color` quad).
// Plain setters exist for every animated value so tweens are one-liners.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/backend/Backend.h"
#include "engine/scene/GameObject.h"

namespace engine {

struct Sprite;

// Whether a graphic is a pointer hit target: reads and assigns as a bool. Changes are
// counted, so that the hit test may keep its list of targets until one happens.
class RaycastFlag {
public:
    RaycastFlag(bool on = true) : _on(on) {}  // NOLINT(google-explicit-constructor): a bool
    RaycastFlag(const RaycastFlag&) = default;
    RaycastFlag& operator=(const RaycastFlag& other) { return *this = other._on; }
    RaycastFlag& operator=(bool on) {
        if (on != _on) ++_changes;
        _on = on;
        return *this;
    }
    operator bool() const { return _on; }  // NOLINT(google-explicit-constructor)
    [[nodiscard]] static uint64_t Changes() { return _changes; }

private:
    bool _on;
    static inline uint64_t _changes = 0;
};

class Graphic : public Component {
public:
    Color color = Color::White();
    RaycastFlag raycastTarget = true;

    [[nodiscard]] Color GetColor() const { return color; }
    void SetColor(Color c) { color = c; }
    void SetAlpha(float a) { color.a = a; }
    // Appends this graphic's draw commands (window pixels); `alpha` is the product of the
    // CanvasGroup alphas above it.
    virtual void Draw(DrawList& list, float alpha) const = 0;
    // Whether a screen point hits this graphic (inside its rectangle by default).
    [[nodiscard]] virtual bool HitTest(Vec2 screen) const;

protected:
    Graphic() = default;
    // A default flag set at construction, so that making one counts as no change.
    explicit Graphic(bool isRaycastTarget) : raycastTarget(isRaycastTarget) {}
    // The command with rect/rotation/pivot filled from the object's world transform.
    [[nodiscard]] DrawCommand BaseCommand(DrawCommand::Kind kind, float alpha) const;
};

class Image : public Graphic {
public:
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    float fillAmount = 1;
    bool fillOrigin = false;  // false: from left/bottom; true: from right/top
    bool preserveAspect = false;
    float pixelsPerUnitMultiplier = 1;  // Sliced: border scale

    // Sprite by resource path ("UI/FoZhu/201"; "Atlas/<atlas>/<name>" for an atlas entry).
    // "" clears it. A missing one logs once per path and the image then draws nothing.
    void SetSprite(const std::string& path);
    [[nodiscard]] const std::string& SpritePath() const { return _spritePath; }
    [[nodiscard]] bool HasSprite() const { return _sprite != nullptr; }
    [[nodiscard]] const Sprite* GetSprite() const { return _sprite; }
    void SetFillAmount(float amount);  // clamped to 0..1
    // Sets the rectangle's size to the sprite's native size (no-op without a sprite).
    void SetNativeSize();

    void Draw(DrawList& list, float alpha) const override;
    [[nodiscard]] std::shared_ptr<Component> Clone() const override { return CloneAs(*this); }

private:
    std::string _spritePath;
    const Sprite* _sprite = nullptr;  // owned by SpriteCache
    bool _missing = false;
};

// Shows a whole texture file (or a part of it, `uvRect` normalised with y up).
class RawImage : public Graphic {
public:
    Rect uvRect{0, 0, 1, 1};
    void SetTexture(const std::string& path);  // resource path; "" clears
    [[nodiscard]] const std::string& TexturePath() const { return _path; }
    [[nodiscard]] bool HasTexture() const { return !_file.empty(); }
    void SetNativeSize();
    void Draw(DrawList& list, float alpha) const override;
    [[nodiscard]] std::shared_ptr<Component> Clone() const override { return CloneAs(*this); }

private:
    std::string _path;
    std::string _file;
    Vec2 _native;
};

// Overflow, as the draw list carries it:
//   horizontal Wrap      lines break at the rectangle's width (DrawCommand::wrap), else only
//                        at "\n" and run past the rectangle's sides as aligned;
//   vertical Truncate    only the lines that fit the rectangle's height are emitted, whole
//                        lines, but never fewer than the first one; the runs of the
//                        command are cut at the end of the last line kept (no clip);
//   vertical Overflow    every line, aligned in the rectangle and running past it.
// Line breaking and sizes come from UiRuntime::MeasureText and the backends' WrapLines, so
// the draw list drops exactly the lines the renderer would have drawn outside.
class Text : public Graphic {
public:
    enum class HorizontalOverflow { Wrap, Overflow };
    enum class VerticalOverflow { Truncate, Overflow };

    float fontSize = 36;
    TextAlign alignment = TextAlign::UpperLeft;
    HorizontalOverflow horizontalOverflow = HorizontalOverflow::Wrap;
    VerticalOverflow verticalOverflow = VerticalOverflow::Truncate;
    float lineSpacing = 1;
    bool supportRichText = true;
    Color outlineColor = Color::Clear();
    float outlineWidth = 0;

    Text() : Graphic(false) {}
    [[nodiscard]] const std::string& GetText() const { return _text; }
    void SetText(std::string text);  // a size fitter above re-lays out
    // Font resource ("Font/<name>", see FontLibrary); "" is the default (CJK) font.
    void SetFont(const std::string& resource) { _font = resource; }
    [[nodiscard]] const std::string& Font() const { return _font; }
    void SetFontSize(float size) { fontSize = size; }

    // The text split into runs: `<color=#RRGGBB>` / `#RRGGBBAA` … `</color>` markup (nested
    // allowed) when rich text is on; a malformed tag stays literal text.
    [[nodiscard]] std::vector<TextRun> Runs() const;
    // The text without markup.
    [[nodiscard]] std::string PlainText() const;
    // Size the text needs (UI units) at the current width when wrapping, lines spaced by
    // lineSpacing.
    [[nodiscard]] Vec2 PreferredSize() const;

    void Draw(DrawList& list, float alpha) const override;
    [[nodiscard]] std::shared_ptr<Component> Clone() const override { return CloneAs(*this); }

private:
    // Byte length of `plain` that fits `h` pixels of height (truncation), cached per input.
    [[nodiscard]] size_t TruncatedBytes(const std::string& plain, const std::string& font, float px, float w,
                                        float h) const;
    struct TruncationCache {
        bool valid = false;
        std::string text, font;
        float px = 0, w = 0, h = 0, spacing = 0;
        bool wrap = false;
        size_t bytes = 0;
    };
    std::string _text;
    std::string _font;
    mutable TruncationCache _truncation;
};

// Parses `<color=…>` markup (exposed for tests and measurement).
[[nodiscard]] std::vector<TextRun> ParseRichText(const std::string& text, Color base);

// UTF-8 helpers shared by text widgets.
namespace Utf8 {
// Number of code points (invalid bytes count as one each).
[[nodiscard]] size_t Length(const std::string& s);
// Byte length of the last code point (0 for an empty string).
[[nodiscard]] size_t LastCharBytes(const std::string& s);
// Removes the last code point.
void PopBack(std::string& s);
}  // namespace Utf8

}  // namespace engine
