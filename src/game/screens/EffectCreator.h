// EffectCreator: shows visual effects (templates from the node pool, by resource path)
// under its own object, at most one per path at a time.
//
// Show(path, delay): nothing when that path is already shown or cannot be made; otherwise
// the instance is recorded and, when delay > 0, a one-shot timer of `delay` seconds of game
// time hides it. Such a timer hides whatever is shown under the path when it fires (also a
// later Show of the same path); after the effect was hidden it finds nothing and does
// nothing; after this component is gone it does nothing.
// Hide(path) and Clear() give the instances back to the node pool. Shown effects are
// children of this object and are destroyed with it.
// Main thread only.
#pragma once

#include <map>
#include <string>

#include "engine/Engine.h"
#include "engine/scene/GameObject.h"

namespace game {

class EffectCreator : public engine::Component {
public:
    std::map<std::string, engine::ObjectRef> usingEffectDic;

    void Show(const std::string& effectPath, float destroyDelayTime);
    void Hide(const std::string& effectPath);
    void Clear();

    // A copy starts with nothing shown (the shown effects belong to the original).
    [[nodiscard]] std::shared_ptr<engine::Component> Clone() const override;
};

// Spins its object about the vertical axis at 100 degrees per second of game time.
class Rotate : public engine::Component {
public:
    static constexpr float kDegreesPerSecond = 100;
    engine::Vec3 angle;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override { OnDisable(); }
    // One frame: reads the angles on the first one, then turns by the frame's duration.
    void Tick();
    [[nodiscard]] std::shared_ptr<engine::Component> Clone() const override;

private:
    bool _started = false;
    bool _subscribed = false;
    engine::EngineCheck _busy;
};

}  // namespace game
