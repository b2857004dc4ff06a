/*
 * Reads the practice counts and turns them into three figures and two bar charts. Refresh is the
 * one path to the screen: it fills the texts, then has DrawChart lay out each chart by anchors, so
 * bars scale with their container. Nodes and components are looked up by name and reused, which
 * lets Refresh run any number of times on the same page.
 */
#include "game/screens/PracticeStats.h"

#include <algorithm>
#include <ctime>
#include <string>

#include "engine/ui/Graphic.h"
#include "game/language/LanguageExtension.h"
#include "game/language/LanguageText.h"
#include "game/rules/Practice.h"
#include "game/rules/PrayerBeadsInterface.h"
#include "game/screens/UIGamePanel.h"
#include "game/ui/UITextComp.h"

namespace game {

namespace {

constexpr engine::Color kTrack{1, 1, 1, 0.09f};
constexpr engine::Color kLabel{0xc9 / 255.f, 0xbf / 255.f, 0xae / 255.f, 1};

// Find or create by name, so a redraw updates the existing bars instead of piling up new ones.
engine::GameObject* Child(engine::GameObject* parent, const std::string& name) {
    if (auto* found = parent->Find(name)) return found;
    return engine::Scene::Create(name, parent);
}

// Styles the text again on each call, whether the component is new or reused. It is no raycast
// target, so it does not intercept presses.
engine::Text* TextOn(engine::GameObject* o, float size) {
    auto* text = o->GetOrAddComponent<engine::Text>();
    text->fontSize = size;
    text->color = kLabel;
    text->alignment = engine::TextAlign::MiddleCenter;
    text->horizontalOverflow = engine::Text::HorizontalOverflow::Overflow;
    text->raycastTarget = false;
    return text;
}

}  // namespace

void PracticeStats::InitProperties() { LanguageText::Localize(node()); }

void PracticeStats::Enable() {
    UIBaseView::Enable();
    // Counts may have changed while the page was hidden.
    Refresh();
}

// Day 19716 gives "12/25": tm_mon counts from 0, hence the + 1, while tm_mday already counts from
// 1.
std::string PracticeStats::DayLabel(int day) {
    const std::time_t t = static_cast<std::time_t>(day) * 86400;
    std::tm tm{};
    gmtime_r(&t, &tm);  // the day number is already local: its midnight in UTC terms
    return std::to_string(tm.tm_mon + 1) + "/" + std::to_string(tm.tm_mday);
}

void PracticeStats::Refresh() {
    const engine::Color accent = UIGamePanel::AccentColor(PrayerBeadsInterface::GetBraceletIndex());
    auto set = [this](const char* path, const std::string& text) {
        if (auto* o = FindNode(path))
            if (auto* t = o->GetComponent<engine::Text>()) t->SetText(text);
    };
    set("Today/Value", std::to_string(PracticeInterface::TodayAll()));
    const int streak = PracticeInterface::Streak();
    // English says "1 day", so the one has a phrase of its own.
    set("Streak/Value", streak == 1 ? LanguageExtension::ToLanguage("1 天")
                                    : LanguageExtension::ToLanguage("{0} 天", std::to_string(streak)));
    set("Lifetime/Value", std::to_string(PracticeInterface::LifetimeAll()));
    // The accent is applied on every refresh, since another bracelet may have been chosen since
    // the last one.
    for (const char* path : {"Today/Value", "Streak/Value", "Lifetime/Value"})
        if (auto* o = FindNode(path))
            if (auto* t = o->GetComponent<engine::Text>()) t->color = accent;
    DrawChart("Chart7", PracticeInterface::LastDays(7), true, accent);
    DrawChart("Chart30", PracticeInterface::LastDays(30), false, accent);
    // The 30 days include today, so the first one is today - 29.
    const int today = PracticeInterface::CurrentDay();
    set("Chart30/First", DayLabel(today - 29));
    set("Chart30/Last", DayLabel(today));
}

void PracticeStats::DrawChart(const std::string& path, const std::vector<int>& beads, bool labels,
                              engine::Color accent) {
    engine::GameObject* bars = FindNode(path + "/Bars");
    if (!bars || !bars->rectTransform()) return;
    const int n = static_cast<int>(beads.size());
    // The floor of 1 keeps the division below valid when no day has beads. The list must not be
    // empty, because the result of max_element is dereferenced.
    const int highest = std::max(1, *std::max_element(beads.begin(), beads.end()));
    const int today = PracticeInterface::CurrentDay();
    for (int i = 0; i < n; ++i) {
        engine::GameObject* bar = Child(bars, "Bar" + std::to_string(i));
        // With 7 bars, bar 0 has the slot 0 to 0.143 and a gap of 0.029 on either side, so it
        // spans 0.029 to 0.114.
        auto* rect = bar->rectTransform();
        // Equal slots across the chart, each bar 60 % of its slot.
        const float x0 = static_cast<float>(i) / n, x1 = static_cast<float>(i + 1) / n, gap = (x1 - x0) * 0.2f;
        rect->SetAnchors({x0 + gap, 0}, {x1 - gap, 1});
        // Labelled bars give up 48 units below for the date and 44 above for the count of a full
        // bar.
        rect->SetOffsetMin({0, labels ? 48.f : 0.f});
        rect->SetOffsetMax({0, labels ? -44.f : 0.f});
        auto* track = bar->GetOrAddComponent<engine::Image>();
        track->color = kTrack;
        track->raycastTarget = false;
        engine::GameObject* fill = Child(bar, "Fill");
        auto* fillRect = fill->rectTransform();
        // With a highest day of 200, a day of 50 beads fills a quarter of its track; a day without
        // beads leaves only the track.
        const float share = static_cast<float>(beads[static_cast<size_t>(i)]) / static_cast<float>(highest);
        fillRect->SetAnchors({0, 0}, {1, share});
        fillRect->SetOffsetMin({0, 0});
        fillRect->SetOffsetMax({0, 0});
        auto* image = fill->GetOrAddComponent<engine::Image>();
        image->color = accent;
        image->raycastTarget = false;
        if (!labels) continue;
        engine::GameObject* date = Child(bar, "Date");
        date->rectTransform()->SetAnchors({0.5f, 0}, {0.5f, 0});
        date->rectTransform()->SetSizeDelta({120, 40});
        date->rectTransform()->SetAnchoredPosition({0, -26});
        // The list ends with today: of 7 bars, bar 0 is today - 6 and bar 6 is today.
        TextOn(date, 28)->SetText(DayLabel(today - (n - 1 - i)));
        engine::GameObject* count = Child(bar, "Count");
        // Anchored at the fill's top edge, so the number rides on the bar whatever its height.
        count->rectTransform()->SetAnchors({0.5f, share}, {0.5f, share});
        count->rectTransform()->SetSizeDelta({140, 40});
        count->rectTransform()->SetAnchoredPosition({0, 22});
        auto* countText = TextOn(count, 28);
        countText->color = {0xf6 / 255.f, 0xef / 255.f, 0xe2 / 255.f, 1};
        // A day without beads gets an empty text rather than being skipped, which clears a number
        // left by an earlier draw.
        countText->SetText(beads[static_cast<size_t>(i)] > 0 ? std::to_string(beads[static_cast<size_t>(i)]) : "");
    }
}

}  // namespace game
