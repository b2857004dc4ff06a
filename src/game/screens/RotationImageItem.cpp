/*
 * Moves one bead between ring positions. Setting() dresses a pooled item with its bead, ChangeID()
 * changes only the logical position, and SetItemPos() starts the visible move there: two tweens
 * and a delayed change of drawing order. The ring calls ChangeID() on its beads before it places
 * them, so PosId runs ahead of what is on screen.
 */
#include "game/screens/RotationImageItem.h"

#include <cstdio>

#include "engine/scene/Transform.h"
#include "game/core/EventDispatcher.h"
#include "game/ui/UIImageComp.h"
#include "tween/TweenManager.h"

namespace game {

namespace {
// Tween keys on the item's node: each property has one running move, the newest.
constexpr int kPropAnchored = 0x5201;
constexpr int kPropScale = 0x5202;
}  // namespace

void RotationImageItem::InitProperties() { _icon = AddImageComp(); }

void RotationImageItem::Disable() {
    StopMotion();
    UIBaseComp::Disable();
}

void RotationImageItem::Destroy() {
    StopMotion();
    UIBaseComp::Destroy();
}

// Two mechanisms are stopped here: _owner holds the pending Wait(), while the tweens are keyed to
// the node.
void RotationImageItem::StopMotion() {
    _owner.CancelAll();
    if (auto* n = node()) tween::TweenManager::KillAll(n);
}

void RotationImageItem::Setting(const Bead& bead, engine::GameObject* parent, engine::Vec2 itemSize) {
    engine::GameObject* n = node();
    if (!n) return;
    if (parent && n->Parent() != parent) n->SetParent(parent, false);
    // The ring sits at its holder's origin: where the ring shows is the holder's business
    // (the template places it), and the floating texts rise from that origin.
    if (parent) parent->transform().SetLocalPosition({0, 0, 0});
    _beadData = bead;
    if (_icon) {
        // The prefix takes 9 characters, a 32-bit int at most 11 and the terminator 1, so 21 of
        // the 32 bytes are the most that is used.
        char path[32];
        std::snprintf(path, sizeof path, "UI/FoZhu/%d", bead.SkinId);
        _icon->SetSprite(path, false);
    }
    if (auto* rect = n->rectTransform()) rect->SetSizeDelta(itemSize);
}

void RotationImageItem::ChangeID(int symbol, int total) {
    // Guards the modulo below against division by zero.
    if (total <= 0) return;
    int next = (PosId + symbol) % total;
    // The remainder keeps the sign of the dividend in C++: from position 0 with symbol -1 and
    // total 12 it is -1, which becomes 11.
    if (next < 0) next += total;
    PosId = next;
    // PosId is stored before the broadcast, so a listener that reads it sees 0.
    if (PosId == 0) EventDispatcher::Broadcast(EventsType::OnClickBead, _beadData);
}

void RotationImageItem::SetItemPos(const ItemPosData& data) {
    engine::GameObject* n = node();
    if (!n || !n->rectTransform()) return;
    // The tween callbacks can run after the node is gone, so they look it up through the reference
    // each time instead of keeping the pointer.
    engine::ObjectRef ref(n);
    tween::TweenManager::To(
        [ref]() -> engine::Vec3 {
            auto* o = ref.Get();
            return o ? o->rectTransform()->AnchoredPosition3D() : engine::Vec3{};
        },
        [ref](engine::Vec3 p) {
            if (auto* o = ref.Get()) o->rectTransform()->SetAnchoredPosition3D(p);
        },
        engine::Vec3{data.x, 0, 0}, aniTime, {n, kPropAnchored});
    const float s = data.scale;
    tween::TweenManager::To(
        [ref]() -> engine::Vec3 {
            auto* o = ref.Get();
            return o ? o->transform().LocalScale() : engine::Vec3{1, 1, 1};
        },
        [ref](engine::Vec3 v) {
            if (auto* o = ref.Get()) o->transform().SetLocalScale(v);
        },
        engine::Vec3{s, s, s}, aniTime, {n, kPropScale});
    tasks::Start(Wait(data.order), _owner);
}

tasks::Task<> RotationImageItem::Wait(int order) {
    engine::ObjectRef ref(node());
    // Half of aniTime in milliseconds: 0.5 seconds gives a delay of 250.
    co_await tasks::Delay(aniTime * 0.5 * 1000).BoundTo(_owner);
    if (auto* n = ref.Get()) n->SetSiblingIndex(order);
}

void RotationImageItem::SetHead(bool head) {
    if (auto* marker = FindNode("Head")) marker->SetActive(head);
}

bool RotationImageItem::IsHead() const {
    auto* marker = FindNode("Head");
    return marker && marker->ActiveSelf();
}

void RotationImageItem::OnPointerClick(const engine::PointerEventData& eventData) {
    offset += eventData.delta.x;
    if (actionMove) actionMove(offset);
    // Clearing the sum makes each click depend on its own delta only.
    offset = 0;
}

}  // namespace game
