// Looping page views: one page of a list at a time, its neighbours waiting just outside
// the view on either side, a short slide to the next or previous page, the list wrapping
// round. Three page items serve any number of pages: when a slide ends, the page that
// left is moved to the far side and refilled with the data that comes next.
//
// UILoopPageView<TItem, TData> slides on its own every `autoScrollTime` seconds (≤ 0:
// never; the period restarts after every slide, so slides are that far apart from the end
// of one to the start of the next) or on request (0.35 s a slide).
// UILoopPageViewDrag also follows the finger: a drag of at least three eighths of a page
// snaps to the neighbour on the side the finger moved away from, a shorter one springs
// back (0.2 s either way), and every drag's slide ends by broadcasting
// EventsType::OnSellingClick with the centre index; no auto-slide while dragging.
//
// The page template is the first child of the view's node; the view makes two copies of
// it beside it (never destroyed by the view). TItem is a UIItemBase<TData>. Positions are
// the pages' anchored positions in UI units. Main thread only.
#pragma once

#include <cmath>
#include <functional>
#include <vector>

#include "engine/Log.h"
#include "engine/events/EventSystem.h"
#include "engine/scene/Transform.h"
#include "game/core/EventDispatcher.h"
#include "game/core/EventsType.h"
#include "game/core/Observable.h"
#include "game/ui/UIEventListeners.h"
#include "game/ui/UIItemBase.h"
#include "game/ui/UIPanel.h"
#include "tween/TweenManager.h"

namespace game {

template <typename TItem, typename TData>
class UILoopPageView : public UIBaseView {
public:
    static constexpr float SlideSeconds = 0.35f;

    ~UILoopPageView() override { RemoveTimer(); }

    void InitProperties() override {
        engine::GameObject* n = node();
        engine::GameObject* tmpl = n ? n->Child(0) : nullptr;
        if (!tmpl) {
            engine::Log::Error("UILoopPageView None Found Clone Instances");
            return;
        }
        BeforeInit();
        _left = InitComp(engine::GameObject::Instantiate(*tmpl, n));
        _center = InitComp(tmpl);
        _right = InitComp(engine::GameObject::Instantiate(*tmpl, n));
    }
    virtual TItem* InitComp(engine::GameObject* pageNode) { return AddComp<TItem>(pageNode); }

    void SetData(std::vector<TData> dataArray, float autoScrollTime, bool isHorizontal) {
        _datas = std::move(dataArray);
        _autoScrollTime = autoScrollTime;
        _moveDir = isHorizontal ? engine::Vec2{1, 0} : engine::Vec2{0, 1};
        if (!_center || _datas.empty()) return;
        _size = ToDir(_center->uiRect()->SizeDelta());
        _home = _center->uiRect()->AnchoredPosition();
        Place(_left, _home - _size);
        Place(_right, _home + _size);
        _centerIndex = 0;
        UpdateItems();
        if (autoScrollTime > 0) StartAutoTweenTimer();
    }

    // Steps one page per slide towards `pageIndex` (no wrapping round).
    void ChangePage(int pageIndex) {
        if (pageIndex < 0 || pageIndex >= static_cast<int>(_datas.size()) || pageIndex == _centerIndex) return;
        auto again = [this, pageIndex] { ChangePage(pageIndex); };
        if (pageIndex > _centerIndex) PlayForwardTween(again);
        else PlayBlackTween(again);
    }

    void StartAutoTweenTimer() {
        RemoveTimer();
        if (_autoScrollTime > 0)
            _timerId = Observable::DelayLoop(_autoScrollTime, Action<>([this] { OnAutoChangePageTimerCallback(); }));
    }
    void RemoveTimer() {
        if (_timerId > 0) Observable::RemoveTimer(_timerId);
        _timerId = 0;
    }
    void OnAutoChangePageTimerCallback() {
        if (!_isPlayingTween) PlayForwardTween(nullptr);
    }
    // To the next page / the previous page.
    void PlayForwardTween(std::function<void()> onCompleted) {
        PlayResetTween(engine::Vec2{} - _size, false, std::move(onCompleted), SlideDuration());
    }
    void PlayBlackTween(std::function<void()> onCompleted) {
        PlayResetTween(_size, true, std::move(onCompleted), SlideDuration());
    }
    void PlayResetTween(engine::Vec2 offset, bool isRightDir, std::function<void()> onCompleted, float duration) {
        if (!_left || !_center || !_right) return;
        _isPlayingTween = true;
        Slide(_left, _home + offset - _size, duration);
        Slide(_center, _home + offset, duration);
        Slide(_right, _home + offset + _size, duration)
            .OnComplete([this, offset, isRightDir, onCompleted = std::move(onCompleted)] {
                if (offset.x * offset.x + offset.y * offset.y >= 1e-10f) Rotate(isRightDir);
                StartAutoTweenTimer();
                _isPlayingTween = false;
                if (onCompleted) onCompleted();
            });
    }

    void UpdateItems() {
        UpdateItem(_left, GetLeftIndex());
        UpdateItem(_center, _centerIndex);
        UpdateItem(_right, GetRightIndex());
    }
    void UpdateItem(TItem* item, int index) {
        if (!item || index < 0 || index >= static_cast<int>(_datas.size())) return;
        item->index = index;
        item->data = _datas[static_cast<size_t>(index)];
        item->UpdateData();
    }
    [[nodiscard]] int GetLeftIndex() const {
        return _centerIndex == 0 ? static_cast<int>(_datas.size()) - 1 : _centerIndex - 1;
    }
    [[nodiscard]] int GetRightIndex() const {
        return _centerIndex >= static_cast<int>(_datas.size()) - 1 ? 0 : _centerIndex + 1;
    }
    void SetCenterIndex(int index) { _centerIndex = index; }
    [[nodiscard]] engine::Vec2 ToDir(engine::Vec2 v) const { return {v.x * _moveDir.x, v.y * _moveDir.y}; }
    void Disable() override {
        UIBaseView::Disable();
        RemoveTimer();
    }

    [[nodiscard]] int CenterIndex() const { return _centerIndex; }
    [[nodiscard]] bool IsPlayingTween() const { return _isPlayingTween; }
    [[nodiscard]] TItem* Left() const { return _left; }
    [[nodiscard]] TItem* Center() const { return _center; }
    [[nodiscard]] TItem* Right() const { return _right; }
    [[nodiscard]] int64_t TimerId() const { return _timerId; }

protected:
    virtual void BeforeInit() {}
    [[nodiscard]] virtual float SlideDuration() const { return SlideSeconds; }
    static void Place(TItem* item, engine::Vec2 p) {
        if (item && item->uiRect()) item->uiRect()->SetAnchoredPosition(p);
    }
    tween::Tween Slide(TItem* item, engine::Vec2 to, float duration) {
        engine::RectTransform* r = item->uiRect();
        engine::ObjectRef n = item->node();
        return tween::TweenManager::To(
                   r->AnchoredPosition(), to, duration,
                   [n](engine::Vec2 p) {
                       if (auto* o = n.Get()) o->rectTransform()->SetAnchoredPosition(p);
                   },
                   tween::TweenKey{r, 11})
            .SetEase(tween::Ease::OutQuad);
    }
    // After a slide by +size (isRightDir) the old left page is the centre; after one by
    // -size the old right page is. The page that left goes round to the far side.
    void Rotate(bool isRightDir) {
        if (isRightDir) {
            TItem* oldLeft = _left;
            _left = _right;
            _right = _center;
            _center = oldLeft;
            _centerIndex = GetLeftIndex();
            UpdateItem(_left, GetLeftIndex());
            Place(_left, _home - _size);
        } else {
            TItem* oldRight = _right;
            _right = _left;
            _left = _center;
            _center = oldRight;
            _centerIndex = GetRightIndex();
            UpdateItem(_right, GetRightIndex());
            Place(_right, _home + _size);
        }
    }

    engine::Vec2 _moveDir{1, 0};
    engine::Vec2 _size;
    engine::Vec2 _home;
    TItem* _left = nullptr;
    TItem* _center = nullptr;
    TItem* _right = nullptr;
    bool _isPlayingTween = false;
    int64_t _timerId = 0;
    float _autoScrollTime = 0;
    std::vector<TData> _datas;
    int _centerIndex = 0;
};

template <typename TItem, typename TData>
class UILoopPageViewDrag : public UILoopPageView<TItem, TData> {
    using Base = UILoopPageView<TItem, TData>;

public:
    static constexpr float DragSlideSeconds = 0.2f;
    static constexpr float SnapFraction = 0.375f;

    std::function<void(int index, int centerIndex)> onClickItem;

    TItem* InitComp(engine::GameObject* pageNode) override {
        TItem* item = Base::InitComp(pageNode);
        UIClickListener::Get(pageNode, [this](engine::PointerEventData& e) { OnClickItem(e); });
        return item;
    }

    void OnStartDrag(engine::PointerEventData& e) {
        if (this->_isPlayingTween) return;
        // From the press: the event system starts a drag only after its threshold, and the
        // pages follow the finger from where it went down.
        _startPos = this->ToDir(e.pressPosition);
        _startLocal = this->ToDir(ToLocal(e.pressPosition));
        _lastPos = e.pressPosition;
        this->RemoveTimer();
    }
    void OnDrag(engine::PointerEventData& e) {
        if (this->_isPlayingTween || !this->_left || !this->_center || !this->_right) return;
        // Window pixels to the view's UI units.
        const engine::Vec2 d = this->ToDir(ToLocal(e.position) - ToLocal(_lastPos));
        _lastPos = e.position;
        for (TItem* item : {this->_center, this->_left, this->_right})
            item->uiRect()->SetAnchoredPosition(item->uiRect()->AnchoredPosition() + d);
    }
    void OnEndDrag(engine::PointerEventData& e) {
        if (this->_isPlayingTween) return;
        // Lengths in UI units, so the threshold is the same at every screen size.
        const engine::Vec2 start = _startLocal, end = this->ToDir(ToLocal(e.position));
        const engine::Vec2 delta = end - start;
        const float distance = delta.Length();
        const float threshold = (this->_size * SnapFraction).Length();
        engine::Vec2 offset;
        if (distance >= threshold && distance > 0) {
            const engine::Vec2 dir = delta / distance;
            offset = {dir.x * std::fabs(this->_size.x), dir.y * std::fabs(this->_size.y)};
        }
        const bool isRightDir = (delta.x + delta.y) > 0;
        this->PlayResetTween(
            offset, isRightDir, [this] { OnEndDragAction(); }, DragSlideSeconds);
    }
    void OnEndDragAction() { EventDispatcher::Broadcast(EventsType::OnSellingClick, this->_centerIndex); }
    void OnClickItem(engine::PointerEventData& e) {
        for (TItem* item : {this->_left, this->_center, this->_right}) {
            if (!item || !item->node() || e.pointerPress != item->node()) continue;
            if (onClickItem) onClickItem(item->index, this->_centerIndex);
            return;
        }
    }

protected:
    void BeforeInit() override {
        UIDragListener::Get(
            this->node(), [this](engine::PointerEventData& e) { OnStartDrag(e); },
            [this](engine::PointerEventData& e) { OnDrag(e); }, [this](engine::PointerEventData& e) { OnEndDrag(e); },
            nullptr);
    }
    [[nodiscard]] float SlideDuration() const override { return DragSlideSeconds; }

private:
    // A window point in the view's local units (the canvas scale taken out).
    engine::Vec2 ToLocal(engine::Vec2 screen) const {
        auto* r = this->uiRect();
        return r ? r->ScreenToLocal(screen) : screen;
    }

    engine::Vec2 _startPos;    // window pixels, on the move axis
    engine::Vec2 _startLocal;  // the same in the view's units
    engine::Vec2 _lastPos;
};

}  // namespace game
