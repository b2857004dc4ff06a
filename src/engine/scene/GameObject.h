// GameObject, Component, ObjectRef, Scene: the engine's scene tree.
//
// Ownership: the Scene owns its root objects; every object owns its children and its
// components (shared_ptr, so ObjectRef/Ref can observe them weakly). Game code holds raw
// pointers only for the duration of a call; anything kept across frames is an ObjectRef
// (or Ref<T> for a component), whose Get() is null once the object was destroyed.
//
// Active state: an object is active in hierarchy when it and all its ancestors are active
// self. Components get OnEnable / OnDisable when that changes for an object that is part
// of the scene (objects of a parsed template's prototype tree are not, and get no hooks).
//
// Destroy: GameObject::Destroy marks the object destroyed at once (ObjectRef::Get() turns
// null, OnDisable then OnDestroy run on its components, it leaves its parent's child list
// and is no longer drawn or hit); the memory is released at the end of the frame
// (Scene::FlushDestroyed, run by the UI's render hook), so raw pointers held by the
// current call stack stay valid until then. DestroyImmediate releases at once.
//
// Main thread only. Not re-entrant with respect to the child list during iteration:
// iterate over a copy (Children() returns by value) when callbacks may reparent.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/Math.h"

namespace engine {

class GameObject;
class Transform;
class RectTransform;

// Old → new object during a clone; components remap their references through it.
struct CloneMap {
    std::map<const GameObject*, GameObject*> objects;
    [[nodiscard]] GameObject* Map(const GameObject* old) const;
    // The component of the same type and index on the mapped object; null when unmapped.
    template <typename T>
    [[nodiscard]] T* MapComponent(const T* old) const;
};

class Component : public std::enable_shared_from_this<Component> {
public:
    virtual ~Component() = default;

    [[nodiscard]] GameObject* gameObject() const { return _owner; }
    [[nodiscard]] Transform& transform() const;
    // Enabled flag of this component (a disabled graphic is not drawn nor hit, a disabled
    // selectable does not react). Toggling it on an active object runs OnEnable/OnDisable.
    [[nodiscard]] bool Enabled() const { return _enabled; }
    void SetEnabled(bool enabled);
    // Enabled and its object active in hierarchy.
    [[nodiscard]] bool IsActiveAndEnabled() const;

    // Hooks. OnEnable/OnDisable follow IsActiveAndEnabled for objects in the scene.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    // A copy of this component's fields for `target` (already created); references to other
    // objects are remapped afterwards through RemapReferences.
    [[nodiscard]] virtual std::shared_ptr<Component> Clone() const = 0;
    virtual void RemapReferences(const CloneMap& map) {}
    // The object's rectangle changed size (layout groups, fitters, masks react).
    virtual void OnRectChanged() {}

private:
    friend class GameObject;
    GameObject* _owner = nullptr;
    bool _enabled = true;
    bool _awoken = false;
    bool _enabledCalled = false;
};

// Helper for Clone(): `return CloneAs<MyType>(*this);` copies all fields.
template <typename T>
std::shared_ptr<Component> CloneAs(const T& self) {
    auto copy = std::make_shared<T>(self);
    return copy;
}

// A weak handle to an object: Get() is null once the object is destroyed.
class ObjectRef {
public:
    ObjectRef() = default;
    ObjectRef(GameObject* object);  // NOLINT: implicit on purpose, null allowed
    [[nodiscard]] GameObject* Get() const;
    [[nodiscard]] bool IsAlive() const { return Get() != nullptr; }
    explicit operator bool() const { return IsAlive(); }
    GameObject* operator->() const { return Get(); }
    bool operator==(const ObjectRef& o) const { return Get() == o.Get(); }

private:
    std::weak_ptr<GameObject> _object;
};

// A weak handle to a component: null once the component or its object is destroyed.
template <typename T>
class Ref {
public:
    Ref() = default;
    Ref(T* component);  // NOLINT
    [[nodiscard]] T* Get() const;
    explicit operator bool() const { return Get() != nullptr; }
    T* operator->() const { return Get(); }

private:
    std::weak_ptr<Component> _component;
};

class GameObject : public std::enable_shared_from_this<GameObject> {
public:
    // Use Scene::Create or Instantiate; public only for make_shared.
    explicit GameObject(std::string name);
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    // ---- identity ----
    [[nodiscard]] const std::string& Name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }
    [[nodiscard]] const std::string& Tag() const { return _tag; }
    void SetTag(std::string tag) { _tag = std::move(tag); }
    [[nodiscard]] uint64_t Id() const { return _id; }
    [[nodiscard]] bool IsDestroyed() const { return _destroyed; }
    // Part of the scene (under a scene root), as opposed to a template prototype.
    [[nodiscard]] bool InScene() const { return _inScene; }

    // ---- active state ----
    [[nodiscard]] bool ActiveSelf() const { return _activeSelf; }
    [[nodiscard]] bool ActiveInHierarchy() const;
    void SetActive(bool active);

    // ---- hierarchy ----
    [[nodiscard]] GameObject* Parent() const { return _parent; }
    [[nodiscard]] std::vector<GameObject*> Children() const;
    [[nodiscard]] int ChildCount() const { return static_cast<int>(_children.size()); }
    [[nodiscard]] GameObject* Child(int index) const;  // null when out of range
    // Reparents under `parent` (null: a scene root). With `worldPositionStays` the world
    // position, rotation and scale are kept; otherwise the local values are. Appends as the
    // last child. Reparenting under itself or a descendant is refused (logged).
    void SetParent(GameObject* parent, bool worldPositionStays = true);
    [[nodiscard]] int SiblingIndex() const;
    void SetSiblingIndex(int index);  // clamped to [0, count-1]
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    // A descendant by a "/"-separated path of names ("Top/Title"); "" is this object.
    // Searches inactive children too. Null when missing.
    [[nodiscard]] GameObject* Find(const std::string& path) const;
    [[nodiscard]] bool IsChildOf(const GameObject* ancestor) const;  // true for itself too
    // "Root/Canvas/Panel" from the scene root.
    [[nodiscard]] std::string Path() const;

    // ---- transform ----
    [[nodiscard]] Transform& transform() const { return *_transform; }
    // The rectangle when this object has one, else null.
    [[nodiscard]] RectTransform* rectTransform() const;
    // Gives the object a RectTransform (keeping local position, rotation and scale).
    RectTransform& EnsureRectTransform();

    // ---- components ----
    template <typename T, typename... A>
    T* AddComponent(A&&... args) {
        auto c = std::make_shared<T>(std::forward<A>(args)...);
        T* raw = c.get();
        AttachComponent(std::move(c));
        return raw;
    }
    // The first component of type T (or derived), null when none.
    template <typename T>
    [[nodiscard]] T* GetComponent() const {
        for (const auto& c : _components)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <typename T>
    T* GetOrAddComponent() {
        if (auto* t = GetComponent<T>()) return t;
        return AddComponent<T>();
    }
    // First T on this object or an active descendant (depth first, sibling order); with
    // `includeInactive` also inactive ones. This object itself is searched even when
    // inactive, as the engine's usual rule.
    template <typename T>
    [[nodiscard]] T* GetComponentInChildren(bool includeInactive = false) const {
        T* found = nullptr;
        Visit(includeInactive, [&](const GameObject& o) {
            if (!found) found = o.GetComponent<T>();
            return found == nullptr;
        });
        return found;
    }
    template <typename T>
    [[nodiscard]] std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        Visit(includeInactive, [&](const GameObject& o) {
            for (const auto& c : o._components)
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
            return true;
        });
        return out;
    }
    template <typename T>
    [[nodiscard]] T* GetComponentInParent() const {
        for (const GameObject* o = this; o; o = o->_parent)
            if (auto* t = o->GetComponent<T>()) return t;
        return nullptr;
    }
    [[nodiscard]] const std::vector<std::shared_ptr<Component>>& Components() const { return _components; }
    // Removes and destroys a component (OnDisable, OnDestroy). The transform cannot be removed.
    void RemoveComponent(Component* component);
    void AttachComponent(std::shared_ptr<Component> component);

    // ---- lifetime ----
    // A deep copy (objects and components) under `parent` (null: scene root), keeping local
    // values. The copy is independent of the original.
    static GameObject* Instantiate(const GameObject& original, GameObject* parent = nullptr);
    // See the header comment. Null is ignored; destroying twice is harmless.
    static void Destroy(GameObject* object);
    static void DestroyImmediate(GameObject* object);

    // Depth-first walk (this object first); `fn` returns false to stop. Skips inactive
    // children unless `includeInactive`.
    void Visit(bool includeInactive, const std::function<bool(const GameObject&)>& fn) const;

    // Internal: marks the transform subtree for re-layout.
    void MarkLayoutDirty();

private:
    friend class Scene;
    friend class Transform;
    friend class RectTransform;
    bool VisitImpl(bool includeInactive, const std::function<bool(const GameObject&)>& fn) const;
    void SetInScene(bool inScene);
    void UpdateActive(bool wasActive);
    void RunEnable(bool enable);
    void DetachFromParent();
    std::shared_ptr<GameObject> CloneTree(CloneMap& map) const;
    void BeginDestroy();

    std::string _name;
    std::string _tag = "Untagged";
    uint64_t _id;
    bool _activeSelf = true;
    bool _destroyed = false;
    bool _inScene = false;
    GameObject* _parent = nullptr;
    std::vector<std::shared_ptr<GameObject>> _children;
    std::vector<std::shared_ptr<Component>> _components;
    std::unique_ptr<Transform> _transform;
};

// The scene: the list of root objects and the end-of-frame release of destroyed objects.
class Scene {
public:
    // A new active object under `parent` (null: a scene root), with a plain transform or a
    // RectTransform when `rect` is true (the usual case for UI).
    static GameObject* Create(const std::string& name, GameObject* parent = nullptr, bool rect = true);
    [[nodiscard]] static std::vector<GameObject*> Roots();
    // The first active object whose Path() ends with `suffix` at a "/" boundary
    // ("Panel/Start" matches "UIRoot/Canvas/Normal/Panel/Start"), null when none.
    [[nodiscard]] static GameObject* FindByPathSuffix(const std::string& suffix);
    // Releases the memory of objects destroyed this frame.
    static void FlushDestroyed();
    // Destroys everything (tests, a fresh app). Component hooks run. The version carries on
    // growing, so no cache keyed on it matches a scene from before.
    static void Reset();
    // Incremented whenever the tree structure or activity changes (caches use it).
    [[nodiscard]] static uint64_t Version() { return _s.version; }
    // A change that may reach anywhere: caches keyed on the version start afresh.
    static void BumpVersion();
    // A change confined to `changed`'s subtree: its activity, place among siblings or
    // parents, components or their enabled flags, or the subtree being new. A cache that
    // can tell such a change leaves it alone asks ChangedSince instead of starting afresh.
    static void BumpVersion(GameObject* changed);
    // Appends the subtrees of the scene changed after `version`, oldest first; false when
    // one of the changes since then was not confined to a subtree, is no longer remembered
    // (the memory of destroyed objects was released since), or its object was destroyed.
    [[nodiscard]] static bool ChangedSince(uint64_t version, std::vector<GameObject*>& out);

private:
    friend class GameObject;
    static void AddRoot(std::shared_ptr<GameObject> object);
    static void ForgetChanges();
    static std::shared_ptr<GameObject> TakeRoot(GameObject* object);
    struct State {
        std::vector<std::shared_ptr<GameObject>> roots;
        std::vector<std::shared_ptr<GameObject>> graveyard;
        uint64_t version = 1;
        // Confined changes after `changesFrom`, each with the version it made. Objects of the
        // scene are released only by FlushDestroyed, Reset and DestroyImmediate, which all
        // forget these, so the pointers stay valid (a weak handle would keep the memory).
        std::vector<std::pair<uint64_t, GameObject*>> changes;
        uint64_t changesFrom = 1;
    };
    static State _s;
};

inline Scene::State Scene::_s;

// ---- template definitions ----

inline GameObject* CloneMap::Map(const GameObject* old) const {
    auto it = objects.find(old);
    return it == objects.end() ? nullptr : it->second;
}

template <typename T>
T* CloneMap::MapComponent(const T* old) const {
    if (!old) return nullptr;
    const GameObject* owner = old->gameObject();
    GameObject* mapped = Map(owner);
    if (!mapped) return const_cast<T*>(old);  // a reference outside the cloned tree stays
    const auto& from = owner->Components();
    const auto& to = mapped->Components();
    for (size_t i = 0; i < from.size() && i < to.size(); ++i)
        if (from[i].get() == old) return dynamic_cast<T*>(to[i].get());
    return nullptr;
}

template <typename T>
Ref<T>::Ref(T* component) {
    if (component) _component = component->weak_from_this();
}

template <typename T>
T* Ref<T>::Get() const {
    auto c = _component.lock();
    if (!c || !c->gameObject() || c->gameObject()->IsDestroyed()) return nullptr;
    return dynamic_cast<T*>(c.get());
}

}  // namespace engine
