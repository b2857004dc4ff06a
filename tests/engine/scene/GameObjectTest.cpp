#include "engine/Log.h"
#include "engine/scene/GameObject.h"

#include <string>
#include <vector>

#include "engine/ui/UiTestSupport.h"

using namespace engine;

namespace {

class Hooks : public Component {
public:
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
    root->SetActive(false);
    root->SetActive(true);
    child->SetActive(false);
    root->SetActive(false);  // already inactive below: no second disable
    root->SetActive(true);
    child->SetActive(true);
    EXPECT_EQ(log, (std::vector<std::string>{"Child:enable", "Child:disable", "Child:enable", "Child:disable",
                                             "Child:enable"}));
    Hooks::log = &log;
    ObjectRef ref(child);
    log.clear();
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
    auto* copy = GameObject::Instantiate(*a, nullptr);
    ASSERT_NE(copy->Find("B"), nullptr);
    EXPECT_NE(copy->Find("B"), b);
    EXPECT_EQ(copy->Find("B")->Tag(), "Bead");
    LogCapture capture;
    a->SetParent(b);
    EXPECT_EQ(a->Parent(), nullptr);
    EXPECT_EQ(capture.CountContaining(LogLevel::Error, "own descendant"), 1);
}

TEST_F(GameObjectTest, AComponentClonedDisabledIsAwokenBeforeItsFirstEnable) {
    // A template's widget that starts disabled: enabling it later must run Awake (which
    // sets up defaults such as a selectable's target graphic) before OnEnable.
    class Staged : public Component {
    public:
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
    auto* copy = GameObject::Instantiate(*proto, nullptr);
    EXPECT_TRUE(log.empty()) << "a disabled component is not enabled";
    copy->GetComponent<Staged>()->SetEnabled(true);
    EXPECT_EQ(log, (std::vector<std::string>{"awake", "enable"}));
}

}  // namespace
