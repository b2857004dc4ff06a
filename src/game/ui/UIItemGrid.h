// UIItemGrid<TItem>: shows a number of items of one template under its container (its own
// node); UIItemGrid<TItem, TData> fills UIItemBase<TData> items from data.
//
// Two modes:
//   - child mode (OnReusing args[0] == true): the container's pre-placed children are
//     bound once at InitProperties (named "0", "1", …) and never pooled;
//   - pooled mode (default): OnRefresh(type, count, …) takes items from UIItemPool, grows
//     to `count` (surplus items stay, inactive), and Disable gives every item back, so a
//     hidden panel holds no items. Items are never destroyed here.
// Item i is assumed to be scene child i of the container, so the container should hold
// nothing but its items. Pooled items are lent by UIItemPool; child-mode items are owned
// by this grid. Main thread only.
#pragma once

#include <algorithm>
#include <any>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/Log.h"
#include "game/ui/UIBaseComp.h"
#include "game/ui/UIItemBase.h"
#include "game/ui/UIItemPool.h"

namespace game {

template <typename TItem, typename TData = void>
class UIItemGrid;

template <typename TItem>
class UIItemGrid<TItem, void> : public UIBaseComp {
    static_assert(std::is_base_of_v<UIBaseComp, TItem>, "grid items derive from UIBaseComp");

public:
    using Refresh = std::function<void(TItem*, int)>;

    void OnReusing(const Args& args) override {
        if (!args.empty())
            if (const bool* v = std::any_cast<bool>(&args[0])) _isInitChild = *v;
    }
    void OnRetrieve() override {
        PutItems();
        _items.clear();
        _isInitChild = false;
        UIBaseComp::OnRetrieve();
    }
    void InitProperties() override {
        if (_isInitChild) InitChildItems(0);
    }
    void Enable() override {
        UIBaseComp::Enable();
        if (!_isInitChild)
            for (TItem* item : Items()) item->Enable();
    }
    void Disable() override {
        PutItems();
        UIBaseComp::Disable();
    }
    void Destroy() override {
        UIBaseComp::Destroy();
        if (!_isInitChild)
            for (TItem* item : Items()) item->Destroy();
    }

    [[nodiscard]] const std::string& ItemType() const { return _itemType; }
    void SetItemType(const std::string& type) { _itemType = type; }
    [[nodiscard]] int Count() const { return static_cast<int>(_items.size()); }
    [[nodiscard]] bool IsInitChild() const { return _isInitChild; }

    void InitChildItems(int count) {
        engine::GameObject* container = node();
        if (!container) return;
        auto children = container->Children();
        const int n =
            count == 0 ? static_cast<int>(children.size()) : std::min<int>(count, static_cast<int>(children.size()));
        for (int i = 0; i < n; ++i) {
            children[static_cast<size_t>(i)]->SetName(std::to_string(i));
            if (TItem* item = AddComp<TItem>(children[static_cast<size_t>(i)])) _items.push_back(item);
        }
    }

    void OnRefresh(const std::string& type, int count, const Refresh& onRefresh) {
        if (!_itemType.empty() && _itemType != type) PutItems();
        _itemType = type;
        ResetChildCount(count);
        ShowFirst(count, onRefresh);
    }
    void OnRefresh(int count, const Refresh& onRefresh) {
        ResetChildCount(count);
        ShowFirst(count, onRefresh);
    }
    void OnRefresh(const Refresh& onRefresh) {
        if (!onRefresh) return;
        for (int i = 0; i < Count(); ++i) onRefresh(_items[static_cast<size_t>(i)], i);
    }
    void ForComps(const Refresh& action) { OnRefresh(action); }

    [[nodiscard]] TItem* GetItem(int index) const {
        return index >= 0 && index < Count() ? _items[static_cast<size_t>(index)] : nullptr;
    }
    [[nodiscard]] std::vector<TItem*> ToArray() const { return _items; }
    void Exchange(int index1, int index2) {
        if (GetItem(index1) && GetItem(index2))
            std::swap(_items[static_cast<size_t>(index1)], _items[static_cast<size_t>(index2)]);
    }

    void PutItems() {
        if (_itemType.empty()) return;
        for (TItem* item : _items) UIItemPool::Put(_itemType, item);
        _items.clear();
        _itemType.clear();
    }

    void ResetChildCount(int targetCount) {
        engine::GameObject* container = node();
        if (!container) return;
        const int c = container->ChildCount();
        if (targetCount < c) {
            for (int i = c - 1; i >= targetCount && i >= 0; --i)
                if (auto* child = container->Child(i)) child->SetActive(false);
        } else if (targetCount > c) {
            if (_itemType.empty()) {
                engine::Log::Error("UIItemGrid: no item template to grow the grid with");
                return;
            }
            for (int i = c; i < targetCount; ++i) {
                TItem* item = UIItemPool::Get<TItem>(_itemType, container);
                if (!item) return;  // the template could not be loaded (logged by the pool)
                _items.push_back(item);
            }
        }
    }

protected:
    [[nodiscard]] const std::vector<TItem*>& Items() const { return _items; }

private:
    void ShowFirst(int count, const Refresh& onRefresh) {
        for (int i = 0; i < count; ++i) {
            TItem* item = GetItem(i);
            if (!item) break;
            item->SetActive(true);
            if (onRefresh) onRefresh(item, i);
        }
    }

    bool _isInitChild = false;
    std::string _itemType;
    std::vector<TItem*> _items;
};

template <typename TItem, typename TData>
class UIItemGrid : public UIItemGrid<TItem, void> {
    static_assert(std::is_base_of_v<UIItemBase<TData>, TItem>, "data grid items derive from UIItemBase<TData>");
    using Base = UIItemGrid<TItem, void>;

public:
    void SetDataList(const std::string& type, const std::vector<TData>& dataList) {
        Base::OnRefresh(type, static_cast<int>(dataList.size()), [&dataList](TItem* item, int i) {
            item->index = i;
            item->data = dataList[static_cast<size_t>(i)];
            item->UpdateData();
        });
    }
    // Over every existing item: the data of its index, hidden past the end of the list.
    void SetDataList(const std::vector<TData>& dataList) {
        Base::OnRefresh([this, &dataList](TItem* item, int i) {
            const TData* d = static_cast<size_t>(i) < dataList.size() ? &dataList[static_cast<size_t>(i)] : nullptr;
            UpdateItem(item, i, d);
        });
    }
    void UpdateItem(int index, const TData& data) {
        if (TItem* item = Base::GetItem(index)) {
            item->data = data;
            item->UpdateData();
        }
    }
    // Active exactly when `data` is given; index, data and UpdateData only then.
    void UpdateItem(TItem* item, int index, const TData* data) {
        if (!item) return;
        item->SetActive(data != nullptr);
        if (!data) return;
        item->index = index;
        item->data = *data;
        item->UpdateData();
    }
};

}  // namespace game
