// PracticeView: the practice line of the game panel, under the ring — today's beads and
// the current bracelet's round ("今日 120 · 第 2 圈 · 37/108"), a daily-goal ring (a
// radial fill of today's beads over the goal, hidden without a goal) and the "new round"
// button.
//
// The game panel owns it: Build(gamePanelNode) gives the panel's child "PracticeView", or
// a new instance of the template "Prefab/UI/Main/PracticeView" placed under the panel,
// and the panel binds it with AddComp<PracticeView> and calls Refresh after every counted
// bead and every refresh of its own. "NewRoundBtn" calls the panel's OnClickNewRound.
// Main thread only.
#pragma once

#include <functional>
#include <string>

#include "engine/scene/GameObject.h"
#include "game/ui/UIPanel.h"

namespace game {

class UIImageComp;
class UITextComp;

class PracticeView : public UIBaseView {
public:
    static constexpr const char* kTemplatePath = "Prefab/UI/Main/PracticeView";

    // The view's node under `gamePanelNode` (null when it cannot be built; logged).
    static engine::GameObject* Build(engine::GameObject* gamePanelNode);

    void InitProperties() override;
    // Phrases the line and fills the goal ring from the stored counts.
    void Refresh();
    // "今日 {0} · 第 {1} 圈 · {2}/{3}" in the current language.
    [[nodiscard]] static std::string CountText(int braceletIndex);

    void SetOnNewRound(std::function<void()> action) { _onNewRound = std::move(action); }
    [[nodiscard]] UITextComp* countComp() const { return _count; }
    [[nodiscard]] UIImageComp* goalFill() const { return _goalFill; }

private:
    UITextComp* _count = nullptr;
    UITextComp* _goalText = nullptr;
    UIImageComp* _goalFill = nullptr;
    std::function<void()> _onNewRound;
};

}  // namespace game
