/*
 * Binds components to scene objects and builds the tree of children below them. A typical Add call
 * resolves its path from this component's node with FindNode, takes a child from the container
 * through AddComp, attaches it, which runs InitProperties, and only then stores the caller's
 * callback. Enable, Disable and Destroy do no work of their own here: they pass the call to the
 * UIBaseComp children, whose overrides act. Lookups start from _node, so once that reference is
 * empty they give null and the Add calls built on them follow.
 */
#include "game/ui/UIBaseComp.h"

#include "game/skeleton/UISkeletonComp.h"

#include "engine/Log.h"
#include "game/ui/UIButtonComp.h"
#include "game/ui/UIImageComp.h"
#include "game/ui/UITextComp.h"
#include "game/ui/UIWidgets.h"

namespace game {

// The node is set before InitProperties because overrides read it: UIWidgetComp looks up its
// widget on node() and would find nothing if the order were reversed.
void UIBaseComp::Attach(engine::GameObject* target) {
    _node = target;
    InitProperties();
}

void UIBaseComp::Enable() {
    ForComps<UIBaseComp>([](UIBaseComp* c) { c->Enable(); });
}

void UIBaseComp::Disable() {
    ForComps<UIBaseComp>([](UIBaseComp* c) { c->Disable(); });
}

void UIBaseComp::Destroy() {
    ForComps<UIBaseComp>([](UIBaseComp* c) { c->Destroy(); });
}

// An override has to end by calling this one, as UIButtonComp does, or the pooled component would
// keep its children and its old node.
void UIBaseComp::OnRetrieve() {
    ClearComps();
    _node = nullptr;
}

void UIBaseComp::SetActive(bool active) {
    if (auto* n = node()) n->SetActive(active);
}

bool UIBaseComp::ActiveSelf() const {
    auto* n = node();
    return n && n->ActiveSelf();
}

engine::RectTransform* UIBaseComp::uiRect() const {
    auto* n = node();
    return n ? n->rectTransform() : nullptr;
}

UIBaseComp* UIBaseComp::AddComp(std::type_index type, engine::GameObject* target, const Args& args) {
    // Tested before the container is touched, so a missing target leaves no unattached child
    // behind.
    if (!target) return nullptr;
    BaseComp* base = BaseContainer::AddComp(type, args);
    if (!base) return nullptr;
    // The template form checks the class at compile time; here it is known only at run time, after
    // the container has already created the child.
    auto* comp = dynamic_cast<UIBaseComp*>(base);
    if (!comp) {
        engine::Log::Error("UIBaseComp::AddComp: the requested class is not a UIBaseComp");
        // The container holds the object by now, so it is taken out again rather than left as a
        // child without a node.
        RemoveComp(base);
        return nullptr;
    }
    comp->Attach(target);
    return comp;
}

UIButtonComp* UIBaseComp::AddButtonComp(const std::string& path, std::function<void()> action, const Args& args) {
    return AddButtonComp(FindNode(path), std::move(action), args);
}

UIButtonComp* UIBaseComp::AddButtonComp(engine::GameObject* target, std::function<void()> action, const Args& args) {
    auto* button = AddComp<UIButtonComp>(target, args);
    // An empty action leaves onClick as it is instead of overwriting it.
    if (button && action) button->onClick = std::move(action);
    return button;
}

UITextComp* UIBaseComp::AddTextComp(const std::string& path) { return AddComp<UITextComp>(path); }
UITextComp* UIBaseComp::AddTextComp(engine::GameObject* target) { return AddComp<UITextComp>(target); }
UIImageComp* UIBaseComp::AddImageComp(const std::string& path) { return AddComp<UIImageComp>(path); }
UIImageComp* UIBaseComp::AddImageComp() { return AddComp<UIImageComp>(node()); }
UIRawImageComp* UIBaseComp::AddRawImageComp(const std::string& path) { return AddComp<UIRawImageComp>(path); }
UIRawImageComp* UIBaseComp::AddRawImageComp() { return AddComp<UIRawImageComp>(node()); }

UIToggleComp* UIBaseComp::AddToggleComp(const std::string& path, std::function<void(bool)> action) {
    auto* toggle = AddComp<UIToggleComp>(path);
    if (toggle && action) toggle->onValueChanged = std::move(action);
    return toggle;
}

UISliderComp* UIBaseComp::AddSliderComp(const std::string& path, std::function<void(float)> onValueChanged) {
    auto* slider = AddComp<UISliderComp>(path);
    if (slider && onValueChanged) slider->OnValueChanged(std::move(onValueChanged));
    return slider;
}

UIDropdownComp* UIBaseComp::AddDropdownComp(const std::string& path, std::function<void(int)> onValueChanged) {
    auto* dropdown = AddComp<UIDropdownComp>(path);
    if (dropdown && onValueChanged) dropdown->onValueChanged = std::move(onValueChanged);
    return dropdown;
}

UIInputFieldComp* UIBaseComp::AddInputFieldComp(const std::string& path,
                                                std::function<void(const std::string&)> onValueChanged) {
    auto* field = AddComp<UIInputFieldComp>(path);
    if (field && onValueChanged) field->onValueChanged = std::move(onValueChanged);
    return field;
}

engine::GameObject* UIBaseComp::FindNode(const std::string& path) const { return FindNode(node(), path); }

// Callers pass a raw pointer here, so an object marked as destroyed is turned away as well as
// null. The pointer must still refer to a live C++ object for that test.
engine::GameObject* UIBaseComp::FindNode(engine::GameObject* parent, const std::string& path) {
    if (!parent || parent->IsDestroyed()) return nullptr;
    return parent->Find(path);
}

engine::RectTransform* UIBaseComp::FindRect(const std::string& path) const {
    engine::GameObject* o = FindNode(path);
    return o ? o->rectTransform() : nullptr;
}

// Despite the name this returns the child objects, not a number, and an empty list for an unknown
// path. Passing the list on to GetChildCount goes one level deeper: it binds the children of these
// objects.
std::vector<engine::GameObject*> UIBaseComp::FindNodeChildCount(const std::string& path) const {
    engine::GameObject* o = FindNode(path);
    return o ? o->Children() : std::vector<engine::GameObject*>{};
}

UISkeletonComp* UIBaseComp::AddSkeletonComp(const std::string& path) { return AddComp<UISkeletonComp>(path); }

UISkeletonAnimationComp* UIBaseComp::AddSkeletonAnimationComp(const std::string& path) {
    return AddComp<UISkeletonAnimationComp>(path);
}

}  // namespace game
