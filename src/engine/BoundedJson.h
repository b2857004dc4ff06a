// BoundedJson: nlohmann/json parsing for text from outside the program, and short
// excerpts of such text for log lines and messages.
//
// Parsing itself is iterative, but nearly everything done with a parsed value afterwards
// (dump, copy, comparison, our own walkers over settings, templates and saves) takes one
// stack frame per level of nesting, so a file nested tens of thousands deep would end the
// process. ParseBoundedJson refuses, before anything walks the value, any text nested
// deeper than `maxDepth` levels (every file we ship stays far below kMaxJsonDepth).
// Failures never throw: they come back as a JsonReadError.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace engine {

inline constexpr int kMaxJsonDepth = 64;
inline constexpr size_t kExcerptBytes = 120;

struct JsonReadError {
    std::string what;      // a sentence, without the file's name
    size_t offset = 0;     // byte offset where it was noticed
    std::string key;       // dotted path of the object keys open at the failure ("" for none)
    bool tooDeep = false;  // the text itself may be good JSON, only too deeply nested

    // 1-based line of `offset` in `text`.
    [[nodiscard]] int Line(std::string_view text) const;
};

// At most `maxBytes` bytes of `text`, cut on a UTF-8 boundary; a longer text ends with
// "... (N bytes)" so that a log line stays short whatever it quotes.
[[nodiscard]] std::string Excerpt(std::string_view text, size_t maxBytes = kExcerptBytes);

// Byte offset of the first bracket that opens level `maxDepth + 1` (outside strings), or
// none when `text` never nests that deep. A NUL byte ends the text, as it does for the
// parser.
[[nodiscard]] std::optional<size_t> FindTooDeep(std::string_view text, int maxDepth = kMaxJsonDepth);

namespace detail {
// Builds the value as nlohmann's own parser does, refusing a container that would open
// level `maxDepth + 1`, keeping the keys of the objects open, and taking a failure as a
// value rather than as a thrown exception (a throw costs more than most short parses).
template <typename J>
class BoundedSax {
public:
    BoundedSax(J& root, int maxDepth) : _dom(root, false), _maxDepth(maxDepth) {}

    bool null() { return _dom.null(); }
    bool boolean(bool v) { return _dom.boolean(v); }
    bool number_integer(typename J::number_integer_t v) { return _dom.number_integer(v); }
    bool number_unsigned(typename J::number_unsigned_t v) { return _dom.number_unsigned(v); }
    bool number_float(typename J::number_float_t v, const typename J::string_t& s) { return _dom.number_float(v, s); }
    bool string(typename J::string_t& v) { return _dom.string(v); }
    bool binary(typename J::binary_t& v) { return _dom.binary(v); }
    bool start_object(std::size_t n) {
        if (!Open()) return false;
        keys.emplace_back();
        return _dom.start_object(n);
    }
    bool key(typename J::string_t& k) {
        keys.back() = k;
        return _dom.key(k);
    }
    bool end_object() {
        --_open;
        keys.pop_back();
        return _dom.end_object();
    }
    bool start_array(std::size_t n) { return Open() && _dom.start_array(n); }
    bool end_array() {
        --_open;
        return _dom.end_array();
    }
    template <class Exception>
    bool parse_error(std::size_t, const std::string&, const Exception& e) {
        if constexpr (std::is_same_v<Exception, nlohmann::detail::parse_error>) {
            what = e.what();
            offset = e.byte == 0 ? 0 : e.byte - 1;
        } else {
            // A number beyond double range (1e400) is the one failure without an offset.
            what = std::string("a number out of range (") + e.what() + ")";
            offset = 0;
        }
        return false;
    }

    std::vector<std::string> keys;  // one per open object: its current key
    bool tooDeep = false;
    std::string what;
    size_t offset = 0;

private:
    bool Open() {
        if (_open >= _maxDepth) {
            tooDeep = true;
            return false;
        }
        ++_open;
        return true;
    }
    nlohmann::detail::json_sax_dom_parser<J> _dom;
    int _maxDepth;
    int _open = 0;
};
}  // namespace detail

// Parses `text` as one JSON value of type J (nlohmann::json or ordered_json). None, with
// `error` filled when given, on bad JSON, a number beyond double range or nesting deeper
// than `maxDepth`.
template <typename J>
[[nodiscard]] std::optional<J> ParseBoundedJson(std::string_view text, JsonReadError* error = nullptr,
                                                int maxDepth = kMaxJsonDepth) {
    J value;
    detail::BoundedSax<J> sax(value, maxDepth);
    if (J::sax_parse(text.begin(), text.end(), &sax, nlohmann::json::input_format_t::json, true, false)) return value;
    if (error) {
        std::string path;
        for (const auto& k : sax.keys) path += (path.empty() ? "" : ".") + k;
        if (sax.tooDeep)
            *error = JsonReadError{"nested deeper than " + std::to_string(maxDepth) + " levels",
                                   FindTooDeep(text, maxDepth).value_or(0), std::move(path), true};
        else *error = JsonReadError{std::move(sax.what), sax.offset, std::move(path), false};
    }
    return std::nullopt;
}

}  // namespace engine
