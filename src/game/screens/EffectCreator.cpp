/*
 * Shows pooled effect nodes under the component's own object and, in Rotate, turns a node about
 * its y axis every frame. usingEffectDic holds at most one effect per path: Show borrows the node
 * from NodePool, and Hide or Clear gives it back under the same path.
 */
#include "game/screens/EffectCreator.h"

#include "engine/Time.h"
#include "engine/scene/Transform.h"
#include "game/core/Observable.h"
#include "game/ui/NodePool.h"

namespace game {

void EffectCreator::Show(const std::string& effectPath, float destroyDelayTime) {
    auto found = usingEffectDic.find(effectPath);
    // A live effect is left as it is, with no new timer; an entry whose node was destroyed is
    // replaced.
    if (found != usingEffectDic.end() && found->second.IsAlive()) return;
    engine::GameObject* effect = NodePool::Get(effectPath, gameObject());
    if (!effect) return;
    usingEffectDic[effectPath] = effect;
    if (destroyDelayTime > 0) {
        // The creator may be destroyed before the delay ends, so the timer holds a reference it
        // can check.
        engine::Ref<EffectCreator> self(this);
        Observable::Delay(destroyDelayTime, [self, effectPath] {
            if (auto* creator = self.Get()) creator->Hide(effectPath);
        });
    }
}

void EffectCreator::Hide(const std::string& effectPath) {
    auto found = usingEffectDic.find(effectPath);
    if (found == usingEffectDic.end()) return;
    engine::GameObject* effect = found->second.Get();
    usingEffectDic.erase(found);
    if (effect) NodePool::Put(effectPath, effect);
}

void EffectCreator::Clear() {
    // Moved out first, so a call back into Show or Hide while nodes are returned cannot disturb
    // the loop.
    auto shown = std::move(usingEffectDic);
    usingEffectDic.clear();
    for (auto& [path, ref] : shown)
        if (auto* effect = ref.Get()) NodePool::Put(path, effect);
}

// The copy starts with no effects: the borrowed nodes remain the original's to return.
std::shared_ptr<engine::Component> EffectCreator::Clone() const {
    auto copy = std::make_shared<EffectCreator>();
    return copy;
}

void Rotate::OnEnable() {
    if (_subscribed) return;
    Observable::OnUpdate.Add(Action<>(this, &Rotate::Tick));
    _subscribed = true;
    _busy = engine::EngineCheck::Busy([] { return true; });  // it turns every frame
}

void Rotate::OnDisable() {
    if (!_subscribed) return;
    Observable::OnUpdate.Remove(Action<>(this, &Rotate::Tick));
    _subscribed = false;
    _busy.Reset();
}

void Rotate::Tick() {
    engine::GameObject* o = gameObject();
    if (!o) return;
    // The starting angle is read once; later ticks build on the kept value and overwrite rotation
    // set elsewhere.
    if (!_started) {
        angle = o->transform().LocalEulerAngles();
        _started = true;
    }
    angle.y += kDegreesPerSecond * engine::Time::DeltaTime();
    o->transform().SetLocalEulerAngles(angle);
}

std::shared_ptr<engine::Component> Rotate::Clone() const {
    auto copy = std::make_shared<Rotate>();
    copy->angle = angle;
    return copy;
}

}  // namespace game
