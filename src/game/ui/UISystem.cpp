/*
 * Owns the panels and moves them through opening, showing, hiding and destruction. OnOpenPanel
 * reuses the panel in _panelMap or builds one from its UIConfig row, then enables it and runs the
 * caller's callback. A closed panel stays hidden in the map for quick reuse until the timer's
 * sweep finds it older than CACHE_TIME. Destroyed panels pass through _retired and are freed at
 * the next sweep, so code still running inside a panel does not lose its object.
 */
#include "game/ui/UISystem.h"

#include "engine/Log.h"
#include "engine/Time.h"
#include "game/core/Global.h"
#include "game/core/Observable.h"
#include "game/ui/NodePool.h"
#include "game/ui/UIConfig.h"
#include "game/ui/UIRoot.h"
#include "tasks/Awaitables.h"

namespace game {

namespace {
float Now() { return static_cast<float>(engine::Time::Now()); }
}  // namespace

UISystem::UISystem() {
    // The component factories must exist before InitRoot instantiates the template that uses them.
    UIRoot::RegisterTemplateComponents();
    InitRoot();
    _checkTimer = Observable::DelayLoop(static_cast<float>(CACHE_TIME), Action<>(this, &UISystem::CheckDestroyPanel));
}

UISystem::~UISystem() {
    // The timer's action is bound to this object and must not outlive it.
    if (_checkTimer) Observable::RemoveTimer(_checkTimer);
}

UISystem* UISystem::Ins() { return Global::GetSystem<UISystem>(); }

void UISystem::InitRoot() {
    _panelMap.clear();
    engine::GameObject* go = NodePool::Get(UIRoot::TemplatePath, nullptr);
    if (!go) {
        engine::Log::Error(std::string("UISystem: no UI root; panels cannot open until \"") + UIRoot::TemplatePath +
                           "\" loads");
        return;
    }
    // The root lives for the process: its pool record goes at once, the instance stays.
    (void)NodePool::ClearPool(UIRoot::TemplatePath);
    auto* root = go->GetComponent<UIRoot>();
    if (!root || !root->Setup()) {
        engine::Log::Error(std::string("UISystem: \"") + UIRoot::TemplatePath + "\" has no usable UIRoot behaviour");
        return;
    }
    go->transform().SetLocalPosition({0, 0, 0});
    root->InitLayers();
    // Stored only after every step has worked. After a failure on a fresh system uiRoot() stays
    // null and OnOpenPanel refuses to build panels.
    _rootNode = go;
}

UIRoot* UISystem::uiRoot() const {
    engine::GameObject* go = _rootNode.Get();
    return go ? go->GetComponent<UIRoot>() : nullptr;
}

UIPanel* UISystem::OpenPanel(UIPanelType type) {
    return OnOpenPanel(type, [](UIPanel* panel) {
        panel->OnRefresh();
        return true;
    });
}

tasks::Task<void> UISystem::OpenPanelAsync(UIPanelType type) {
    OpenPanel(type);
    // Looked up again every frame: the manager or the panel may be gone meanwhile.
    while (true) {
        UISystem* ui = Ins();
        UIPanel* panel = ui ? ui->GetPanel(type) : nullptr;
        // Ends when the panel is showing or no longer exists. A panel that was left hidden keeps
        // the wait going until it is shown or destroyed.
        if (!panel || panel->IsShowing) co_return;
        co_await tasks::NextFrame();
    }
}

// Returns null on failure and also when the callback returns false; in the latter case the panel
// stays open. The callback runs after EnablePanel, so it sees a panel that is already showing.
UIPanel* UISystem::OnOpenPanel(UIPanelType type, const std::function<bool(UIPanel*)>& callback) {
    const UIPanelConfig* row = UIConfig::GetPanelType(type);
    if (!row) {
        engine::Log::Error(std::string("panelName没有在UIConfig中绑定类型: ") + PanelTypeName(type));
        return nullptr;
    }
    if (UIPanel* existing = GetPanel(type)) {
        // The panel object can outlive its scene node. Such an entry is dropped and the code below
        // builds a new one.
        if (!existing->node()) {
            DropStale(type);
        } else {
            if (!existing->IsShowing) EnablePanel(existing);
            return callback(existing) ? existing : nullptr;
        }
    }

    UIRoot* root = uiRoot();
    if (!root) {
        engine::Log::Error(std::string("UISystem: cannot open ") + PanelTypeName(type) + " without a UI root");
        return nullptr;
    }
    const std::string path = row->TemplatePath;
    const std::string className = row->ClassName;
    const UILayer layer = row->layer;
    std::unique_ptr<UIPanel> created = row->Create();
    UIPanel* panel = created.get();
    // These must be set before CheckBlackBg, which reads Layer and captures PanelType. The panel
    // enters the map before its node is loaded, so lookups by type already find it during
    // construction.
    panel->PanelType = type;
    panel->Layer = layer;
    panel->_templatePath = path;
    _panelMap[type] = std::move(created);

    engine::GameObject* node = NodePool::Get(path, nullptr);
    if (!node) {
        _retired.push_back(Take(type));
        engine::Log::Error(std::string("UISystem: panel ") + PanelTypeName(type) + " not opened: its template \"" +
                           path + "\" could not be loaded");
        return nullptr;
    }
    node->SetName(className);
    panel->Canvas = root->InitPanelCanvas(node, layer);
    panel->Attach(node);
    panel->CheckBlackBg();
    // ClosePanel on a panel not yet showing only stamps CloseTime. A close requested during
    // construction is therefore noticed here: the panel stays hidden, the callback is skipped and
    // a later sweep removes it.
    if (panel->CloseTime > 0) {
        node->SetActive(false);
        return panel;
    }
    EnablePanel(panel);
    return callback(panel) ? panel : nullptr;
}

void UISystem::OnRefreshPanel(UIPanel* panel) {
    if (panel) panel->OnRefresh();
}

// isImmediate matters only for a showing panel. For a hidden one the call restarts its time in the
// cache.
void UISystem::ClosePanel(UIPanelType type, bool isImmediate) {
    UIPanel* panel = GetPanel(type);
    if (!panel) return;
    if (panel->IsShowing) {
        DisablePanel(panel);
        if (isImmediate) DestroyPanel(panel);
    } else {
        panel->CloseTime = Now();
    }
}

void UISystem::ClosePanels(UILayer layer) {
    // Types are collected first because closing runs panel code, which may open or close panels
    // and change the map during the loop.
    std::vector<UIPanelType> types;
    for (const auto& [type, panel] : _panelMap)
        if (panel->IsShowing && panel->Layer == layer) types.push_back(type);
    for (UIPanelType type : types) ClosePanel(type, false);
}

bool UISystem::IsShowing(UIPanelType type) const { return GetShowingPanel(type) != nullptr; }

UIPanel* UISystem::GetShowingPanel(UIPanelType type) const {
    UIPanel* panel = GetPanel(type);
    return panel && panel->IsShowing ? panel : nullptr;
}

UIPanel* UISystem::GetHidePanel(UIPanelType type) const {
    UIPanel* panel = GetPanel(type);
    return panel && !panel->IsShowing ? panel : nullptr;
}

UIPanel* UISystem::GetPanel(UIPanelType type) const {
    auto it = _panelMap.find(type);
    return it == _panelMap.end() ? nullptr : it->second.get();
}

void UISystem::EnablePanel(UIPanel* panel) {
    if (!panel) return;
    // The order is computed before IsShowing is set, so the panel does not count itself. With two
    // others showing in the layer it is placed two intervals above the layer's base.
    if (engine::Canvas* canvas = panel->Canvas.Get()) canvas->sortingOrder = GetRenderOrder(panel);
    panel->CloseTime = 0;
    panel->IsShowing = true;
    panel->Enable();
    panel->SetActive(true);
}

void UISystem::DisablePanel(UIPanel* panel) {
    if (!panel) return;
    panel->IsShowing = false;
    // Starts the cache time; EnablePanel sets it back to 0, which the sweep skips.
    panel->CloseTime = Now();
    panel->SetActive(false);
    panel->Disable();
    engine::Canvas* own = panel->Canvas.Get();
    if (!own) return;
    const int order = own->sortingOrder;
    // Closes the gap in the layer. If A, B and C sit at 0, 1 and 2 intervals and A closes, B and C
    // move to 0 and 1, and the next panel opens at 2 without sharing an order with C.
    for (const auto& [type, other] : _panelMap) {
        if (other.get() == panel || !other->IsShowing || other->Layer != panel->Layer) continue;
        if (engine::Canvas* canvas = other->Canvas.Get(); canvas && canvas->sortingOrder > order)
            canvas->sortingOrder -= PANEL_ORDER_INTERVAL;
    }
}

int UISystem::GetRenderOrder(const UIPanel* panel) const {
    return static_cast<int>(panel->Layer) * LAYER_ORDER_STEP + GetShowingCount(panel->Layer) * PANEL_ORDER_INTERVAL +
           panel->LayerInterval();
}

int UISystem::GetShowingCount(UILayer layer) const {
    int count = 0;
    for (const auto& [type, panel] : _panelMap)
        if (panel->IsShowing && panel->Layer == layer) ++count;
    return count;
}

void UISystem::DestroyPanel(UIPanel* panel) {
    if (!panel) return;
    const UIPanelType type = panel->PanelType;
    // Guards against destroying the same panel twice, or one whose type now belongs to a newer
    // instance.
    if (GetPanel(type) != panel) return;  // not one of ours (already destroyed)
    panel->Destroy();
    const std::string& path = panel->_templatePath;
    // The node goes back to its pool before the pool is cleared, so that it is cleared along with
    // it. The path refers into the panel, which must stay alive until here.
    if (engine::GameObject* node = panel->node()) NodePool::Put(path, node);
    if (NodePool::Info(path)) (void)NodePool::ClearPool(path);
    _retired.push_back(Take(type));
}

// Runs once per CACHE_TIME, so a hidden panel lasts between one and about two periods. Closed half
// a period before a sweep, it survives that one and goes at the next, 1.5 periods old.
void UISystem::CheckDestroyPanel() {
    // Comes before the early return, so retired panels are freed even when the map is empty.
    _retired.clear();
    if (_panelMap.empty()) return;
    destroyPanel.clear();
    const float now = Now();
    for (const auto& [type, panel] : _panelMap)
        if (!panel->IsShowing && panel->CloseTime > 0 && now - panel->CloseTime >= static_cast<float>(CACHE_TIME))
            destroyPanel.push_back(panel.get());
    // A separate pass, since DestroyPanel erases from the map that the loop above walks.
    for (UIPanel* panel : destroyPanel) DestroyPanel(panel);
    destroyPanel.clear();
}

void UISystem::ShowTips(const std::string& content, float time) {
    BlueLightTipsInfo info;
    // The translator is optional; without one the text is shown as given.
    info.content = Translate ? Translate(content) : content;
    info.duration = time;
    OpenPanel<BlueLightTipsInfo>(UIPanelType::BlueLightTips, info);
}

void UISystem::SetMask(bool value) {
    if (value) OpenPanel(UIPanelType::Mask);
    else ClosePanel(UIPanelType::Mask, false);
}

void UISystem::RejectData(UIPanelType type) {
    engine::Log::Error(std::string("UISystem: panel ") + PanelTypeName(type) +
                       " does not take the data it was opened with");
}

void UISystem::DropStale(UIPanelType type) {
    UIPanel* panel = GetPanel(type);
    engine::Log::Warning(std::string("UISystem: the scene object of panel ") + PanelTypeName(type) +
                         " is gone; it is made afresh");
    // Runs the normal hiding path, so the panel unregisters its events before Destroy. There is no
    // node left to hand back to the pool.
    if (panel->IsShowing) DisablePanel(panel);
    panel->Destroy();
    _retired.push_back(Take(type));
}

std::unique_ptr<UIPanel> UISystem::Take(UIPanelType type) {
    auto it = _panelMap.find(type);
    if (it == _panelMap.end()) return nullptr;
    // Moved out before the erase, which would otherwise delete the panel. The caller becomes the
    // owner, and an unknown type yields null.
    std::unique_ptr<UIPanel> panel = std::move(it->second);
    _panelMap.erase(it);
    return panel;
}

}  // namespace game
