// SheetText: a text of the store's sheets in parts, so that a presenter can phrase it in
// its own language instead of showing the store's Chinese as it stands.
//
// A phrase is a template key (the Chinese template, e.g. "明天{0}") whose "{0}", "{1}", …
// are filled with its arguments, each itself a SheetText; a literal (a number, a clock
// time, a name typed by the player) is shown as it stands and never phrased; a list joins
// its items with the phrased separator in `key` (e.g. "、"). Plain() gives the Chinese
// text, exactly what the store showed before it handed out parts.
//
// A notice is a title and its sentences, shown one after another (Plain() joins them with
// nothing between them, as Chinese is written).
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace store {

struct SheetText {
    enum class Kind { Phrase, Literal, List };

    Kind kind = Kind::Phrase;
    std::string key;              // template (Phrase), the text (Literal), separator (List)
    std::vector<SheetText> args;  // arguments (Phrase) or items (List)

    [[nodiscard]] static SheetText Phrase(std::string key, std::vector<SheetText> args = {}) {
        return {Kind::Phrase, std::move(key), std::move(args)};
    }
    [[nodiscard]] static SheetText Literal(std::string text) { return {Kind::Literal, std::move(text), {}}; }
    [[nodiscard]] static SheetText List(std::string separator, std::vector<SheetText> items) {
        return {Kind::List, std::move(separator), std::move(items)};
    }

    // The text with every part in Chinese (templates and separators as written).
    [[nodiscard]] std::string Plain() const;
    [[nodiscard]] bool Empty() const { return kind != Kind::List && key.empty() && args.empty(); }
};

struct SheetNotice {
    SheetText title;
    std::vector<SheetText> sentences;

    [[nodiscard]] std::string PlainMessage() const;
};

// `pattern` with "{0}", "{1}", … replaced by `args` (a placeholder without an argument is
// kept as written).
[[nodiscard]] std::string FillPattern(const std::string& pattern, const std::vector<std::string>& args);

}  // namespace store
