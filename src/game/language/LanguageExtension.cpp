/*
 * Writes numbers as text and fills numbered placeholders in one left-to-right pass, so braces
 * inside an argument are copied as they are and not expanded again.
 */
#include "game/language/LanguageExtension.h"

#include <cstdio>

namespace game {

std::string LanguageExtension::ToText(double v) {
    char buffer[32];
    // "%g" keeps six significant digits: 0.1 gives "0.1", 1234567 gives "1.23457e+06".
    std::snprintf(buffer, sizeof buffer, "%g", v);
    return buffer;
}

std::string LanguageExtension::Format(std::string_view format, const std::vector<std::string>& args) {
    std::string out;
    out.reserve(format.size());
    for (size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        // Doubled braces are tested before placeholders, so "{{0}}" comes out as "{0}".
        if ((c == '{' || c == '}') && i + 1 < format.size() && format[i + 1] == c) {
            out.push_back(c);
            ++i;
            continue;
        }
        if (c == '{') {
            size_t close = format.find('}', i + 1);
            if (close != std::string_view::npos && close > i + 1) {
                std::string_view digits = format.substr(i + 1, close - i - 1);
                // The six-digit limit keeps the index small. "{1}" with a single argument fails
                // the range check below, and its characters are then copied one by one.
                bool numeric = digits.size() <= 6;
                size_t index = 0;
                for (char d : digits) {
                    if (d < '0' || d > '9') {
                        numeric = false;
                        break;
                    }
                    index = index * 10 + static_cast<size_t>(d - '0');
                }
                if (numeric && index < args.size()) {
                    out += args[index];
                    i = close;
                    continue;
                }
            }
        }
        out.push_back(c);
    }
    return out;
}

}  // namespace game
