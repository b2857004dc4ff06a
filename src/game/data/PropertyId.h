// Data ids of the int elements of the store (1 = on for the toggles).
#pragma once

namespace game {

struct PropertyId {
    static constexpr int AudioToggle = 1;  // sound effects and voices on (1) / off (0)
    static constexpr int MusicToggle = 2;  // background music on (1) / off (0)
    static constexpr int BeadIndex = 3;    // the current bracelet, a SkinType value 0..3
    static constexpr int Vibrate = 4;      // vibration on a counted bead on (1) / off (0)
};

}  // namespace game
