// UIGuidePanel: the first-start guide — a few pages (turning the ring, the four bracelets,
// skins, cloud save) on a looping page view that slides on its own every kAutoSlideSeconds
// and follows a drag. Each page carries its own dots and, on the last one, the "StartBtn"
// that closes the guide; "CloseBtn" above the pages closes it from any page (Escape too).
//
// ShowOnce() opens it the first time a player reaches the main menu on this machine (the
// pref kShownKey remembers it); the settings view's guide row opens it again at any time.
#pragma once

#include <string>

#include "game/ui/UIItemBase.h"
#include "game/ui/UILoopPageView.h"
#include "game/ui/UIPanel.h"

namespace game {

class UIImageComp;
class UITextComp;

// One page: its data is the page's row in UIGuidePanel::Pages().
class UIGuidePage : public UIItemBase<int> {
public:
    void InitProperties() override;
    void UpdateData() override;

private:
    UIImageComp* _icon = nullptr;
    UITextComp* _title = nullptr;
    UITextComp* _body = nullptr;
};

using UIGuidePageView = UILoopPageViewDrag<UIGuidePage, int>;

class UIGuidePanel : public UIBasePanel<> {
public:
    static constexpr const char* kShownKey = "GuideShown";
    static constexpr float kAutoSlideSeconds = 5;

    struct Page {
        const char* icon;  // a sprite path, or empty for a bead
        int beadId;
        const char* title;  // phrase keys
        const char* body;
    };
    [[nodiscard]] static const std::vector<Page>& Pages();

    // Opens the guide unless this machine has shown it before; returns whether it opened.
    static bool ShowOnce();

    void InitProperties() override;
    void Enable() override;
    void OnClickCloseBtn();

    [[nodiscard]] UIGuidePageView* PageView() const { return _pages; }

private:
    UIGuidePageView* _pages = nullptr;
};

}  // namespace game
