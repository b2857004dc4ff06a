/*
 * Finds the root svg tag by a small hand-written scan and reads or rewrites only that tag, without
 * parsing the rest of the document. FindRoot records where the tag and each attribute lie.
 * SvgNaturalSize turns two of those values into pixels through Pixels, and SvgResizedTo uses the
 * offsets to copy the text around the attributes it replaces. Nothing is kept between calls, and a
 * root that cannot be read gives nullopt instead of a guess.
 */
#include "engine/backend/SvgResize.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <vector>

namespace engine {
namespace {

// The views point into the document passed to FindRoot, so they are valid only as long as that
// text.
struct Attribute {
    std::string_view name;
    std::string_view value;
    size_t begin = 0, end = 0;  // the whole `name="value"`, offsets into the document
};

struct RootTag {
    size_t begin = 0;  // '<'
    size_t attrs = 0;  // just after "<svg"
    size_t close = 0;  // the '>' (or "/>") ending the tag
    std::vector<Attribute> attributes;
};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Scans forward for the first "<svg" outside a comment, then reads attributes until '>' or '/'. A
// missing quote, an attribute without '=' or a text that ends inside the tag gives nullopt.
std::optional<RootTag> FindRoot(std::string_view s) {
    size_t at = 0;
    for (;;) {
        at = s.find('<', at);
        if (at == std::string_view::npos) return std::nullopt;
        if (s.substr(at, 4) == "<!--") {  // a comment may mention an <svg> of its own
            at = s.find("-->", at + 4);
            if (at == std::string_view::npos) return std::nullopt;
            // `at` now stands on "-->", which holds no '<', so the next search continues behind
            // the comment.
            continue;
        }
        // The character after the name must end it, otherwise a longer element name that begins
        // with "svg" would be taken for the root.
        const size_t after = at + 4;
        if (s.substr(at, 4) == "<svg" && after < s.size() &&
            (IsSpace(s[after]) || s[after] == '>' || s[after] == '/')) {
            break;
        }
        at = at + 1;
    }
    RootTag tag;
    tag.begin = at;
    tag.attrs = at + 4;
    size_t i = tag.attrs;
    while (i < s.size()) {
        while (i < s.size() && IsSpace(s[i])) ++i;
        if (i >= s.size()) return std::nullopt;
        if (s[i] == '>' || s[i] == '/') {
            tag.close = i;
            return tag;
        }
        Attribute a;
        a.begin = i;
        while (i < s.size() && !IsSpace(s[i]) && s[i] != '=' && s[i] != '>' && s[i] != '/') ++i;
        a.name = s.substr(a.begin, i - a.begin);
        while (i < s.size() && IsSpace(s[i])) ++i;
        if (i >= s.size() || s[i] != '=') return std::nullopt;  // SVG attributes always have values
        ++i;
        while (i < s.size() && IsSpace(s[i])) ++i;
        if (i >= s.size() || (s[i] != '"' && s[i] != '\'')) return std::nullopt;
        const char quote = s[i++];
        const size_t valueBegin = i;
        while (i < s.size() && s[i] != quote) ++i;
        if (i >= s.size()) return std::nullopt;
        a.value = s.substr(valueBegin, i - valueBegin);
        // Steps over the closing quote, so [begin, end) can be copied as one complete attribute.
        a.end = ++i;
        tag.attributes.push_back(a);
    }
    return std::nullopt;
}

const Attribute* Find(const RootTag& tag, std::string_view name) {
    for (const auto& a : tag.attributes) {
        if (a.name == name) return &a;
    }
    return nullptr;
}

// A length in pixels: a number, optionally followed by "px".
std::optional<double> Pixels(std::string_view v) {
    while (!v.empty() && IsSpace(v.front())) v.remove_prefix(1);
    while (!v.empty() && IsSpace(v.back())) v.remove_suffix(1);
    // The size test leaves a bare "px" as it is; it then fails as a number.
    if (v.size() > 2 && v.substr(v.size() - 2) == "px") v.remove_suffix(2);
    double out = 0;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
    // The number must use up the whole text: "256" passes, while "10mm" stops at "mm" and is
    // refused. Writing !(out > 0) also refuses NaN.
    if (ec != std::errc() || end != v.data() + v.size() || !(out > 0) || !std::isfinite(out)) return std::nullopt;
    return out;
}

}  // namespace

// Rounds up, after taking off 1e-6 so that a tiny excess does not add a pixel: 256.5 gives 257,
// 256.0000001 gives 256 and 0.3 gives 1.
std::optional<Vec2i> SvgNaturalSize(std::string_view svg) {
    auto tag = FindRoot(svg);
    if (!tag) return std::nullopt;
    const Attribute* w = Find(*tag, "width");
    const Attribute* h = Find(*tag, "height");
    if (w == nullptr || h == nullptr) return std::nullopt;
    auto pw = Pixels(w->value), ph = Pixels(h->value);
    // The upper limit also keeps the conversion to int below in range.
    if (!pw || !ph || *pw > 1e6 || *ph > 1e6) return std::nullopt;
    // As the rasteriser sizes a natural raster: whole pixels, at least one.
    return Vec2i{std::max(1, static_cast<int>(std::ceil(*pw - 1e-6))),
                 std::max(1, static_cast<int>(std::ceil(*ph - 1e-6)))};
}

// Rebuilds the tag from its parts. For 450 x 260, a root with only width="900" height="520"
// becomes one with viewBox="0 0 900 520" width="450" height="260" preserveAspectRatio="none".
std::optional<std::string> SvgResizedTo(std::string_view svg, int w, int h) {
    if (w <= 0 || h <= 0) return std::nullopt;
    auto tag = FindRoot(svg);
    if (!tag) return std::nullopt;
    std::string viewBox;
    // Without a viewBox the old size is the only record of the drawing's coordinate range, so it
    // must be readable before it is replaced.
    if (Find(*tag, "viewBox") == nullptr) {
        const Attribute* nw = Find(*tag, "width");
        const Attribute* nh = Find(*tag, "height");
        auto pw = nw ? Pixels(nw->value) : std::nullopt;
        auto ph = nh ? Pixels(nh->value) : std::nullopt;
        if (!pw || !ph) return std::nullopt;
        viewBox = " viewBox=\"0 0 " + std::string(nw->value) + " " + std::string(nh->value) + "\"";
    }
    std::string out;
    out.reserve(svg.size() + 80);
    out.append(svg.substr(0, tag->attrs));
    for (const auto& a : tag->attributes) {
        // These three are written anew below; keeping the old ones would give the tag duplicate
        // attributes.
        if (a.name == "width" || a.name == "height" || a.name == "preserveAspectRatio") continue;
        out += ' ';
        out.append(svg.substr(a.begin, a.end - a.begin));
    }
    out += viewBox;
    out += " width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) + "\" preserveAspectRatio=\"none\"";
    // Starts at the '>' or '/', so a self-closing root stays self-closing and the content follows
    // unchanged.
    out.append(svg.substr(tag->close));
    return out;
}

}  // namespace engine
