#include "game/screens/UIMainPanel.h"

#include "engine/Log.h"
#include "game/audio/AudioHelper.h"
#include "game/language/LanguageText.h"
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
}

}  // namespace game
