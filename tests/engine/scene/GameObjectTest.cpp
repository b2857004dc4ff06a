/*
 * Checks the life cycle of scene objects: when component hooks run, how destruction is split into
 * an immediate and a deferred part, what a deep copy contains, and what the scene's change log
 * reports. Hook calls are written as strings into a vector owned by the test, so both their number
 * and their order are compared. The last test takes a scene version, makes changes and asks what
 * has changed since, which yields either the touched objects or the answer that the span cannot be
 * described.
 */
#include "engine/Log.h"
#include "engine/scene/GameObject.h"

#include <functional>
#include <string>
#include <vector>

#include "engine/ui/UiTestSupport.h"

using namespace engine;

namespace {

class Hooks : public Component {
public:
    // Static because OnEnable already runs inside AddComponent, before the caller has a pointer
    // through which it could set a member. Each test that adds Hooks points it at its own vector
    // first.
    static inline std::vector<std::string>* log = nullptr;  // set before the component is added
    void OnEnable() override { log->push_back(gameObject()->Name() + ":enable"); }
    void OnDisable() override { log->push_back(gameObject()->Name() + ":disable"); }
    void OnDestroy() override { log->push_back(gameObject()->Name() + ":destroy"); }
    std::shared_ptr<Component> Clone() const override { return CloneAs(*this); }
};

class GameObjectTest : public uitest::UiTest {};

TEST_F(GameObjectTest, ActivityHooksAndDeferredDestroyWithWeakHandles) {
    std::vector<std::string> log;
    Hooks::log = &log;
    auto* root = Scene::Create("Root");
    auto* child = Scene::Create("Child", root);
    child->AddComponent<Hooks>();
    ASSERT_EQ(log, (std::vector<std::string>{"Child:enable"}));
    Ref<Hooks> hooks(child->GetComponent<Hooks>());
    // The child's own flag stays on, yet its hooks run, since they follow the activity of the
    // whole parent chain.
    root->SetActive(false);
    root->SetActive(true);
    child->SetActive(false);
    root->SetActive(false);  // already inactive below: no second disable
    // No enable either: the child's own flag is still off. The next line turns it on, which gives
    // the last enable.
    root->SetActive(true);
    child->SetActive(true);
    EXPECT_EQ(log, (std::vector<std::string>{"Child:enable", "Child:disable", "Child:enable", "Child:disable",
                                             "Child:enable"}));
    Hooks::log = &log;
    ObjectRef ref(child);
    log.clear();
    // Destroying the root runs the child's hooks right away, disable before destroy. The weak
    // handles also read as dead from here on, while the memory is released by FlushDestroyed.
    GameObject::Destroy(root);
    EXPECT_EQ(log, (std::vector<std::string>{"Child:disable", "Child:destroy"}));
    EXPECT_FALSE(ref.IsAlive());
    EXPECT_FALSE(hooks);
    EXPECT_EQ(child->Name(), "Child");  // memory stays valid until the end of the frame
    GameObject::Destroy(root);          // twice is harmless
    Scene::FlushDestroyed();
    EXPECT_TRUE(Scene::Roots().empty());
    EXPECT_EQ(ref.Get(), nullptr);
}

TEST_F(GameObjectTest, InstantiateDeepCopiesAndRefusesCycles) {
    auto* a = Scene::Create("A");
    auto* b = Scene::Create("B", a);
    b->SetTag("Bead");
    // With a null parent the copy becomes a separate tree. Its B must be a new object that carries
    // the tag of the one it was copied from.
    auto* copy = GameObject::Instantiate(*a, nullptr);
    ASSERT_NE(copy->Find("B"), nullptr);
    EXPECT_NE(copy->Find("B"), b);
    EXPECT_EQ(copy->Find("B")->Tag(), "Bead");
    // Has to exist before the refused call, whose error message it counts.
    LogCapture capture;
    // B is a child of A, so this would close a loop. The call logs one error and leaves A without
    // a parent.
    a->SetParent(b);
    EXPECT_EQ(a->Parent(), nullptr);
    EXPECT_EQ(capture.CountContaining(LogLevel::Error, "own descendant"), 1);
}

TEST_F(GameObjectTest, AComponentClonedDisabledIsAwokenBeforeItsFirstEnable) {
    // A template's widget that starts disabled: enabling it later must run Awake (which
    // sets up defaults such as a selectable's target graphic) before OnEnable.
    class Staged : public Component {
    public:
        // A plain member is enough here: the prototype gets no hooks, so the pointer can be set
        // after AddComponent. The copy takes the pointer with it and writes to the same vector.
        std::vector<std::string>* log = nullptr;
        void Awake() override { log->push_back("awake"); }
        void OnEnable() override { log->push_back("enable"); }
        std::shared_ptr<Component> Clone() const override { return CloneAs(*this); }
    };
    std::vector<std::string> log;
    auto proto = std::make_shared<GameObject>("Proto");  // detached, as a parsed template is
    auto* staged = proto->AddComponent<Staged>();
    staged->log = &log;
    staged->SetEnabled(false);
    ASSERT_TRUE(log.empty()) << "a prototype outside the scene gets no hooks";
    // The copy enters the scene with its component still disabled, so Awake is held back as well.
    // The first SetEnabled(true) then runs both hooks in order.
    auto* copy = GameObject::Instantiate(*proto, nullptr);
    EXPECT_TRUE(log.empty()) << "a disabled component is not enabled";
    copy->GetComponent<Staged>()->SetEnabled(true);
    EXPECT_EQ(log, (std::vector<std::string>{"awake", "enable"}));
}

}  // namespace

namespace {

// What a cache of the scene learns of the changes since it looked: the subtrees touched,
// or that it must look again.
TEST_F(GameObjectTest, ChangesSinceAVersionNameTheirSubtreesOrSayToLookAgain) {
    std::vector<std::string> hooks;
    Hooks::log = &hooks;
    auto* root = Scene::Create("Root");
    auto* a = Scene::Create("A", root);
    auto* b = Scene::Create("B", root);
    // Returns the answer and the list together. The list means something as a full account of the
    // changes when the first value is true.
    auto changedSince = [](uint64_t v) {
        std::vector<GameObject*> out;
        const bool known = Scene::ChangedSince(v, out);
        return std::make_pair(known, out);
    };
    uint64_t v = Scene::Version();
    EXPECT_EQ(changedSince(v), std::make_pair(true, std::vector<GameObject*>{}));
    a->SetActive(false);
    b->SetAsFirstSibling();
    auto* c = Scene::Create("C", a);
    c->AddComponent<Hooks>()->SetEnabled(false);
    // Entries come in order of change and repeats are not merged: creating c, adding its component
    // and disabling that component give three. The new object is named itself, not its parent.
    EXPECT_EQ(changedSince(v), std::make_pair(true, std::vector<GameObject*>{a, b, c, c, c}));

    // A template's prototype tree is no part of the scene; moving out into one is a change
    // the log cannot follow.
    v = Scene::Version();
    // Made outside the scene, so neither this object nor the part added to it leaves an entry.
    auto proto = std::make_shared<GameObject>("Proto");
    Scene::Create("Part", proto.get());
    EXPECT_EQ(changedSince(v), std::make_pair(true, std::vector<GameObject*>{}));
    b->SetParent(proto.get());
    EXPECT_FALSE(changedSince(v).first);
    b->SetParent(root);

    struct Case {
        const char* name;
        std::function<void()> change;
    };
    const Case lookAgain[] = {
        {"a destroy", [&] { GameObject::Destroy(c); }},
        {"objects released",
         [&] {
             GameObject::Destroy(Scene::Create("Gone", root));
             Scene::FlushDestroyed();
         }},
        {"an immediate destroy", [&] { GameObject::DestroyImmediate(Scene::Create("Now", root)); }},
        {"a removed component", [&] { a->RemoveComponent(a->AddComponent<Hooks>()); }},
    };
    for (const auto& k : lookAgain) {
        SCOPED_TRACE(k.name);
        // The version is taken afresh for each case, and the creation that follows could be
        // reported by itself. A false answer thus comes from the case's own change, which makes
        // the whole span unknown.
        v = Scene::Version();
        Scene::Create("Before", root);
        k.change();
        EXPECT_FALSE(changedSince(v).first);
        EXPECT_TRUE(changedSince(Scene::Version()).first) << "from now on it is known again";
    }
}

}  // namespace
