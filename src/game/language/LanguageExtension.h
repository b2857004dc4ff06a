// LanguageExtension: texts shown to the player pass through ToLanguage, which phrases the
// format in the current language (GetLanguageText) and fills its composite placeholders
// "{0}", "{1}", … with the arguments ("{{" and "}}" give a brace). A placeholder without
// an argument is kept as written. Numbers are written like "%g" (1.5, 12), bools as
// "True"/"False".
#pragma once

#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "game/language/LanguageManager.h"

namespace game {

class LanguageExtension {
public:
    [[nodiscard]] static std::string ToLanguage(const std::string& formatStr) {
        return LanguageManager::GetLanguageText(formatStr);
    }
    template <typename... Args>
    [[nodiscard]] static std::string ToLanguage(const std::string& formatStr, const Args&... args) {
        return Format(LanguageManager::GetLanguageText(formatStr), {ToText(args)...});
    }

    // The composite-format result of `format` with `args`.
    [[nodiscard]] static std::string Format(std::string_view format, const std::vector<std::string>& args);

    [[nodiscard]] static std::string ToText(const std::string& v) { return v; }
    [[nodiscard]] static std::string ToText(const char* v) { return v ? v : ""; }
    [[nodiscard]] static std::string ToText(std::string_view v) { return std::string(v); }
    [[nodiscard]] static std::string ToText(bool v) { return v ? "True" : "False"; }
    [[nodiscard]] static std::string ToText(double v);
    template <typename T, typename = std::enable_if_t<std::is_arithmetic_v<T>>>
    [[nodiscard]] static std::string ToText(T v) {
        if constexpr (std::is_floating_point_v<T>) return ToText(static_cast<double>(v));
        else return std::to_string(v);
    }
};

class LanguageEditorHelper {};

}  // namespace game
