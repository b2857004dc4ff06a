// SvgResize: reads and rewrites the size of an SVG document's root element, so that vector
// art can be rasterised at exactly the size it is drawn without rasterising it first.
//
// The natural size is the root's width and height in pixels ("256", "256px"; other units
// or a missing attribute give none). SvgResizedTo returns the document with the root
// stretched to w x h: its own viewBox (or, without one, "0 0 <natural width> <natural
// height>") mapped onto w x h with preserveAspectRatio="none", so a 900 x 520 drawing
// rasterised at 450 x 260 fills it, and at 300 x 300 is squeezed as the draw would
// stretch it. Nothing else of the document changes. Pure text work, any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/Math.h"

namespace engine {

[[nodiscard]] std::optional<Vec2i> SvgNaturalSize(std::string_view svg);
// None when the root element cannot be found or the size is not positive.
[[nodiscard]] std::optional<std::string> SvgResizedTo(std::string_view svg, int w, int h);

}  // namespace engine
