// UIItemBase<T>: a list item that carries a data value and its index, and shows the data
// in UpdateData.
#pragma once

#include <functional>

#include "game/ui/UIBaseComp.h"
#include "game/ui/UIButtonComp.h"
#include "game/ui/UIHelper.h"

namespace game {

template <typename T>
class UIItemBase : public UIBaseComp {
public:
    int index = 0;
    T data{};

    virtual void UpdateData() = 0;

    // A button without transition on the item's node whose (0.5 s filtered) click runs
    // `onClickCallback(data, index)` with the values current at the click.
    void AddClickEvent(std::function<void(const T&, int)> onClickCallback) {
        if (!onClickCallback) return;
        UIHelper::AddButton(node());
        AddButtonComp(node(), [this, onClickCallback] { onClickCallback(data, index); });
    }
};

}  // namespace game
