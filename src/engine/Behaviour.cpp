#include "engine/Behaviour.h"

namespace engine {

void Behaviour::SetEnabled(bool enabled) {
    if (_enabled == enabled) return;
    _enabled = enabled;
    // A behaviour not (or no longer) in an engine only remembers the flag; the engine
    // calls OnEnable when it is added.
    if (!_attached) return;
    if (enabled) {
        OnEnable();
    } else {
        OnDisable();
    }
}

}  // namespace engine
