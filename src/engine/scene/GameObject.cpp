// [SECTION] index: Component · ObjectRef · GameObject (hierarchy, activity, components,
// clone, destroy) · Scene (roots, path lookup, end-of-frame release, Reset)
#include "engine/scene/GameObject.h"

#include <algorithm>

#include "engine/Log.h"
#include "engine/scene/Transform.h"

namespace engine {

namespace {
// Ids count up from 1 and are not reused. The counter is unsynchronized, which relies on the main
// thread rule. Clones draw a new id too, since CloneTree goes through the constructor.
uint64_t NextObjectId() {
    static uint64_t next = 1;
    return next++;
}
}  // namespace

// ---- Component ----

Transform& Component::transform() const { return _owner->transform(); }

bool Component::IsActiveAndEnabled() const { return _enabled && _owner && _owner->ActiveInHierarchy(); }

// The flag and the scene version change even for a component outside the scene or on an inactive
// object; just the hooks are held back there. They run later, when RunEnable reaches the object.
void Component::SetEnabled(bool enabled) {
    if (_enabled == enabled) return;
    _enabled = enabled;
    Scene::BumpVersion(_owner);
    if (!_owner || !_owner->InScene() || !_owner->ActiveInHierarchy() || _owner->IsDestroyed()) return;
    if (enabled && !_enabledCalled) {
        // A component that came into the scene disabled (a clone) was skipped by RunEnable.
        if (!_awoken) {
            // Set before the call, so that code reached from Awake cannot start it a second time.
            _awoken = true;
            Awake();
            // Awake may have disabled or removed this component, or deactivated its object;
            // OnEnable must not follow then.
            if (!_enabled || !_owner || !_owner->ActiveInHierarchy()) return;
        }
        // _enabledCalled pairs the hooks. It is set before OnEnable so that a SetEnabled(false)
        // made inside that hook finds it and runs the matching OnDisable.
        _enabledCalled = true;
        OnEnable();
    } else if (!enabled && _enabledCalled) {
        _enabledCalled = false;
        OnDisable();
    }
}

// ---- ObjectRef ----

ObjectRef::ObjectRef(GameObject* object) {
    // weak_from_this gives an empty handle unless a shared_ptr already owns the object, so a
    // reference taken during construction would stay null.
    if (object) _object = object->weak_from_this();
}

GameObject* ObjectRef::Get() const {
    auto o = _object.lock();
    // A destroyed object stays in memory until the graveyard is flushed, so the lock can still
    // succeed; the flag is what turns the handle null at once.
    if (!o || o->IsDestroyed()) return nullptr;
    return o.get();
}

// ---- GameObject ----

GameObject::GameObject(std::string name)
    : _name(std::move(name)), _id(NextObjectId()), _transform(std::make_unique<Transform>(this)) {}

// Defined here because the header just forward declares Transform, and destroying the unique_ptr
// needs the complete type.
GameObject::~GameObject() = default;

bool GameObject::ActiveInHierarchy() const {
    for (const GameObject* o = this; o; o = o->_parent)
        if (!o->_activeSelf) return false;
    return !_destroyed;
}

void GameObject::SetActive(bool active) {
    if (_activeSelf == active || _destroyed) return;
    // Must be read before the flag flips, as UpdateActive compares the two states. Under an
    // inactive parent both are false, so switching the child on runs no hooks yet.
    bool was = ActiveInHierarchy();
    _activeSelf = active;
    Scene::BumpVersion(this);
    MarkLayoutDirty();
    UpdateActive(was);
}

void GameObject::UpdateActive(bool wasActive) {
    bool now = ActiveInHierarchy();
    if (now == wasActive || !_inScene) return;
    RunEnable(now);
}

// Runs OnEnable/OnDisable for this subtree (only objects whose effective state follows).
void GameObject::RunEnable(bool enable) {
    ObjectRef self(this);
    // Hooks may add or remove components, so the loop runs over a copy, whose shared_ptrs also
    // keep a removed component in memory until the loop ends.
    auto comps = _components;
    for (auto& c : comps) {
        if (!self.IsAlive()) return;
        // A component removed by an earlier hook has lost its owner and is skipped. A disabled one
        // needs no OnDisable here, since SetEnabled ran it when the flag was cleared.
        if (!c->_enabled || c->_owner != this) continue;
        if (enable && !c->_awoken) {
            c->_awoken = true;
            c->Awake();
        }
        if (enable && !c->_enabledCalled) {
            c->_enabledCalled = true;
            c->OnEnable();
        } else if (!enable && c->_enabledCalled) {
            c->_enabledCalled = false;
            c->OnDisable();
        }
    }
    // Copied after the component hooks, so children those hooks added are visited as well; ones
    // moved elsewhere meanwhile fail the parent test below.
    auto children = _children;
    for (auto& ch : children) {
        if (!self.IsAlive()) return;
        if (ch->_parent != this || !ch->_activeSelf) continue;
        ch->RunEnable(enable);
    }
}

// Marks the whole subtree without running hooks. It has to come before RunEnable, because hooks
// that call SetEnabled, SetActive or AttachComponent depend on the flag.
void GameObject::SetInScene(bool inScene) {
    _inScene = inScene;
    for (auto& ch : _children) ch->SetInScene(inScene);
}

std::vector<GameObject*> GameObject::Children() const {
    std::vector<GameObject*> out;
    out.reserve(_children.size());
    for (const auto& c : _children) out.push_back(c.get());
    return out;
}

GameObject* GameObject::Child(int index) const {
    if (index < 0 || index >= ChildCount()) return nullptr;
    return _children[static_cast<size_t>(index)].get();
}

bool GameObject::IsChildOf(const GameObject* ancestor) const {
    for (const GameObject* o = this; o; o = o->_parent)
        if (o == ancestor) return true;
    return false;
}

void GameObject::DetachFromParent() {
    // The caller keeps a shared_ptr to this object while it is detached.
    if (_parent) {
        auto& sib = _parent->_children;
        sib.erase(std::remove_if(sib.begin(), sib.end(), [&](const auto& p) { return p.get() == this; }), sib.end());
        // Needs _parent, so it comes before the pointer is cleared. A root has no parent and
        // passes through here unchanged; TakeRoot handles that case.
        _parent->transform().MarkChildrenChanged();
        _parent = nullptr;
    }
}

void GameObject::SetParent(GameObject* parent, bool worldPositionStays) {
    // Setting the same parent again moves a child to the end of its siblings, while a root given
    // null keeps its place.
    if (_destroyed || parent == _parent) {
        if (parent == _parent && _parent) SetAsLastSibling();
        return;
    }
    // IsChildOf counts the object itself, so this also refuses self-parenting. A cycle would make
    // the loops that climb _parent run forever.
    if (parent && parent->IsChildOf(this)) {
        Log::Error("GameObject::SetParent: cannot parent \"" + _name + "\" under its own descendant \"" +
                   parent->_name + "\"");
        return;
    }
    if (parent && parent->_destroyed) return;
    // State and world values are taken before detaching, because they depend on the old ancestors.
    bool wasActive = ActiveInHierarchy();
    bool wasInScene = _inScene;
    Vec3 worldPos = _transform->Position();
    float worldRot = _transform->WorldRotationZ();
    Vec2 worldScale = _transform->LossyScale();

    std::shared_ptr<GameObject> self;
    if (_parent) {
        // This reference keeps the object alive between leaving the old child list, which owned
        // it, and joining the new one.
        self = shared_from_this();
        DetachFromParent();
    } else {
        self = Scene::TakeRoot(this);
        // An object without a parent need not be a scene root: the top of a prototype tree is not
        // in the root list, and its ownership is shared instead.
        if (!self) self = shared_from_this();
    }
    if (parent) {
        _parent = parent;
        parent->_children.push_back(self);
        SetInScene(parent->_inScene);
    } else {
        Scene::AddRoot(self);
        SetInScene(true);
    }
    MarkLayoutDirty();
    if (worldPositionStays) {
        // Local values are solved from the world ones: world scale 2 under a parent of scale 4
        // becomes 0.5, and world rotation 90 under 30 becomes 60. On an axis where the parent's
        // scale is 0 the local scale is kept, avoiding a division by zero.
        Vec2 parentScale = parent ? parent->transform().LossyScale() : Vec2{1, 1};
        float parentRot = parent ? parent->transform().WorldRotationZ() : 0;
        Vec3 s = _transform->LocalScale();
        _transform->SetLocalScale({parentScale.x != 0 ? worldScale.x / parentScale.x : s.x,
                                   parentScale.y != 0 ? worldScale.y / parentScale.y : s.y, s.z});
        Vec3 e = _transform->LocalEulerAngles();
        _transform->SetLocalEulerAngles({e.x, e.y, worldRot - parentRot});
        _transform->SetPosition(worldPos);
    }
    // Moved out of the scene (into a template's tree), it may be released unannounced.
    if (wasInScene && !_inScene) Scene::BumpVersion();
    else Scene::BumpVersion(this);
    // On entering the scene, comparing activity is not enough: a prototype can be active before
    // and after without having had its hooks, so RunEnable is called directly. Moves within the
    // scene go through UpdateActive, which runs hooks if the effective state changed.
    if (wasInScene != _inScene) {
        if (_inScene && ActiveInHierarchy()) RunEnable(true);
    } else if (_inScene) {
        UpdateActive(wasActive);
    }
}

// For a root this is the place in the scene's root list. An object found in no list yields 0, the
// same as a first sibling.
int GameObject::SiblingIndex() const {
    if (!_parent) {
        auto roots = Scene::Roots();
        auto it = std::find(roots.begin(), roots.end(), this);
        return it == roots.end() ? 0 : static_cast<int>(it - roots.begin());
    }
    const auto& sib = _parent->_children;
    for (size_t i = 0; i < sib.size(); ++i)
        if (sib[i].get() == this) return static_cast<int>(i);
    return 0;
}

void GameObject::SetSiblingIndex(int index) {
    auto& sib = _parent ? _parent->_children : Scene::_s.roots;
    // From the end, and rotating only the stretch it crosses: what moves is most often a
    // newest child, among thousands of floating texts.
    auto found = std::find_if(sib.rbegin(), sib.rend(), [&](const auto& p) { return p.get() == this; });
    // Reached for an object without a parent that is not a scene root. Returning before the clamp
    // matters: with an empty list its upper bound would be -1, below the lower one, which
    // std::clamp does not allow.
    if (found == sib.rend()) return;
    // base() of a reverse iterator points one past the element: for the last of 5 siblings the
    // distance is 5, so from is 4.
    const int from = static_cast<int>(std::distance(sib.begin(), found.base())) - 1;
    index = std::clamp(index, 0, static_cast<int>(sib.size()) - 1);
    // With A B C D, moving D from 3 to 1 rotates B C D and gives A D B C; moving A from 0 to 2
    // rotates A B C and gives B C A D. The others keep their relative order.
    if (index < from) std::rotate(sib.begin() + index, sib.begin() + from, sib.begin() + from + 1);
    else if (index > from) std::rotate(sib.begin() + from, sib.begin() + from + 1, sib.begin() + index + 1);
    Scene::BumpVersion(this);
    if (_parent) _parent->transform().MarkChildrenChanged();
}

void GameObject::SetAsLastSibling() {
    auto& sib = _parent ? _parent->_children : Scene::_s.roots;
    SetSiblingIndex(static_cast<int>(sib.size()) - 1);
}

GameObject* GameObject::Find(const std::string& path) const {
    const GameObject* cur = this;
    size_t start = 0;
    // Empty parts are skipped, so "/Top//Title/" finds the same object as "Top/Title". The first
    // live child with a matching name is taken without backtracking: if it lacks the rest of the
    // path the result is null, even when a later sibling of that name has it.
    while (start <= path.size() && cur) {
        size_t slash = path.find('/', start);
        std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (!part.empty()) {
            const GameObject* next = nullptr;
            for (const auto& c : cur->_children)
                if (c->_name == part && !c->_destroyed) {
                    next = c.get();
                    break;
                }
            cur = next;
        }
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return const_cast<GameObject*>(cur);
}

std::string GameObject::Path() const {
    std::string p = _name;
    for (const GameObject* o = _parent; o; o = o->_parent) p = o->_name + "/" + p;
    return p;
}

RectTransform* GameObject::rectTransform() const {
    return _transform->IsRect() ? static_cast<RectTransform*>(_transform.get()) : nullptr;
}

// Replaces and frees the old transform, so a Transform reference or pointer taken before the call
// dangles when a conversion happens. An object that already has a rectangle is left as it is.
RectTransform& GameObject::EnsureRectTransform() {
    if (auto* r = rectTransform()) return *r;
    auto rt = std::make_unique<RectTransform>(this);
    Vec3 pos = _transform->LocalPosition();
    rt->SetLocalScale(_transform->LocalScale());
    rt->SetLocalEulerAngles(_transform->LocalEulerAngles());
    _transform = std::move(rt);
    // A fresh rectangle sits on its anchors; only a moved plain transform keeps its spot.
    if (!(pos == Vec3{})) _transform->SetLocalPosition(pos);
    MarkLayoutDirty();
    return *rectTransform();
}

void GameObject::AttachComponent(std::shared_ptr<Component> component) {
    if (!component) return;
    component->_owner = this;
    _components.push_back(component);
    Scene::BumpVersion(this);
    if (_inScene && !_destroyed) {
        // Awake runs here even when the component is disabled or the object inactive, unlike in
        // RunEnable, which skips disabled components.
        component->_awoken = true;
        component->Awake();
        // Tested again because Awake may have removed or disabled the component, deactivated the
        // object, or caused OnEnable to run already.
        if (component->_owner == this && component->_enabled && ActiveInHierarchy() && !component->_enabledCalled) {
            component->_enabledCalled = true;
            component->OnEnable();
        }
    }
}

void GameObject::RemoveComponent(Component* component) {
    auto it = std::find_if(_components.begin(), _components.end(), [&](const auto& p) { return p.get() == component; });
    if (it == _components.end()) return;
    // Holds the component through its last hooks after the list lets go of it. The owner is
    // cleared at the very end, so OnDisable and OnDestroy can still use gameObject().
    auto keep = *it;
    _components.erase(it);
    Scene::BumpVersion();
    if (keep->_enabledCalled) {
        keep->_enabledCalled = false;
        keep->OnDisable();
    }
    if (_inScene) keep->OnDestroy();
    keep->_owner = nullptr;
}

void GameObject::Visit(bool includeInactive, const std::function<bool(const GameObject&)>& fn) const {
    VisitImpl(includeInactive, fn);
}

// The starting object is passed to fn whatever its state; the filter applies to children. A false
// result travels up through each level and ends the whole walk. The child lists are iterated in
// place, so fn must not change them.
bool GameObject::VisitImpl(bool includeInactive, const std::function<bool(const GameObject&)>& fn) const {
    if (!fn(*this)) return false;
    for (const auto& c : _children) {
        if (c->_destroyed || (!includeInactive && !c->_activeSelf)) continue;
        if (!c->VisitImpl(includeInactive, fn)) return false;
    }
    return true;
}

void GameObject::MarkLayoutDirty() { _transform->MarkDirty(); }

// Builds a detached copy: no scene membership, no hooks, and references still pointing at the
// originals. Instantiate completes these steps. The map records each pair for remapping.
std::shared_ptr<GameObject> GameObject::CloneTree(CloneMap& map) const {
    auto copy = std::make_shared<GameObject>(_name);
    map.objects[this] = copy.get();
    copy->_tag = _tag;
    copy->_activeSelf = _activeSelf;
    if (_transform->IsRect()) {
        auto rt = std::make_unique<RectTransform>(*static_cast<const RectTransform*>(_transform.get()));
        copy->_transform = std::move(rt);
    } else {
        copy->_transform = std::make_unique<Transform>(*_transform);
    }
    copy->_transform->_owner = copy.get();
    copy->_transform->_dirty = true;
    copy->_transform->_subtreeDirty = true;
    // The order must match the original, because CloneMap::MapComponent pairs components by index.
    // Owner and hook flags are reset since a field copy brings those of the original, and the copy
    // would miss its own Awake and OnEnable.
    for (const auto& c : _components) {
        auto cc = c->Clone();
        cc->_owner = copy.get();
        cc->_awoken = false;
        cc->_enabledCalled = false;
        copy->_components.push_back(std::move(cc));
    }
    for (const auto& ch : _children) {
        if (ch->_destroyed) continue;
        auto cch = ch->CloneTree(map);
        cch->_parent = copy.get();
        copy->_children.push_back(std::move(cch));
    }
    return copy;
}

GameObject* GameObject::Instantiate(const GameObject& original, GameObject* parent) {
    CloneMap map;
    auto copy = original.CloneTree(map);
    // Done once the whole tree exists, as a component may refer to an object that is cloned after
    // it.
    for (auto& [old, now] : map.objects)
        for (auto& c : now->_components) c->RemapReferences(map);
    GameObject* raw = copy.get();
    // A destroyed parent is treated like none, so the copy becomes a scene root.
    if (parent && parent->_destroyed) parent = nullptr;
    if (parent) {
        copy->_parent = parent;
        parent->_children.push_back(copy);
        parent->transform().MarkChildrenChanged();
        raw->SetInScene(parent->_inScene);
    } else {
        Scene::AddRoot(copy);
        raw->SetInScene(true);
    }
    Scene::BumpVersion(raw);
    // Hooks come last, when the copy has its parent, its scene flag and its remapped references,
    // so Awake can use all of them.
    if (raw->_inScene && raw->ActiveInHierarchy()) raw->RunEnable(true);
    return raw;
}

void GameObject::BeginDestroy() {
    if (_destroyed) return;
    // OnDisable runs for the whole subtree before anything is marked destroyed, so handles to
    // these objects still resolve inside it. The recursion below may call RunEnable(false) on
    // children again, but _enabledCalled is already cleared and no hook repeats.
    if (_inScene && ActiveInHierarchy()) RunEnable(false);
    _destroyed = true;
    auto children = _children;
    // Children finish first, so their OnDestroy hooks run before those of this object.
    for (auto& ch : children) ch->BeginDestroy();
    auto comps = _components;
    if (_inScene)
        for (auto& c : comps) c->OnDestroy();
}

void GameObject::Destroy(GameObject* object) {
    if (!object || object->_destroyed) return;
    // Runs while the object is still linked, so its hooks can read Parent() and Path(); it leaves
    // the tree afterwards.
    object->BeginDestroy();
    std::shared_ptr<GameObject> keep;
    if (object->_parent) {
        keep = object->shared_from_this();
        object->DetachFromParent();
    } else {
        keep = Scene::TakeRoot(object);
    }
    Scene::BumpVersion();
    // The graveyard becomes the owner until FlushDestroyed. Just the top object is stored, as it
    // still owns its destroyed children.
    if (keep) Scene::_s.graveyard.push_back(std::move(keep));
}

void GameObject::DestroyImmediate(GameObject* object) {
    if (!object) return;
    // Does nothing for an object destroyed earlier this frame, but the erase below still releases
    // it if it waits in the graveyard itself and not inside a destroyed parent.
    Destroy(object);
    auto& g = Scene::_s.graveyard;
    g.erase(std::remove_if(g.begin(), g.end(), [&](const auto& p) { return p.get() == object; }), g.end());
    Scene::ForgetChanges();
}

// ---- Scene ----

GameObject* Scene::Create(const std::string& name, GameObject* parent, bool rect) {
    auto o = std::make_shared<GameObject>(name);
    if (rect) o->EnsureRectTransform();
    GameObject* raw = o.get();
    // A destroyed parent is ignored and the object becomes a root. No hooks are needed, since a
    // new object has no components yet.
    if (parent && !parent->IsDestroyed()) {
        raw->_parent = parent;
        parent->_children.push_back(o);
        parent->transform().MarkChildrenChanged();
        raw->SetInScene(parent->_inScene);
    } else {
        AddRoot(o);
        raw->SetInScene(true);
    }
    BumpVersion(raw);
    return raw;
}

void Scene::BumpVersion() {
    // The increment must come first: ForgetChanges sets changesFrom to the new version, which
    // makes ChangedSince refuse callers holding an older one.
    ++_s.version;
    ForgetChanges();
}

void Scene::BumpVersion(GameObject* changed) {
    if (!changed) {
        BumpVersion();
        return;
    }
    // Grows even when nothing is recorded below; ChangedSince then reports success with no subtree
    // for that step.
    ++_s.version;
    // A template's prototype tree is no part of the scene (and is released without a word);
    // a destroyed object has left it already.
    if (!changed->InScene() || changed->IsDestroyed()) return;
    // Bounded: the older half goes at once, so forgetting costs a copy per few thousand.
    constexpr size_t kRemembered = 4096;
    if (_s.changes.size() >= kRemembered) {
        const auto drop = static_cast<std::ptrdiff_t>(kRemembered / 2);
        // Read before the erase: the last dropped version becomes the limit. With versions 11 to
        // 4106 stored, 11 to 2058 go and changesFrom is 2058, so a caller at exactly 2058 can
        // still be answered.
        _s.changesFrom = _s.changes[static_cast<size_t>(drop) - 1].first;
        _s.changes.erase(_s.changes.begin(), _s.changes.begin() + drop);
    }
    _s.changes.emplace_back(_s.version, changed);
}

bool Scene::ChangedSince(uint64_t version, std::vector<GameObject*>& out) {
    if (version < _s.changesFrom) return false;
    // Entries are sorted, as versions only grow, and the search finds the first one strictly
    // newer. With 7, 9 and 12 stored, a caller at 9 gets just 12.
    auto it = std::upper_bound(_s.changes.begin(), _s.changes.end(), version,
                               [](uint64_t v, const auto& change) { return v < change.first; });
    for (; it != _s.changes.end(); ++it) {
        // On this return out may already hold some entries, so a caller must not rely on its
        // contents after false. On success an object that changed repeatedly appears once per
        // change.
        if (it->second->IsDestroyed()) return false;
        out.push_back(it->second);
    }
    return true;
}

std::vector<GameObject*> Scene::Roots() {
    std::vector<GameObject*> out;
    for (auto& r : _s.roots) out.push_back(r.get());
    return out;
}

void Scene::AddRoot(std::shared_ptr<GameObject> object) { _s.roots.push_back(std::move(object)); }

// Hands ownership to the caller, and the copy taken before the erase keeps the object alive. Null
// means it was not a root.
std::shared_ptr<GameObject> Scene::TakeRoot(GameObject* object) {
    auto it = std::find_if(_s.roots.begin(), _s.roots.end(), [&](const auto& p) { return p.get() == object; });
    if (it == _s.roots.end()) return nullptr;
    auto keep = *it;
    _s.roots.erase(it);
    return keep;
}

GameObject* Scene::FindByPathSuffix(const std::string& suffix) {
    if (suffix.empty()) return nullptr;
    GameObject* found = nullptr;
    for (auto& r : _s.roots) {
        r->Visit(false, [&](const GameObject& o) {
            // Visit hands over a root even if it is inactive. Returning true continues the walk,
            // and the objects below it fail this same test.
            if (!o.ActiveInHierarchy()) return true;
            std::string p = o.Path();
            // For "UIRoot/Panel/Start" and "Panel/Start" the suffix begins at 18 - 11 = 7 and the
            // character at 6 is a slash, so it matches. "MyPanel/Start" has a y before the suffix
            // and is rejected.
            if (p.size() >= suffix.size() && p.compare(p.size() - suffix.size(), suffix.size(), suffix) == 0 &&
                (p.size() == suffix.size() || p[p.size() - suffix.size() - 1] == '/')) {
                found = const_cast<GameObject*>(&o);
                return false;
            }
            return true;
        });
        if (found) break;
    }
    return found;
}

void Scene::FlushDestroyed() {
    // With nothing to release, the remembered changes stay usable for caches.
    if (_s.graveyard.empty()) return;
    // Release may run component destructors that destroy more objects: loop until empty.
    while (!_s.graveyard.empty()) {
        // Moved out first, so objects destroyed during the release land in a separate list and
        // wait for the next round.
        auto batch = std::move(_s.graveyard);
        _s.graveyard.clear();
        batch.clear();
    }
    // The change list holds raw pointers, so it is dropped whenever memory is released.
    ForgetChanges();
}

void Scene::ForgetChanges() {
    _s.changes.clear();
    _s.changesFrom = _s.version;
}

void Scene::Reset() {
    // A copy, because Destroy takes each object out of the root list during the loop.
    auto roots = _s.roots;
    for (auto& r : roots) GameObject::Destroy(r.get());
    _s.roots.clear();
    FlushDestroyed();
    // A fresh State would restart at version 1, so the old count is carried over and raised. With
    // changesFrom equal to it, ChangedSince returns false for versions from before the reset.
    const uint64_t version = _s.version;
    _s = State{};
    _s.version = version + 1;
    _s.changesFrom = _s.version;
}

}  // namespace engine
