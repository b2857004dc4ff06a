// UIMainPanel: the menu after login — play (opens the game panel), skins (opens the skin
// panel) and share (logs "分享", then writes the share card, ShareCard, into the pictures
// folder and says in a tip where it went, or why it could not). Leaving for the game or the
// skin panel closes it. Every button plays "Click" after its action.
#pragma once

#include "game/ui/UIPanel.h"

namespace game {

class UIMainPanel : public UIBasePanel<> {
public:
    // Long enough to read a path.
    static constexpr float kShareTipSeconds = 4;

    [[nodiscard]] bool IsBlackBg() const override { return false; }
    void InitProperties() override;

    void OnClickPlayGameBtn();
    void OnClickSkinBtn();
    void OnClickShareBtn();
};

}  // namespace game
