// PracticeStats: the practice page — today's beads, the current streak of days with at
// least one round, lifetime beads, and bar charts of the beads of the last 7 and 30 local
// days (the accent colour on a dark track; the 7-day bars with their dates and counts).
//
// The page is a template of its own ("Prefab/UI/Main/PracticeStats"), the bracelet view's
// "修行" tab (its view group loads it when the tab is first chosen); it draws itself
// afresh whenever it is shown (Enable) and on Refresh. The bars are made by Refresh
// under "Chart7/Bars" and "Chart30/Bars" (one "Bar<i>" each, oldest first, each with its
// "Fill" anchored at the bottom and sized by the day's share of the chart's highest day).
// Main thread only.
#pragma once

#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/scene/GameObject.h"
#include "game/ui/UIPanel.h"

namespace game {

class PracticeStats : public UIBaseView {
public:
    static constexpr const char* kTemplatePath = "Prefab/UI/Main/PracticeStats";

    void InitProperties() override;
    void Enable() override;
    // Reads the counts and draws the page in the current bracelet's accent colour.
    void Refresh();
    // "12/25": the month and day of a local day number.
    [[nodiscard]] static std::string DayLabel(int day);

private:
    void DrawChart(const std::string& path, const std::vector<int>& beads, bool labels, engine::Color accent);
};

}  // namespace game
