// The strict reader's JSON cursor: it may refuse rare valid forms (it then hands the text
// to the general reader), but whatever value it skips to the end must be valid JSON to
// the general parser, and the depth gate of every JSON input must agree with that parser
// on what it lets through.
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/BoundedJson.h"
#include "game/data/JsonCursor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    game::JsonCursor cursor(text);
    const bool skipped = cursor.SkipValue() && cursor.AtEnd();
    engine::JsonReadError error;
    const bool bounded = engine::ParseBoundedJson<nlohmann::ordered_json>(text, &error).has_value();
    if (skipped && !bounded) std::abort();
    // The gate refuses only what nests too deep; everything else is the parser's call.
    const bool tooDeep = engine::FindTooDeep(text).has_value();
    if (bounded && tooDeep) std::abort();
    if (!tooDeep && bounded != nlohmann::ordered_json::accept(text.begin(), text.end())) std::abort();
    // A refusal for depth is one the scan sees too (a syntax error may come first).
    if (!bounded && error.tooDeep && !tooDeep) std::abort();
    return 0;
}
