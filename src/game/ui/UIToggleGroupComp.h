// Tabbed screens: UIToggleGroupComp turns the children of its node into mutually
// exclusive tabs, UIViewGroupComp shows one of several views created lazily from their
// templates, and UIToggleViewComp ties the two so that tab i shows the view registered
// i-th.
//
// Toggle group: child i of the node becomes a UIToggleComp whose scene object is renamed
// "i"; the group alone switches the "Normal"/"Select" objects (the toggles' own clicks no
// longer do), so clicking the selected tab again does nothing and disabling the group
// clears the selection (every tab normal, CurrentIndex -1). onChangeCondition may refuse a
// move (the default refuses the current index).
//
// View group: a view's asset name is its template's resource path; registering a name
// twice is an error (logged, the first kept). Views live outside the child list — the
// group owns them in its own table, so its enable and disable never reach them through
// the tree; a view is hidden and disabled when another is chosen and enabled again (not
// rebuilt) when chosen back. Destroy destroys the views and gives their objects back to
// the node pool, clearing it. Main thread only.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/Log.h"
#include "game/core/ObjectPool.h"
#include "game/ui/UIBaseComp.h"
#include "game/ui/UIPanel.h"

namespace game {

class UIToggleComp;

class UIToggleGroupComp : public UIBaseComp {
public:
    int CurrentIndex = -1;
    std::function<void(int)> OnValueChanged;
    std::function<bool(int)> onChangeCondition;

    void InitProperties() override;
    void OnRetrieve() override;
    // Moves the selection to `index` when onChangeCondition allows it, then reports it.
    void SetIndex(int index);
    // Shows the selection at `index` without asking or reporting.
    void SetSpriteState(int index);
    void SetActive(int index, bool active);
    // Child i is shown exactly when i < names.size(), its first text label reading names[i].
    void SetToggleNames(const std::vector<std::string>& names);
    [[nodiscard]] bool DefaultChangeCondition(int index) const { return index != CurrentIndex; }
    void OnToggleChanged(engine::GameObject* node);
    void OnInitAnnotates(const std::vector<std::string>&) {}
    void Disable() override;

    [[nodiscard]] UIToggleComp* Toggle(int index) const;  // null out of range
    [[nodiscard]] int Count() const { return static_cast<int>(_toggles.size()); }

private:
    std::vector<UIToggleComp*> _toggles;
};

class UIViewGroupComp : public UIBaseComp {
public:
    std::function<void(UIBaseView*)> onCreate;

    ~UIViewGroupComp() override;
    template <typename T>
    void AddViewConfig(const std::string& assetName) {
        ObjectPool::RegisterType<T>();
        AddViewConfig(assetName, typeid(T));
    }
    void AddViewConfig(const std::string& assetName, std::type_index type);
    void SetIndex(const std::string& assetName) { OnToggleGroupChanged(assetName); }
    void OnToggleGroupChanged(const std::string& assetName);
    // A scene object to create the view of `assetName` on, instead of a template instance.
    void SetViewNode(const std::string& assetName, engine::GameObject* node);
    UIBaseView* OnNewView(std::type_index type, engine::GameObject* node, const std::string& assetName);
    // The created view as T; null when not created yet, and an error when it is no T.
    template <typename T>
    [[nodiscard]] T* GetView(const std::string& assetName) const {
        auto it = _views.find(assetName);
        if (it == _views.end()) return nullptr;
        T* view = dynamic_cast<T*>(it->second);
        if (!view) engine::Log::Error("UIViewGroupComp: the view " + assetName + " is not of the class asked for");
        return view;
    }
    [[nodiscard]] UIBaseView* CurrentView() const { return _currentView; }
    void Disable() override;
    void Destroy() override;
    void OnRetrieve() override;

private:
    void DropViews();
    UIBaseView* _currentView = nullptr;
    std::map<std::string, std::type_index> _viewConfigs;
    std::map<std::string, engine::ObjectRef> _viewNodeDic;
    std::map<std::string, engine::ObjectRef> _pooledNodes;  // taken from the node pool
    std::map<std::string, UIBaseView*> _views;              // owned
};

class UIToggleViewComp : public UIBaseComp {
public:
    // Puts a view group on this component's node; the toggle group's OnValueChanged now
    // switches views (replacing any earlier listener).
    void Init(UIToggleGroupComp* toggleGroup, std::function<void(UIBaseView*)> onCreate,
              std::function<void(int)> onChangedView);
    template <typename T>
    void AddViewConfig(const std::string& assetName) {
        ObjectPool::RegisterType<T>();
        AddViewConfig(assetName, typeid(T));
    }
    void AddViewConfig(const std::string& assetName, std::type_index type);
    void OnToggleGroupChanged(int index);
    template <typename T>
    [[nodiscard]] T* GetView(int index) const {
        auto it = _viewNameMap.find(index);
        return it == _viewNameMap.end() || !_viewGroupComp ? nullptr : _viewGroupComp->GetView<T>(it->second);
    }
    template <typename T>
    [[nodiscard]] T* GetSelectView() const {
        return _toggleGroup ? GetView<T>(_toggleGroup->CurrentIndex) : nullptr;
    }
    [[nodiscard]] UIViewGroupComp* ViewGroup() const { return _viewGroupComp; }
    void OnRetrieve() override;

private:
    UIViewGroupComp* _viewGroupComp = nullptr;
    UIToggleGroupComp* _toggleGroup = nullptr;
    std::map<int, std::string> _viewNameMap;
    std::function<void(int)> _onChangedView;
};

}  // namespace game
