#include "engine/backend/BackendUtil.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>

namespace engine {

char32_t DecodeUtf8(std::string_view text, size_t& pos) {
    const auto c = static_cast<unsigned char>(text[pos]);
    if (c < 0x80) {
        ++pos;
        return c;
    }
    const int extra = (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xe ? 2 : (c >> 3) == 0x1e ? 3 : -1;
    if (extra < 0 || pos + static_cast<size_t>(extra) >= text.size()) {
        ++pos;
        return 0xFFFD;
    }
    char32_t cp = c & (0x3f >> extra);
    for (int i = 1; i <= extra; ++i) {
        const auto cc = static_cast<unsigned char>(text[pos + static_cast<size_t>(i)]);
        if ((cc & 0xc0) != 0x80) {
            ++pos;
            return 0xFFFD;
        }
        cp = (cp << 6) | (cc & 0x3f);
    }
    pos += static_cast<size_t>(extra) + 1;
    return cp;
}

bool IsCjk(char32_t cp) {
    return (cp >= 0x1100 && cp <= 0x11ff) || (cp >= 0x2e80 && cp <= 0x9fff) || (cp >= 0xa960 && cp <= 0xa97f) ||
           (cp >= 0xac00 && cp <= 0xd7ff) || (cp >= 0xf900 && cp <= 0xfaff) || (cp >= 0xfe30 && cp <= 0xfe4f) ||
           (cp >= 0xff00 && cp <= 0xffef) || (cp >= 0x20000 && cp <= 0x3ffff);
}

namespace {

// Pieces of one paragraph that must stay together: a word with its trailing spaces, or a
// single CJK character.
std::vector<std::pair<size_t, size_t>> Segments(std::string_view text, size_t begin, size_t end) {
    std::vector<std::pair<size_t, size_t>> out;
    size_t pos = begin;
    size_t segStart = begin;
    bool inSpaces = false;
    while (pos < end) {
        size_t start = pos;
        char32_t cp = DecodeUtf8(text.substr(0, end), pos);
        if (IsCjk(cp)) {
            if (start > segStart) out.emplace_back(segStart, start);
            out.emplace_back(start, pos);
            segStart = pos;
            inSpaces = false;
        } else if (cp == ' ') {
            inSpaces = true;
        } else if (inSpaces) {
            // Spaces after a CJK character belong to it, so no line starts with them.
            bool onlySpaces = text.substr(segStart, start - segStart).find_first_not_of(' ') == std::string_view::npos;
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
    return out;
}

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
            size_t lineStart = paraStart;
            size_t lineEnd = paraStart;
            for (auto [segBegin, segEnd] : Segments(text, paraStart, paraEnd)) {
                size_t candEnd = TrimTrailingSpaces(text, lineStart, segEnd);
                if (measure(text.substr(lineStart, candEnd - lineStart)) <= maxWidth) {
                    lineEnd = segEnd;
                    continue;
                }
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
                    if (measure(text.substr(lineStart, trimmed - lineStart)) > maxWidth && lastFit > lineStart) {
                        lines.emplace_back(lineStart, TrimTrailingSpaces(text, lineStart, lastFit));
                        lineStart = lastFit;
                    }
                    lastFit = next;
                    pos = next;
                }
                lineEnd = segEnd;
            }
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
    uint32_t byteRate = 0;
    while (true) {
        unsigned char chunk[8];
        if (!in.read(reinterpret_cast<char*>(chunk), 8)) return std::nullopt;
        uint32_t size = chunk[4] | (chunk[5] << 8) | (chunk[6] << 16) | (static_cast<uint32_t>(chunk[7]) << 24);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            unsigned char fmt[16];
            if (size < 16 || !in.read(reinterpret_cast<char*>(fmt), 16)) return std::nullopt;
            byteRate = fmt[8] | (fmt[9] << 8) | (fmt[10] << 16) | (static_cast<uint32_t>(fmt[11]) << 24);
            in.seekg(static_cast<std::streamoff>(size - 16 + (size & 1)), std::ios::cur);
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (byteRate == 0) return std::nullopt;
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
    int w = static_cast<int>(std::lround(h * 9.0 / 16.0));
    if (w > usable.w) {  // a display narrower than 9:16 of its height
        w = usable.w;
        h = static_cast<int>(std::lround(w * 16.0 / 9.0));
    }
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
        if (stripW < std::min(kGrabWidth, saved.w) || stripH <= 0) continue;
        const long shown = static_cast<long>(stripW) * overlap(saved.y, saved.y + saved.h, area.y, area.y + area.h);
        if (shown > bestArea) {
            bestArea = shown;
            best = &area;
        }
    }
    if (!best) return std::nullopt;
    WindowBounds placed = saved;
    placed.w = std::clamp(placed.w, kMinWindowWidth, std::max(kMinWindowWidth, best->w));
    placed.h = std::clamp(placed.h, kMinWindowHeight, std::max(kMinWindowHeight, best->h));
    placed.x = std::clamp(placed.x, best->x, std::max(best->x, best->x + best->w - placed.w));
    placed.y = std::clamp(placed.y, best->y, std::max(best->y, best->y + best->h - placed.h));
    return placed;
}

}  // namespace engine
