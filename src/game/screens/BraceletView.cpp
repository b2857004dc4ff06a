/*
 * Builds and fills the attribute card. Build places the hidden node, InitProperties registers a
 * page for each row of Tabs() with the toggle view, and Show picks the tab. The four bracelet
 * pages share one template and one class, told apart by node name, while the practice page comes
 * from a template of its own. A bracelet page copies nothing from the rules: each Refresh reads
 * level, experience, beads and stars anew.
 */
#include "game/screens/BraceletView.h"

#include <algorithm>

#include "engine/assets/Template.h"
#include "engine/ui/Graphic.h"
#include "game/audio/AudioHelper.h"
#include "game/config/CfgLevel.h"
#include "game/config/CfgSkin.h"
#include "game/config/ConfigManager.h"
#include "game/language/LanguageExtension.h"
#include "game/language/LanguageManager.h"
#include "game/language/LanguageText.h"
#include "game/rules/Beads.h"
#include "game/rules/PrayerBeadsInterface.h"
#include "game/rules/SkinInterface.h"
#include "game/screens/PracticeStats.h"
#include "game/screens/UIGamePanel.h"
#include "game/ui/UIButtonComp.h"
#include "game/ui/UIImageComp.h"
#include "game/ui/UITextComp.h"
#include "game/ui/UIToggleGroupComp.h"

namespace game {

namespace {

// Both arrays are indexed by bracelet, 0..3, and must keep the same order. The titles are phrase
// keys; the fields below name the CfgLevel text to look up.
const char* const kTitles[] = {"功德手串", "事业手串", "感情手串", "运气手串"};
const char* const kLevelFields[] = {"content", "career", "love", "luck"};

// The suffix keeps four pages of one template apart: bracelet 2 gives
// "Prefab/UI/Main/Item/BraceletTab#2". AddViewConfig and SetViewNode must be given the same name,
// or the node would not belong to the registered page.
std::string PageName(int bracelet) {
    return BraceletTabView::kTemplatePath + std::string("#") + std::to_string(bracelet);
}

// A bracelet's page: the shared page template, one instance per bracelet.
BraceletView::Tab BraceletTab(const char* label, int bracelet) {
    return {label, [bracelet](BraceletView& view, UIToggleViewComp& views) {
                views.AddViewConfig<BraceletTabView>(PageName(bracelet));
                if (auto* group = views.ViewGroup())
                    group->SetViewNode(PageName(bracelet), view.BraceletPage(bracelet));
            }};
}

// The practice page, loaded from its own template when first chosen.
BraceletView::Tab PracticeTab() {
    return {"修行", [](BraceletView&, UIToggleViewComp& views) {
                views.AddViewConfig<PracticeStats>(PracticeStats::kTemplatePath);
            }};
}

// The selected tab's label: dark and without outline on its bright fill, as on the game's
// other filled buttons (the template's light, outlined label is for the outlined tabs).
constexpr engine::Color kSelectedTabLabel = engine::Color::Hex(0x2b1c08);

}  // namespace

// Built once and shared by all views, so a row holds no view state; addPage receives the view it
// works on. A row's position is its tab index, and the practice row must stay at kPracticeTab.
const std::vector<BraceletView::Tab>& BraceletView::Tabs() {
    static const std::vector<Tab> tabs = {BraceletTab("功德", 0), BraceletTab("事业", 1), BraceletTab("感情", 2),
                                          BraceletTab("运气", 3), PracticeTab()};
    return tabs;
}

engine::GameObject* BraceletView::Build(engine::GameObject* gamePanelNode) {
    if (!gamePanelNode) return nullptr;
    if (auto* own = gamePanelNode->Find("BraceletView")) return own;
    engine::TemplateResult made = engine::TemplateCache::Instantiate(kTemplatePath, gamePanelNode);
    if (!made.object) return nullptr;
    made.object->SetName("BraceletView");
    made.object->SetActive(false);
    return made.object;
}

// Pages are kept as object references: a destroyed one reads as null and is made again. The list
// grows on demand, so asking first for index 2 leaves empty slots at 0 and 1.
engine::GameObject* BraceletView::BraceletPage(int index) {
    if (index < 0) return nullptr;
    if (static_cast<size_t>(index) >= _pages.size()) _pages.resize(static_cast<size_t>(index) + 1);
    if (auto* page = _pages[static_cast<size_t>(index)].Get()) return page;
    engine::GameObject* views = FindNode("Views");
    if (!views) return nullptr;
    engine::TemplateResult made = engine::TemplateCache::Instantiate(BraceletTabView::kTemplatePath, views);
    if (!made.object) return nullptr;
    // The name carries data: BraceletTabView::InitProperties takes its bracelet number from the
    // last character.
    made.object->SetName("Bracelet" + std::to_string(index));
    made.object->SetActive(false);
    _pages[static_cast<size_t>(index)] = made.object;
    return made.object;
}

void BraceletView::InitProperties() {
    LanguageText::Localize(node());
    AddButtonComp("CloseBtn", [this] { OnClickCloseBtn(); });
    _tabs = AddComp<UIToggleGroupComp>("Tabs");
    _views = AddComp<UIToggleViewComp>("Views");
    if (!_tabs || !_views) return;
    _views->Init(_tabs, nullptr, [this](int index) {
        PaintTabLabels(index);
        AudioHelper::PlaySoundEffectAudio("Click");
    });
    std::vector<std::string> labels;
    // Pages are added in the order of the toggles, so page i answers to tab i; Show relies on this
    // when it asks GetView for an index.
    for (const Tab& tab : Tabs()) {
        tab.addPage(*this, *_views);
        labels.push_back(LanguageManager::GetLanguageText(tab.label));
    }
    _tabs->SetToggleNames(labels);
}

void BraceletView::Show(int tab) {
    engine::GameObject* n = node();
    if (!n || !_tabs) return;
    n->SetActive(true);
    n->SetAsLastSibling();
    // Labels follow the language of the moment.
    std::vector<std::string> labels;
    for (const Tab& row : Tabs()) labels.push_back(LanguageManager::GetLanguageText(row.label));
    _tabs->SetToggleNames(labels);
    // A tab outside the table falls back to the first: -1 and 5 both give 0.
    const int index = tab >= 0 && tab < static_cast<int>(Tabs().size()) ? tab : 0;
    // When the tab is already current there is no switch to make, so the page is refreshed by
    // hand; otherwise it could show figures from before the view was closed. A bracelet page that
    // gets enabled refreshes itself.
    if (_tabs->CurrentIndex == index) {
        if (index == kPracticeTab) {
            if (auto* page = _views->GetView<PracticeStats>(index)) page->Refresh();
        } else if (auto* page = _views->GetView<BraceletTabView>(index)) {
            page->Refresh();
        }
    } else {
        _tabs->SetIndex(index);
    }
}

void BraceletView::PaintTabLabels(int selected) {
    engine::GameObject* tabs = FindNode("Tabs");
    if (!tabs) return;
    const std::vector<engine::GameObject*> children = tabs->Children();
    for (size_t i = 0; i < children.size(); ++i) {
        engine::GameObject* label = children[i]->Find("Text");
        auto* text = label ? label->GetComponent<engine::Text>() : nullptr;
        if (!text) continue;
        // The normal style is read once, from the first label found, before anything is painted.
        // Read later, it could pick up the dark selected colour and give it to the unselected
        // tabs.
        if (!_tabLabelKept) {
            _tabLabel = text->color;
            _tabOutline = text->outlineColor;
            _tabLabelKept = true;
        }
        const bool on = static_cast<int>(i) == selected;
        text->SetColor(on ? kSelectedTabLabel : _tabLabel);
        text->outlineColor = on ? engine::Color::Clear() : _tabOutline;
    }
}

void BraceletView::OnClickCloseBtn() {
    // Only hides the node. The pages and the chosen tab stay, ready for the next Show.
    if (auto* n = node()) n->SetActive(false);
    AudioHelper::PlaySoundEffectAudio("Click");
}

// ---- BraceletTabView ----

void BraceletTabView::InitProperties() {
    if (auto* n = node()) {
        const std::string& name = n->Name();
        // "Bracelet" has 8 characters, so only a longer name has a number: "Bracelet2" gives 2.
        // Just the last character counts, and the clamp keeps the result a valid index for the
        // arrays of four.
        _bracelet = name.size() > 8 ? std::clamp(name.back() - '0', 0, 3) : 0;
    }
    LanguageText::Localize(node());
    _name = AddTextComp("Name");
    _realm = AddTextComp("Realm");
    _level = AddTextComp("Level");
    _next = AddTextComp("Next");
    _bar = AddImageComp("ExpBar/Handle");
    // Cleared first so that a second initialisation does not double the rows.
    _rows.clear();
    for (engine::GameObject* row : FindNodeChildCount("Skins")) {
        Row r;
        r.node = row;
        // The parts are found by path through the row's name, so the rows under "Skins" need
        // distinct names.
        const std::string at = "Skins/" + row->Name() + "/";
        r.icon = AddImageComp(at + "Icon");
        r.name = AddTextComp(at + "Name");
        r.stars = AddTextComp(at + "Stars");
        r.count = AddTextComp(at + "Count");
        _rows.push_back(r);
    }
}

std::string BraceletTabView::RealmName(int bracelet, int level) {
    bracelet = std::clamp(bracelet, 0, 3);
    auto row = ConfigManager::GetCfg<CfgLevel>(level, false);
    return row ? LanguageManager::GetConfigText("CfgLevel", std::to_string(row->id), kLevelFields[bracelet],
                                                row->GetBeadName(bracelet))
               : std::string();
}

std::string BraceletTabView::Title(int bracelet) {
    return LanguageExtension::ToLanguage(kTitles[std::clamp(bracelet, 0, 3)]);
}

void BraceletTabView::Enable() {
    UIBaseView::Enable();
    Refresh();
}

void BraceletTabView::Refresh() {
    const engine::Color accent = UIGamePanel::AccentColor(_bracelet);
    auto beads = PrayerBeadsInterface::GetBeadsData();
    // A stored level of 0 shows as 1, and without bracelet data the page shows level 1 with no
    // experience.
    const int level = beads ? std::max(1, beads->Level[static_cast<size_t>(_bracelet)]) : 1;
    const int exp = beads ? beads->Exp[static_cast<size_t>(_bracelet)] : 0;
    if (_name) {
        _name->SetText(Title(_bracelet));
        _name->SetColor(accent);
    }
    auto row = ConfigManager::GetCfg<CfgLevel>(level, false);
    if (_realm) _realm->SetText(RealmName(_bracelet, level));
    if (_level) _level->SetText(LanguageExtension::ToLanguage("等级 {0}/{1}", level, UIGamePanel::kMaxLevel));
    // Zero when the table has no row for the level. With a need of 100 and 30 experience the text
    // says 70; with 120 it says 0 rather than a negative number.
    const int need = row ? row->GetBeadValue(_bracelet) : 0;
    if (_next) {
        if (level >= UIGamePanel::kMaxLevel) _next->SetText(LanguageExtension::ToLanguage("已达最高境界"));
        else _next->SetText(LanguageExtension::ToLanguage("距下一境界还需 {0} 经验", std::max(0, need - exp)));
    }
    if (_bar) {
        _bar->SetColor(accent);
        // A need of zero is passed as 1, so the bar never gets a zero maximum.
        _bar->SetFillAmount(static_cast<float>(exp), static_cast<float>(need > 0 ? need : 1));
    }
    // The bracelet's skins, each with its stars and how many of its beads wear it.
    const std::vector<Bead>* list = beads ? beads->GetBeads(static_cast<SkinType>(_bracelet)) : nullptr;
    auto skins = ConfigManager::GetCfgGroup<CfgSkin>([this](const CfgSkin& s) { return s.type == _bracelet; });
    // Skins fill the template's rows by position. With 3 skins and 5 rows the last two are hidden;
    // the number of rows is also the most skins a page can show.
    for (size_t i = 0; i < _rows.size(); ++i) {
        Row& r = _rows[i];
        engine::GameObject* rowNode = r.node.Get();
        if (!rowNode) continue;
        rowNode->SetActive(i < skins.size());
        if (i >= skins.size()) continue;
        const CfgSkin& skin = *skins[i];
        // The clamp keeps the text at exactly MaxStar symbols whatever the record holds: 4 stars
        // give "★★★★☆☆".
        const int stars = std::clamp(SkinInterface::GetProficiencyStar(skin.id), 0, SkinInterface::MaxStar);
        std::string starText;
        for (int s = 0; s < SkinInterface::MaxStar; ++s) starText += s < stars ? "★" : "☆";
        const int wearing = list ? static_cast<int>(std::count_if(list->begin(), list->end(),
                                                                  [&](const Bead& b) { return b.SkinId == skin.id; }))
                                 : 0;
        if (r.icon) r.icon->SetBeadSprite(skin.id);
        if (r.name)
            r.name->SetText(LanguageManager::GetConfigText("CfgSkin", std::to_string(skin.id), "name", skin.name));
        if (r.stars) {
            r.stars->SetText(starText);
            r.stars->SetColor(accent);
        }
        // English says "1 bead", so the one has a phrase of its own.
        if (r.count)
            r.count->SetText(wearing == 1 ? LanguageExtension::ToLanguage("1 颗")
                                          : LanguageExtension::ToLanguage("{0} 颗", wearing));
    }
}

}  // namespace game
