#include "game/screens/RotationImage2D.h"

#include <algorithm>
#include <string>

#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/events/EventSystem.h"
#include "game/data/DataMgr.h"
#include "game/data/PropertyId.h"
#include "game/language/LanguageExtension.h"
#include "game/rules/PrayerBeadsInterface.h"
#include "game/ui/UIEventListeners.h"
#include "game/ui/UIItemPool.h"

namespace game {

void RotationImage2D::InitProperties() {
    UIUpDownListener::Get(
        node(), [this] { OnMouseUp(); }, [this] { OnMouseDown(); });
}

void RotationImage2D::RegisterEvents() {
    if (_keyListener != 0) return;
    _keyListener = engine::EventSystem::AddKeyListener([this](engine::KeyCode key, bool down) {
        if (key != engine::KeyCode::Space && key != engine::KeyCode::Return) return false;
        // One press, one bead: a held key's repeats (the OS sends more key-downs while it
        // stays down) must not count beads on their own. Tracked even while something
        // covers the ring, so a release there does not swallow the next press.
        bool& held = key == engine::KeyCode::Space ? _spaceHeld : _returnHeld;
        const bool wasHeld = held;
        held = down;
        engine::GameObject* n = node();
        if (!n || !n->ActiveInHierarchy() || !n->rectTransform()) return false;
        // A view over the ring (the settings card, another panel) takes the keys from it.
        engine::GameObject* top = engine::EventSystem::RaycastTop(n->rectTransform()->WorldRect().Center());
        if (top && !top->IsChildOf(n)) return false;
        if (down && !wasHeld) Tap();
        return true;
    });
}

void RotationImage2D::UnregisterEvents() {
    _spaceHeld = _returnHeld = false;
    if (_keyListener == 0) return;
    engine::EventSystem::RemoveKeyListener(_keyListener);
    _keyListener = 0;
}

void RotationImage2D::Destroy() {
    UnregisterEvents();
    PutItems();
    UIBaseView::Destroy();
}

void RotationImage2D::PutItems() {
    for (auto* item : itemList) UIItemPool::Put(kItemPath, item);
    itemList.clear();
}

void RotationImage2D::Reset() {
    PutItems();
    posDatas.clear();
    itemDatas.clear();
    Create();
    CalculatePos();
    SetItemData();
}

void RotationImage2D::Create() {
    std::vector<Bead>* beads = PrayerBeadsInterface::GetBeads();
    if (!beads) {
        engine::Log::Warning("RotationImage2D: the current bracelet has no bead list; the ring stays empty");
        return;
    }
    if (static_cast<int>(beads->size()) != kPositions)
        engine::Log::Warning("RotationImage2D: the bracelet holds " + std::to_string(beads->size()) +
                             " beads instead of 12; the ring shows as many positions as beads");
    engine::GameObject* parent = node();
    for (const Bead& bead : *beads) {
        auto* item = UIItemPool::Get<RotationImageItem>(kItemPath, parent);
        if (!item) continue;
        item->Setting(bead, parent, itemSize);
        item->actionMove = [this](float symbol) { Change(symbol); };
        itemList.push_back(item);
    }
}

void RotationImage2D::CalculatePos() {
    const int n = static_cast<int>(itemList.size());
    if (n == 0) return;
    const float length = (offset + itemSize.x) * static_cast<float>(kPositions);
    const float step = n == kPositions ? kRatioStep : 1.0f / static_cast<float>(n);
    float ratio = 0;
    for (int i = 0; i < n; ++i) {
        itemList[static_cast<size_t>(i)]->PosId = i;
        itemDatas.push_back(ItemData{i, 0});
        const float x = GetX(ratio, length);
        const float scale = GetScale(ratio, spriteMaxScale, spriteMinScale);
        engine::Log::Info(LanguageExtension::Format(
            "图片{0}：水平坐标x = {1},缩放大小scale = {2}",
            {std::to_string(i), LanguageExtension::ToText(x), LanguageExtension::ToText(scale)}));
        posDatas.push_back(ItemPosData{x, scale, 0});
        ratio += step;
    }
    std::stable_sort(itemDatas.begin(), itemDatas.end(), [this](const ItemData& a, const ItemData& b) {
        return posDatas[static_cast<size_t>(a.PosId)].scale < posDatas[static_cast<size_t>(b.PosId)].scale;
    });
    for (size_t j = 0; j < itemDatas.size(); ++j)
        posDatas[static_cast<size_t>(itemDatas[j].PosId)].order = static_cast<int>(j);
}

void RotationImage2D::SetItemData() {
    const size_t n = std::min(itemList.size(), posDatas.size());
    for (size_t i = 0; i < n; ++i) itemList[i]->SetItemPos(posDatas[i]);
}

void RotationImage2D::Change(int symbol) {
    const int total = static_cast<int>(std::min(itemList.size(), posDatas.size()));
    if (total == 0) return;
    // A listener of the counted bead may rebuild the ring (it switches nothing today, but
    // the panel's refresh does); walk a copy so a rebuild cannot pull items from under us.
    const std::vector<RotationImageItem*> items = itemList;
    _stepping = true;
    for (auto* item : items) item->ChangeID(symbol, total);
    _stepping = false;
    if (items != itemList) return;
    for (auto* item : itemList) {
        const int pos = item->PosId;
        if (pos >= 0 && pos < total) item->SetItemPos(posDatas[static_cast<size_t>(pos)]);
    }
    ApplyHeadBead();
}

void RotationImage2D::SetHeadBead(int beadsToClose) {
    _beadsToClose = beadsToClose;
    // Mid-step the positions are half moved; the step applies it once all have moved.
    if (!_stepping) ApplyHeadBead();
}

void RotationImage2D::ApplyHeadBead() {
    // The bead now at position r reaches the front after r steps towards the player.
    const int target = _beadsToClose > 0 && _beadsToClose <= kPositions ? _beadsToClose % kPositions : -1;
    for (auto* item : itemList) item->SetHead(item->PosId == target);
}

void RotationImage2D::OnMouseDown() { valueY = engine::EventSystem::PointerPosition().y; }

void RotationImage2D::OnMouseUp() {
    if (engine::EventSystem::PointerPosition().y <= valueY) Tap();
}

void RotationImage2D::Tap() {
    Change(-1);
    if (DataMgr::Get<int>(PropertyId::Vibrate) == 1) engine::Platform::Vibrate();
}

float RotationImage2D::GetX(float ratio, float length) {
    if (ratio < 0 || ratio > 1) {
        engine::Log::Error("比列必须在0-1之间");
        return 0;
    }
    if (ratio < 0.25f) return ratio * length;
    if (ratio < 0.75f) return (0.5f - ratio) * length;
    return (ratio - 1) * length;
}

float RotationImage2D::GetScale(float ratio, float max, float min) {
    if (ratio < 0 || ratio > 1) {
        engine::Log::Error("比列必须在0-1之间");
        return 0;
    }
    const float k = (max - min) * 2;
    return ratio < 0.5f ? max - k * ratio : max - k * (1 - ratio);
}

}  // namespace game
