/*
 * Ties two buttons to the language manager and paints them from its current language. A press
 * changes the language and repaints; the registered follower repaints on changes made elsewhere.
 */
#include "game/screens/LanguageSwitch.h"

#include "engine/ui/Graphic.h"
#include "game/audio/AudioHelper.h"

namespace game {

namespace {
const engine::Color kAccent = engine::Color::Hex(0xf2b84b);
const engine::Color kQuiet{0.788f, 0.749f, 0.682f, 0.55f};
const engine::Color kOnAccent = engine::Color::Hex(0x2b1c08);
const engine::Color kOnQuiet = engine::Color::Hex(0xf6efe2);
}  // namespace

LanguageSwitch::LanguageSwitch() = default;

// The manager holds a pointer to a member of this object, so it must be withdrawn before the
// member dies, even if UnregisterEvents already ran.
LanguageSwitch::~LanguageSwitch() { LanguageManager::UnRegisterElement(&_follower); }

void LanguageSwitch::InitProperties() {
    AddButtonComp("ChineseBtn", [this] { OnClickLanguage(LanguageType::Chinese); });
    AddButtonComp("EnglishBtn", [this] { OnClickLanguage(LanguageType::English); });
    ShowLanguage();
}

void LanguageSwitch::RegisterEvents() { LanguageManager::RegisterElement(&_follower, true); }

void LanguageSwitch::UnregisterEvents() { LanguageManager::UnRegisterElement(&_follower); }

void LanguageSwitch::OnClickLanguage(LanguageType type) {
    LanguageManager::ChangeLanguage(type);
    // Painted directly, so the press shows even while the follower is not registered.
    ShowLanguage();
    AudioHelper::PlaySoundEffectAudio("Click");
}

void LanguageSwitch::ShowLanguage() {
    const bool english = LanguageManager::Type() == LanguageType::English;
    // A missing button, image or label is skipped.
    auto tint = [this](const char* path, bool current) {
        engine::GameObject* button = FindNode(path);
        if (!button) return;
        if (auto* image = button->GetComponent<engine::Image>()) image->SetColor(current ? kAccent : kQuiet);
        if (engine::GameObject* label = button->Find("Text"))
            if (auto* text = label->GetComponent<engine::Text>()) text->SetColor(current ? kOnAccent : kOnQuiet);
    };
    // Any language other than English lights the Chinese button.
    tint("ChineseBtn", !english);
    tint("EnglishBtn", english);
}

}  // namespace game
