// UIHelper: small static operations that place UI objects and colour them.
//
// Every operation accepts a null node and then does nothing (returns null). Reparenting
// keeps the world position (the engine's SetParent(parent, true)) unless said otherwise.
#pragma once

#include "engine/Math.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace engine {
class Button;
class Image;
}  // namespace engine

namespace game {

class UIHelper {
public:
    // Gives `node` a rectangle, parents it under `layerParent` and stretches it over it.
    static void SetUIPanelParent(engine::GameObject* layerParent, engine::GameObject* node);
    // Anchored 3D position 0, scale 1, anchors (0,0)-(1,1), offsets 0: fills the parent.
    static void InitPanelProperties(engine::RectTransform* rect);
    // An image on `node` that is a hit target, black at alpha `a`, stretched over the parent.
    static engine::Image* CheckBlackBg(engine::GameObject* node, float a);
    // The node's T, added first when it has none.
    template <typename T>
    static T* CheckComp(engine::GameObject* node) {
        return node ? node->GetOrAddComponent<T>() : nullptr;
    }
    // Parents under `parent` when given, then InitNode.
    static void SetParent(engine::GameObject* node, engine::GameObject* parent);
    // Local position 0, world rotation 0, local scale 1.
    static void InitNode(engine::GameObject* node);
    // A button without visual transition on `node`.
    static engine::Button* AddButton(engine::GameObject* node);
    static void SetActive(engine::GameObject* node, bool active);
    // Every graphic on `node` and its active descendants: grey (0.5, 0.5, 0.5, 1) or white.
    static void SetGray(engine::GameObject* node, bool isGray);

    static constexpr engine::Color Grey{0.5f, 0.5f, 0.5f, 1};
};

}  // namespace game
