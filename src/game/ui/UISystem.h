// UISystem: the panel manager — opens, refreshes, hides, caches and destroys panels.
//
// Registered with Global::AddSystem<UISystem>() and reached as UISystem::Ins(). Its
// construction loads the UI root ("Prefab/UI/UIRoot") and starts the destroy check: every
// CACHE_TIME (60) seconds of game time, panels hidden for at least CACHE_TIME seconds are
// destroyed (so between CACHE_TIME and 2 × CACHE_TIME after their close).
//
// Sorting: a panel about to show gets layer × 1000 + 100 × (showing panels of its layer)
// + LayerInterval; hiding one lowers every higher showing panel of its layer by 100.
//
// Failures: a type without a registry row logs "panelName没有在UIConfig中绑定类型: <Type>"
// and gives null. A template that cannot be loaded logs, unregisters the half-made panel
// and gives null (a later open tries again). A panel whose scene object was destroyed
// behind the manager's back is dropped (disabled and destroyed as a component tree) and
// made afresh by the next open. OpenPanel<T> with a data type the panel does not take
// logs an error and gives null (the panel is already shown by then).
//
// Ownership and re-entry: the manager owns every panel. Destroyed panel objects are kept
// until the next destroy check or the manager's end, so a panel that closes itself
// immediately from its own handler never runs on freed memory. Main thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/core/BaseSystem.h"
#include "game/ui/UIDefine.h"
#include "game/ui/UIPanel.h"
#include "tasks/Task.h"

namespace game {

class UIRoot;

class UISystem : public BaseSystem {
public:
    static constexpr int PANEL_ORDER_INTERVAL = 100;
    static constexpr int LAYER_ORDER_STEP = 1000;
    int CACHE_TIME = 60;

    // Translates tip texts before they are shown (the language layer sets it; identity
    // when unset).
    static inline std::function<std::string(const std::string&)> Translate;
    // Translate is the system's only class-wide state.
    static void ResetTranslate() { Translate = nullptr; }

    UISystem();
    ~UISystem() override;

    // The registered system, null when none.
    [[nodiscard]] static UISystem* Ins();

    void InitRoot();
    [[nodiscard]] UIRoot* uiRoot() const;

    UIPanel* OpenPanel(UIPanelType type);
    template <typename T>
    UIPanel* OpenPanel(UIPanelType type, T data) {
        return OnOpenPanel(type, [type, data = std::move(data)](UIPanel* panel) {
            auto* typed = dynamic_cast<UIBasePanel<T>*>(panel);
            if (!typed) {
                RejectData(type);
                return false;
            }
            typed->arg = data;
            typed->OnRefresh();
            return true;
        });
    }
    // Completes on the first frame the panel shows; also when it is gone meanwhile (a
    // panel that closed itself while being created, or one that could not be made).
    tasks::Task<void> OpenPanelAsync(UIPanelType type);
    // The common open; `callback` is the refresh step, false when the panel did not take it.
    UIPanel* OnOpenPanel(UIPanelType type, const std::function<bool(UIPanel*)>& callback);
    void OnRefreshPanel(UIPanel* panel);
    void ClosePanel(UIPanelType type, bool isImmediate = false);
    void ClosePanels(UILayer layer);
    [[nodiscard]] bool IsShowing(UIPanelType type) const;
    [[nodiscard]] UIPanel* GetShowingPanel(UIPanelType type) const;
    [[nodiscard]] UIPanel* GetHidePanel(UIPanelType type) const;
    [[nodiscard]] UIPanel* GetPanel(UIPanelType type) const;
    void EnablePanel(UIPanel* panel);
    void DisablePanel(UIPanel* panel);
    [[nodiscard]] int GetRenderOrder(const UIPanel* panel) const;
    [[nodiscard]] int GetShowingCount(UILayer layer) const;
    void DestroyPanel(UIPanel* panel);
    void CheckDestroyPanel();
    void ShowTips(const std::string& content, float time);
    // true opens the reserved type Mask (which has no row), false closes it.
    void SetMask(bool value);

    [[nodiscard]] const std::map<UIPanelType, std::unique_ptr<UIPanel>>& panelMap() const { return _panelMap; }

private:
    static void RejectData(UIPanelType type);
    void DropStale(UIPanelType type);
    std::unique_ptr<UIPanel> Take(UIPanelType type);

    std::map<UIPanelType, std::unique_ptr<UIPanel>> _panelMap;
    std::vector<UIPanel*> destroyPanel;
    std::vector<std::unique_ptr<UIPanel>> _retired;
    engine::ObjectRef _rootNode;
    int64_t _checkTimer = 0;
};

}  // namespace game
