// UIBgPanel: the full-screen background under every other panel (layer Background).
//
// Building it seeds one bead-skin record per skin-table row when the store holds none
// (SkinInterface::SeedSkins) and starts the looping background music "Bg". While shown it
// keeps the art covering the whole screen at its aspect ratio (portrait or landscape) and
// shows the current bracelet's background ("UI/Bg/Bg<BeadIndex>", read without creating
// the element, so nothing is written into the store before a login). From its second frame
// it asks the backend to rasterise the other bracelets' backgrounds at the drawn size.
#pragma once

#include "game/ui/UIPanel.h"

namespace game {

class UIImageComp;

class UIBgPanel : public UIBasePanel<> {
public:
    [[nodiscard]] bool IsBlackBg() const override { return false; }
    void InitProperties() override;
    void InitSkin();
    void Destroy() override;
    void RegisterEvents() override;
    void UnregisterEvents() override;

    // The background sprite of bracelet `beadIndex` (0..3; others read as 0).
    [[nodiscard]] static std::string BackgroundSprite(int beadIndex);

private:
    void PreloadOthers(engine::GameObject& image);
    void OnUpdate();

    engine::ObjectRef _image;
    int _shownIndex = -1;
    int _framesShown = 0;
    engine::Vec2i _preloadedSize;  // the size the other backgrounds were preloaded at
};

}  // namespace game
