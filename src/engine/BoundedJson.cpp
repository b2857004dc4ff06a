#include "engine/BoundedJson.h"

#include <algorithm>

namespace engine {

int JsonReadError::Line(std::string_view text) const {
    // find() jumps from newline to newline (memchr) rather than looking at every byte: a
    // refused text is often long and its error may stand at its end.
    const std::string_view before = text.substr(0, std::min(offset, text.size()));
    int line = 1;
    for (size_t at = before.find('\n'); at != std::string_view::npos; at = before.find('\n', at + 1)) ++line;
    return line;
}

std::string Excerpt(std::string_view text, size_t maxBytes) {
    if (text.size() <= maxBytes) return std::string(text);
    size_t cut = maxBytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return std::string(text.substr(0, cut)) + "... (" + std::to_string(text.size()) + " bytes)";
}

std::optional<size_t> FindTooDeep(std::string_view text, int maxDepth) {
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\0') break;  // where nlohmann's parser, too, sees the end of the text
        if (inString) {
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth) return i;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return std::nullopt;
}

}  // namespace engine
