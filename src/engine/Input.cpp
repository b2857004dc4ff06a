// Key names for scripts and shortcuts; one table so KeyName and KeyFromName agree.
#include "engine/Input.h"

#include <array>
#include <cctype>
#include <utility>

namespace engine {
namespace {

// The size is written by hand, so a new key needs both a row here and a larger count. A count
// above the number of rows would leave entries with a null name, which EqualsNoCase would then
// read through.
constexpr std::array<std::pair<KeyCode, const char*>, 61> kKeyNames = {{
    {KeyCode::Unknown, "Unknown"},
    {KeyCode::Space, "Space"},
    {KeyCode::Return, "Return"},
    {KeyCode::Escape, "Escape"},
    {KeyCode::Backspace, "Backspace"},
    {KeyCode::Delete, "Delete"},
    {KeyCode::Tab, "Tab"},
    {KeyCode::Left, "Left"},
    {KeyCode::Right, "Right"},
    {KeyCode::Up, "Up"},
    {KeyCode::Down, "Down"},
    {KeyCode::Home, "Home"},
    {KeyCode::End, "End"},
    {KeyCode::A, "A"},
    {KeyCode::B, "B"},
    {KeyCode::C, "C"},
    {KeyCode::D, "D"},
    {KeyCode::E, "E"},
    {KeyCode::F, "F"},
    {KeyCode::G, "G"},
    {KeyCode::H, "H"},
    {KeyCode::I, "I"},
    {KeyCode::J, "J"},
    {KeyCode::K, "K"},
    {KeyCode::L, "L"},
    {KeyCode::M, "M"},
    {KeyCode::N, "N"},
    {KeyCode::O, "O"},
    {KeyCode::P, "P"},
    {KeyCode::Q, "Q"},
    {KeyCode::R, "R"},
    {KeyCode::S, "S"},
    {KeyCode::T, "T"},
    {KeyCode::U, "U"},
    {KeyCode::V, "V"},
    {KeyCode::W, "W"},
    {KeyCode::X, "X"},
    {KeyCode::Y, "Y"},
    {KeyCode::Z, "Z"},
    {KeyCode::Num0, "Num0"},
    {KeyCode::Num1, "Num1"},
    {KeyCode::Num2, "Num2"},
    {KeyCode::Num3, "Num3"},
    {KeyCode::Num4, "Num4"},
    {KeyCode::Num5, "Num5"},
    {KeyCode::Num6, "Num6"},
    {KeyCode::Num7, "Num7"},
    {KeyCode::Num8, "Num8"},
    {KeyCode::Num9, "Num9"},
    {KeyCode::F1, "F1"},
    {KeyCode::F2, "F2"},
    {KeyCode::F3, "F3"},
    {KeyCode::F4, "F4"},
    {KeyCode::F5, "F5"},
    {KeyCode::F6, "F6"},
    {KeyCode::F7, "F7"},
    {KeyCode::F8, "F8"},
    {KeyCode::F9, "F9"},
    {KeyCode::F10, "F10"},
    {KeyCode::F11, "F11"},
    {KeyCode::F12, "F12"},
}};

// Compares in step until either string ends. The casts matter because std::tolower is undefined
// for negative char values, which UTF-8 bytes can be where char is signed.
bool EqualsNoCase(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    // Both strings must end together: "F1" against "F10" stops at i = 2 with '0' still left in b,
    // so it is no match.
    return i == a.size() && b[i] == '\0';
}

}  // namespace

// Returns a string literal, so the pointer stays valid for the whole run and must not be freed.
const char* KeyName(KeyCode key) {
    for (const auto& [code, name] : kKeyNames) {
        if (code == key) return name;
    }
    return "Unknown";
}

KeyCode KeyFromName(const std::string& name) {
    // The two aliases stay out of the table so that KeyName keeps one spelling per key: "esc"
    // gives Escape, which reads back as "Escape".
    if (EqualsNoCase(name, "Enter")) return KeyCode::Return;
    if (EqualsNoCase(name, "Esc")) return KeyCode::Escape;
    for (const auto& [code, keyName] : kKeyNames) {
        if (EqualsNoCase(name, keyName)) return code;
    }
    // The name "Unknown" gives this same value through its table row, so callers cannot tell it
    // from a failed lookup.
    return KeyCode::Unknown;
}

}  // namespace engine
