// LanguageSwitch: the "中文 | English" pair on the consent and login screens, so that a
// player who cannot read the language the locale picked can change it before anything
// else. Its object holds the buttons "ChineseBtn" and "EnglishBtn"; a press is the
// player's choice (LanguageManager::ChangeLanguage, stored) and every text that follows
// the language changes at once. The current language's button is filled in the accent
// colour, the other is quiet; they follow changes made elsewhere too (the settings).
// Main thread only.
#pragma once

#include "game/language/LanguageManager.h"
#include "game/ui/UIPanel.h"

namespace game {

class LanguageSwitch : public UIBaseView {
public:
    LanguageSwitch();
    ~LanguageSwitch() override;

    void InitProperties() override;
    void RegisterEvents() override;
    void UnregisterEvents() override;

    void OnClickLanguage(LanguageType type);
    // Tints the buttons for the current language.
    void ShowLanguage();

private:
    class Follower final : public ILanguageElement {
    public:
        explicit Follower(LanguageSwitch* owner) : _owner(owner) {}
        [[nodiscard]] const std::string& Key() const override { return _noKey; }
        void OnChanged(const std::string&) override { _owner->ShowLanguage(); }

    private:
        LanguageSwitch* _owner;
        static inline const std::string _noKey;
    };
    Follower _follower{this};
};

}  // namespace game
