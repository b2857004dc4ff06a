// [SECTION] index: layout helpers (Place, Box, Fill, Picture, Label, Section) · the
// widget sheet · the stacked panels · BuildGallery
#include "game/ui/Gallery.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "engine/Log.h"
#include "engine/scene/Canvas.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "game/core/Global.h"
#include "game/ui/UIButtonComp.h"
#include "game/ui/UIConfig.h"
#include "game/ui/UIImageComp.h"
#include "game/ui/UIItemGrid.h"
#include "game/ui/UISystem.h"
#include "game/ui/UITextComp.h"
#include "game/ui/UIWidgets.h"

namespace game::ui {

namespace {

using engine::Color;
using engine::GameObject;
using engine::TextAlign;
using engine::Vec2;

// The row template, handed to the item grid in GalleryPanel::OnRefresh.
constexpr const char* kItemTemplate = "Prefab/UI/Test/GalleryItem";

const Color kText = Color::Hex(0xf6efe2);       // warm white
const Color kSecondary = Color::Hex(0xc9bfae);  // captions, placeholder
const Color kAccent = Color::Hex(0xf2b84b);     // saffron gold
const Color kInk = Color::Hex(0x141a3a);        // dark text on the accent
const Color kField = Color::Hex(0x2c3775);      // input and dropdown faces
const Color kSection = Color{0.96f, 0.94f, 0.89f, 0.45f};

// The sheet is laid out on the 1080 x 1920 reference with y counted from the top, as in
// a screenshot; the canvas scaler keeps that area whole and centred on any screen.
constexpr float kRefW = 1080, kRefH = 1920;

// Puts `o` (centre-anchored in a full-screen parent) at left `x`, top `top`, size w x h.
void Place(GameObject* o, float x, float top, float w, float h) {
    auto* rect = o->rectTransform();
    rect->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    rect->SetSizeDelta({w, h});
    // Turns a top-left corner with y down into a centre offset with y up. The Images frame at x
    // 24, top 180, size 1032 x 290 gives x = 24 + 516 - 540 = 0 and y = 960 - 180 - 145 = 635.
    rect->SetAnchoredPosition({x + w / 2 - kRefW / 2, kRefH / 2 - top - h / 2});
}

// Coordinates are those of the whole sheet, so `parent` must be centred on the reference area.
// Children of a smaller box are made with Fill instead, or re-anchored afterwards.
GameObject* Box(const std::string& name, GameObject* parent, float x, float top, float w, float h) {
    GameObject* o = engine::Scene::Create(name, parent);
    Place(o, x, top, w, h);
    return o;
}

// A child filling its parent, inset by `inset` UI units on every side.
GameObject* Fill(const std::string& name, GameObject* parent, float inset = 0) {
    GameObject* o = engine::Scene::Create(name, parent);
    auto* rect = o->rectTransform();
    rect->SetAnchors({0, 0}, {1, 1});
    // With stretched anchors the size delta is added to the parent's size: an inset of 20 gives
    // -40 per axis, which is 20 on each side.
    rect->SetSizeDelta({-2 * inset, -2 * inset});
    rect->SetAnchoredPosition({0, 0});
    return o;
}

// An empty sprite name leaves the image without a sprite, which the clear faces of the toggles and
// the slider use. borderDivisor 2 draws the borders of a sliced sprite at half size.
engine::Image* Picture(GameObject* o, const std::string& sprite, Color color = Color::White(),
                       engine::ImageType type = engine::ImageType::Simple, float borderDivisor = 1) {
    auto* image = o->AddComponent<engine::Image>();
    image->color = color;
    image->type = type;
    image->pixelsPerUnitMultiplier = borderDivisor;
    if (!sprite.empty()) image->SetSprite(sprite);
    return image;
}

// Adds the text to an object that already has its rectangle, so it serves both placed labels and
// texts that fill a button or an input.
engine::Text* Style(GameObject* o, const std::string& text, float size, Color color, TextAlign align) {
    auto* t = o->AddComponent<engine::Text>();
    t->SetText(text);
    t->fontSize = size;
    t->alignment = align;
    t->color = color;
    return t;
}

engine::Text* Label(const std::string& name, GameObject* parent, const std::string& text, float size, float x,
                    float top, float w, float h, Color color = kText, TextAlign align = TextAlign::MiddleCenter) {
    return Style(Box(name, parent, x, top, w, h), text, size, color, align);
}

// A labelled section: a faint rounded frame with its caption (Chinese, then English) in
// the accent colour at the top left.
GameObject* Section(const std::string& name, GameObject* parent, float x, float top, float w, float h,
                    const std::string& caption) {
    GameObject* frame = Box(name, parent, x, top, w, h);
    // The frame is decoration, so it is kept out of pointer hits.
    Picture(frame, "UI/Common/ButtonOutline", kSection, engine::ImageType::Sliced, 2)->raycastTarget = false;
    // Parented beside the frame and not inside it, because Label takes sheet coordinates.
    Label("Caption", parent, caption, 30, x + 24, top + 10, w - 48, 40, kAccent, TextAlign::MiddleLeft);
    return frame;
}

// A caption of two centred lines under a sample.
void Caption(GameObject* parent, const std::string& text, float centreX, float top, float w = 170) {
    // Takes the centre of the sample above: centreX 120 with the default width puts the left edge
    // at 120 - 85 = 35.
    Label("Caption", parent, text, 26, centreX - w / 2, top, w, 64, kSecondary)->lineSpacing = 0.95f;
}

std::string Percent(float value) {
    char buf[16];
    // Rounded to the nearest whole number, so 0.456 reads "46 %" where a plain cast would give 45.
    std::snprintf(buf, sizeof buf, "%d %%", static_cast<int>(std::lround(value * 100)));
    return buf;
}

// One row of the scroll list: a bead and "第 N 项 / Item N".
class GalleryItem : public UIBaseComp {
public:
    // Both children are found by name in the row template; the row filler checks the two pointers
    // before using them.
    void InitProperties() override {
        icon = AddImageComp("Icon");
        label = AddTextComp("Label");
    }
    UIImageComp* icon = nullptr;
    UITextComp* label = nullptr;
};

// The widget sheet, on the background layer.
class GalleryPanel : public UIBasePanel<> {
public:
    bool IsBlackBg() const override { return false; }

    void InitProperties() override {
        GameObject* content = FindNode("Content");
        // Without the node nothing is built, and status and items stay null; ShowStatus and
        // OnRefresh check for that.
        if (!content) return;
        Label("Title", content, "<color=#f2b84b>UI 控件一览</color>  Widget gallery", 56, 0, 28, kRefW, 76);
        // Made before the builders run, since the callbacks they install report through this line.
        status = Label("Status", content, "", 34, 40, 108, kRefW - 80, 50, kSecondary);
        ShowStatus("轻点或拖动控件 / Tap or drag a widget");

        BuildImages(content);
        BuildTexts(content);
        BuildButtons(content);
        BuildToggleAndSlider(content);
        BuildInputAndDropdown(content);
        BuildScrollList(content);
        // Holds only a frame and a note here; the cards shown in it belong to the two stacked
        // panels, which PlaceStackFrame moves over this area.
        Section("StackArea", content, 614, 1330, 442, 566, "层叠面板  Panel stack");
        Label("StackNote", content, "1100 画在 1000 之上\n1100 draws above 1000", 26, 634, 1760, 402, 80, kSecondary)
            ->lineSpacing = 0.95f;
    }

    void OnRefresh() override {
        if (!items) return;
        // The grid passes a zero-based index, while the text counts from 1.
        items->OnRefresh(kItemTemplate, 30, [](GalleryItem* item, int i) {
            const std::string n = std::to_string(i + 1);
            if (item->label) item->label->SetText("第 " + n + " 项 / Item " + n);
            // Twelve beads repeat down the list: row 1 (i = 0) gets 201, row 12 gets 212, row 13
            // starts again at 201 and row 30 (i = 29) gets 206.
            if (item->icon) item->icon->SetBeadSprite(201 + i % 12);
        });
    }

    void ShowStatus(const std::string& text) {
        if (status) status->SetText(text);
    }

    // Kept on the panel so that the counter label and the status line show the same number.
    int clicks = 0;
    // This and the two pointers below are filled in by the builders and are null until then.
    engine::Text* status = nullptr;
    engine::Text* sliderValue = nullptr;
    UIItemGrid<GalleryItem>* items = nullptr;

private:
    void BuildImages(GameObject* content) {
        Section("Images", content, 24, 180, 1032, 290, "图片  Images");
        // Shared by the row: samples hang from y 236, and the 64-high captions end at 460, ten
        // units above the bottom of the frame at 470.
        const float top = 236, captionTop = 396;

        // Simple: a bead at its drawn size.
        Picture(Box("Simple", content, 56, top + 10, 128, 128), "UI/FoZhu/201");
        Caption(content, "简单\nSimple", 120, captionTop);

        // Sliced: the card at two sizes keeps its corners.
        Picture(Box("SlicedWide", content, 220, top + 30, 180, 100), "UI/Common/Card", Color::White(),
                engine::ImageType::Sliced, 2);
        Picture(Box("SlicedTall", content, 416, top, 100, 150), "UI/Common/Card", Color::White(),
                engine::ImageType::Sliced, 2);
        // 368 is the middle of both samples together, which span x 220 to 516.
        Caption(content, "九宫格\nSliced", 368, captionTop);

        // Filled: the experience bar at 30 % and 70 %.
        const float barX = 548, barW = 250;
        for (int i = 0; i < 2; ++i) {
            const float amount = i == 0 ? 0.3f : 0.7f;
            GameObject* bar = Box(i == 0 ? "Filled30" : "Filled70", content, barX, top + 36 + i * 56.f, barW, 28);
            Picture(bar, "UI/Common/ExpBarBg", Color::White(), engine::ImageType::Sliced);
            // The fill covers the whole bar, and the fill amount decides how much of it is drawn;
            // its rectangle isn't narrowed.
            GameObject* fill = Fill("Fill", bar);
            Picture(fill, "UI/Common/ExpBarFill", kAccent, engine::ImageType::Filled);
            // Set through the component instead of the image, so the sample exercises UIImageComp
            // as well.
            AddComp<UIImageComp>(fill)->SetFillAmount(amount);
            // The offset of -6 centres the 40-high label on the 28-high bar: -6 + 20 and 0 + 14
            // both give 14.
            Label(i == 0 ? "Amount30" : "Amount70", content, Percent(amount), 24, barX + barW + 8,
                  top + 36 + i * 56.f - 6, 70, 40, kSecondary, TextAlign::MiddleLeft);
        }
        Caption(content, "填充\nFilled", barX + barW / 2, captionTop);

        // Radial: a dim bead under the same bead filled round to 65 %.
        const float radialX = 850;
        Picture(Box("RadialBase", content, radialX, top + 14, 112, 112), "UI/FoZhu/203", Color{1, 1, 1, 0.25f});
        auto* radial = Picture(Box("Radial", content, radialX, top + 14, 112, 112), "UI/FoZhu/203");
        // Picture has no parameter for the fill method, so type, method and amount are set on the
        // returned image.
        radial->type = engine::ImageType::Filled;
        radial->fillMethod = engine::FillMethod::Radial360;
        radial->SetFillAmount(0.65f);
        Caption(content, "径向\nRadial", radialX + 56, captionTop, 120);

        // Raw image: a whole texture file.
        GameObject* raw = Box("Raw", content, 972, top + 30, 70, 70);
        // The object must already be named and parented, since the next line finds it by its path
        // under the panel.
        raw->AddComponent<engine::RawImage>();
        AddRawImageComp("Content/Raw")->SetTexture("UI/Common/IconSetting", false);
        Caption(content, "原始\nRaw", 1007, captionTop, 100);
    }

    void BuildTexts(GameObject* content) {
        Section("Texts", content, 24, 484, 1032, 300, "文字  Text");
        Label("Size72", content, "大 Large 72", 72, 48, 530, 480, 90, kText, TextAlign::MiddleLeft);
        Label("Size48", content, "中 Medium 48", 48, 48, 622, 480, 62, kText, TextAlign::MiddleLeft);
        Label("Size36", content, "小 Small 36", 36, 48, 690, 480, 50, kText, TextAlign::MiddleLeft);
        // Each tag colours only its own words; the rest, such as +12 and Lv.3, keeps the label's
        // kText.
        Label("Markup", content,
              "<color=#f2b84b>功德</color> +12   <color=#7fd1b9>事业</color> Lv.3   <color=#f4a3a8>感情</color>", 36,
              540, 532, 496, 50, kText, TextAlign::MiddleLeft);
        GameObject* box = Box("WrapBox", content, 540, 596, 492, 172);
        Picture(box, "UI/Common/Card", Color::White(), engine::ImageType::Sliced, 2);
        // The inset of 20 leaves 452 x 132 of the 492 x 172 card, the width at which the lines
        // wrap.
        auto* wrapped = Style(Fill("Text", box, 20),
                              "一颗珠子，一声念。Long lines wrap inside their box, Chinese and English alike.", 30,
                              kText, TextAlign::UpperLeft);
        wrapped->lineSpacing = 1.05f;
    }

    void BuildButtons(GameObject* content) {
        Section("Buttons", content, 24, 798, 1032, 190, "按钮  Buttons");
        // Three buttons 300 wide at x 60, 390 and 720 leave gaps of 30. MakeButton only builds the
        // objects; behaviour is attached below by path, so the names must match.
        MakeButton(content, "ButtonOn", 60, "确定 OK", "UI/Common/Button", kAccent, kInk);
        MakeButton(content, "ButtonOutline", 390, "描边 Outline", "UI/Common/ButtonOutline", kText, kText);
        MakeButton(content, "ButtonOff", 720, "禁用 Disabled", "UI/Common/Button", Color::White(),
                   Color::Hex(0x2a2a30));
        // The count stays in view while the status line moves on to other widgets.
        engine::Text* count =
            Label("ClickCount", content, "", 28, 540, 808, 492, 40, kSecondary, TextAlign::MiddleRight);
        // The label pointer is captured by value because this lambda is copied into the button's
        // callback, which outlives the builder; the count itself is read through the panel at each
        // call.
        auto showCount = [this, count] {
            count->SetText("点击 " + std::to_string(clicks) + " 次 / Clicked " + std::to_string(clicks) + "×");
        };
        // Shows the opening zero, before there has been a click.
        showCount();
        AddButtonComp("Content/ButtonOn", [this, showCount] {
            ++clicks;
            showCount();
            ShowStatus("点击了按钮 / Button clicked ×" + std::to_string(clicks));
        });
        AddButtonComp("Content/ButtonOutline", [this] { ShowStatus("点击了描边按钮 / Outline clicked"); });
        UIButtonComp* off = AddButtonComp("Content/ButtonOff");
        // One grey, not the tint's grey over the component's grey.
        if (off->widget()) off->widget()->colors.disabled = Color::White();
        // Comes last, so the tint is already white when the button turns to its disabled state.
        off->SetInteractable(false);
    }

    void BuildToggleAndSlider(GameObject* content) {
        Section("Controls", content, 24, 1002, 1032, 150, "开关与滑块  Toggle & Slider");
        // Builds A at x 60, starting on, and B at x 260, starting off.
        for (int i = 0; i < 2; ++i) {
            const bool on = i == 0;
            const std::string name = on ? "ToggleA" : "ToggleB";
            const float x = 60 + i * 200.f;
            GameObject* toggle = Box(name, content, x, 1060, 72, 72);
            Picture(toggle, "UI/Common/TickBox");
            toggle->AddComponent<engine::Toggle>();
            Picture(Fill("Normal", toggle), "", Color::Clear());
            // Inset by 8, the tick is 56 wide inside the 72-unit box.
            Picture(Fill("Select", toggle, 8), "UI/Common/Tick", kAccent);
            engine::Text* state =
                Label(name + "State", content, "", 32, x + 82, 1066, 110, 60, kText, TextAlign::MiddleLeft);
            // Holds the label by value, so each toggle's callback keeps its own label after the
            // loop moves on.
            auto show = [state](bool isOn) { state->SetText(isOn ? "开 On" : "关 Off"); };
            UIToggleComp* comp = AddToggleComp("Content/" + name, [this, show, on](bool isOn) {
                show(isOn);
                ShowStatus(std::string(on ? "开关 A" : "开关 B") + (isOn ? "：开 / Toggle on" : "：关 / Toggle off"));
            });
            comp->SetIsOn(on);
            // Called directly too, so the label is right without relying on SetIsOn to run the
            // callback.
            show(on);
        }

        GameObject* slider = Box("Slider", content, 480, 1068, 400, 56);
        Picture(slider, "", Color::Clear());  // the whole strip takes the pointer
        GameObject* track = Fill("Track", slider);
        // Takes 28 off the strip's height of 56, leaving a centred bar 28 high; the fill area
        // below gets the same so that the two line up.
        track->rectTransform()->SetSizeDelta({0, -28});
        // Track, fill and knob all give up pointer hits, so a press on any of them lands on the
        // strip, which carries the Slider.
        Picture(track, "UI/Common/ExpBarBg", Color::White(), engine::ImageType::Sliced)->raycastTarget = false;
        GameObject* area = Fill("FillArea", slider);
        area->rectTransform()->SetSizeDelta({0, -28});
        GameObject* fill = Fill("Fill", area);
        Picture(fill, "UI/Common/ExpBarFill", kAccent, engine::ImageType::Sliced)->raycastTarget = false;
        GameObject* handle = Fill("Handle", slider);
        handle->rectTransform()->SetSizeDelta({56, 0});
        Picture(handle, "UI/Common/SwitchKnob")->raycastTarget = false;
        auto* s = slider->AddComponent<engine::Slider>();
        s->fillRect = fill->rectTransform();
        s->handleRect = handle->rectTransform();
        sliderValue = Label("SliderValue", content, "", 34, 900, 1066, 130, 60, kText, TextAlign::MiddleLeft);
        UISliderComp* comp = AddSliderComp("Content/Slider");
        // Set before the listener is added, so the opening value doesn't replace the greeting in
        // the status line; the label is therefore written by hand, as "40 %".
        comp->SetValue(0.4f);
        sliderValue->SetText(Percent(0.4f));
        comp->OnValueChanged([this](float v) {
            sliderValue->SetText(Percent(v));
            ShowStatus("滑块 / Slider " + Percent(v));
        });
    }

    void BuildInputAndDropdown(GameObject* content) {
        Section("Entry", content, 24, 1166, 1032, 150, "输入与下拉  Input & Dropdown");
        GameObject* input = Box("Input", content, 60, 1214, 520, 88);
        Picture(input, "UI/Common/Button", kField, engine::ImageType::Sliced, 2);
        auto* field = input->AddComponent<engine::InputField>();
        field->characterLimit = 16;
        // Text and placeholder fill the same inset area, so the hint stands exactly where the
        // typed text will appear.
        field->textComponent = Style(Fill("Text", input, 28), "", 34, kText, TextAlign::MiddleLeft);
        field->placeholder =
            Style(Fill("Placeholder", input, 28), "输入名字 / Type a name…", 34, kSecondary, TextAlign::MiddleLeft);
        AddInputFieldComp("Content/Input", [this](const std::string& text) {
            ShowStatus(text.empty() ? "输入已清空 / Input cleared" : "输入 / Typed: " + text);
        });

        GameObject* dropdown = Box("Dropdown", content, 610, 1214, 410, 88);
        Picture(dropdown, "UI/Common/Button", kField, engine::ImageType::Sliced, 2);
        auto* dd = dropdown->AddComponent<engine::Dropdown>();
        GameObject* caption = Fill("Caption", dropdown, 28);
        // Insets of 28 on both sides plus 50 more for the arrow: the caption is 410 - 106 = 304
        // wide, and the shift of -25 puts all of the extra space on the right (28 left, 78 right).
        caption->rectTransform()->SetSizeDelta({-56 - 50, -56});
        caption->rectTransform()->SetAnchoredPosition({-25, 0});
        dd->captionText = Style(caption, "", 34, kText, TextAlign::MiddleLeft);
        // The zero rectangle is a placeholder, as Label's sheet coordinates don't fit a child of
        // the dropdown; the block below anchors it anew.
        Label("Arrow", dropdown, "▼", 28, 0, 0, 0, 0, kAccent);
        if (GameObject* arrow = dropdown->Find("Arrow")) {
            auto* rect = arrow->rectTransform();
            // Pinned to the right edge at full height. Width 60 centred 54 from that edge covers
            // 84 to 24 units in from it.
            rect->SetAnchors({1, 0}, {1, 1});
            rect->SetSizeDelta({60, 0});
            rect->SetAnchoredPosition({-54, 0});
        }
        const std::vector<std::string> options{"檀香 Sandalwood", "翡翠 Jade", "水晶 Crystal"};
        // The options are captured by copy because the local vector is gone once the builder
        // returns. The range check guards the lookup, which accepts 0 to 2 here.
        AddDropdownComp("Content/Dropdown", [this, options](int index) {
            if (index >= 0 && index < static_cast<int>(options.size()))
                ShowStatus("选择了 / Picked: " + options[static_cast<size_t>(index)]);
        })->AddOptions(options);
    }

    void BuildScrollList(GameObject* content) {
        Section("List", content, 24, 1330, 576, 566, "列表  Scroll list (30)");
        GameObject* view = Box("Scroll", content, 44, 1384, 536, 492);
        Picture(view, "UI/Common/Card", Color::White(), engine::ImageType::Sliced, 2);
        // Cuts off the rows that reach beyond the view.
        view->AddComponent<engine::RectMask2D>();
        GameObject* list = engine::Scene::Create("Content", view);
        auto* listRect = list->rectTransform();
        // Anchored and pivoted at the top edge, so the list grows downward as rows arrive. The
        // width follows the view, and the zero height is replaced by the size fitter.
        listRect->SetAnchors({0, 1}, {1, 1});
        listRect->SetPivot({0.5f, 1});
        listRect->SetSizeDelta({0, 0});
        auto* rows = list->AddComponent<engine::VerticalLayoutGroup>();
        rows->spacing = 8;
        rows->padding = {14, 14, 14, 14};
        rows->childControlWidth = true;
        rows->childForceExpandWidth = true;
        list->AddComponent<engine::ContentSizeFitter>()->verticalFit =
            engine::ContentSizeFitter::FitMode::PreferredSize;
        scroll = view->AddComponent<engine::ScrollRect>();
        scroll->content = listRect;
        // Reports only while the user drags, so movement from layout doesn't overwrite the status
        // line. The position is 1 at the top, hence the subtraction: y = 0.25 reads as 75 %.
        scroll->onValueChanged.AddListener([this](Vec2 pos) {
            if (scroll->IsDragging()) ShowStatus("滚动列表 / List at " + Percent(1 - pos.y));
        });
        // Finds the list by path, so it must exist first; the rows themselves are made later, in
        // OnRefresh.
        items = AddComp<UIItemGrid<GalleryItem>>("Content/Scroll/Content");
    }

    static void MakeButton(GameObject* parent, const std::string& name, float x, const std::string& text,
                           const std::string& sprite, Color face, Color ink) {
        // All buttons share top 854 and size 300 x 110; only x differs.
        GameObject* b = Box(name, parent, x, 854, 300, 110);
        Picture(b, sprite, face, engine::ImageType::Sliced, 2);
        b->AddComponent<engine::Button>();
        Style(Fill("Label", b), text, 40, ink, TextAlign::MiddleCenter);
    }

    // Set in BuildScrollList and read by its own scroll listener through the panel.
    engine::ScrollRect* scroll = nullptr;
};

// Where the two stacked panels' frames sit: overlapping, inside the sheet's stack area.
constexpr float kStackX = 640, kStackTop = 1420, kStackW = 320, kStackH = 170, kStepX = 76, kStepY = 118;

// A stacked panel that prints its own sorting order on a small card.
class GalleryStackPanel : public UIBasePanel<> {
public:
    bool IsBlackBg() const override { return false; }
    void InitProperties() override { title = AddTextComp("Frame/Title"); }
    // The order is read at refresh and not in InitProperties, so the card shows what the canvas
    // holds when the panel is displayed.
    void OnRefresh() override {
        if (title && Canvas.Get())
            title->SetText(std::string(PanelTypeName(PanelType)) + "\nsortingOrder " +
                           std::to_string(Canvas.Get()->sortingOrder));
    }
    UITextComp* title = nullptr;
};

// Gives the second stacked panel a class of its own to register, with the same behaviour.
class GalleryStackPanel2 : public GalleryStackPanel {};

void PlaceStackFrame(UIPanel* panel, int index) {
    GameObject* frame = panel->FindNode("Frame");
    if (!frame) return;
    const float step = static_cast<float>(index);
    // Index 0 lands at (640, 1420) and index 1 at (716, 1538). With cards of 320 x 170 they
    // overlap by 244 x 52, which makes the drawing order visible.
    Place(frame, kStackX + step * kStepX, kStackTop + step * kStepY, kStackW, kStackH);
}

}  // namespace

// Brings up the whole gallery and returns the sheet's node, or null when there is no UI root or
// the sheet doesn't open. An existing UISystem is reused, and one is added only when there is
// none.
engine::GameObject* BuildGallery() {
    UISystem* ui = UISystem::Ins();
    if (!ui) ui = Global::AddSystem<UISystem>();
    if (!ui->uiRoot()) return nullptr;
    // Registration ties each panel type to its class, layer and prefab, so all three come before
    // the OpenPanel calls that use those types.
    UIConfig::Register<GalleryPanel>(UIPanelType::Bg, UILayer::Background, "Test/GalleryRoot");
    UIConfig::Register<GalleryStackPanel>(UIPanelType::Skin, UILayer::Normal, "Test/GalleryStackA");
    UIConfig::Register<GalleryStackPanel2>(UIPanelType::PrivacyTips, UILayer::Normal, "Test/GalleryStackB");
    UIPanel* sheet = ui->OpenPanel(UIPanelType::Bg);
    if (!sheet) return nullptr;
    // The stacked panels are opened in this order on the same layer, so the second can be seen
    // above the first. Either may fail to open without failing the gallery.
    if (UIPanel* first = ui->OpenPanel(UIPanelType::Skin)) PlaceStackFrame(first, 0);
    if (UIPanel* second = ui->OpenPanel(UIPanelType::PrivacyTips)) PlaceStackFrame(second, 1);
    return sheet->node();
}

}  // namespace game::ui
