/*
 * Runs tabbed screens: a click on a tab passes through the group's SetIndex, which asks the
 * condition, switches the tab graphics and reports the index. UIToggleViewComp listens to that
 * report, maps the index to an asset name and has the view group show that view. The view group
 * builds a view on first use and afterwards only hides, disables and re-enables it. Views come
 * from the object pool and template nodes from the node pool, and DropViews is the one place that
 * gives both back. UIToggleViewComp needs Init before its AddViewConfig calls.
 */
#include "game/ui/UIToggleGroupComp.h"

#include <charconv>

#include "engine/ui/Graphic.h"
#include "game/ui/NodePool.h"
#include "game/ui/UIHelper.h"
#include "game/ui/UIWidgets.h"

namespace game {

// ---- UIToggleGroupComp ----

void UIToggleGroupComp::InitProperties() {
    // Starts from an empty selection, so a second call on the same object does not keep toggles of
    // the earlier node.
    CurrentIndex = -1;
    _toggles.clear();
    engine::GameObject* container = node();
    if (!container) return;
    const auto children = container->Children();
    for (size_t i = 0; i < children.size(); ++i) {
        auto* toggle = AddComp<UIToggleComp>(children[i]);
        if (!toggle) continue;
        const int index = static_cast<int>(i);
        children[i]->SetName(std::to_string(index));
        toggle->isChangeSprite = false;
        // The bool is ignored because a toggle flips its own state on each click, whatever the
        // group has selected; only the index matters here.
        toggle->onValueChanged = [this, index](bool) { SetIndex(index); };
        _toggles.push_back(toggle);
    }
    // Installed on every call, so a custom condition has to be set after InitProperties.
    onChangeCondition = [this](int index) { return DefaultChangeCondition(index); };
}

void UIToggleGroupComp::OnRetrieve() {
    _toggles.clear();
    CurrentIndex = -1;
    OnValueChanged = nullptr;
    onChangeCondition = nullptr;
    UIBaseComp::OnRetrieve();
}

// The range check lets callers pass CurrentIndex while it is -1 and simply get null.
UIToggleComp* UIToggleGroupComp::Toggle(int index) const {
    return index >= 0 && index < Count() ? _toggles[static_cast<size_t>(index)] : nullptr;
}

// With tab 0 selected, SetIndex(2) passes the default condition, turns tab 0 off and tab 2 on,
// sets CurrentIndex to 2 and then calls the listener with 2. The listener therefore already sees
// the new selection.
void UIToggleGroupComp::SetIndex(int index) {
    if (onChangeCondition && !onChangeCondition(index)) return;
    SetSpriteState(index);
    if (OnValueChanged) {
        // Calls a copy, so a listener that replaces or clears OnValueChanged does not destroy the
        // function while it is running.
        auto callback = OnValueChanged;
        callback(index);
    }
}

void UIToggleGroupComp::SetSpriteState(int index) {
    // The old tab goes off before the new one goes on, so passing the current index again still
    // ends with it selected.
    if (auto* current = Toggle(CurrentIndex)) current->SetSpriteState(false);
    if (auto* next = Toggle(index)) next->SetSpriteState(true);
    CurrentIndex = index;
}

void UIToggleGroupComp::SetActive(int index, bool active) {
    if (auto* t = Toggle(index)) t->SetActive(active);
}

void UIToggleGroupComp::SetToggleNames(const std::vector<std::string>& names) {
    engine::GameObject* container = node();
    if (!container) return;
    const auto children = container->Children();
    for (size_t i = 0; i < children.size(); ++i) {
        const bool shown = i < names.size();
        children[i]->SetActive(shown);
        if (!shown) continue;
        if (auto* label = children[i]->GetComponentInChildren<engine::Text>(true)) label->SetText(names[i]);
    }
}

void UIToggleGroupComp::OnToggleChanged(engine::GameObject* toggleNode) {
    if (!toggleNode) return;
    const std::string& name = toggleNode->Name();
    int index = 0;
    // The whole name must be a number, as InitProperties wrote it: "3" selects 3, while "3a" and
    // an empty name are ignored.
    auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), index);
    if (ec == std::errc() && end == name.data() + name.size()) SetIndex(index);
}

// Clears the selection without reporting it. With CurrentIndex back at -1, the default condition
// accepts the same tab again after the next enable.
void UIToggleGroupComp::Disable() {
    if (CurrentIndex != -1) {
        if (auto* t = Toggle(CurrentIndex)) t->SetSpriteState(false);
        CurrentIndex = -1;
    }
    UIBaseComp::Disable();
}

// ---- UIViewGroupComp ----

UIViewGroupComp::~UIViewGroupComp() { DropViews(); }

void UIViewGroupComp::AddViewConfig(const std::string& assetName, std::type_index type) {
    if (_viewConfigs.count(assetName)) {
        engine::Log::Error("UIViewGroupComp: the view " + assetName + " is registered twice; the first stays");
        return;
    }
    _viewConfigs.emplace(assetName, type);
}

// Read only when the view is first created; a view that already exists keeps its node.
void UIViewGroupComp::SetViewNode(const std::string& assetName, engine::GameObject* viewNode) {
    _viewNodeDic[assetName] = viewNode;
}

void UIViewGroupComp::OnToggleGroupChanged(const std::string& assetName) {
    // The current view is put away before the name is looked up, so a name that is not registered
    // leaves no view showing. Choosing the current view again disables and re-enables it.
    if (_currentView) {
        if (auto* n = _currentView->node()) n->SetActive(false);
        _currentView->Disable();
        _currentView = nullptr;
    }
    if (auto found = _views.find(assetName); found != _views.end()) {
        if (auto* n = found->second->node()) n->SetActive(true);
        found->second->Enable();
        _currentView = found->second;
        return;
    }
    auto config = _viewConfigs.find(assetName);
    if (config == _viewConfigs.end()) return;
    engine::GameObject* viewNode = nullptr;
    // A scene object that has since been destroyed yields null here, and the template is used
    // instead.
    if (auto known = _viewNodeDic.find(assetName); known != _viewNodeDic.end()) viewNode = known->second.Get();
    if (!viewNode) {
        viewNode = NodePool::Get(assetName, nullptr);
        if (!viewNode) {
            engine::Log::Error("UIViewGroupComp: the view template " + assetName + " could not be loaded");
            return;
        }
        UIHelper::SetUIPanelParent(node(), viewNode);
        // Only nodes taken from the pool are noted, so DropViews never puts a node given through
        // SetViewNode into it.
        _pooledNodes[assetName] = viewNode;
    }
    _currentView = OnNewView(config->second, viewNode, assetName);
}

UIBaseView* UIViewGroupComp::OnNewView(std::type_index type, engine::GameObject* viewNode,
                                       const std::string& assetName) {
    if (!viewNode) return nullptr;
    ObjectPoolItem* item = ObjectPool::Get(type);
    auto* view = dynamic_cast<UIBaseView*>(item);
    if (!view) {
        engine::Log::Error("UIViewGroupComp: the class registered for " + assetName + " is not a view");
        if (item) ObjectPool::Retrieve(item);
        return nullptr;
    }
    // onCreate runs once per view, after it has its node but before its first Enable, so setup
    // done there is in place when the view starts.
    view->Attach(viewNode);
    if (onCreate) onCreate(view);
    viewNode->SetActive(true);
    view->Enable();
    _views[assetName] = view;
    return view;
}

// The views stay cached, but none is current afterwards; one shows again only when it is chosen.
void UIViewGroupComp::Disable() {
    if (_currentView) {
        if (auto* n = _currentView->node()) n->SetActive(false);
        _currentView->Disable();
        _currentView = nullptr;
    }
    UIBaseComp::Disable();
}

// Views are destroyed and returned first, while their nodes are still theirs, and the nodes
// follow. Destructor, Destroy and OnRetrieve all come here; the emptied tables make a repeated
// call harmless.
void UIViewGroupComp::DropViews() {
    for (auto& [name, view] : _views) {
        view->Destroy();
        ObjectPool::Retrieve(view);
    }
    _views.clear();
    _currentView = nullptr;
    for (auto& [name, ref] : _pooledNodes) {
        if (auto* n = ref.Get()) NodePool::Put(name, n);
        (void)NodePool::ClearPool(name);
    }
    _pooledNodes.clear();
}

void UIViewGroupComp::Destroy() {
    DropViews();
    UIBaseComp::Destroy();
}

// Unlike Destroy, which keeps the registrations, this also forgets configs, given nodes and
// onCreate, so the next user of the object starts blank.
void UIViewGroupComp::OnRetrieve() {
    DropViews();
    _viewConfigs.clear();
    _viewNodeDic.clear();
    onCreate = nullptr;
    UIBaseComp::OnRetrieve();
}

// ---- UIToggleViewComp ----

void UIToggleViewComp::Init(UIToggleGroupComp* toggleGroup, std::function<void(UIBaseView*)> onCreate,
                            std::function<void(int)> onChangedView) {
    _viewGroupComp = AddComp<UIViewGroupComp>(node());
    if (_viewGroupComp) _viewGroupComp->onCreate = std::move(onCreate);
    _toggleGroup = toggleGroup;
    if (toggleGroup) toggleGroup->OnValueChanged = [this](int index) { OnToggleGroupChanged(index); };
    _onChangedView = std::move(onChangedView);
}

void UIToggleViewComp::AddViewConfig(const std::string& assetName, std::type_index type) {
    // The size is read before the insertion, so the first name gets key 0 and the second key 1,
    // matching the tab indices.
    _viewNameMap[static_cast<int>(_viewNameMap.size())] = assetName;
    if (_viewGroupComp) _viewGroupComp->AddViewConfig(assetName, type);
}

void UIToggleViewComp::OnToggleGroupChanged(int index) {
    // A tab without a registered name changes nothing: the shown view stays and _onChangedView is
    // not called.
    auto it = _viewNameMap.find(index);
    if (it == _viewNameMap.end()) return;
    // The view switches before the listener runs, so the listener can already fetch the new view.
    if (_viewGroupComp) _viewGroupComp->OnToggleGroupChanged(it->second);
    if (_onChangedView) _onChangedView(index);
}

void UIToggleViewComp::OnRetrieve() {
    _viewGroupComp = nullptr;
    _toggleGroup = nullptr;
    _viewNameMap.clear();
    _onChangedView = nullptr;
    UIBaseComp::OnRetrieve();
}

}  // namespace game
