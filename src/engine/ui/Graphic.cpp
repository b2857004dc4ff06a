#include "engine/ui/Graphic.h"

#include <algorithm>
#include <cmath>

#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/assets/FontLibrary.h"
#include "engine/assets/SpriteCache.h"
#include "engine/backend/BackendUtil.h"
#include "engine/scene/Transform.h"
#include "engine/ui/UiRuntime.h"

namespace engine {

namespace {
Color Mul(Color c, float a) { return {c.r, c.g, c.b, c.a * a}; }
}  // namespace

bool Graphic::HitTest(Vec2 screen) const {
    auto* rt = gameObject()->rectTransform();
    return rt && rt->ContainsScreenPoint(screen);
}

DrawCommand Graphic::BaseCommand(DrawCommand::Kind kind, float alpha) const {
    DrawCommand cmd;
    cmd.kind = kind;
    cmd.color = Mul(color, alpha);
    auto* rt = gameObject()->rectTransform();
    const Transform& t = gameObject()->transform();
    const Affine2& m = t.LocalToWorld();
    Vec2 p{m.tx, m.ty};
    Vec2 s = t.LossyScale();
    Rect r = rt ? rt->GetRect() : Rect{};
    cmd.rect = {p.x + r.x * s.x, p.y + r.y * s.y, r.w * s.x, r.h * s.y};
    cmd.pivot = p;
    cmd.rotationDegrees = t.WorldRotationZ();
    if (std::fabs(cmd.rotationDegrees) < 1e-4f) cmd.rotationDegrees = 0;
    return cmd;
}

// ---- Image ----

void Image::SetSprite(const std::string& path) {
    if (path == _spritePath && (_sprite || _missing)) return;
    _spritePath = path;
    _sprite = path.empty() ? nullptr : SpriteCache::Get(path);
    _missing = !path.empty() && !_sprite;
}

void Image::SetFillAmount(float amount) { fillAmount = std::clamp(amount, 0.f, 1.f); }

void Image::SetNativeSize() {
    auto* rt = gameObject() ? gameObject()->rectTransform() : nullptr;
    if (!_sprite || !rt) return;
    rt->SetAnchorMax(rt->AnchorMin());
    rt->SetSizeDelta(_sprite->nativeSize);
}

void Image::Draw(DrawList& list, float alpha) const {
    if (_missing) return;
    DrawCommand cmd = BaseCommand(DrawCommand::Kind::Image, alpha);
    if (cmd.color.a <= 0) return;
    cmd.imageType = type;
    cmd.fillMethod = fillMethod;
    cmd.fillAmount = std::clamp(fillAmount, 0.f, 1.f);
    cmd.fillOrigin = fillOrigin;
    if (_sprite) {
        cmd.texture = _sprite->file;
        cmd.source = _sprite->rect;
        for (int i = 0; i < 4; ++i) cmd.border[i] = _sprite->border[i];
        float mult = pixelsPerUnitMultiplier > 0 ? pixelsPerUnitMultiplier : 1;
        cmd.borderScale = gameObject()->transform().LossyScale().x / mult;
        if (type == ImageType::Sliced && !_sprite->HasBorder()) cmd.imageType = ImageType::Simple;
        if (preserveAspect && type != ImageType::Sliced && _sprite->nativeSize.x > 0 && _sprite->nativeSize.y > 0) {
            float aspect = _sprite->nativeSize.x / _sprite->nativeSize.y;
            Rect& r = cmd.rect;
            if (r.h > 0 && r.w / r.h > aspect) {
                float w = r.h * aspect;
                r.x += (r.w - w) / 2;
                r.w = w;
            } else if (aspect > 0) {
                float h = r.w / aspect;
                r.y += (r.h - h) / 2;
                r.h = h;
            }
        }
    }
    list.commands.push_back(std::move(cmd));
}

// ---- RawImage ----

void RawImage::SetTexture(const std::string& path) {
    if (path == _path) return;
    _path = path;
    _file.clear();
    _native = {};
    if (path.empty()) return;
    if (const Sprite* s = SpriteCache::Get(path)) {
        _file = s->file;
        _native = s->nativeSize;
    }
}

void RawImage::SetNativeSize() {
    auto* rt = gameObject() ? gameObject()->rectTransform() : nullptr;
    if (_file.empty() || !rt) return;
    rt->SetAnchorMax(rt->AnchorMin());
    rt->SetSizeDelta(_native);
}

void RawImage::Draw(DrawList& list, float alpha) const {
    if (!_path.empty() && _file.empty()) return;
    DrawCommand cmd = BaseCommand(DrawCommand::Kind::Image, alpha);
    if (cmd.color.a <= 0) return;
    cmd.texture = _file;
    if (!_file.empty() && !(uvRect == Rect{0, 0, 1, 1})) {
        // uvRect is y up; the source rectangle is y down in texture pixels.
        cmd.source = {uvRect.x * _native.x, (1 - uvRect.y - uvRect.h) * _native.y, uvRect.w * _native.x,
                      uvRect.h * _native.y};
    }
    list.commands.push_back(std::move(cmd));
}

// ---- Text ----

namespace {
bool ParseHexColor(const std::string& hex, Color& out) {
    if (hex.size() != 7 && hex.size() != 9) return false;
    if (hex[0] != '#') return false;
    unsigned v[4] = {0, 0, 0, 255};
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        unsigned byte = 0;
        for (size_t k = 1; k <= 2; ++k) {
            char ch = hex[i + k];
            byte <<= 4;
            if (ch >= '0' && ch <= '9') byte |= static_cast<unsigned>(ch - '0');
            else if (ch >= 'a' && ch <= 'f') byte |= static_cast<unsigned>(ch - 'a' + 10);
            else if (ch >= 'A' && ch <= 'F') byte |= static_cast<unsigned>(ch - 'A' + 10);
            else return false;
        }
        v[i / 2] = byte;
    }
    out = {v[0] / 255.f, v[1] / 255.f, v[2] / 255.f, v[3] / 255.f};
    return true;
}
}  // namespace

std::vector<TextRun> ParseRichText(const std::string& text, Color base) {
    std::vector<TextRun> runs;
    std::vector<Color> stack{base};
    std::string cur;
    auto flush = [&] {
        if (cur.empty()) return;
        if (!runs.empty() && runs.back().color == stack.back()) runs.back().text += cur;
        else runs.push_back({cur, stack.back()});
        cur.clear();
    };
    size_t i = 0;
    while (i < text.size()) {
        if (text.compare(i, 7, "<color=") == 0) {
            size_t close = text.find('>', i);
            Color c;
            if (close != std::string::npos) {
                std::string value = text.substr(i + 7, close - i - 7);
                if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                    value.back() == value.front())
                    value = value.substr(1, value.size() - 2);
                if (ParseHexColor(value, c)) {
                    flush();
                    stack.push_back(c);
                    i = close + 1;
                    continue;
                }
            }
        } else if (text.compare(i, 8, "</color>") == 0 && stack.size() > 1) {
            flush();
            stack.pop_back();
            i += 8;
            continue;
        }
        cur += text[i++];
    }
    flush();
    return runs;
}

void Text::SetText(std::string text) {
    if (text == _text) return;
    _text = std::move(text);
    if (gameObject()) gameObject()->MarkLayoutDirty();
}

std::vector<TextRun> Text::Runs() const {
    if (!supportRichText) return _text.empty() ? std::vector<TextRun>{} : std::vector<TextRun>{{_text, color}};
    return ParseRichText(_text, color);
}

std::string Text::PlainText() const {
    std::string out;
    for (const auto& r : Runs()) out += r.text;
    return out;
}

Vec2 Text::PreferredSize() const {
    float wrap = 0;
    if (horizontalOverflow == HorizontalOverflow::Wrap)
        if (auto* rt = gameObject() ? gameObject()->rectTransform() : nullptr) wrap = rt->GetRect().w;
    // Measured at the pixel size it is drawn at, then brought back to UI units: hinting
    // makes small type relatively wider, and a label measured at the reference size would
    // run into its neighbour on a small screen.
    float scale = gameObject() ? gameObject()->transform().LossyScale().y : 1;
    if (!(scale > 1e-4f)) scale = 1;
    Vec2 size =
        UiRuntime::MeasureText(FontLibrary::Resolve(_font), fontSize * scale, PlainText(), wrap * scale) / scale;
    // Measurers report single-spaced lines; the renderer spaces them by lineSpacing.
    size.y *= lineSpacing > 0 ? lineSpacing : 1;
    return size;
}

size_t Text::TruncatedBytes(const std::string& plain, const std::string& font, float px, float w, float h) const {
    TruncationCache& c = _truncation;
    if (c.valid && c.text == plain && c.font == font && c.px == px && c.w == w && c.h == h &&
        c.spacing == lineSpacing && c.wrap == (horizontalOverflow == HorizontalOverflow::Wrap))
        return c.bytes;
    c = {true, plain, font, px, w, h, lineSpacing, horizontalOverflow == HorizontalOverflow::Wrap, plain.size()};
    const float wrapWidth = c.wrap ? w : 0;
    const float lineHeight = UiRuntime::MeasureText(font, px, "A", 0).y * (lineSpacing > 0 ? lineSpacing : 1);
    if (lineHeight <= 0) return c.bytes;
    // At least the first line always shows: a label a little shorter than its font is a
    // layout slip, and an empty label would hide it.
    const size_t maxLines = std::max<size_t>(1, static_cast<size_t>(std::floor(h / lineHeight + 1e-3f)));
    // One measurement settles the common case of a short label: no line wider than the
    // rectangle means no wrapping, so only its explicit lines count.
    Vec2 unwrapped = UiRuntime::MeasureText(font, px, plain, 0);
    size_t explicitLines = 1 + static_cast<size_t>(std::count(plain.begin(), plain.end(), '\n'));
    if ((wrapWidth <= 0 || unwrapped.x <= wrapWidth) && explicitLines <= maxLines) return c.bytes;
    auto width = [&](std::string_view piece) { return UiRuntime::MeasureText(font, px, std::string(piece), 0).x; };
    auto lines = WrapLines(plain, wrapWidth, width);
    if (lines.size() > maxLines) c.bytes = lines[maxLines - 1].second;
    return c.bytes;
}

void Text::Draw(DrawList& list, float alpha) const {
    if (_text.empty()) return;
    DrawCommand cmd = BaseCommand(DrawCommand::Kind::Text, alpha);
    // The runs carry the text's colours (its own and rich-text ones); the command's colour
    // multiplies them when drawn, so it carries only the fade. Putting the colour in both
    // drew every coloured label in its colour squared and faded it twice as fast.
    cmd.color = Color{1, 1, 1, alpha};
    cmd.runs = Runs();
    cmd.font = FontLibrary::Resolve(_font);
    cmd.fontSize = fontSize * gameObject()->transform().LossyScale().y;
    if (verticalOverflow == VerticalOverflow::Truncate) {
        // Lines that do not fit the rectangle's height are dropped here, in whole lines,
        // with the same line breaking and measurement the renderer uses.
        std::string plain;
        for (const auto& r : cmd.runs) plain += r.text;
        size_t keep = TruncatedBytes(plain, cmd.font, cmd.fontSize, cmd.rect.w, cmd.rect.h);
        if (keep < plain.size()) {
            std::vector<TextRun> cut;
            size_t at = 0;
            for (auto& r : cmd.runs) {
                if (at >= keep) break;
                if (at + r.text.size() > keep) r.text.resize(keep - at);
                at += r.text.size();
                cut.push_back(std::move(r));
            }
            cmd.runs = std::move(cut);
            if (cmd.runs.empty()) return;
        }
    }
    cmd.align = alignment;
    cmd.wrap = horizontalOverflow == HorizontalOverflow::Wrap;
    cmd.lineSpacing = lineSpacing;
    cmd.outlineColor = outlineColor;  // faded with the text by the command's alpha
    cmd.outlineWidth = outlineWidth * gameObject()->transform().LossyScale().y;
    list.commands.push_back(std::move(cmd));
}

// ---- Utf8 ----

namespace Utf8 {
size_t Length(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

size_t LastCharBytes(const std::string& s) {
    if (s.empty()) return 0;
    size_t i = s.size();
    size_t n = 0;
    // Step back over continuation bytes (at most 3) to the lead byte.
    while (i > 0 && n < 4) {
        --i;
        ++n;
        unsigned char c = static_cast<unsigned char>(s[i]);
        if ((c & 0xC0) != 0x80) {
            size_t expect = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
            return expect == n ? n : 1;  // a broken sequence goes byte by byte
        }
    }
    return 1;
}

void PopBack(std::string& s) { s.resize(s.size() - LastCharBytes(s)); }
}  // namespace Utf8

}  // namespace engine
