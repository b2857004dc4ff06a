/*
 * Resets the layout of UI nodes and adds or recolours components on them. Panels and black
 * backgrounds share one stretch-to-parent step, while plain nodes go through InitNode, which sets
 * neither anchors nor size. No state is kept between calls.
 */
#include "game/ui/UIHelper.h"

#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"

namespace game {

void UIHelper::SetUIPanelParent(engine::GameObject* layerParent, engine::GameObject* node) {
    if (!node) return;
    node->EnsureRectTransform();
    node->SetParent(layerParent, true);
    InitPanelProperties(node->rectTransform());
}

void UIHelper::InitPanelProperties(engine::RectTransform* rect) {
    if (!rect) return;
    rect->SetAnchoredPosition3D({0, 0, 0});
    rect->SetLocalScale({1, 1, 1});
    // Offsets are measured from the anchor corners, so zero offsets on anchors (0,0)-(1,1) make
    // the rectangle match its parent's.
    rect->SetAnchorMin({0, 0});
    rect->SetAnchorMax({1, 1});
    rect->SetOffsetMin({0, 0});
    rect->SetOffsetMax({0, 0});
}

engine::Image* UIHelper::CheckBlackBg(engine::GameObject* node, float a) {
    auto* image = CheckComp<engine::Image>(node);
    if (!image) return nullptr;
    image->raycastTarget = true;
    image->color = {0, 0, 0, a};
    InitPanelProperties(node->rectTransform());
    return image;
}

void UIHelper::SetParent(engine::GameObject* node, engine::GameObject* parent) {
    if (!node) return;
    if (parent) node->SetParent(parent, true);
    InitNode(node);
}

void UIHelper::InitNode(engine::GameObject* node) {
    if (!node) return;
    auto& t = node->transform();
    t.SetLocalPosition({0, 0, 0});
    // World, not local: under a parent turned 30° about z the node still ends upright.
    t.SetWorldRotationZ(0);
    t.SetLocalScale({1, 1, 1});
}

engine::Button* UIHelper::AddButton(engine::GameObject* node) {
    auto* button = CheckComp<engine::Button>(node);
    if (button) button->transition = engine::Selectable::Transition::None;
    return button;
}

void UIHelper::SetActive(engine::GameObject* node, bool active) {
    if (node) node->SetActive(active);
}

void UIHelper::SetGray(engine::GameObject* node, bool isGray) {
    if (!node) return;
    const engine::Color c = isGray ? Grey : engine::Color::White();
    // Earlier tint and alpha are overwritten, not remembered, so ungreying gives opaque white
    // whatever the colour was before.
    for (auto* g : node->GetComponentsInChildren<engine::Graphic>(false)) g->color = c;
}

}  // namespace game
