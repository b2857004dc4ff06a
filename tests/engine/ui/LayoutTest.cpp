// Layout groups and content size fitters, checked through the resolved world rectangles
// (what is drawn and hit), not through the fields the groups write.
#include <string>
#include <vector>

#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/UiTestSupport.h"

using namespace engine;

namespace {

// Places children with layout groups and fitters and compares where they end up. The fixture
// offers one plain 400 x 600 group; a test adds the component it studies and some children, runs
// UiRuntime::Layout and reads the resolved rectangles, mostly through ExpectCells. No test tells a
// group to update: after a child or a text changes, the next Layout has to notice by itself. Table
// rows begin with another SetUp so that no component or child is carried over.
struct Cell {
    float x, y;  // top-left corner relative to the group's top-left, y downward
};

class LayoutTest : public uitest::UiTest {
protected:
    GameObject* canvas = nullptr;
    GameObject* group = nullptr;
    void SetUp() override {
        UiTest::SetUp();
        canvas = MakeCanvas();
        group = Box("Group", canvas, {0, 0}, {400, 600});
    }
    std::vector<GameObject*> AddChildren(int count, Vec2 size) {
        std::vector<GameObject*> out;
        for (int i = 0; i < count; ++i) out.push_back(Box("C" + std::to_string(i), group, {0, 0}, size));
        return out;
    }
    // The child's top-left relative to the group's top-left, y counted downward.
    Cell Corner(GameObject* child) const {
        Rect p = group->rectTransform()->WorldRect();
        Rect c = child->rectTransform()->WorldRect();
        // A rectangle's y is its bottom edge, so the tops are compared. With the group from 660 to
        // 1260, a child from 1150 to 1200 gives 1260 - 1200 = 60.
        return {c.x - p.x, (p.y + p.h) - (c.y + c.h)};
    }
    void ExpectCells(const std::vector<GameObject*>& kids, const std::vector<Cell>& want, const std::string& what) {
        ASSERT_EQ(kids.size(), want.size()) << what;
        for (size_t i = 0; i < kids.size(); ++i) {
            Cell got = Corner(kids[i]);
            EXPECT_NEAR(got.x, want[i].x, 1e-3) << what << " child " << i;
            EXPECT_NEAR(got.y, want[i].y, 1e-3) << what << " child " << i;
        }
    }
};

struct LinearCase {
    const char* name;
    bool horizontal;
    int count;
    float spacing;
    // In the order left, right, top, bottom: {0, 12, 0, 6} keeps 12 free at the right and 6 at the
    // bottom.
    Padding padding;
    TextAlign align;
    std::vector<Cell> want;  // children of 100 x 50 in a 400 x 600 group
};

TEST_F(LayoutTest, LinearGroupsPlaceChildrenBySpacingPaddingAndAlignment) {
    // The block of children is aligned as a whole inside the padding. Four children of 50 with
    // three gaps of 20 take 260, so the middle one starts at (600 - 260) / 2 = 170. Centred beside
    // a left padding of 20, x is 20 + (380 - 100) / 2 = 160.
    const LinearCase cases[] = {
        {"vertical upper-left", false, 3, 10, {}, TextAlign::UpperLeft, {{0, 0}, {0, 60}, {0, 120}}},
        {"vertical padded upper-centre", false, 2, 0, {20, 0, 30, 0}, TextAlign::UpperCenter, {{160, 30}, {160, 80}}},
        {"vertical lower-right", false, 1, 5, {10, 10, 10, 10}, TextAlign::LowerRight, {{290, 540}}},
        {"vertical middle", false, 4, 20, {}, TextAlign::MiddleLeft, {{0, 170}, {0, 240}, {0, 310}, {0, 380}}},
        // Longer than the group: starts at the padding whatever the alignment.
        {"vertical overflowing",
         false,
         13,
         0,
         {0, 0, 4, 0},
         TextAlign::LowerLeft,
         {{0, 4},
          {0, 54},
          {0, 104},
          {0, 154},
          {0, 204},
          {0, 254},
          {0, 304},
          {0, 354},
          {0, 404},
          {0, 454},
          {0, 504},
          {0, 554},
          {0, 604}}},
        {"horizontal upper-left", true, 3, 10, {}, TextAlign::UpperLeft, {{0, 0}, {110, 0}, {220, 0}}},
        {"horizontal middle-centre", true, 2, 0, {}, TextAlign::MiddleCenter, {{100, 275}, {200, 275}}},
        {"horizontal padded lower-right", true, 2, 8, {0, 12, 0, 6}, TextAlign::LowerRight, {{180, 544}, {288, 544}}},
    };
    for (const auto& c : cases) {
        SetUp();
        // The base pointer serves both kinds, because HorizontalLayoutGroup derives from
        // VerticalLayoutGroup; spacing, padding and alignment are then set in one place.
        VerticalLayoutGroup* g =
            c.horizontal ? group->AddComponent<HorizontalLayoutGroup>() : group->AddComponent<VerticalLayoutGroup>();
        g->spacing = c.spacing;
        g->padding = c.padding;
        g->childAlignment = c.align;
        auto kids = AddChildren(c.count, {100, 50});
        UiRuntime::Layout({1080, 1920});
        ExpectCells(kids, c.want, c.name);
        for (auto* k : kids) EXPECT_NEAR(k->rectTransform()->Width(), 100, 1e-3) << c.name;
    }
}

TEST_F(LayoutTest, ControlledChildrenStretchAcrossAndInactiveOnesAreSkipped) {
    auto* g = group->AddComponent<VerticalLayoutGroup>();
    g->padding = {10, 30, 0, 0};
    g->spacing = 5;
    // Children take the width that the padding leaves, 400 - 10 - 30 = 360, in place of their own
    // 100.
    g->childControlWidth = true;
    auto kids = AddChildren(3, {100, 50});
    kids[1]->SetActive(false);
    UiRuntime::Layout({1080, 1920});
    EXPECT_NEAR(kids[0]->rectTransform()->Width(), 360, 1e-3);
    // The inactive child gives up its gap as well as its height: the next one starts at 50 + 5 =
    // 55, not at 110.
    ExpectCells({kids[0], kids[2]}, {{10, 0}, {10, 55}}, "with one inactive");
    kids[1]->SetActive(true);  // comes back in its sibling place
    UiRuntime::Layout({1080, 1920});
    ExpectCells(kids, {{10, 0}, {10, 55}, {10, 110}}, "all active");
}

struct GridCase {
    const char* name;
    GridLayoutGroup::Constraint constraint;
    int constraintCount;
    int count;
    Padding padding;
    TextAlign align;
    std::vector<Cell> want;  // cells 100 x 100, spacing (10, 20), group 400 x 600
};

TEST_F(LayoutTest, GridFillsRowsByConstraintAndAlignsTheBlock) {
    using C = GridLayoutGroup::Constraint;
    // Flexible takes as many columns as fit: three need 3 * 100 + 2 * 10 = 320 of 400, four would
    // need 430. Two fixed rows for five children give 5 / 2 rounded up, 3 columns. Alignment moves
    // the occupied block, not the full constraint: two cells in a three-column grid are 210 wide
    // and start at 400 - 210 = 190.
    const GridCase cases[] = {
        {"flexible fits three columns",
         C::Flexible,
         0,
         5,
         {},
         TextAlign::UpperLeft,
         {{0, 0}, {110, 0}, {220, 0}, {0, 120}, {110, 120}}},
        {"flexible with padding fits two",
         C::Flexible,
         0,
         3,
         {100, 0, 0, 0},
         TextAlign::UpperLeft,
         {{100, 0}, {210, 0}, {100, 120}}},
        {"two columns centred",
         C::FixedColumnCount,
         2,
         3,
         {10, 0, 0, 0},
         TextAlign::UpperCenter,
         {{100, 0}, {210, 0}, {100, 120}}},
        {"two rows give three columns",
         C::FixedRowCount,
         2,
         5,
         {},
         TextAlign::UpperLeft,
         {{0, 0}, {110, 0}, {220, 0}, {0, 120}, {110, 120}}},
        {"middle centre block",
         C::FixedColumnCount,
         2,
         4,
         {},
         TextAlign::MiddleCenter,
         {{95, 190}, {205, 190}, {95, 310}, {205, 310}}},
        {"lower right block",
         C::FixedColumnCount,
         3,
         2,
         {0, 0, 0, 10},
         TextAlign::LowerRight,
         {{190, 490}, {300, 490}}},
    };
    for (const auto& c : cases) {
        SetUp();
        auto* g = group->AddComponent<GridLayoutGroup>();
        g->cellSize = {100, 100};
        g->spacing = {10, 20};
        g->constraint = c.constraint;
        g->constraintCount = c.constraintCount;
        g->padding = c.padding;
        g->childAlignment = c.align;
        // Differs from the cell size, so the height check below shows that the grid resizes its
        // children.
        auto kids = AddChildren(c.count, {30, 30});
        UiRuntime::Layout({1080, 1920});
        ExpectCells(kids, c.want, c.name);
        for (auto* k : kids) EXPECT_NEAR(k->rectTransform()->Height(), 100, 1e-3) << c.name;
    }
}

TEST_F(LayoutTest, FitterFollowsItsGroupAsChildrenComeAndGo) {
    auto* g = group->AddComponent<VerticalLayoutGroup>();
    g->spacing = 10;
    g->padding = {0, 0, 5, 7};
    group->AddComponent<ContentSizeFitter>();  // vertical: preferred
    auto kids = AddChildren(3, {100, 50});
    UiRuntime::Layout({1080, 1920});
    EXPECT_NEAR(group->rectTransform()->Height(), 3 * 50 + 2 * 10 + 12, 1e-3);
    EXPECT_NEAR(group->rectTransform()->Width(), 400, 1e-3);  // horizontal unconstrained
    Box("C3", group, {0, 0}, {100, 80});
    UiRuntime::Layout({1080, 1920});
    EXPECT_NEAR(group->rectTransform()->Height(), 3 * 50 + 80 + 3 * 10 + 12, 1e-3);
    // Takes away one height and one gap: 272 becomes 272 - 50 - 10 = 212.
    kids[0]->SetActive(false);
    UiRuntime::Layout({1080, 1920});
    EXPECT_NEAR(group->rectTransform()->Height(), 2 * 50 + 80 + 2 * 10 + 12, 1e-3);
    kids[1]->rectTransform()->SetSizeDelta({100, 150});  // a child grows
    UiRuntime::Layout({1080, 1920});
    EXPECT_NEAR(group->rectTransform()->Height(), 50 + 150 + 80 + 2 * 10 + 12, 1e-3);
}

TEST_F(LayoutTest, AGroupReplacesItsChildrenWhenOneComesGoesOrMovesAndLeavesPlainSiblingsPlaced) {
    auto* g = group->AddComponent<VerticalLayoutGroup>();
    g->spacing = 10;
    auto kids = AddChildren(3, {100, 50});
    // A plain holder beside the group: its children keep their places while others come and go.
    auto* holder = Box("Holder", canvas, {0, 0}, {400, 400});
    std::vector<GameObject*> plain;
    // The holder has no layout group, so these stand where Box put them: a 20-wide child in the
    // centre of 400 has its left edge at 190, and each next one lies 10 further right.
    for (int i = 0; i < 3; ++i) plain.push_back(Box("P" + std::to_string(i), holder, {10.f * i, 0}, {20, 20}));
    UiRuntime::Layout({1080, 1920});
    ExpectCells(kids, {{0, 0}, {0, 60}, {0, 120}}, "at first");

    auto* added = Box("Added", group, {0, 0}, {100, 50});
    added->SetAsFirstSibling();
    UiRuntime::Layout({1080, 1920});
    ExpectCells({added, kids[0], kids[1], kids[2]}, {{0, 0}, {0, 60}, {0, 120}, {0, 180}}, "one added first");
    kids[2]->SetSiblingIndex(1);
    UiRuntime::Layout({1080, 1920});
    ExpectCells({added, kids[2], kids[0], kids[1]}, {{0, 0}, {0, 60}, {0, 120}, {0, 180}}, "one moved");
    kids[0]->SetParent(canvas);
    // Destroyed without a FlushDestroyed here, so the next Layout must already leave it out.
    GameObject::Destroy(added);
    UiRuntime::Layout({1080, 1920});
    ExpectCells({kids[2], kids[1]}, {{0, 0}, {0, 60}}, "one moved out, one destroyed");

    // The plus turns each captureless lambda into a plain function pointer, giving the list one
    // element type. The changes add up: after the first two the order is P1, P2, New, P0, so the
    // Child(1) destroyed last is P2.
    for (auto* change : {+[](GameObject* h) {
                             Box("New", h, {0, 0}, {20, 20});
                         },
                         +[](GameObject* h) { h->Child(0)->SetAsLastSibling(); },
                         +[](GameObject* h) { GameObject::Destroy(h->Child(1)); }}) {
        change(holder);
        for (auto* p : plain) {
            if (p->IsDestroyed()) continue;
            // Read between the change and the Layout, since a pass that resolves positions could
            // hide that a child had been marked.
            EXPECT_FALSE(p->transform().IsDirty()) << p->Name() << " is placed again";
        }
        UiRuntime::Layout({1080, 1920});
    }
    EXPECT_NEAR(plain[0]->rectTransform()->WorldRect().x - holder->rectTransform()->WorldRect().x, 190, 1e-3);
    EXPECT_NEAR(plain[1]->rectTransform()->WorldRect().x - holder->rectTransform()->WorldRect().x, 200, 1e-3);
    EXPECT_TRUE(plain[2]->IsDestroyed());
}

TEST_F(LayoutTest, FitterSizesAGridInBothDirections) {
    auto* g = group->AddComponent<GridLayoutGroup>();
    g->cellSize = {100, 100};
    g->spacing = {10, 20};
    g->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
    g->constraintCount = 2;
    g->padding = {4, 6, 8, 10};
    auto* f = group->AddComponent<ContentSizeFitter>();
    f->horizontalFit = ContentSizeFitter::FitMode::PreferredSize;
    // Five children in two columns make three rows, and their own 10 x 10 size plays no part. The
    // padding adds 4 + 6 to the width and 8 + 10 to the height.
    AddChildren(5, {10, 10});
    UiRuntime::Layout({1080, 1920});
    EXPECT_NEAR(group->rectTransform()->Width(), 2 * 100 + 10 + 10, 1e-3);
    EXPECT_NEAR(group->rectTransform()->Height(), 3 * 100 + 2 * 20 + 18, 1e-3);
}

// Sizes use the built-in estimate: 0.55 em per Latin character, lines 1.2 em high.
struct TextFitCase {
    const char* name;
    std::string text;
    bool fitWidth;
    float startWidth;
    float lineSpacing;
    Vec2 want;
};

TEST_F(LayoutTest, FitterSizesATextFromItsUnwrappedWidthAndWrappedHeight) {
    const TextFitCase cases[] = {
        {"one line grows past the old width", "abcdefgh", true, 20, 1, {88, 24}},
        {"explicit lines", "ab\ncdef", true, 500, 1, {44, 48}},
        {"spaced lines", "ab\ncd", true, 10, 1.5f, {22, 72}},
        {"height only wraps at the width", "abcdefghij", false, 50, 1, {50, 72}},
    };
    for (const auto& c : cases) {
        SetUp();
        auto* t = group->AddComponent<Text>();
        t->fontSize = 20;
        t->lineSpacing = c.lineSpacing;
        group->rectTransform()->SetSizeDelta({c.startWidth, 10});
        auto* f = group->AddComponent<ContentSizeFitter>();
        if (c.fitWidth) f->horizontalFit = ContentSizeFitter::FitMode::PreferredSize;
        // The first pass runs before the text is set, so the second one must react to SetText and
        // not just to a new component.
        UiRuntime::Layout({1080, 1920});
        t->SetText(c.text);
        UiRuntime::Layout({1080, 1920});
        EXPECT_NEAR(group->rectTransform()->Width(), c.want.x, 1e-3) << c.name;
        EXPECT_NEAR(group->rectTransform()->Height(), c.want.y, 1e-3) << c.name;
    }
}

TEST_F(LayoutTest, ARowThatControlsWidthsFollowsItsLabelsWhenTheirTextChanges) {
    // A label and a link in one centred row, as the consent line: a longer translation
    // must push the link along instead of running under it.
    auto* row = group->AddComponent<HorizontalLayoutGroup>();
    row->spacing = 4;
    // Here each child gets the width of its text, not a share of the row and not the 300 it was
    // made with.
    row->childControlWidth = true;
    auto* fit = group->AddComponent<ContentSizeFitter>();
    fit->horizontalFit = ContentSizeFitter::FitMode::PreferredSize;
    auto kids = AddChildren(2, {300, 40});
    auto* label = kids[0]->AddComponent<Text>();
    auto* link = kids[1]->AddComponent<Text>();
    for (Text* t : {label, link}) {
        t->fontSize = 20;
        t->horizontalOverflow = Text::HorizontalOverflow::Overflow;
    }
    label->SetText("abcd");
    link->SetText("ef");
    UiRuntime::Layout({1080, 1920});
    EXPECT_NEAR(Corner(kids[1]).x, 44 + 4, 1e-3);
    // Sixteen characters take 176, and the row grows to 176 + 4 + 22 = 202. Corner measures from
    // the row's own left edge, so a shift of that edge does not enter the check.
    label->SetText("abcdefghijklmnop");
    UiRuntime::Layout({1080, 1920});
    EXPECT_NEAR(kids[0]->rectTransform()->Width(), 176, 1e-3);
    EXPECT_NEAR(Corner(kids[1]).x, 176 + 4, 1e-3);
    EXPECT_NEAR(group->rectTransform()->Width(), 176 + 4 + 22, 1e-3);
}

}  // namespace
