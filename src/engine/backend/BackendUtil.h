// Helpers shared by the backends: UTF-8 decoding, line breaking, window placement and
// WAV durations.
//
// Line breaking follows the rules both drivers need: explicit "\n" always breaks; a line
// may break after a space or between any two CJK characters (CJK text has no spaces);
// a word wider than the line breaks between characters; a closing mark ("，", "。", "》",
// "”", …) never starts a line and an opening mark ("《", "“", …) never ends one. No allocation of SDL types: the
// width of a piece comes from the caller's `measure`, in pixels.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/backend/Backend.h"

namespace engine {

// Decodes the code point at `text[pos]` and advances `pos`; malformed bytes decode as
// U+FFFD one byte at a time.
[[nodiscard]] char32_t DecodeUtf8(std::string_view text, size_t& pos);
// Han, kana, hangul, CJK punctuation and full-width forms.
[[nodiscard]] bool IsCjk(char32_t codePoint);

// Byte ranges [first, second) of `text`, one per line, without the "\n" and without
// trailing spaces at a wrap. `maxWidth` <= 0 breaks only at "\n".
[[nodiscard]] std::vector<std::pair<size_t, size_t>> WrapLines(std::string_view text, float maxWidth,
                                                               const std::function<float(std::string_view)>& measure);

// The smallest window the game's portrait layout is made for.
inline constexpr int kMinWindowWidth = 360;
inline constexpr int kMinWindowHeight = 640;

// The first window on a display whose usable area (desktop minus panels) is `usable`:
// the usable height less the title bar (`titleBar` points) at 9:16, narrower when the
// area is, never below the minimum, centred horizontally, its title bar at the top.
[[nodiscard]] WindowBounds FitPortraitWindow(const WindowBounds& usable, int titleBar);
// A remembered window put back on the display whose usable area it overlaps most: none
// when its top strip (where the title bar is grabbed) shows on no display (a monitor
// unplugged since); else clamped to the minimum, to that area's size, and inside it.
[[nodiscard]] std::optional<WindowBounds> PlaceRestoredWindow(const WindowBounds& saved,
                                                              const std::vector<WindowBounds>& usableAreas);

// Duration in seconds of a RIFF/WAVE file from its header; none when unreadable.
[[nodiscard]] std::optional<double> WavDurationSeconds(const std::string& file);

}  // namespace engine
