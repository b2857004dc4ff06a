// BraceletView: the game panel's attribute view — a card with one tab per bracelet, each
// tab a page with the bracelet's realm, level, the experience to the next realm and its
// skins with their stars and how many of its beads wear each; and a last tab, "修行", with
// the practice page (PracticeStats: today, the streak, lifetime beads, the 7- and 30-day
// charts).
//
// Built on a toggle group (the "Tabs" children) and a toggle view (on "Views"). The tabs
// are the rows of Tabs() in order: adding one is a row there, a child of "Tabs" in the
// template and the page's own view class and template.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/scene/GameObject.h"
#include "game/ui/UIPanel.h"

namespace game {

class UIToggleGroupComp;
class UIToggleViewComp;
class UITextComp;
class UIImageComp;

class BraceletView : public UIBaseView {
public:
    static constexpr const char* kTemplatePath = "Prefab/UI/Main/BraceletView";

    // One tab: its label (a phrase key) and how its page is registered with the toggle
    // view (its asset name and class, and a node when the page is not loaded from its
    // template by name).
    struct Tab {
        const char* label;
        std::function<void(BraceletView& view, UIToggleViewComp& views)> addPage;
    };
    [[nodiscard]] static const std::vector<Tab>& Tabs();
    static constexpr int kPracticeTab = 4;  // after the four bracelets

    // The view's node under `gamePanelNode`: its child "BraceletView" when there is one,
    // else a new inactive instance of the template (null when it cannot be built; logged).
    static engine::GameObject* Build(engine::GameObject* gamePanelNode);

    void InitProperties() override;
    // Shows the view on tab `tab`: a bracelet's (0..3) or kPracticeTab; others: the first.
    void Show(int tab);
    void OnClickCloseBtn();
    // The page node of bracelet `index`, made from the page template once.
    engine::GameObject* BraceletPage(int index);

    [[nodiscard]] UIToggleGroupComp* TabGroup() const { return _tabs; }
    [[nodiscard]] UIToggleViewComp* Views() const { return _views; }

private:
    // The selected tab's label dark on its fill, the others light.
    void PaintTabLabels(int selected);

    UIToggleGroupComp* _tabs = nullptr;
    UIToggleViewComp* _views = nullptr;
    bool _tabLabelKept = false;  // the template's label style, read before the first paint
    engine::Color _tabLabel;
    engine::Color _tabOutline;
    std::vector<engine::ObjectRef> _pages;
};

// One bracelet's page; the bracelet is the page node's name ("Bracelet<i>").
class BraceletTabView : public UIBaseView {
public:
    static constexpr const char* kTemplatePath = "Prefab/UI/Main/Item/BraceletTab";

    void InitProperties() override;
    void Enable() override;
    void Refresh();
    [[nodiscard]] int Bracelet() const { return _bracelet; }
    // The realm of bracelet `bracelet` (0..3) at `level`, in the current language; empty
    // when the level table has no such row.
    [[nodiscard]] static std::string RealmName(int bracelet, int level);
    // "功德手串" … in the current language.
    [[nodiscard]] static std::string Title(int bracelet);

private:
    int _bracelet = 0;
    UITextComp* _name = nullptr;
    UITextComp* _realm = nullptr;
    UITextComp* _level = nullptr;
    UITextComp* _next = nullptr;
    UIImageComp* _bar = nullptr;
    struct Row {
        engine::ObjectRef node;
        UIImageComp* icon = nullptr;
        UITextComp* name = nullptr;
        UITextComp* stars = nullptr;
        UITextComp* count = nullptr;
    };
    std::vector<Row> _rows;
};

}  // namespace game
