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
struct JsonTooDeep {};
}  // namespace detail

// Parses `text` as one JSON value of type J (nlohmann::json or ordered_json). None, with
// `error` filled when given, on bad JSON, a number beyond double range or nesting deeper
// than `maxDepth`.
template <typename J>
[[nodiscard]] std::optional<J> ParseBoundedJson(std::string_view text, JsonReadError* error = nullptr,
                                                int maxDepth = kMaxJsonDepth) {
    using Event = nlohmann::json::parse_event_t;
    std::vector<std::string> keys;  // one per open object: its current key
    typename J::parser_callback_t refuseDeep = [&](int depth, Event event, J& parsed) {
        switch (event) {
            case Event::object_start:
            case Event::array_start:
                if (depth >= maxDepth) throw detail::JsonTooDeep{};
                if (event == Event::object_start) keys.emplace_back();
                break;
            case Event::key:
                if (!keys.empty() && parsed.is_string()) keys.back() = parsed.template get_ref<const std::string&>();
                break;
            case Event::object_end:
                if (!keys.empty()) keys.pop_back();
                break;
            default: break;
        }
        return true;
    };
    bool tooDeep = false;
    auto fail = [&](std::string what, size_t offset) -> std::optional<J> {
        if (error) {
            std::string path;
            for (const auto& k : keys) path += (path.empty() ? "" : ".") + k;
            *error = JsonReadError{std::move(what), offset, std::move(path), tooDeep};
        }
        return std::nullopt;
    };
    try {
        return J::parse(text.begin(), text.end(), refuseDeep, true, false);
    } catch (const detail::JsonTooDeep&) {
        tooDeep = true;
        return fail("nested deeper than " + std::to_string(maxDepth) + " levels",
                    FindTooDeep(text, maxDepth).value_or(0));
    } catch (const nlohmann::json::parse_error& e) {
        return fail(e.what(), e.byte == 0 ? 0 : e.byte - 1);
    } catch (const nlohmann::json::exception& e) {
        // A number beyond double range (1e400) is the one failure without an offset.
        return fail(std::string("a number out of range (") + e.what() + ")", 0);
    }
}

}  // namespace engine
