#include "game/ui/Gallery.h"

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
using engine::Vec2;

constexpr const char* kItemTemplate = "Prefab/UI/Test/Item";

GameObject* Box(const std::string& name, GameObject* parent, Vec2 pos, Vec2 size) {
    GameObject* o = engine::Scene::Create(name, parent);
    o->rectTransform()->SetAnchoredPosition(pos);
    o->rectTransform()->SetSizeDelta(size);
    return o;
}

engine::Image* Picture(GameObject* o, const std::string& sprite, Color color = Color::White()) {
    auto* image = o->AddComponent<engine::Image>();
    image->color = color;
    if (!sprite.empty()) image->SetSprite(sprite);
    return image;
}

engine::Text* Label(GameObject* parent, const std::string& text, float size, Vec2 pos = {0, 0}, Vec2 box = {0, 0}) {
    GameObject* o = engine::Scene::Create("Label", parent);
    auto* rect = o->rectTransform();
    if (box.x == 0) {
        rect->SetAnchors({0, 0}, {1, 1});
        rect->SetSizeDelta({0, 0});
    } else {
        rect->SetSizeDelta(box);
    }
    rect->SetAnchoredPosition(pos);
    auto* t = o->AddComponent<engine::Text>();
    t->SetText(text);
    t->fontSize = size;
    t->alignment = engine::TextAlign::MiddleCenter;
    t->color = Color::Hex(0xE8E6E1);
    return t;
}

// Shows its index in its label.
class GalleryItem : public UIBaseComp {
public:
    void InitProperties() override { label = AddTextComp("Label"); }
    UITextComp* label = nullptr;
};

// The widget sheet, on the background layer.
class GalleryPanel : public UIBasePanel<> {
public:
    bool IsBlackBg() const override { return false; }

    void InitProperties() override {
        GameObject* content = FindNode("Content");
        if (!content) return;
        Label(content, "<color=#E0B050>UI 控件一览</color>  Widget gallery", 56, {0, 860}, {1000, 90});

        // Images: simple, sliced, filled.
        Picture(Box("Simple", content, {-360, 660}, {200, 200}), "UI/Common/Card");
        auto* sliced = Picture(Box("Sliced", content, {-60, 660}, {320, 140}), "UI/Common/Button");
        sliced->type = engine::ImageType::Sliced;
        GameObject* barBg = Box("FilledBg", content, {300, 660}, {340, 48});
        Picture(barBg, "UI/Common/ExpBarBg")->type = engine::ImageType::Sliced;
        GameObject* fill = Box("Filled", barBg, {0, 0}, {340, 48});
        auto* fillImage = Picture(fill, "UI/Common/ExpBarFill");
        fillImage->type = engine::ImageType::Filled;
        AddImageComp("Content/FilledBg/Filled")->SetFillAmount(60, 100);

        // Text with markup and Chinese.
        Label(content, "<color=#7FD1AE>功德</color> +12   <color=#F08A7E>事业</color> Lv.3   Hello 佛珠", 40, {0, 500},
              {1000, 70});

        // Buttons: normal and not interactable.
        MakeButton(content, "ButtonOn", {-220, 370}, "确定 OK");
        MakeButton(content, "ButtonOff", {220, 370}, "禁用 Off");
        AddButtonComp("Content/ButtonOn", [this] { ++clicks; });
        AddButtonComp("Content/ButtonOff")->SetInteractable(false);

        // Toggle with Normal / Select children.
        GameObject* toggle = Box("Toggle", content, {-360, 220}, {90, 90});
        Picture(toggle, "UI/Common/TickBox");
        toggle->AddComponent<engine::Toggle>();
        Picture(Box("Normal", toggle, {0, 0}, {0, 0}), "", Color::Clear());
        Picture(Box("Select", toggle, {0, 0}, {70, 70}), "UI/Common/Tick");
        AddToggleComp("Content/Toggle")->SetIsOn(true);
        Label(content, "开关 Toggle", 34, {-200, 220}, {240, 60});

        // Slider.
        GameObject* slider = Box("Slider", content, {230, 220}, {420, 40});
        Picture(slider, "UI/Common/ExpBarBg")->type = engine::ImageType::Sliced;
        GameObject* sliderFill = Box("Fill", slider, {0, 0}, {0, 0});
        Picture(sliderFill, "UI/Common/ExpBarFill")->type = engine::ImageType::Sliced;
        auto* s = slider->AddComponent<engine::Slider>();
        s->fillRect = sliderFill->rectTransform();
        AddSliderComp("Content/Slider")->SetValue(0.4f);

        // Input field, dropdown, raw image.
        GameObject* input = Box("Input", content, {-200, 90}, {500, 80});
        Picture(input, "UI/Common/Pill", Color::Hex(0x2E3440))->type = engine::ImageType::Sliced;
        auto* field = input->AddComponent<engine::InputField>();
        field->textComponent = Label(input, "", 34);
        field->placeholder = Label(input, "输入名字 name…", 34);
        field->placeholder->color = Color::Hex(0x8A8F98);
        AddInputFieldComp("Content/Input");
        GameObject* dropdown = Box("Dropdown", content, {230, 90}, {300, 80});
        Picture(dropdown, "UI/Common/Pill", Color::Hex(0x3B4252))->type = engine::ImageType::Sliced;
        auto* dd = dropdown->AddComponent<engine::Dropdown>();
        dd->captionText = Label(dropdown, "", 34);
        AddDropdownComp("Content/Dropdown")->AddOptions({"中文", "English"});
        GameObject* raw = Box("Raw", content, {440, 90}, {80, 80});
        raw->AddComponent<engine::RawImage>();
        AddRawImageComp("Content/Raw")->SetTexture("UI/Common/IconSetting", false);

        // A scrolling grid of pooled items.
        GameObject* view = Box("Scroll", content, {0, -330}, {900, 680});
        Picture(view, "UI/Common/Card", Color::Hex(0x262B35))->type = engine::ImageType::Sliced;
        view->AddComponent<engine::RectMask2D>();
        GameObject* list = engine::Scene::Create("Content", view);
        auto* listRect = list->rectTransform();
        listRect->SetAnchors({0, 1}, {1, 1});
        listRect->SetPivot({0.5f, 1});
        listRect->SetSizeDelta({0, 0});
        auto* grid = list->AddComponent<engine::GridLayoutGroup>();
        grid->cellSize = {160, 160};
        grid->spacing = {20, 20};
        grid->padding = {25, 25, 25, 25};
        grid->constraint = engine::GridLayoutGroup::Constraint::FixedColumnCount;
        grid->constraintCount = 5;
        list->AddComponent<engine::ContentSizeFitter>()->verticalFit = engine::ContentSizeFitter::FitMode::PreferredSize;
        auto* scroll = view->AddComponent<engine::ScrollRect>();
        scroll->content = listRect;
        items = AddComp<UIItemGrid<GalleryItem>>("Content/Scroll/Content");
    }

    void OnRefresh() override {
        if (!items) return;
        items->OnRefresh(kItemTemplate, 30, [](GalleryItem* item, int i) {
            if (item->label) item->label->SetText(std::to_string(i + 1));
        });
    }

    int clicks = 0;
    UIItemGrid<GalleryItem>* items = nullptr;

private:
    static void MakeButton(GameObject* parent, const std::string& name, Vec2 pos, const std::string& text) {
        GameObject* b = Box(name, parent, pos, {360, 110});
        Picture(b, "UI/Common/Button")->type = engine::ImageType::Sliced;
        b->AddComponent<engine::Button>();
        Label(b, text, 40);
    }
};

// A stacked panel that prints its own sorting order.
class GalleryStackPanel : public UIBasePanel<> {
public:
    void InitProperties() override { title = AddTextComp("Frame/Title"); }
    void OnRefresh() override {
        if (title && Canvas.Get())
            title->SetText(std::string(PanelTypeName(PanelType)) + "  sortingOrder " +
                           std::to_string(Canvas.Get()->sortingOrder));
    }
    UITextComp* title = nullptr;
};

class GalleryStackPanel2 : public GalleryStackPanel {};

// The stacked panels dim the sheet only a little and let clicks through, so the
// gallery stays usable under them.
void DimLightly(UIPanel* panel) {
    engine::GameObject* bg = panel->goBlackBg.Get();
    auto* image = bg ? bg->GetComponent<engine::Image>() : nullptr;
    if (!image) return;
    image->color.a = 0.25f;
    image->raycastTarget = false;
}

}  // namespace

engine::GameObject* BuildGallery() {
    UISystem* ui = UISystem::Ins();
    if (!ui) ui = Global::AddSystem<UISystem>();
    if (!ui->uiRoot()) return nullptr;
    UIConfig::Register<GalleryPanel>(UIPanelType::Bg, UILayer::Background, "Test/GalleryRoot");
    UIConfig::Register<GalleryStackPanel>(UIPanelType::Skin, UILayer::Normal, "Test/PanelA");
    UIConfig::Register<GalleryStackPanel2>(UIPanelType::PrivacyTips, UILayer::Normal, "Test/PanelB");
    UIPanel* sheet = ui->OpenPanel(UIPanelType::Bg);
    if (!sheet) return nullptr;
    if (UIPanel* first = ui->OpenPanel(UIPanelType::Skin)) {
        if (auto* frame = first->FindRect("Frame")) frame->SetAnchoredPosition({-180, -120});
        DimLightly(first);
    }
    if (UIPanel* second = ui->OpenPanel(UIPanelType::PrivacyTips)) {
        if (auto* frame = second->FindRect("Frame")) frame->SetAnchoredPosition({180, -260});
        DimLightly(second);
    }
    return sheet->node();
}

}  // namespace game::ui
