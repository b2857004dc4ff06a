// [SECTION] index: Selectable · Button · Toggle · Slider · InputField · Dropdown
#include "engine/ui/Selectable.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Canvas.h"
#include "engine/scene/Transform.h"
#include "engine/ui/UiRuntime.h"

namespace engine {

// ---- Selectable ----

bool Selectable::IsInteractable() const {
    // The object's own state is checked first, then each enabled CanvasGroup from this object up
    // to the root; one that is not interactable is enough to block the control.
    if (!_interactable || !IsActiveAndEnabled()) return false;
    for (const GameObject* o = gameObject(); o; o = o->Parent())
        if (auto* g = o->GetComponent<CanvasGroup>(); g && g->Enabled()) {
            if (!g->interactable) return false;
            // Tested after the group's own flag, so a group that ignores its parents can still
            // block what is below it, but nothing above it can.
            if (g->ignoreParentGroups) break;
        }
    return true;
}

// The order of the tests is the priority: disabled hides pressed, and pressed hides highlighted.
Color Selectable::CurrentTint() const {
    if (transition == Transition::None) return Color::White();
    if (!IsInteractable()) return colors.disabled;
    if (_pressed) return colors.pressed;
    if (_hovered) return colors.highlighted;
    return colors.normal;
}

void Selectable::Awake() {
    if (!targetGraphic) targetGraphic = gameObject()->GetComponent<Graphic>();
}

void Selectable::OnPointerDown(PointerEventData& e) {
    if (IsInteractable()) _pressed = true;
}

// Clears the press without asking whether the control is interactable; one disabled while held
// down would otherwise keep its pressed state.
void Selectable::OnPointerUp(PointerEventData& e) { _pressed = false; }

void Selectable::RemapReferences(const CloneMap& map) { targetGraphic = map.MapComponent(targetGraphic); }

// ---- Button ----

void Button::OnPointerClick(PointerEventData& e) {
    // Asked again at the click, as the control may have been disabled since the press.
    if (!IsInteractable()) return;
    onClick.Invoke();
}

// ---- Toggle ----

void Toggle::ApplyGraphic() {
    // A graphic on another object is switched with its whole object, children included. On the
    // toggle's own object only the component is switched: deactivating the object would leave the
    // toggle unable to take the click that turns it back on.
    if (graphic && graphic->gameObject() && graphic->gameObject() != gameObject())
        graphic->gameObject()->SetActive(_isOn);
    else if (graphic) graphic->SetEnabled(_isOn);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
    _isOn = on;
    ApplyGraphic();
}

void Toggle::SetIsOn(bool on) {
    if (on == _isOn) return;
    // State and graphic are updated before the event, so a listener that reads the toggle sees the
    // new value.
    SetIsOnWithoutNotify(on);
    onValueChanged.Invoke(on);
}

void Toggle::OnPointerClick(PointerEventData& e) {
    if (!IsInteractable()) return;
    SetIsOn(!_isOn);
}

void Toggle::RemapReferences(const CloneMap& map) {
    Selectable::RemapReferences(map);
    graphic = map.MapComponent(graphic);
}

// ---- Slider ----

float Slider::NormalizedValue() const {
    // Avoids dividing by zero for an empty range. A reversed range works: from 10 to 0, the value
    // 2.5 gives -7.5 / -10 = 0.75.
    if (maxValue == minValue) return 0;
    return std::clamp((_value - minValue) / (maxValue - minValue), 0.f, 1.f);
}

void Slider::SetValueWithoutNotify(float v) {
    // std::clamp needs its bounds in order, and minValue may be the larger one.
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    // NaN would pass through the clamp and, being unequal even to itself, make SetValue report a
    // change each time.
    if (std::isnan(v)) v = lo;
    v = std::clamp(v, lo, hi);
    if (wholeNumbers) v = std::round(v);
    _value = v;
    UpdateVisuals();
}

void Slider::SetValue(float v) {
    float before = _value;
    SetValueWithoutNotify(v);
    // Compares the stored value, after clamping and rounding: with whole numbers, moving from 3.2
    // to 3.4 stays at 3 and fires nothing.
    if (_value != before) onValueChanged.Invoke(_value);
}

void Slider::UpdateVisuals() {
    float t = NormalizedValue();
    bool h = direction == Direction::LeftToRight;
    if (fillRect) {
        // The fill is sized by its anchors alone: at t = 0.25 it spans the left quarter, or the
        // bottom quarter for a vertical slider. Zero offsets make the rectangle match that span.
        fillRect->SetAnchors({0, 0}, h ? Vec2{t, 1} : Vec2{1, t});
        fillRect->SetOffsetMin({0, 0});
        fillRect->SetOffsetMax({0, 0});
    }
    if (handleRect) {
        // Along the slider both handle anchors meet at t, so the handle keeps its own length there
        // and only moves; across, the anchors span the whole slider.
        handleRect->SetAnchors(h ? Vec2{t, 0} : Vec2{0, t}, h ? Vec2{t, 1} : Vec2{1, t});
        handleRect->SetAnchoredPosition({0, 0});
    }
}

void Slider::SetFromPointer(Vec2 screen) {
    auto* rt = gameObject()->rectTransform();
    if (!rt) return;
    Rect r = rt->GetRect();
    Vec2 local = rt->ScreenToLocal(screen);
    // The local rectangle need not start at 0, so its origin is subtracted first: with x -100 and
    // width 200, a pointer at -50 gives 0.25. An empty rectangle gives 0 instead of a division by
    // zero.
    float t = direction == Direction::LeftToRight ? (r.w > 0 ? (local.x - r.x) / r.w : 0)
                                                  : (r.h > 0 ? (local.y - r.y) / r.h : 0);
    SetNormalizedValue(std::clamp(t, 0.f, 1.f));
}

void Slider::OnPointerDown(PointerEventData& e) {
    Selectable::OnPointerDown(e);
    if (IsInteractable()) SetFromPointer(e.position);
}

void Slider::OnDrag(PointerEventData& e) {
    if (IsInteractable()) SetFromPointer(e.position);
}

void Slider::RemapReferences(const CloneMap& map) {
    Selectable::RemapReferences(map);
    // A target that was not part of the cloned tree has no counterpart in the map, and the
    // reference then stays as it was.
    if (fillRect)
        fillRect = map.Map(fillRect->gameObject()) ? map.Map(fillRect->gameObject())->rectTransform() : fillRect;
    if (handleRect)
        handleRect =
            map.Map(handleRect->gameObject()) ? map.Map(handleRect->gameObject())->rectTransform() : handleRect;
}

// ---- InputField ----

bool InputField::IsFocused() const { return EventSystem::Focused() == this; }

void InputField::SetTextWithoutNotify(const std::string& text) {
    _text = text;
    if (characterLimit > 0) {
        // One pass to the byte where the first character past the limit starts: a pasted
        // or scripted text may be a million characters long.
        size_t characters = 0, cut = 0;
        // Bytes of the form 10xxxxxx continue a UTF-8 character, so only lead bytes are counted.
        // With a limit of 2, "aéb" stops at byte 3, the start of "b", and keeps "aé" whole. A text
        // within the limit runs to its end and is not cut.
        for (; cut < _text.size(); ++cut)
            if ((static_cast<unsigned char>(_text[cut]) & 0xC0) != 0x80 &&
                characters++ == static_cast<size_t>(characterLimit))
                break;
        _text.resize(cut);
    }
    Refresh();
}

void InputField::SetText(const std::string& text) {
    std::string before = _text;
    SetTextWithoutNotify(text);
    // Compared after the limit is applied, so typing into a full field raises no event.
    if (_text != before) onValueChanged.Invoke(_text);
}

void InputField::Refresh() {
    // The caret is added to the displayed text only; _text and the events don't contain it.
    if (textComponent) textComponent->SetText(_text + (CaretVisible() ? "|" : ""));
    if (placeholder) {
        // A placeholder on the field's own object is only disabled as a component, since
        // deactivating that object would switch off the field too.
        if (placeholder->gameObject() != gameObject()) placeholder->gameObject()->SetActive(_text.empty());
        else placeholder->SetEnabled(_text.empty());
    }
}

void InputField::ActivateInputField() {
    if (!IsInteractable()) return;
    // The blink restarts and focus is taken before Refresh, because CaretVisible depends on both;
    // the caret then shows at once.
    _caretTime = 0;
    EventSystem::SetFocus(this);
    UiRuntime::AddTicker(this, [this](float dt) { Tick(dt); });
    Refresh();
}

void InputField::DeactivateInputField() {
    // Ending an edit takes two passes. With focus held, this call only gives it up, and the nested
    // call that follows does the cleanup and fires onEndEdit; returning here keeps the event from
    // firing twice. Called on a field without focus, it goes straight to the cleanup and still
    // fires onEndEdit.
    if (IsFocused()) {
        EventSystem::SetFocus(nullptr);  // calls back here with the focus already cleared
        return;
    }
    UiRuntime::RemoveTicker(this);
    Refresh();
    onEndEdit.Invoke(_text);
}

bool InputField::OnKey(KeyCode key) {
    switch (key) {
        case KeyCode::Backspace:
            if (!_text.empty()) {
                // Edits a copy, because SetText needs the old _text to detect the change. PopBack
                // removes a whole code point, so no partial UTF-8 sequence remains.
                std::string t = _text;
                Utf8::PopBack(t);
                SetText(t);
            }
            _caretTime = 0;
            return true;
        case KeyCode::Return: {
            // Editing ends first, so onEndEdit fires before onSubmit. Escape also ends the edit
            // and keeps the text typed so far, but submits nothing.
            DeactivateInputField();
            // A copy: a listener may destroy this field's sheet.
            const std::string text = _text;
            onSubmit.Invoke(text);
            return true;
        }
        case KeyCode::Escape: DeactivateInputField(); return true;
        default:
            // Keys that type (their characters arrive as TextInput) belong to the field: a
            // space typed into a name must not also reach the game's shortcuts.
            return key == KeyCode::Space || (key >= KeyCode::A && key <= KeyCode::Z) ||
                   (key >= KeyCode::Num0 && key <= KeyCode::Num9);
    }
}

void InputField::OnTextInput(const std::string& utf8) {
    std::string add;
    // Filtering byte by byte cannot damage other characters: in UTF-8 these two values don't occur
    // inside a multi-byte sequence.
    for (char c : utf8)
        if (c != '\n' && c != '\r') add += c;  // single line
    if (add.empty()) return;
    // Reset before SetText, whose Refresh then draws the caret in its visible phase.
    _caretTime = 0;
    SetText(_text + add);
}

void InputField::OnPointerClick(PointerEventData& e) {
    // A click on a field that already has focus is ignored, so it does not restart the caret or
    // take focus again.
    if (IsInteractable() && !IsFocused()) ActivateInputField();
}

void InputField::OnDisable() {
    Selectable::OnDisable();
    if (IsFocused()) EventSystem::SetFocus(nullptr);
    // The ticker's callback captures this field, so it is removed whether or not the field had
    // focus.
    UiRuntime::RemoveTicker(this);
}

void InputField::Tick(float dt) {
    bool before = CaretVisible();
    _caretTime += dt;
    // The text is rebuilt only when the caret flips, not on each frame.
    if (CaretVisible() != before) Refresh();
}

// A one-second cycle, visible in its first half: 1.3 s leaves 0.3 and shows the caret, 1.7 s
// leaves 0.7 and hides it.
bool InputField::CaretVisible() const { return IsFocused() && std::fmod(_caretTime, 1.f) < 0.5f; }

void InputField::RemapReferences(const CloneMap& map) {
    Selectable::RemapReferences(map);
    textComponent = map.MapComponent(textComponent);
    placeholder = map.MapComponent(placeholder);
}

// ---- Dropdown ----

std::shared_ptr<Component> Dropdown::Clone() const {
    auto c = std::make_shared<Dropdown>(*this);
    // The copied reference would name the original's open popup, and hiding the clone's list would
    // destroy it.
    c->_list = nullptr;
    return c;
}

void Dropdown::SetValueWithoutNotify(int index) {
    int n = static_cast<int>(options.size());
    // Without options the upper bound would be -1, below the lower one, so the empty case is
    // settled first. With 3 options, index 7 becomes 2.
    _value = n == 0 ? 0 : std::clamp(index, 0, n - 1);
    RefreshShownValue();
}

void Dropdown::SetValue(int index) {
    int before = _value;
    SetValueWithoutNotify(index);
    if (_value != before) onValueChanged.Invoke(_value);
}

void Dropdown::AddOptions(const std::vector<std::string>& names) {
    options.insert(options.end(), names.begin(), names.end());
    // The selected index is kept, so options added to an empty dropdown at index 0 show the first
    // one in the caption at once, without an event.
    RefreshShownValue();
}

void Dropdown::ClearOptions() {
    options.clear();
    // Set directly, so clearing raises no onValueChanged.
    _value = 0;
    RefreshShownValue();
}

void Dropdown::RefreshShownValue() {
    if (!captionText) return;
    captionText->SetText(_value >= 0 && _value < static_cast<int>(options.size()) ? options[static_cast<size_t>(_value)]
                                                                                  : "");
}

namespace {
// The popup's look: the shared card, a gold wash behind the selected row, warm white text.
constexpr const char* kListSprite = "UI/Common/Card";
constexpr float kListPadding = 12;     // UI units around the rows
constexpr float kListCornerScale = 2;  // halves the card's 64 px corners
const Color kListTint = Color::White();
const Color kSelectedRow{0.949f, 0.722f, 0.294f, 0.30f};  // #f2b84b at 30 %
const Color kRowText = Color::Hex(0xf6efe2);
const Color kSelectedText = Color::Hex(0xf2b84b);

// One option row of the popup list: a click selects the option and closes the list. A
// Selectable so it receives the press itself (otherwise the dropdown above it would take
// the press and no click could ever reach the row).
class DropdownItem : public Selectable, public IPointerClickHandler {
public:
    Ref<Dropdown> owner;
    int index = 0;
    void OnPointerClick(PointerEventData& e) override {
        if (Dropdown* d = owner.Get()) {
            // Choosing the row that is already selected raises no event, but the list closes all
            // the same.
            d->SetValue(index);
            d->Hide();
        }
    }
    [[nodiscard]] std::shared_ptr<Component> Clone() const override { return CloneAs(*this); }
};

// Catches a press anywhere outside the rows while the list is open and closes it, so what
// lies under the popup gets nothing (the usual modal popup).
class DropdownBlocker : public Graphic, public IPointerDownHandler, public IPointerClickHandler {
public:
    Ref<Dropdown> owner;
    DropdownBlocker() { color = Color::Clear(); }
    void Draw(DrawList&, float) const override {}
    [[nodiscard]] bool HitTest(Vec2) const override { return true; }
    // Empty on purpose: handling the press here keeps it from going to the dropdown above, so the
    // click comes here and closes the list.
    void OnPointerDown(PointerEventData&) override {}
    void OnPointerClick(PointerEventData&) override {
        if (Dropdown* d = owner.Get()) d->Hide();
    }
    [[nodiscard]] std::shared_ptr<Component> Clone() const override { return CloneAs(*this); }
};
}  // namespace

void Dropdown::Show() {
    if (IsExpanded() || !IsInteractable()) return;
    auto* rt = gameObject()->rectTransform();
    if (!rt) return;
    GameObject* list = Scene::Create("Dropdown List", gameObject());
    auto* canvas = list->AddComponent<Canvas>();
    canvas->overrideSorting = true;
    canvas->sortingOrder = 30000;  // above every panel
    auto& lrt = *list->rectTransform();
    // Five options with an itemHeight of 40 give 200 + 24 = 224 units.
    float h = itemHeight * static_cast<float>(options.size()) + 2 * kListPadding;
    // Anchored along the dropdown's bottom edge with the pivot at the list's top, so it hangs
    // below at the same width. It must be placed before WorldRect is read to test the room.
    lrt.SetAnchors({0, 0}, {1, 0});
    lrt.SetPivot({0.5f, 1});
    lrt.SetAnchoredPosition({0, 0});
    lrt.SetSizeDelta({0, h});
    // Not enough room below the dropdown: open upward instead.
    if (lrt.WorldRect().y < RectTransform::ScreenRect().y) {
        lrt.SetAnchors({0, 1}, {1, 1});
        lrt.SetPivot({0.5f, 0});
    }

    // Created first so that the background and rows, as later siblings, lie above it. Its HitTest
    // accepts every point, so on top it would take the rows' clicks.
    GameObject* blocker = Scene::Create("Blocker", list);
    blocker->AddComponent<DropdownBlocker>()->owner = this;

    GameObject* back = Scene::Create("Background", list);
    back->rectTransform()->SetAnchors({0, 0}, {1, 1});
    back->rectTransform()->SetSizeDelta({0, 0});
    auto* bg = back->AddComponent<Image>();
    bg->SetSprite(kListSprite);
    bg->type = ImageType::Sliced;
    bg->pixelsPerUnitMultiplier = kListCornerScale;
    bg->color = kListTint;

    // Rows are built from the options as they are now; options added or cleared while the list is
    // open don't change it.
    for (size_t i = 0; i < options.size(); ++i) {
        const bool selected = static_cast<int>(i) == _value;
        GameObject* item = Scene::Create("Item " + std::to_string(i) + ": " + options[i], list);
        auto& irt = *item->rectTransform();
        irt.SetAnchors({0, 1}, {1, 1});
        irt.SetPivot({0.5f, 1});
        // Rows hang from the list's top edge: with an itemHeight of 40, row 2 sits at -12 - 80 =
        // -92.
        irt.SetAnchoredPosition({0, -kListPadding - itemHeight * static_cast<float>(i)});
        irt.SetSizeDelta({-2 * kListPadding, itemHeight});
        auto* img = item->AddComponent<Image>();
        img->color = selected ? kSelectedRow : Color::Clear();  // clear rows are still hit
        auto* row = item->AddComponent<DropdownItem>();
        row->owner = this;
        row->index = static_cast<int>(i);
        row->targetGraphic = img;
        GameObject* label = Scene::Create("Item Label", item);
        label->rectTransform()->SetAnchors({0, 0}, {1, 1});
        label->rectTransform()->SetSizeDelta({-40, 0});
        // A Text is no pointer target by default, so clicks on the label reach the row behind it.
        auto* t = label->AddComponent<Text>();
        t->SetText(options[i]);
        t->color = selected ? kSelectedText : kRowText;
        t->alignment = TextAlign::MiddleLeft;
        t->horizontalOverflow = Text::HorizontalOverflow::Overflow;
        if (captionText) {
            t->SetFont(captionText->Font());
            t->fontSize = captionText->fontSize;
        }
    }
    _list = list;
}

void Dropdown::Hide() {
    // The list may already be gone, for example destroyed elsewhere, and then only the reference
    // is cleared.
    if (GameObject* l = _list.Get()) GameObject::Destroy(l);
    _list = nullptr;
}

void Dropdown::OnPointerClick(PointerEventData& e) {
    if (!IsInteractable()) return;
    // A click on the popup's own background (between rows) reaches here: only the caption
    // area toggles.
    if (GameObject* l = _list.Get(); l && e.pointerEnter && e.pointerEnter->IsChildOf(l)) return;
    if (IsExpanded()) Hide();
    else Show();
}

void Dropdown::RemapReferences(const CloneMap& map) {
    Selectable::RemapReferences(map);
    captionText = map.MapComponent(captionText);
}

}  // namespace engine
