// The readers of the engine's own components, in the table every template is read with
// (field lists: assets/Prefab/README.md). Each field is named once, beside what it sets.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/assets/Template.h"
#include "engine/scene/Canvas.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/SkeletonGraphic.h"

namespace engine {

namespace {

// Builds the factories that turn a component's JSON fields into the engine's own components. Each
// reader function fills a local ComponentReader with field names and setters, and Build copies it
// into a factory that RegisterEngineComponents stores under a type name. When a factory runs,
// fields are applied in file order, then Finish, and callbacks given to Ref come last, once the
// whole tree exists. So a setting that depends on another field is applied or repeated in Finish,
// and one that depends on another object is refreshed inside its Ref callback. The small helpers
// at the top hold the parsing and field lists that several readers share.
TextAlign ReadAlign(const TemplateField& f) {
    // "center" is a second spelling of "middleCenter"; both give the same value. An unknown word
    // fails, and the message lists the names in the order written here.
    return f.AsEnum<TextAlign>({{"upperLeft", TextAlign::UpperLeft},
                                {"upperCenter", TextAlign::UpperCenter},
                                {"upperRight", TextAlign::UpperRight},
                                {"middleLeft", TextAlign::MiddleLeft},
                                {"middleCenter", TextAlign::MiddleCenter},
                                {"center", TextAlign::MiddleCenter},
                                {"middleRight", TextAlign::MiddleRight},
                                {"lowerLeft", TextAlign::LowerLeft},
                                {"lowerCenter", TextAlign::LowerCenter},
                                {"lowerRight", TextAlign::LowerRight}});
}

// Accepts a single number for all four sides or an array of exactly four. For example, 8 gives {8,
// 8, 8, 8}, and [4, 4, 10, 0] gives 4 left, 4 right, 10 top and 0 bottom.
Padding ReadPadding(const TemplateField& f) {
    const auto& j = f.Value();
    if (j.is_number()) {
        const float v = j.get<float>();
        return {v, v, v, v};
    }
    // Fail does not return, so past this line j is an array with elements 0 to 3. The unchecked
    // indexing in the return below relies on that.
    if (!j.is_array() || j.size() != 4) f.Fail("must be a number or [left, right, top, bottom]");
    // Each element is checked before any get<float>() runs, so a string inside the array is
    // reported with the file, object path and field instead of as a JSON library exception.
    for (const auto& v : j)
        if (!v.is_number()) f.Fail("must be a number or [left, right, top, bottom]");
    return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j[3].get<float>()};
}

// Graphic paths: set the member to the target's component; a target without one fails.
template <typename C, typename T>
auto RefTo(T* C::*member) {
    // The member pointer is copied into both lambdas because they run long after RefTo has
    // returned. The inner one keeps the component by reference, so the component has to stay at
    // the same address until references are resolved.
    return [member](C& c, const TemplateField& f) {
        // Assigns first and tests the assigned pointer. A null result returns false, which the
        // parser treats as a target lacking what the field needs.
        f.Ref([&c, member](GameObject* t) { return (c.*member = t->GetComponent<T>()) != nullptr; });
    };
}

// Same pattern as RefTo, but the pointer comes from the target's rectTransform() rather than a
// component lookup. A null one fails the template.
template <typename C>
auto RectRef(RectTransform* C::*member) {
    return [member](C& c, const TemplateField& f) {
        f.Ref([&c, member](GameObject* t) { return (c.*member = t->rectTransform()) != nullptr; });
    };
}

// The fields every selectable shares.
template <typename C, typename S>
ComponentReader<C, S>& SelectableFields(ComponentReader<C, S>& r) {
    // Returns the caller's own reader, so more fields can be chained on. Make applies the first
    // entry whose name matches, so a caller that adds one of these four names again would find its
    // own setter never runs.
    return r.Field("interactable", [](C& c, const TemplateField& f) { c.SetInteractable(f.AsBool()); })
        .Field("transition",
               [](C& c, const TemplateField& f) {
                   // The enum type has to be spelled out here and in the other AsEnum calls, since
                   // it can't be deduced from a nested braced list.
                   c.transition = f.AsEnum<Selectable::Transition>(
                       {{"none", Selectable::Transition::None}, {"colorTint", Selectable::Transition::ColorTint}});
               })
        .Field("target", RefTo<C, Graphic>(&Selectable::targetGraphic))
        .Field("enabled", [](C& c, const TemplateField& f) { c.SetEnabled(f.AsBool()); });
}

// Takes only readers without a scratch type, because ComponentReader<C> means a std::monostate
// scratch. ImageReader has a bool scratch and so lists these three fields itself; a field added
// here has to be added there as well if images should accept it.
template <typename C>
void GraphicFields(ComponentReader<C>& r) {
    r.Field("color", &Graphic::color)
        .Field("raycastTarget", [](C& c, const TemplateField& f) { c.raycastTarget = f.AsBool(); })
        .Field("enabled", [](C& c, const TemplateField& f) { c.SetEnabled(f.AsBool()); });
}

ComponentFactory ImageReader() {
    ComponentReader<Image, bool> r;  // scratch: nativeSize, applied once the sprite is known
    // The scratch starts as false for every component built, so an image without "nativeSize"
    // keeps its size.
    r.Field("sprite", [](Image& c, const TemplateField& f) { c.SetSprite(f.AsString()); })
        .Field("color", &Image::color)
        .Field("raycastTarget", [](Image& c, const TemplateField& f) { c.raycastTarget = f.AsBool(); })
        .Field("type",
               [](Image& c, const TemplateField& f) {
                   // Names are compared exactly, including case: "Sliced" fails with "expected one
                   // of simple, sliced, filled".
                   c.type = f.AsEnum<ImageType>(
                       {{"simple", ImageType::Simple}, {"sliced", ImageType::Sliced}, {"filled", ImageType::Filled}});
               })
        .Field("fillMethod",
               [](Image& c, const TemplateField& f) {
                   c.fillMethod = f.AsEnum<FillMethod>({{"horizontal", FillMethod::Horizontal},
                                                        {"vertical", FillMethod::Vertical},
                                                        {"radial360", FillMethod::Radial360}});
               })
        .Field("fillAmount", [](Image& c, const TemplateField& f) { c.SetFillAmount(f.AsNumber()); })
        .Field("fillOrigin", &Image::fillOrigin)
        .Field("preserveAspect", &Image::preserveAspect)
        .Field("nativeSize", [](Image&, bool& native, const TemplateField& f) { native = f.AsBool(); })
        .Field("enabled", [](Image& c, const TemplateField& f) { c.SetEnabled(f.AsBool()); })
        .Field("pixelsPerUnitMultiplier", &Image::pixelsPerUnitMultiplier)
        .Finish([](Image& c, bool& native) {
            // With {"nativeSize": true, "sprite": "a"} the flag is read before any sprite is set.
            // Waiting until here makes both field orders give the same result.
            if (native) c.SetNativeSize();
        });
    // Build copies the whole reader into the factory, so the factory stays valid after the local r
    // is gone. The other readers rely on this too.
    return r.Build();
}

ComponentFactory RawImageReader() {
    ComponentReader<RawImage> r;
    r.Field("texture", [](RawImage& c, const TemplateField& f) {
         c.SetTexture(f.AsString());
     }).Field("uvRect", [](RawImage& c, const TemplateField& f) {
        // ArraySize is 0 for a value that is no array, so this one test rejects a plain number or
        // string as well as an array of the wrong length.
        if (f.ArraySize() != 4) f.Fail("must be [x, y, w, h]");
        // Each element is read as a field of its own, so a non-number among the four fails under
        // the name uvRect.
        c.uvRect = {f.Element(0).AsNumber(), f.Element(1).AsNumber(), f.Element(2).AsNumber(), f.Element(3).AsNumber()};
    });
    GraphicFields(r);
    return r.Build();
}

ComponentFactory TextReader() {
    ComponentReader<Text> r;
    r.Field("text", [](Text& c, const TemplateField& f) { c.SetText(f.AsString()); })
        .Field("font", [](Text& c, const TemplateField& f) { c.SetFont(f.AsString()); })
        .Field("size", &Text::fontSize)
        .Field("align", [](Text& c, const TemplateField& f) { c.alignment = ReadAlign(f); })
        .Field("wrap",
               [](Text& c, const TemplateField& f) {
                   // true wraps lines and false lets them run past the width. Note that
                   // "verticalOverflow" below has the opposite sense: there true means overflow.
                   c.horizontalOverflow =
                       f.AsBool() ? Text::HorizontalOverflow::Wrap : Text::HorizontalOverflow::Overflow;
               })
        .Field("verticalOverflow",
               [](Text& c, const TemplateField& f) {
                   // true lets text run past the height, false cuts it off.
                   c.verticalOverflow =
                       f.AsBool() ? Text::VerticalOverflow::Overflow : Text::VerticalOverflow::Truncate;
               })
        .Field("lineSpacing", &Text::lineSpacing)
        .Field("richText", &Text::supportRichText)
        .Field("outlineColor", &Text::outlineColor)
        .Field("outlineWidth", &Text::outlineWidth);
    GraphicFields(r);
    return r.Build();
}

ComponentFactory ButtonReader() {
    ComponentReader<Button> r;
    // A button has no fields beyond the shared ones. SelectableFields hands back r itself, so
    // Build copies the filled reader.
    return SelectableFields(r).Build();
}

ComponentFactory ToggleReader() {
    ComponentReader<Toggle> r;
    SelectableFields(r)
        .Field("isOn", [](Toggle& c, const TemplateField& f) { c.SetIsOnWithoutNotify(f.AsBool()); })
        .Field("graphic", [](Toggle& c, const TemplateField& f) {
            // "isOn" is applied while fields are being read, when the graphic is not linked yet,
            // wherever the two stand in the file. Setting the current state again after linking
            // lets the setter act on the graphic, without notifying listeners.
            f.Ref([&c](GameObject* t) {
                c.graphic = t->GetComponent<Graphic>();
                c.SetIsOnWithoutNotify(c.IsOn());
                return c.graphic != nullptr;
            });
        });
    return r.Build();
}

ComponentFactory SliderReader() {
    // Scratch: the value, applied once min and max are known wherever they stand.
    ComponentReader<Slider, std::optional<float>> r;
    // Sets the value the slider already has. The fill and handle are linked only after Finish has
    // set the value, so each link repeats it to bring the new rect in line.
    auto showValue = [](Slider& c) { c.SetValueWithoutNotify(c.Value()); };
    // The scratch is an optional so that a missing "value" differs from 0. With "min": 2 and no
    // "value", Finish starts the slider at 2; with "value": 0 it passes 0 to the setter. Neither
    // case notifies listeners.
    SelectableFields(r)
        .Field("min", &Slider::minValue)
        .Field("max", &Slider::maxValue)
        .Field("value", [](Slider&, std::optional<float>& value, const TemplateField& f) { value = f.AsNumber(); })
        .Field("wholeNumbers", &Slider::wholeNumbers)
        .Field("direction",
               [](Slider& c, const TemplateField& f) {
                   c.direction = f.AsEnum<Slider::Direction>({{"leftToRight", Slider::Direction::LeftToRight},
                                                              {"bottomToTop", Slider::Direction::BottomToTop}});
               })
        .Field("fill",
               [showValue](Slider& c, const TemplateField& f) {
                   f.Ref([&c, showValue](GameObject* t) {
                       c.fillRect = t->rectTransform();
                       showValue(c);
                       return true;
                   });
               })
        .Field("handle",
               [showValue](Slider& c, const TemplateField& f) {
                   f.Ref([&c, showValue](GameObject* t) {
                       c.handleRect = t->rectTransform();
                       showValue(c);
                       return true;
                   });
               })
        .Finish([](Slider& c, std::optional<float>& value) { c.SetValueWithoutNotify(value ? *value : c.minValue); });
    return r.Build();
}

ComponentFactory ScrollRectReader() {
    ComponentReader<ScrollRect> r;
    // Both references wait until the tree is built, so they may name objects that come later in
    // the file, such as the scroll view's own children.
    r.Field("content", RectRef(&ScrollRect::content))
        .Field("viewport", RectRef(&ScrollRect::viewport))
        .Field("vertical", &ScrollRect::vertical)
        .Field("horizontal", &ScrollRect::horizontal)
        .Field("movement",
               [](ScrollRect& c, const TemplateField& f) {
                   c.movementType =
                       f.AsEnum<ScrollRect::MovementType>({{"elastic", ScrollRect::MovementType::Elastic},
                                                           {"clamped", ScrollRect::MovementType::Clamped},
                                                           {"unrestricted", ScrollRect::MovementType::Unrestricted}});
               })
        .Field("inertia", &ScrollRect::inertia)
        .Field("decelerationRate", &ScrollRect::decelerationRate)
        .Field("elasticity", &ScrollRect::elasticity)
        .Field("enabled", [](ScrollRect& c, const TemplateField& f) { c.SetEnabled(f.AsBool()); });
    return r.Build();
}

ComponentFactory InputFieldReader() {
    ComponentReader<InputField> r;
    // "textComponent" needs a Text on its target, while "placeholder" asks only for a Graphic.
    SelectableFields(r)
        .Field("text", [](InputField& c, const TemplateField& f) { c.SetTextWithoutNotify(f.AsString()); })
        .Field("textComponent", RefTo<InputField, Text>(&InputField::textComponent))
        .Field("placeholder", RefTo<InputField, Graphic>(&InputField::placeholder))
        .Field("characterLimit", &InputField::characterLimit);
    return r.Build();
}

ComponentFactory DropdownReader() {
    ComponentReader<Dropdown> r;
    // "value" is set as soon as it is read, which may be before "options". Finish therefore sets
    // the current value once more, so the setter also runs with the full option list in place.
    SelectableFields(r)
        .Field("options",
               [](Dropdown& c, const TemplateField& f) {
                   // Needed because ArraySize is 0 for a value that is no array: without the
                   // check, "options": "Easy" would pass silently and add nothing.
                   if (!f.Value().is_array()) f.Fail("must be an array of strings");
                   for (std::size_t i = 0; i < f.ArraySize(); ++i) c.options.push_back(f.Element(i).AsString());
               })
        .Field("value", [](Dropdown& c, const TemplateField& f) { c.SetValueWithoutNotify(f.AsInt()); })
        .Field("caption",
               [](Dropdown& c, const TemplateField& f) {
                   // The caption is linked after Finish, so the shown value has to be refreshed
                   // here for the label to display the selected option.
                   f.Ref([&c](GameObject* t) {
                       c.captionText = t->GetComponent<Text>();
                       c.RefreshShownValue();
                       return c.captionText != nullptr;
                   });
               })
        .Field("itemHeight", &Dropdown::itemHeight)
        .Finish([](Dropdown& c, std::monostate&) { c.SetValueWithoutNotify(c.Value()); });
    return r.Build();
}

ComponentFactory CanvasReader() {
    ComponentReader<Canvas> r;
    r.Field("overrideSorting", &Canvas::overrideSorting)
        .Field("sortingOrder", &Canvas::sortingOrder)
        .Field("pixelPerfect", &Canvas::pixelPerfect);
    return r.Build();
}

ComponentFactory CanvasScalerReader() {
    ComponentReader<CanvasScaler> r;
    r.Field("referenceResolution",
            [](CanvasScaler& c, const TemplateField& f) {
                c.referenceResolution = f.AsVec2();
                // Both axes must be above zero: [1920, 0] fails, and so does the single number 0,
                // which AsVec2 uses for both. The value is already stored at this point, but that
                // does no harm because Fail abandons the whole template.
                if (c.referenceResolution.x <= 0 || c.referenceResolution.y <= 0) f.Fail("must be positive");
            })
        .Field("match", &CanvasScaler::matchWidthOrHeight)
        .Field("screenMatchMode",
               [](CanvasScaler& c, const TemplateField& f) {
                   c.screenMatchMode = f.AsEnum<CanvasScaler::ScreenMatchMode>(
                       {{"expand", CanvasScaler::ScreenMatchMode::Expand},
                        {"shrink", CanvasScaler::ScreenMatchMode::Shrink},
                        {"matchWidthOrHeight", CanvasScaler::ScreenMatchMode::MatchWidthOrHeight}});
               })
        .Field("constantScale", [](CanvasScaler& c, const TemplateField& f) {
            // Naming "constantScale" is what switches the mode; no separate mode field exists. No
            // other field here sets uiScaleMode, so the switch holds even if "referenceResolution"
            // follows it.
            c.uiScaleMode = CanvasScaler::ScaleMode::ConstantPixelSize;
            c.scaleFactor = f.AsNumber();
        });
    return r.Build();
}

ComponentFactory CanvasGroupReader() {
    ComponentReader<CanvasGroup> r;
    r.Field("alpha", &CanvasGroup::alpha)
        .Field("interactable", &CanvasGroup::interactable)
        .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts)
        .Field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
    return r.Build();
}

// One reader serves both the vertical and the horizontal group. Field accepts a member only if the
// class declaring it is a base of C, so the VerticalLayoutGroup members named below must be ones
// HorizontalLayoutGroup inherits too. Moving one to where it doesn't would break the build for the
// horizontal case.
template <typename C>
ComponentFactory LinearLayoutReader() {
    ComponentReader<C> r;
    r.Field("spacing", &VerticalLayoutGroup::spacing)
        .Field("padding", [](C& c, const TemplateField& f) { c.padding = ReadPadding(f); })
        .Field("childAlignment", [](C& c, const TemplateField& f) { c.childAlignment = ReadAlign(f); })
        .Field("childControlWidth", &VerticalLayoutGroup::childControlWidth)
        .Field("childControlHeight", &VerticalLayoutGroup::childControlHeight)
        .Field("childForceExpandWidth", &VerticalLayoutGroup::childForceExpandWidth)
        .Field("childForceExpandHeight", &VerticalLayoutGroup::childForceExpandHeight);
    return r.Build();
}

ComponentFactory GridLayoutReader() {
    ComponentReader<GridLayoutGroup> r;
    r.Field("cellSize", &GridLayoutGroup::cellSize)
        .Field("spacing", &GridLayoutGroup::spacing)
        .Field("constraint",
               [](GridLayoutGroup& c, const TemplateField& f) {
                   c.constraint = f.AsEnum<GridLayoutGroup::Constraint>(
                       {{"flexible", GridLayoutGroup::Constraint::Flexible},
                        {"fixedColumnCount", GridLayoutGroup::Constraint::FixedColumnCount},
                        {"fixedRowCount", GridLayoutGroup::Constraint::FixedRowCount}});
               })
        .Field("constraintCount",
               [](GridLayoutGroup& c, const TemplateField& f) {
                   // AsInt truncates before the check, so 1.9 becomes 1 and passes, while 0.5
                   // becomes 0 and fails. The limit applies even when the constraint is
                   // "flexible".
                   c.constraintCount = f.AsInt();
                   if (c.constraintCount < 1) f.Fail("must be at least 1");
               })
        .Field("padding", [](GridLayoutGroup& c, const TemplateField& f) { c.padding = ReadPadding(f); })
        .Field("childAlignment", [](GridLayoutGroup& c, const TemplateField& f) { c.childAlignment = ReadAlign(f); });
    return r.Build();
}

ComponentFactory ContentSizeFitterReader() {
    // Shared by both axes and captured by copy, since the field lambdas outlive this function. The
    // template word "preferred" stands for PreferredSize.
    auto fit = [](const TemplateField& f) {
        return f.AsEnum<ContentSizeFitter::FitMode>({{"unconstrained", ContentSizeFitter::FitMode::Unconstrained},
                                                     {"preferred", ContentSizeFitter::FitMode::PreferredSize}});
    };
    ComponentReader<ContentSizeFitter> r;
    // Runs before the first field, so leaving out "vertical" gives Unconstrained whatever the
    // class itself starts with, and a "vertical" in the file still overrides it. In Finish it
    // would overwrite the file's value. The horizontal fit keeps the class's own default.
    r.Defaults([](ContentSizeFitter& c) { c.verticalFit = ContentSizeFitter::FitMode::Unconstrained; })
        .Field("horizontal", [fit](ContentSizeFitter& c, const TemplateField& f) { c.horizontalFit = fit(f); })
        .Field("vertical", [fit](ContentSizeFitter& c, const TemplateField& f) { c.verticalFit = fit(f); });
    return r.Build();
}

}  // namespace

// The strings are the exact, case-sensitive keys that templates use under "components", so
// renaming one breaks each template that names it. Add replaces an existing entry, so the order of
// these calls matters only if two of them use the same name; then the later one wins.
void RegisterEngineComponents(ComponentTable& table) {
    table.Add("Image", ImageReader());
    RegisterSkeletonComponents(table);
    table.Add("RawImage", RawImageReader());
    table.Add("Text", TextReader());
    table.Add("Button", ButtonReader());
    table.Add("Toggle", ToggleReader());
    table.Add("Slider", SliderReader());
    table.Add("ScrollRect", ScrollRectReader());
    table.Add("InputField", InputFieldReader());
    table.Add("Dropdown", DropdownReader());
    table.Add("Canvas", CanvasReader());
    table.Add("CanvasScaler", CanvasScalerReader());
    table.Add("CanvasGroup", CanvasGroupReader());
    // A reader with no fields still adds the component, but accepts only an empty object:
    // {"RectMask2D": {}} works, and any field inside it fails as "unknown field". The same goes
    // for Camera.
    table.Add("RectMask2D", ComponentReader<RectMask2D>().Build());
    table.Add("Camera", ComponentReader<Camera>().Build());
    table.Add("VerticalLayoutGroup", LinearLayoutReader<VerticalLayoutGroup>());
    table.Add("HorizontalLayoutGroup", LinearLayoutReader<HorizontalLayoutGroup>());
    table.Add("GridLayoutGroup", GridLayoutReader());
    table.Add("ContentSizeFitter", ContentSizeFitterReader());
}

}  // namespace engine
