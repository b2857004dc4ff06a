// Behaviour: an object the frame loop calls back, with the hooks of an engine behaviour.
//
// Behaviours are added to the Engine (Engine::AddBehaviour). The hooks run on the main
// thread in this order for a new behaviour: Awake (when added), OnEnable, Start (at its
// first frame, before its first Update), then Update / LateUpdate every frame while
// enabled. Disabling calls OnDisable; removal (or engine shutdown) calls OnDisable when
// enabled, then OnDestroy. Application hooks reach every behaviour, enabled or not.
#pragma once

namespace engine {

class Behaviour {
public:
    virtual ~Behaviour() = default;

    virtual void Awake() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool paused) {}
    virtual void OnApplicationFocus(bool focused) {}
    virtual void OnApplicationQuit() {}

    [[nodiscard]] bool IsEnabled() const { return _enabled; }
    void SetEnabled(bool enabled);

private:
    friend class Engine;
    bool _enabled = true;
    bool _started = false;
    bool _attached = false;
};

}  // namespace engine
