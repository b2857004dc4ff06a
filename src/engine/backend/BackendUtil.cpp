/*
 * Pure calculations with no state kept between calls; the WAV reader alone touches the outside
 * world, through a file. Wrapping is layered: DecodeUtf8 steps through the text, Segments cuts a
 * paragraph into unbreakable pieces, KeepPunctuationWithItsText joins those that may not be
 * parted, and WrapLines fills lines with them by asking `measure` for widths. Offsets are bytes
 * into the full text at each stage, so ranges pass between the steps unchanged. The window
 * functions work on plain rectangles and leave applying the result to the caller.
 */
#include "engine/backend/BackendUtil.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>

namespace engine {

// Needs `pos` < text.size(), as the first byte is read unchecked. `pos` moves forward on every
// path, which is what lets callers loop on it.
char32_t DecodeUtf8(std::string_view text, size_t& pos) {
    const auto c = static_cast<unsigned char>(text[pos]);
    if (c < 0x80) {
        ++pos;
        return c;
    }
    // The lead byte's high bits give the number of continuation bytes: 0xE4 >> 4 is 0xE, so two
    // follow. A stray continuation byte matches no pattern and gives -1.
    const int extra = (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xe ? 2 : (c >> 3) == 0x1e ? 3 : -1;
    if (extra < 0 || pos + static_cast<size_t>(extra) >= text.size()) {
        ++pos;
        return 0xFFFD;
    }
    // Each extra byte costs the lead byte one payload bit. E4 B8 AD: 0xE4 & 0x0F = 4, then (4 <<
    // 6) | 0x38 = 0x138, then (0x138 << 6) | 0x2D = U+4E2D.
    char32_t cp = c & (0x3f >> extra);
    for (int i = 1; i <= extra; ++i) {
        const auto cc = static_cast<unsigned char>(text[pos + static_cast<size_t>(i)]);
        if ((cc & 0xc0) != 0x80) {
            // Skips the lead byte alone, so the byte that broke the sequence is decoded afresh: E4
            // 41 gives U+FFFD, then "A".
            ++pos;
            return 0xFFFD;
        }
        cp = (cp << 6) | (cc & 0x3f);
    }
    pos += static_cast<size_t>(extra) + 1;
    return cp;
}

// Segments makes each of these characters a piece of its own. Curly quotes and "…" are outside the
// ranges and count as word characters, so after a CJK character only NoLineStart holds them to it.
bool IsCjk(char32_t cp) {
    return (cp >= 0x1100 && cp <= 0x11ff) || (cp >= 0x2e80 && cp <= 0x9fff) || (cp >= 0xa960 && cp <= 0xa97f) ||
           (cp >= 0xac00 && cp <= 0xd7ff) || (cp >= 0xf900 && cp <= 0xfaff) || (cp >= 0xfe30 && cp <= 0xfe4f) ||
           (cp >= 0xff00 && cp <= 0xffef) || (cp >= 0x20000 && cp <= 0x3ffff);
}

namespace {

// Closing marks never start a line and opening marks never end one, as in any Chinese or
// Japanese book: "，" stays on the line of the word before it, "《" goes down with the
// title after it.
bool NoLineStart(char32_t cp) {
    switch (cp) {
        case 0x3001:
        case 0x3002:
        case 0xFF0C:
        case 0xFF0E:
        case 0xFF1A:
        case 0xFF1B:
        case 0xFF1F:
        case 0xFF01:
        case 0xFF09:
        case 0xFF3D:
        case 0xFF5D:
        case 0xFF05:
        case 0x3009:
        case 0x300B:
        case 0x300D:
        case 0x300F:
        case 0x3011:
        case 0x3015:
        case 0x3017:
        case 0x2019:
        case 0x201D:
        case 0x2026:
        case 0x30FC: return true;
        default: return false;
    }
}

bool NoLineEnd(char32_t cp) {
    switch (cp) {
        case 0xFF08:
        case 0xFF3B:
        case 0xFF5B:
        case 0x3008:
        case 0x300A:
        case 0x300C:
        case 0x300E:
        case 0x3010:
        case 0x3014:
        case 0x3016:
        case 0x2018:
        case 0x201C: return true;
        default: return false;
    }
}

// The last code point of text[begin, end).
char32_t LastCodePoint(std::string_view text, size_t begin, size_t end) {
    // Walks back over continuation bytes (10xxxxxx) to the lead byte, but not before `begin`, even
    // when the range holds nothing else.
    size_t at = end;
    while (at > begin + 1 && (static_cast<unsigned char>(text[at - 1]) & 0xC0) == 0x80) --at;
    if (at > begin) --at;
    return DecodeUtf8(text.substr(0, end), at);
}

// Joins a segment that starts with a closing mark to the one before it, and one that
// follows an opening mark to that mark's segment.
std::vector<std::pair<size_t, size_t>> KeepPunctuationWithItsText(
    std::string_view text, const std::vector<std::pair<size_t, size_t>>& segments) {
    std::vector<std::pair<size_t, size_t>> out;
    out.reserve(segments.size());
    for (auto [begin, end] : segments) {
        if (!out.empty()) {
            size_t at = begin;
            const char32_t first = DecodeUtf8(text.substr(0, end), at);
            // Compares with the piece as joined so far, so joins chain: "《", "书", "》", "，" at
            // three bytes each become the single range (0, 12). Both ranges must be non-empty,
            // which Segments ensures.
            if (NoLineStart(first) || NoLineEnd(LastCodePoint(text, out.back().first, out.back().second))) {
                out.back().second = end;
                continue;
            }
        }
        out.emplace_back(begin, end);
    }
    return out;
}

// Pieces of one paragraph that must stay together: a word with its trailing spaces, or a
// single CJK character, with the punctuation that may not be parted from it.
std::vector<std::pair<size_t, size_t>> Segments(std::string_view text, size_t begin, size_t end) {
    std::vector<std::pair<size_t, size_t>> out;
    size_t pos = begin;
    size_t segStart = begin;
    bool inSpaces = false;
    while (pos < end) {
        size_t start = pos;
        // Cutting the view at `end` keeps offsets relative to the whole text while a broken
        // sequence cannot read into the next paragraph.
        char32_t cp = DecodeUtf8(text.substr(0, end), pos);
        if (IsCjk(cp)) {
            // Closes the word pending before the character: "ab中" gives (0, 2) and (2, 5).
            if (start > segStart) out.emplace_back(segStart, start);
            out.emplace_back(start, pos);
            segStart = pos;
            inSpaces = false;
        } else if (cp == ' ') {
            inSpaces = true;
        } else if (inSpaces) {
            // Spaces after a CJK character belong to it, so no line starts with them.
            bool onlySpaces = text.substr(segStart, start - segStart).find_first_not_of(' ') == std::string_view::npos;
            // "中 ab" gives (0, 4) and (4, 6). The second test makes sure the spaces directly
            // follow the last piece.
            if (onlySpaces && !out.empty() && out.back().second == segStart) {
                out.back().second = start;
            } else {
                out.emplace_back(segStart, start);
            }
            segStart = start;
            inSpaces = false;
        }
    }
    if (end > segStart) out.emplace_back(segStart, end);
    return KeepPunctuationWithItsText(text, out);
}

// Strips ASCII spaces only; the full-width space U+3000 counts as a CJK character and keeps its
// width.
size_t TrimTrailingSpaces(std::string_view text, size_t begin, size_t end) {
    while (end > begin && text[end - 1] == ' ') --end;
    return end;
}

}  // namespace

std::vector<std::pair<size_t, size_t>> WrapLines(std::string_view text, float maxWidth,
                                                 const std::function<float(std::string_view)>& measure) {
    std::vector<std::pair<size_t, size_t>> lines;
    size_t paraStart = 0;
    while (true) {
        size_t nl = text.find('\n', paraStart);
        size_t paraEnd = nl == std::string_view::npos ? text.size() : nl;
        if (maxWidth <= 0) {
            lines.emplace_back(paraStart, paraEnd);
        } else {
            // lineEnd == lineStart means nothing has been placed on the current line yet.
            size_t lineStart = paraStart;
            size_t lineEnd = paraStart;
            for (auto [segBegin, segEnd] : Segments(text, paraStart, paraEnd)) {
                // Spaces at the end do not count towards the width. With one unit per character
                // and maxWidth 5, "ab cd ef" measures "ab cd" as 5 and fits, then "ef" overflows,
                // giving (0, 5) and (6, 8).
                size_t candEnd = TrimTrailingSpaces(text, lineStart, segEnd);
                if (measure(text.substr(lineStart, candEnd - lineStart)) <= maxWidth) {
                    lineEnd = segEnd;
                    continue;
                }
                // Without this test, a too-wide piece at the start of a line would emit an empty
                // line before it.
                if (lineEnd > lineStart) {
                    lines.emplace_back(lineStart, TrimTrailingSpaces(text, lineStart, lineEnd));
                    lineStart = segBegin;
                }
                // The segment alone may still be too wide: cut it between characters.
                size_t pos = lineStart;
                size_t lastFit = lineStart;
                while (pos < segEnd) {
                    size_t next = pos;
                    (void)DecodeUtf8(text.substr(0, segEnd), next);
                    size_t trimmed = TrimTrailingSpaces(text, lineStart, next);
                    // lastFit > lineStart leaves at least one character on each line, even when
                    // that character alone exceeds maxWidth. "abcdefg" at width 3 gives (0, 3),
                    // (3, 6) and leaves "g" open for the next piece.
                    if (measure(text.substr(lineStart, trimmed - lineStart)) > maxWidth && lastFit > lineStart) {
                        lines.emplace_back(lineStart, TrimTrailingSpaces(text, lineStart, lastFit));
                        lineStart = lastFit;
                    }
                    lastFit = next;
                    pos = next;
                }
                lineEnd = segEnd;
            }
            // Also runs for an empty paragraph, so blank lines survive: "a\n\nb" gives (0, 1), (2,
            // 2), (3, 4), and empty text gives one empty line.
            lines.emplace_back(lineStart,
                               TrimTrailingSpaces(text, lineStart, lineEnd > lineStart ? lineEnd : lineStart));
        }
        if (nl == std::string_view::npos) break;
        paraStart = nl + 1;
    }
    return lines;
}

std::optional<double> WavDurationSeconds(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    char header[12];
    if (!in.read(header, 12) || std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0) {
        return std::nullopt;
    }
    // Zero also means that no "fmt " chunk has been read, so data coming before it yields none and
    // the division below never sees zero.
    uint32_t byteRate = 0;
    while (true) {
        unsigned char chunk[8];
        if (!in.read(reinterpret_cast<char*>(chunk), 8)) return std::nullopt;
        // Sizes are little-endian. The top byte is widened to unsigned first, because shifting it
        // as an int could reach the sign bit.
        uint32_t size = chunk[4] | (chunk[5] << 8) | (chunk[6] << 16) | (static_cast<uint32_t>(chunk[7]) << 24);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            unsigned char fmt[16];
            if (size < 16 || !in.read(reinterpret_cast<char*>(fmt), 16)) return std::nullopt;
            byteRate = fmt[8] | (fmt[9] << 8) | (fmt[10] << 16) | (static_cast<uint32_t>(fmt[11]) << 24);
            // Skips any extension of the format chunk, plus the pad byte that follows an odd-sized
            // chunk: size 18 skips 2 more bytes.
            in.seekg(static_cast<std::streamoff>(size - 16 + (size & 1)), std::ios::cur);
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (byteRate == 0) return std::nullopt;
            // Uses the size the header declares, without reading the samples: 88200 bytes at 44100
            // bytes per second is 2 seconds.
            return static_cast<double>(size) / byteRate;
        } else {
            in.seekg(static_cast<std::streamoff>(size + (size & 1)), std::ios::cur);
        }
        if (!in) return std::nullopt;
    }
}

WindowBounds FitPortraitWindow(const WindowBounds& usable, int titleBar) {
    titleBar = std::max(0, titleBar);
    int h = usable.h - titleBar;
    // A 1920x1080 area with a 28-point title bar gives h = 1052, w = 592 (591.75 rounded) and x =
    // 664.
    int w = static_cast<int>(std::lround(h * 9.0 / 16.0));
    if (w > usable.w) {  // a display narrower than 9:16 of its height
        w = usable.w;
        h = static_cast<int>(std::lround(w * 16.0 / 9.0));
    }
    // The minimum comes last and wins over the area's size; a window wider than the area then
    // overhangs both sides equally.
    w = std::max(w, kMinWindowWidth);
    h = std::max(h, kMinWindowHeight);
    return {usable.x + (usable.w - w) / 2, usable.y + titleBar, w, h};
}

std::optional<WindowBounds> PlaceRestoredWindow(const WindowBounds& saved,
                                                const std::vector<WindowBounds>& usableAreas) {
    if (saved.w <= 0 || saved.h <= 0) return std::nullopt;
    // What can be grabbed: the strip just under the title bar, at least this much of it.
    constexpr int kGrabWidth = 100, kGrabHeight = 40;
    auto overlap = [](int a0, int a1, int b0, int b1) { return std::max(0, std::min(a1, b1) - std::max(a0, b0)); };
    const WindowBounds* best = nullptr;
    long bestArea = -1;
    for (const WindowBounds& area : usableAreas) {
        const int stripW = overlap(saved.x, saved.x + saved.w, area.x, area.x + area.w);
        const int stripH = overlap(saved.y, saved.y + std::min(saved.h, kGrabHeight), area.y, area.y + area.h);
        // A window narrower than kGrabWidth has to show its full width instead. On an area
        // spanning 0 to 1920, x = 1850 with w = 540 shows only 70 and is passed over.
        if (stripW < std::min(kGrabWidth, saved.w) || stripH <= 0) continue;
        const long shown = static_cast<long>(stripW) * overlap(saved.y, saved.y + saved.h, area.y, area.y + area.h);
        // The strip decides whether a display qualifies, the whole visible area which one wins; a
        // tie keeps the earlier display.
        if (shown > bestArea) {
            bestArea = shown;
            best = &area;
        }
    }
    if (!best) return std::nullopt;
    WindowBounds placed = saved;
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires.
    placed.w = std::clamp(placed.w, kMinWindowWidth, std::max(kMinWindowWidth, best->w));
    placed.h = std::clamp(placed.h, kMinWindowHeight, std::max(kMinWindowHeight, best->h));
    // Position follows size because it depends on the clamped width: x = 1700 with w = 540 on 0 to
    // 1920 moves to 1380. A window larger than the area lines up with its left and top edges.
    placed.x = std::clamp(placed.x, best->x, std::max(best->x, best->x + best->w - placed.w));
    placed.y = std::clamp(placed.y, best->y, std::max(best->y, best->y + best->h - placed.h));
    return placed;
}

}  // namespace engine
