// UIBaseComp: the base of every UI component — a BaseContainer bound to one scene object
// of a template, owning an ordered list of child components.
//
// Life cycle: Attach(node) binds and runs InitProperties once per use; Enable, Disable and
// Destroy travel down the child list in order (each child runs its own override). A child
// added to a component that is already enabled is enabled with its parent's next Enable.
// Destroying the component tree never destroys scene objects: the panel manager and the
// pools do that.
//
// The node is held weakly: node() is null once the scene object was destroyed, and every
// operation then does nothing (Find* give null, Add* give null and store no callback).
// Paths are "/"-separated child names relative to the node ("Button/SaveBtn").
// Main thread only.
#pragma once

#include <functional>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "game/core/BaseContainer.h"

namespace game {

class UIButtonComp;
class UITextComp;
class UIImageComp;
class UIRawImageComp;
class UIToggleComp;
class UISliderComp;
class UIDropdownComp;
class UIInputFieldComp;
class UISkeletonComp;
class UISkeletonAnimationComp;

class UIBaseComp : public BaseContainer {
public:
    // ---- life cycle ----
    void Attach(engine::GameObject* node);
    virtual void InitProperties() {}
    virtual void Enable();
    virtual void Disable();
    virtual void Destroy();
    // Given back to the pool: the children go back too and the node is forgotten, so a
    // reused component starts empty.
    void OnRetrieve() override;
    void SetActive(bool active);
    [[nodiscard]] bool ActiveSelf() const;

    [[nodiscard]] engine::GameObject* node() const { return _node.Get(); }
    // The node's rectangle; null when the node is gone or has a plain transform.
    [[nodiscard]] engine::RectTransform* uiRect() const;

    // ---- adding children (null when the node to bind is missing) ----
    template <typename T>
    T* AddComp(const std::string& path, const Args& args = {}) {
        return AddComp<T>(FindNode(path), args);
    }
    template <typename T>
    T* AddComp(engine::GameObject* target, const Args& args = {}) {
        static_assert(std::is_base_of_v<UIBaseComp, T>, "UI children derive from UIBaseComp");
        if (!target) return nullptr;
        T* comp = BaseContainer::AddComp<T>(args);
        comp->Attach(target);
        return comp;
    }
    // By run-time class (registered with the ObjectPool); null when `target` is null or
    // the class is not a UIBaseComp.
    UIBaseComp* AddComp(std::type_index type, engine::GameObject* target, const Args& args = {});

    UIButtonComp* AddButtonComp(const std::string& path, std::function<void()> action = nullptr, const Args& args = {});
    UIButtonComp* AddButtonComp(engine::GameObject* target, std::function<void()> action = nullptr,
                                const Args& args = {});
    UITextComp* AddTextComp(const std::string& path);
    UITextComp* AddTextComp(engine::GameObject* target);
    UIImageComp* AddImageComp(const std::string& path);
    UIImageComp* AddImageComp();
    UIRawImageComp* AddRawImageComp(const std::string& path);
    UIRawImageComp* AddRawImageComp();
    UIToggleComp* AddToggleComp(const std::string& path, std::function<void(bool)> action = nullptr);
    UISliderComp* AddSliderComp(const std::string& path, std::function<void(float)> onValueChanged = nullptr);
    UIDropdownComp* AddDropdownComp(const std::string& path, std::function<void(int)> onValueChanged = nullptr);
    UIInputFieldComp* AddInputFieldComp(const std::string& path,
                                        std::function<void(const std::string&)> onValueChanged = nullptr);
    // Skeletons (game/skeleton/UISkeletonComp.h): the node gets its player when it has none.
    UISkeletonComp* AddSkeletonComp(const std::string& path);
    UISkeletonAnimationComp* AddSkeletonAnimationComp(const std::string& path);

    // A T for every direct child of `rect`, in order (all become children of this component).
    template <typename T>
    std::vector<T*> GetChildCount(engine::GameObject* rect) {
        std::vector<T*> out;
        if (!rect) return out;
        for (auto* child : rect->Children())
            if (T* c = AddComp<T>(child)) out.push_back(c);
        return out;
    }
    template <typename T>
    std::vector<T*> GetChildCount(const std::vector<engine::GameObject*>& rects) {
        std::vector<T*> out;
        for (auto* r : rects) {
            auto part = GetChildCount<T>(r);
            out.insert(out.end(), part.begin(), part.end());
        }
        return out;
    }

    // ---- finding ----
    [[nodiscard]] engine::GameObject* FindNode(const std::string& path) const;
    [[nodiscard]] static engine::GameObject* FindNode(engine::GameObject* parent, const std::string& path);
    [[nodiscard]] engine::RectTransform* FindRect(const std::string& path) const;
    [[nodiscard]] std::vector<engine::GameObject*> FindNodeChildCount(const std::string& path) const;
    template <typename T>
    [[nodiscard]] T* GetWidgetComp(const std::string& path) const {
        engine::GameObject* o = FindNode(path);
        return o ? o->GetComponent<T>() : nullptr;
    }
    template <typename T>
    [[nodiscard]] static T* GetWidgetComp(engine::GameObject* target) {
        return target ? target->GetComponent<T>() : nullptr;
    }
    template <typename T>
    [[nodiscard]] T* GetWidgetCompInChildren(const std::string& path) const {
        engine::GameObject* o = FindNode(path);
        return o ? o->GetComponentInChildren<T>(true) : nullptr;
    }

private:
    engine::ObjectRef _node;
};

// Wraps one engine widget of type T found on the node.
template <typename T>
class UIWidgetComp : public UIBaseComp {
public:
    void InitProperties() override {
        engine::GameObject* n = node();
        _widget = n ? n->GetComponent<T>() : nullptr;
    }
    // The wrapped widget; null when the node has none or it was destroyed.
    [[nodiscard]] T* widget() const { return _widget.Get(); }

protected:
    engine::Ref<T> _widget;
};

}  // namespace game
