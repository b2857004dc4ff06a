#include "game/screens/PracticeView.h"

#include <algorithm>
#include <string>

#include "engine/assets/Template.h"
#include "game/language/LanguageExtension.h"
#include "game/language/LanguageText.h"
#include "game/rules/PrayerBeadsInterface.h"
#include "game/rules/Practice.h"
#include "game/ui/UIButtonComp.h"
#include "game/ui/UIImageComp.h"
#include "game/ui/UITextComp.h"

namespace game {

engine::GameObject* PracticeView::Build(engine::GameObject* gamePanelNode) {
    if (!gamePanelNode) return nullptr;
    if (auto* own = gamePanelNode->Find("PracticeView")) return own;
    engine::TemplateResult made = engine::TemplateCache::Instantiate(kTemplatePath, gamePanelNode);
    if (!made.object) return nullptr;
    made.object->SetName("PracticeView");
    return made.object;
}

void PracticeView::InitProperties() {
    LanguageText::Localize(node());
    _count = AddTextComp("Count");
    if (FindNode("Goal/Fill")) _goalFill = AddImageComp("Goal/Fill");
    if (FindNode("Goal/Text")) _goalText = AddTextComp("Goal/Text");
    AddButtonComp("NewRoundBtn", [this] {
        if (_onNewRound) _onNewRound();
    });
}

std::string PracticeView::CountText(int braceletIndex) {
    return LanguageExtension::ToLanguage("今日 {0} · 第 {1} 圈 · {2}/{3}",
                                         std::to_string(PracticeInterface::TodayAll()),
                                         std::to_string(PracticeInterface::Rounds(braceletIndex) + 1),
                                         std::to_string(PracticeInterface::RoundBeads(braceletIndex)),
                                         std::to_string(PracticeInterface::RoundLength(braceletIndex)));
}

void PracticeView::Refresh() {
    const int index = PrayerBeadsInterface::GetBraceletIndex();
    if (_count) _count->SetText(CountText(index));
    const int goal = PracticeInterface::DailyGoal();
    if (auto* ring = FindNode("Goal")) ring->SetActive(goal > 0);
    if (goal <= 0) return;
    const int today = PracticeInterface::TodayAll();
    if (_goalFill) _goalFill->SetFillAmount(std::min(1.f, static_cast<float>(today) / static_cast<float>(goal)));
    if (_goalText) _goalText->SetText(std::to_string(std::min(100, today * 100 / goal)) + "%");
}

}  // namespace game
