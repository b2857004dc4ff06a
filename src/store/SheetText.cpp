/*
 * Turns the parts of a sheet's text into one plain string: Plain() resolves the innermost
 * arguments first and hands the finished strings to FillPattern, which puts them into the
 * template.
 */
#include "store/SheetText.h"

namespace store {

std::string FillPattern(const std::string& pattern, const std::vector<std::string>& args) {
    std::string out;
    out.reserve(pattern.size());
    for (size_t i = 0; i < pattern.size(); ++i) {
        // Only one digit counts, so "{10}" stays as written. Inserted text is not scanned again:
        // an argument "{1}" appears literally.
        if (pattern[i] == '{' && i + 2 < pattern.size() && pattern[i + 2] == '}' && pattern[i + 1] >= '0' &&
            pattern[i + 1] <= '9') {
            const size_t index = static_cast<size_t>(pattern[i + 1] - '0');
            if (index < args.size()) {
                out += args[index];
                i += 2;
                continue;
            }
        }
        out += pattern[i];
    }
    return out;
}

std::string SheetText::Plain() const {
    switch (kind) {
        case Kind::Literal: return key;
        case Kind::List: {
            std::string out;
            // The separator precedes each item but the first, so "a" and "b" with "、" give "a、b".
            for (size_t i = 0; i < args.size(); ++i) out += (i ? key : std::string()) + args[i].Plain();
            return out;
        }
        case Kind::Phrase: break;
    }
    std::vector<std::string> filled;
    filled.reserve(args.size());
    for (const SheetText& arg : args) filled.push_back(arg.Plain());
    return FillPattern(key, filled);
}

std::string SheetNotice::PlainMessage() const {
    std::string out;
    for (const SheetText& sentence : sentences) out += sentence.Plain();
    return out;
}

}  // namespace store
