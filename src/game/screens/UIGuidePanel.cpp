/*
 * Fills a looping page view from one fixed table of pages and closes the panel from its buttons.
 * The view is handed row indices, not page contents; each page item looks its own row up in the
 * table and phrases the texts when its data arrives. Enable hands over the indices on every
 * showing, after InitProperties has found the view and wired the buttons.
 */
#include "game/screens/UIGuidePanel.h"

#include "engine/Platform.h"
#include "game/audio/AudioHelper.h"
#include "game/language/LanguageManager.h"
#include "game/language/LanguageText.h"
#include "game/ui/UIButtonComp.h"
#include "game/ui/UIImageComp.h"
#include "game/ui/UISystem.h"
#include "game/ui/UITextComp.h"

namespace game {

namespace {

constexpr engine::Color kDotOn{0xf2 / 255.f, 0xb8 / 255.f, 0x4b / 255.f, 1};
constexpr engine::Color kDotOff{0xf6 / 255.f, 0xef / 255.f, 0xe2 / 255.f, 0.35f};

}  // namespace

const std::vector<UIGuidePanel::Page>& UIGuidePanel::Pages() {
    // Row order is page order, and the last row is the one that shows "StartBtn". A beadId above 0
    // wins over the icon path, so the first row draws bead 201.
    static const std::vector<Page> pages = {
        {"", 201, "转动手串", "手指在手串上滑动，手串便随之转动；每拨过一颗珠子，便积一分功德。"},
        {"UI/Common/IconAttribute", 0, "四条手串", "功德、事业、感情、运气四条手串各自修行，各有境界与等级。"},
        {"UI/Common/IconSkin", 0, "珠子皮肤", "在皮肤界面为每条手串换上不同的珠子，常用的珠子会升星。"},
        {"UI/Common/IconSave", 0, "云端存档", "点存档按钮，进度便存到云端，换一台设备也能接着修行。"},
    };
    return pages;
}

bool UIGuidePanel::ShowOnce() {
    if (engine::Platform::GetPrefInt(kShownKey, 0) != 0) return false;
    UISystem* ui = UISystem::Ins();
    // Leaving before the pref is written keeps the guide due, so a later call can still open it.
    if (!ui) return false;
    // Remembered at once: a guide closed by quitting is not shown again either.
    engine::Platform::SetPrefInt(kShownKey, 1);
    ui->OpenPanel(UIPanelType::Guide);
    return true;
}

void UIGuidePage::InitProperties() {
    _icon = AddImageComp("Icon");
    _title = AddTextComp("Title");
    _body = AddTextComp("Body");
}

void UIGuidePage::UpdateData() {
    const auto& pages = UIGuidePanel::Pages();
    // An index outside the table leaves the page as it was.
    if (data < 0 || data >= static_cast<int>(pages.size())) return;
    const UIGuidePanel::Page& page = pages[static_cast<size_t>(data)];
    if (_icon) {
        if (page.beadId > 0) _icon->SetBeadSprite(page.beadId);
        else _icon->SetSprite(page.icon, false);
    }
    if (_title) _title->SetText(LanguageManager::GetLanguageText(page.title));
    if (_body) _body->SetText(LanguageManager::GetLanguageText(page.body));
    engine::GameObject* n = node();
    if (!n) return;
    if (auto* dots = n->Find("Dots")) {
        for (int i = 0; i < dots->ChildCount(); ++i) {
            engine::GameObject* dot = dots->Child(i);
            // Dots beyond the page count are hidden: with four rows, children 0 to 3 stay active.
            dot->SetActive(i < static_cast<int>(pages.size()));
            if (auto* image = dot->GetComponent<engine::Image>()) image->SetColor(i == data ? kDotOn : kDotOff);
        }
    }
    // With four rows only index 3 shows the button; the others must hide it, as page nodes are
    // reused.
    if (auto* start = n->Find("StartBtn")) start->SetActive(data == static_cast<int>(pages.size()) - 1);
}

void UIGuidePanel::InitProperties() {
    LanguageText::Localize(node());
    AddButtonComp("CloseBtn", [this] { OnClickCloseBtn(); });
    _pages = AddComp<UIGuidePageView>("Pages");
    // "CloseBtn" is already wired here, so the panel can be closed even without a page view.
    if (!_pages) return;
    // The three page nodes exist once the view has copied its template.
    for (UIGuidePage* page : {_pages->Left(), _pages->Center(), _pages->Right()})
        if (page && page->node() && page->node()->Find("StartBtn"))
            AddButtonComp(page->node()->Find("StartBtn"), [this] { OnClickCloseBtn(); });
}

void UIGuidePanel::Enable() {
    UIBasePanel<>::Enable();
    // Always from the first page, with the texts of the language of the moment.
    std::vector<int> pages;
    for (int i = 0; i < static_cast<int>(Pages().size()); ++i) pages.push_back(i);
    if (_pages) _pages->SetData(pages, kAutoSlideSeconds, true);
}

void UIGuidePanel::OnClickCloseBtn() {
    AudioHelper::PlaySoundEffectAudio("Click");
    Close();
}

}  // namespace game
