// Panel bases: UIBaseView (a component with events), UIPanel (a screen driven by the
// panel manager), UIBasePanel and UIBasePanel<T> (a panel opened with data of type T).
//
// Order of a panel's life (driven by UISystem): InitProperties once per instance, then
// per showing Enable (children first, then RegisterEvents) and OnRefresh (also on every
// open while already showing); per hiding UnregisterEvents, then the children's Disable;
// at the end Destroy once. The manager owns every panel.
//
// Flags (read-only, virtual): IsBlackBg (default: layer above Background) dims with black
// at alpha 0.8; IsBgClose closes on a backdrop click; IsClickBlackBg (true) makes the
// backdrop swallow clicks; IsPenetrate creates a transparent backdrop; LayerInterval is
// added to the sorting order.
#pragma once

#include <functional>
#include <string>

#include "engine/scene/Canvas.h"
#include "game/ui/UIBaseComp.h"
#include "game/ui/UIDefine.h"

namespace game {

class UISystem;

class UIBaseView : public UIBaseComp {
public:
    virtual void RegisterEvents() {}
    virtual void UnregisterEvents() {}
    void Enable() override;
    void Disable() override;
};

class UIPanel : public UIBaseView {
public:
    static constexpr float BlackBgAlpha = 0.8f;

    UILayer Layer = UILayer::Normal;
    UIPanelType PanelType = UIPanelType::Mask;
    float CloseTime = 0;
    bool IsShowing = false;
    engine::Ref<engine::Canvas> Canvas;
    bool IsLoading = false;
    engine::ObjectRef BgItem;
    engine::ObjectRef goBlackBg;

    [[nodiscard]] virtual bool IsBlackBg() const { return Layer > UILayer::Background; }
    [[nodiscard]] virtual bool IsBgClose() const { return false; }
    [[nodiscard]] virtual bool IsClickBlackBg() const { return true; }
    [[nodiscard]] virtual bool IsPenetrate() const { return false; }
    [[nodiscard]] virtual int LayerInterval() const { return 0; }
    virtual void OnRefresh() {}
    // Shrinks BgItem first when set, else closes.
    virtual void OnClickClose();
    virtual void Close();

    void CheckBlackBg();
    void DoScale();
    // Widens the child rectangle at `path` to UIRoot::Width when it is narrower.
    void InitBackgroundSize(const std::string& path);
    void InitSystemDetailsEvent() { InitSystemDetailsEvent("UICommonTitleItem/TipsBtn"); }
    void InitSystemDetailsEvent(const std::string& btnPath) {}
    void InitSystemDetailsEvent(const std::string& btnPath, const std::string& id) {}

    // The template this instance was made from (set by the manager).
    [[nodiscard]] const std::string& TemplatePath() const { return _templatePath; }

private:
    friend class UISystem;
    std::string _templatePath;
};

// UIBasePanel<> is the plain panel base; UIBasePanel<T> adds `arg`, the data the panel
// was last opened with (OpenPanel<T>).
template <typename T = void>
class UIBasePanel;

template <>
class UIBasePanel<void> : public UIPanel {
public:
    // Scale tween of `item` to `scaleValue` over `time` s (out-back), then `callback`.
    void DOScale(engine::RectTransform* item, float scaleValue, float time, std::function<void()> callback = nullptr);
};

template <typename T>
class UIBasePanel : public UIBasePanel<void> {
public:
    using DataType = T;
    T arg{};
};

// Data of the tips panel.
struct BlueLightTipsInfo {
    std::string content;
    float duration = 0;  // seconds
};

}  // namespace game
