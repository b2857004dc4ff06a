// UIMainPanel: the menu after login — play (opens the game panel), skins (opens the skin
// panel) and share (only logs "分享"). Leaving for the game or the skin panel closes it.
// Every button plays "Click" after its action.
#pragma once

#include "game/ui/UIPanel.h"

namespace game {

class UIMainPanel : public UIBasePanel<> {
public:
    [[nodiscard]] bool IsBlackBg() const override { return false; }
    void InitProperties() override;

    void OnClickPlayGameBtn();
    void OnClickSkinBtn();
    void OnClickShareBtn();
};

}  // namespace game
