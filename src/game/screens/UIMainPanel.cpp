/*
 * Connects three menu buttons to handlers that keep no state between clicks. Two of them swap this
 * panel for another; the third leaves it open, since its outcome is reported in a tip over the
 * menu.
 */
#include "game/screens/UIMainPanel.h"

#include <cstdlib>
#include <optional>
#include <string>

#include "engine/Log.h"
#include "game/audio/AudioHelper.h"
#include "game/language/LanguageText.h"
#include "game/screens/ShareCard.h"
#include "game/ui/UIButtonComp.h"
#include "game/ui/UISystem.h"

namespace game {

void UIMainPanel::InitProperties() {
    LanguageText::Localize(node());
    AddButtonComp("PlayGameBtn", [this] { OnClickPlayGameBtn(); });
    AddButtonComp("ShareBtn", [this] { OnClickShareBtn(); });
    AddButtonComp("SkinBtn", [this] { OnClickSkinBtn(); });
}

void UIMainPanel::OnClickPlayGameBtn() {
    UISystem* ui = UISystem::Ins();
    if (ui) ui->OpenPanel(UIPanelType::Game);
    AudioHelper::PlaySoundEffectAudio("Click");
    Close();
}

void UIMainPanel::OnClickSkinBtn() {
    UISystem* ui = UISystem::Ins();
    if (ui) ui->OpenPanel(UIPanelType::Skin);
    AudioHelper::PlaySoundEffectAudio("Click");
    Close();
}

void UIMainPanel::OnClickShareBtn() {
    engine::Log::Warning("分享");
    AudioHelper::PlaySoundEffectAudio("Click");
    // One result feeds both reports: the log gets the raw path or error, the player gets the text
    // TipText makes of it.
    const ShareCard::Result card = ShareCard::Save();
    if (card.ok()) engine::Log::Info("share card written: " + card.path);
    else engine::Log::Warning("share card not written in '" + card.folder + "': " + card.error);
    const char* home = std::getenv("HOME");
    // getenv returns null when HOME is unset, and a std::string must not be built from null, so
    // that case travels as nullopt.
    const std::string tip = ShareCard::TipText(card, home ? std::optional<std::string>(home) : std::nullopt);
    if (UISystem* ui = UISystem::Ins()) ui->ShowTips(tip, kShareTipSeconds);
}

}  // namespace game
