// Automatic layout: VerticalLayoutGroup, HorizontalLayoutGroup, GridLayoutGroup,
// ContentSizeFitter. They run in UiRuntime::Layout, children before parents for fitters
// and parents before children for groups, and only on objects whose subtree changed.
// Inactive children are skipped. Groups set their children's anchors to the top-left
// (pivot kept), anchored position and (when controlling size) size delta. Units are the
// group's own UI units; y of a row/cell counts downward from the top padding.
//   Vertical/Horizontal: children in sibling order along the main axis, `spacing` apart;
//     the block is placed by childAlignment inside the padding when it is shorter than
//     the group (never before the padding when longer); across, each child is aligned by
//     childAlignment, or stretched to the inner size with childControl + childForceExpand.
//   Grid: cells of `cellSize`, row by row; columns from the constraint (Flexible: as many
//     as fit the inner width, at least one); the block of used columns and rows is placed
//     by childAlignment inside the padding.
#pragma once

#include "engine/Math.h"
#include "engine/backend/Backend.h"
#include "engine/scene/GameObject.h"

namespace engine {

struct Padding {
    float left = 0, right = 0, top = 0, bottom = 0;
};

class LayoutGroup : public Component {
public:
    Padding padding;
    TextAlign childAlignment = TextAlign::UpperLeft;
    // Lays out the direct active children now.
    virtual void Apply() = 0;
    // Size the children need (UI units), for ContentSizeFitter.
    [[nodiscard]] virtual Vec2 PreferredSize() const = 0;
};

class VerticalLayoutGroup : public LayoutGroup {
public:
    float spacing = 0;
    bool childControlWidth = false, childControlHeight = false;
    bool childForceExpandWidth = true, childForceExpandHeight = false;
    bool horizontal = false;  // true: a HorizontalLayoutGroup
    void Apply() override;
    [[nodiscard]] Vec2 PreferredSize() const override;
    [[nodiscard]] std::shared_ptr<Component> Clone() const override { return CloneAs(*this); }
};

class HorizontalLayoutGroup : public VerticalLayoutGroup {
public:
    HorizontalLayoutGroup() {
        horizontal = true;
        childForceExpandWidth = false;
        childForceExpandHeight = true;
    }
    [[nodiscard]] std::shared_ptr<Component> Clone() const override { return CloneAs(*this); }
};

class GridLayoutGroup : public LayoutGroup {
public:
    enum class Constraint { Flexible, FixedColumnCount, FixedRowCount };
    Vec2 cellSize{100, 100};
    Vec2 spacing;
    Constraint constraint = Constraint::Flexible;
    int constraintCount = 2;
    void Apply() override;
    [[nodiscard]] Vec2 PreferredSize() const override;
    [[nodiscard]] int ColumnCount() const;
    [[nodiscard]] std::shared_ptr<Component> Clone() const override { return CloneAs(*this); }
};

// Resizes its own rectangle to the preferred size of its layout group or Text. For a Text
// the preferred width is the unwrapped width and the preferred
// height is measured wrapping at the resulting width.
class ContentSizeFitter : public Component {
public:
    enum class FitMode { Unconstrained, PreferredSize };
    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::PreferredSize;
    void Apply();
    [[nodiscard]] std::shared_ptr<Component> Clone() const override { return CloneAs(*this); }
};

}  // namespace engine
