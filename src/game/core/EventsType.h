// EventsType: the events of the global event bus (EventDispatcher).
#pragma once

#include <cstdint>
#include <string>

namespace game {

enum class EventsType : uint16_t {
    OnClickBead = 0,     // a bead was counted; argument: the counted Bead
    OnSellingClick = 1,  // a looping page view settled; argument: int page index at the centre
};

// The member name ("OnClickBead"); the decimal value for a value without a name.
[[nodiscard]] std::string EventsTypeName(EventsType type);

}  // namespace game
