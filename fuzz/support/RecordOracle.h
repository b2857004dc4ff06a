// The record readers' oracle shared by the save fuzzers: the strict one-pass readers must
// agree with the general (nlohmann) reader on every text, record and message included.
#pragma once

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "game/data/SaveRecordJson.h"

namespace fuzz {

// FromJson is the strict reader, or the general one where the strict one refuses: so the
// general reader runs once per text, and FromJson is compared where it answers by itself.
template <typename R>
void CompareRecordReaders(const std::string& text) {
    std::string generalError;
    auto general = game::record::FromJsonReference<R>(text, &generalError);
    if (general.has_value() == !generalError.empty()) std::abort();  // a refusal says why, only a refusal
    auto strict = game::record::FromJsonStrict<R>(text);
    if (!strict) return;
    if (!general || game::record::ToJson(*strict) != game::record::ToJson(*general)) std::abort();
    std::string error;
    auto chosen = game::record::FromJson<R>(text, &error);
    if (!chosen || !error.empty() || game::record::ToJson(*chosen) != game::record::ToJson(*strict)) std::abort();
}

// `escaped` stands just past a document string's opening quote.
template <typename R>
void CompareEscapedReader(const std::string& escaped) {
    size_t pos = 0;
    auto fast = game::record::FromEscapedJson<R>(escaped, pos);
    if (!fast) {
        if (pos != 0) std::abort();
        return;
    }
    if (pos == 0 || pos > escaped.size()) std::abort();
    const auto decoded = nlohmann::json::parse("\"" + escaped.substr(0, pos), nullptr, false);
    if (!decoded.is_string()) std::abort();
    auto general = game::record::FromJsonReference<R>(decoded.get<std::string>());
    if (!general || game::record::ToJson(*general) != game::record::ToJson(*fast)) std::abort();
}

}  // namespace fuzz
