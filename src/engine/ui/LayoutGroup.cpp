/*
 * Measures and places the children of vertical, horizontal and grid groups, and resizes a
 * rectangle to fit its content. Measuring and placing start from the same child filter and the
 * same size rules, so the room a fitter reserves is the room the group then fills. Apply reads the
 * group's current rectangle, turns the alignment into a start offset and hands each child's
 * top-left corner to Place, which converts it to anchors and pivot. Nothing is kept between calls,
 * so a fitter has to resize the group before Apply if the children are to align inside the new
 * size.
 */
#include "engine/ui/LayoutGroup.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Transform.h"
#include "engine/ui/Graphic.h"

namespace engine {

namespace {
// Tests each child's own active flag, not its parents', so a group can be measured while something
// above it is inactive. Children without a RectTransform take no slot and no spacing.
std::vector<RectTransform*> ActiveRectChildren(const GameObject& o) {
    std::vector<RectTransform*> out;
    for (GameObject* c : o.Children())
        if (c->ActiveSelf() && !c->IsDestroyed())
            if (auto* rt = c->rectTransform()) out.push_back(rt);
    return out;
}

// Horizontal (0 left, 0.5 centre, 1 right) and vertical (1 top, 0.5 middle, 0 bottom) factors.
Vec2 AlignFactors(TextAlign a) {
    // Relies on TextAlign listing three columns per row, top row first. Value 5 is column 2 of row
    // 1 and gives {1, 0.5}; i / 3 must stay an integer division.
    int i = static_cast<int>(a);
    return {(i % 3) * 0.5f, 1 - (i / 3) * 0.5f};
}

// The size a child asks for along the group's main axis when the group controls it: a
// text's own size (so a translated label gets the room it needs), else its rectangle.
Vec2 ChildSize(const RectTransform& child, bool controlWidth, bool controlHeight) {
    Rect r = child.GetRect();
    Vec2 size{r.w, r.h};
    if (!controlWidth && !controlHeight) return size;
    if (const Text* text = child.gameObject()->GetComponent<Text>(); text && text->Enabled()) {
        Vec2 pref = text->PreferredSize();
        // A wrapping text keeps its rectangle's width, because that width is what decides where
        // its lines break.
        if (controlWidth && text->horizontalOverflow != Text::HorizontalOverflow::Wrap) size.x = pref.x;
        if (controlHeight) size.y = pref.y;
    }
    return size;
}

// Places `child` with its top-left corner at (x, -y) of the parent's top-left, size (w, h).
void Place(RectTransform& child, const Rect& parent, float x, float y, float w, float h) {
    // With both anchors on one point the size delta is the size itself. The position is that of
    // the pivot, and y is negated because it grows upward here: x 10, y 20, size 100 by 40 and a
    // centred pivot give (60, -40).
    child.SetAnchors({0, 1}, {0, 1});
    child.SetSizeDelta({w, h});
    Vec2 p = child.Pivot();
    child.SetAnchoredPosition({x + w * p.x, -y - h * (1 - p.y)});
}
}  // namespace

Vec2 VerticalLayoutGroup::PreferredSize() const {
    auto kids = ActiveRectChildren(*gameObject());
    float main = 0, cross = 0;
    for (auto* k : kids) {
        // Only the main axis follows a controlled child's own size; across, the group's
        // stretch or alignment decides.
        Vec2 size = ChildSize(*k, horizontal && childControlWidth, !horizontal && childControlHeight);
        main += horizontal ? size.x : size.y;
        cross = std::max(cross, horizontal ? size.y : size.x);
    }
    // The test for an empty list matters: size() is unsigned, so size() - 1 would wrap to a huge
    // number. Three children have two gaps.
    if (!kids.empty()) main += spacing * static_cast<float>(kids.size() - 1);
    if (horizontal) return {main + padding.left + padding.right, cross + padding.top + padding.bottom};
    return {cross + padding.left + padding.right, main + padding.top + padding.bottom};
}

void VerticalLayoutGroup::Apply() {
    auto* self = gameObject()->rectTransform();
    if (!self) return;
    Rect pr = self->GetRect();
    auto kids = ActiveRectChildren(*gameObject());
    float innerW = pr.w - padding.left - padding.right;
    float innerH = pr.h - padding.top - padding.bottom;
    Vec2 pref = PreferredSize();
    Vec2 f = AlignFactors(childAlignment);
    // The preferred size includes the padding, so it is taken off again to get the bare block. The
    // vertical factor is flipped because offsets count down from the top: a block of 200 in an
    // inner height of 300, aligned to the middle, starts 50 down.
    float offset = horizontal ? (innerW - (pref.x - padding.left - padding.right)) * f.x
                              : (innerH - (pref.y - padding.top - padding.bottom)) * (1 - f.y);
    // A block longer than the group would get a negative offset when centred or aligned to the far
    // end; it starts at the padding instead and runs past the other side.
    if (offset < 0) offset = 0;
    float pos = 0;
    for (auto* k : kids) {
        Vec2 size = ChildSize(*k, horizontal && childControlWidth, !horizontal && childControlHeight);
        float w = size.x, h = size.y;
        if (horizontal) {
            // Stretching needs both flags. The child then fills the inner height, the slack on the
            // next line is zero and the alignment has no effect across.
            if (childControlHeight && childForceExpandHeight) h = innerH;
            float y = padding.top + (innerH - h) * (1 - f.y);
            Place(*k, pr, padding.left + offset + pos, y, w, h);
            pos += w + spacing;
        } else {
            if (childControlWidth && childForceExpandWidth) w = innerW;
            float x = padding.left + (innerW - w) * f.x;
            Place(*k, pr, x, padding.top + offset + pos, w, h);
            pos += h + spacing;
        }
    }
}

int GridLayoutGroup::ColumnCount() const {
    auto kids = ActiveRectChildren(*gameObject());
    int n = static_cast<int>(kids.size());
    if (constraint == Constraint::FixedColumnCount) return std::max(1, constraintCount);
    if (constraint == Constraint::FixedRowCount) {
        int rows = std::max(1, constraintCount);
        // Rounds up so that no child is left over: 7 children in 3 rows need (7 + 2) / 3 = 3
        // columns.
        return std::max(1, (n + rows - 1) / rows);
    }
    auto* self = gameObject()->rectTransform();
    float w = self ? self->GetRect().w - padding.left - padding.right : 0;
    // One extra spacing is added to the width since the last column has no gap after it: width
    // 320, cells of 100 and spacing 10 give 330 / 110 = 3. The small term keeps an exact fit from
    // being floored to one column less by float rounding.
    int cols = static_cast<int>(std::floor((w + spacing.x) / (cellSize.x + spacing.x) + 0.001f));
    return std::max(1, cols);
}

Vec2 GridLayoutGroup::PreferredSize() const {
    int n = static_cast<int>(ActiveRectChildren(*gameObject()).size());
    int cols = ColumnCount();
    int rows = n == 0 ? 0 : (n + cols - 1) / cols;
    // With fewer children than columns only the occupied columns count, so a short single row is
    // aligned by its real width.
    int usedCols = std::min(cols, n);
    float w = usedCols * cellSize.x + std::max(0, usedCols - 1) * spacing.x;
    float h = rows * cellSize.y + std::max(0, rows - 1) * spacing.y;
    return {w + padding.left + padding.right, h + padding.top + padding.bottom};
}

void GridLayoutGroup::Apply() {
    auto* self = gameObject()->rectTransform();
    if (!self) return;
    Rect pr = self->GetRect();
    auto kids = ActiveRectChildren(*gameObject());
    int cols = ColumnCount();
    int n = static_cast<int>(kids.size());
    int usedCols = std::min(cols, n);
    float gridW = usedCols * cellSize.x + std::max(0, usedCols - 1) * spacing.x;
    Vec2 f = AlignFactors(childAlignment);
    float innerW = pr.w - padding.left - padding.right;
    float startX = padding.left + std::max(0.f, innerW - gridW) * f.x;
    int rows = n == 0 ? 0 : (n + cols - 1) / cols;
    float gridH = rows * cellSize.y + std::max(0, rows - 1) * spacing.y;
    float innerH = pr.h - padding.top - padding.bottom;
    float startY = padding.top + std::max(0.f, innerH - gridH) * (1 - f.y);
    for (int i = 0; i < n; ++i) {
        int col = i % cols, row = i / cols;
        Place(*kids[static_cast<size_t>(i)], pr, startX + col * (cellSize.x + spacing.x),
              startY + row * (cellSize.y + spacing.y), cellSize.x, cellSize.y);
    }
}

void ContentSizeFitter::Apply() {
    auto* rt = gameObject()->rectTransform();
    if (!rt) return;
    // A layout group takes precedence: when the object has both, its Text is not measured.
    if (auto* g = gameObject()->GetComponent<LayoutGroup>()) {
        Vec2 pref = g->PreferredSize();
        if (horizontalFit == FitMode::PreferredSize) rt->SetWidth(pref.x);
        if (verticalFit == FitMode::PreferredSize) rt->SetHeight(pref.y);
    } else if (auto* t = gameObject()->GetComponent<Text>()) {
        // A text's preferred width is its unwrapped width: measured at the current width it
        // could shrink but never grow back for a longer text. The height then follows the
        // width just chosen (wrapping at it).
        if (horizontalFit == FitMode::PreferredSize) {
            auto mode = t->horizontalOverflow;
            t->horizontalOverflow = Text::HorizontalOverflow::Overflow;
            float w = t->PreferredSize().x;
            // The wrap mode is restored before the height is measured, which has to use the text's
            // real setting.
            t->horizontalOverflow = mode;
            rt->SetWidth(w);
        }
        if (verticalFit == FitMode::PreferredSize) rt->SetHeight(t->PreferredSize().y);
    }
}

}  // namespace engine
