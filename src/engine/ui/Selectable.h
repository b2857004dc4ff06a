// Interactive widgets: Button, Toggle, Slider, InputField, Dropdown (Selectable family).
//
// `interactable` false (or a CanvasGroup above with interactable false, or the component
// disabled) means the widget ignores the pointer entirely: no click, no value change. With
// the colour-tint transition the target graphic shows `colors.disabled` (grey) while not
// interactable, `pressed` while held, `normal` otherwise (the tint multiplies the
// graphic's own colour in the draw list; the graphic's `color` field is left alone).
// Events fire synchronously inside EventSystem::Dispatch; listeners may destroy the widget.
#pragma once

#include <string>
#include <vector>

#include "engine/events/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiEvent.h"

namespace engine {

class RectTransform;

struct ColorBlock {
    Color normal = Color::White();
    Color highlighted = Color::White();
    Color pressed = Color::Hex(0xC8C8C8);
    Color disabled = Color{0.5f, 0.5f, 0.5f, 1};  // the engine's grey
};

class Selectable : public Component,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler {
public:
    enum class Transition { None, ColorTint };
    Transition transition = Transition::ColorTint;
    ColorBlock colors;
    Graphic* targetGraphic = nullptr;  // defaults to a Graphic on the same object

    [[nodiscard]] bool Interactable() const { return _interactable; }
    void SetInteractable(bool value) { _interactable = value; }
    // Interactable, enabled, active and not disabled by a CanvasGroup.
    [[nodiscard]] bool IsInteractable() const;
    [[nodiscard]] bool IsPressed() const { return _pressed; }
    // The tint the draw list applies to the target graphic now.
    [[nodiscard]] Color CurrentTint() const;

    void Awake() override;
    void OnDisable() override { _pressed = false; }
    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
    void OnPointerEnter(PointerEventData& e) override { _hovered = true; }
    void OnPointerExit(PointerEventData& e) override { _hovered = false; }
    void RemapReferences(const CloneMap& map) override;

protected:
    bool _interactable = true;
    bool _pressed = false;
    bool _hovered = false;
};

class Button : public Selectable, public IPointerClickHandler {
public:
    UiEvent<> onClick;
    void OnPointerClick(PointerEventData& e) override;
    [[nodiscard]] std::shared_ptr<Component> Clone() const override { return CloneAs(*this); }
};

// A click flips isOn; `graphic` (the check mark) is active only while on.
class Toggle : public Selectable, public IPointerClickHandler {
public:
    UiEvent<bool> onValueChanged;
    Graphic* graphic = nullptr;

    [[nodiscard]] bool IsOn() const { return _isOn; }
    void SetIsOn(bool on);  // fires onValueChanged when it changes
    void SetIsOnWithoutNotify(bool on);
    void OnPointerClick(PointerEventData& e) override;
    void OnEnable() override { ApplyGraphic(); }
    void RemapReferences(const CloneMap& map) override;
    [[nodiscard]] std::shared_ptr<Component> Clone() const override { return CloneAs(*this); }

private:
    void ApplyGraphic();
    bool _isOn = false;
};

// Horizontal (left→right) or vertical (bottom→top) value. `fillRect` is anchored from the
// start to the value; `handleRect` is anchored at the value. Pressing or dragging inside
// the slider sets the value from the pointer.
class Slider : public Selectable, public IDragHandler, public IBeginDragHandler {
public:
    enum class Direction { LeftToRight, BottomToTop };
    Direction direction = Direction::LeftToRight;
    float minValue = 0, maxValue = 1;
    bool wholeNumbers = false;
    UiEvent<float> onValueChanged;
    RectTransform* fillRect = nullptr;
    RectTransform* handleRect = nullptr;

    [[nodiscard]] float Value() const { return _value; }
    [[nodiscard]] float NormalizedValue() const;
    void SetValue(float v);  // clamped (and rounded for whole numbers); fires on change
    void SetValueWithoutNotify(float v);
    void SetNormalizedValue(float t) { SetValue(minValue + (maxValue - minValue) * t); }

    void OnPointerDown(PointerEventData& e) override;
    void OnBeginDrag(PointerEventData& e) override {}
    void OnDrag(PointerEventData& e) override;
    void OnEnable() override { UpdateVisuals(); }
    void RemapReferences(const CloneMap& map) override;
    [[nodiscard]] std::shared_ptr<Component> Clone() const override { return CloneAs(*this); }

private:
    void SetFromPointer(Vec2 screen);
    void UpdateVisuals();
    float _value = 0;
};

// Single-line UTF-8 text entry. A click focuses it (EventSystem::SetFocus: the backend's
// text input starts); TextInput events append; Backspace removes one whole UTF-8
// character; Return or a click elsewhere ends the edit (onEndEdit), Escape too; Return then
// raises onSubmit. While focused the field consumes Return, Escape, Backspace and the keys
// that type (Space, letters, digits), so the game's key listeners never see them.
// `textComponent` shows the text (followed by a caret "|" blinking while focused);
// `placeholder` is shown only while the text is empty.
class InputField : public Selectable, public IPointerClickHandler {
public:
    UiEvent<const std::string&> onValueChanged;
    UiEvent<const std::string&> onEndEdit;
    UiEvent<const std::string&> onSubmit;  // after onEndEdit, for Return only
    Text* textComponent = nullptr;
    Graphic* placeholder = nullptr;
    int characterLimit = 0;  // code points; 0 = none

    [[nodiscard]] const std::string& GetText() const { return _text; }
    void SetText(const std::string& text);  // fires onValueChanged when it changes
    void SetTextWithoutNotify(const std::string& text);
    [[nodiscard]] bool IsFocused() const;
    void ActivateInputField();
    void DeactivateInputField();

    // Called by the EventSystem for the focused field; true when consumed.
    bool OnKey(KeyCode key);
    void OnTextInput(const std::string& utf8);

    void OnPointerClick(PointerEventData& e) override;
    void OnEnable() override { Refresh(); }
    void OnDisable() override;
    void RemapReferences(const CloneMap& map) override;
    [[nodiscard]] std::shared_ptr<Component> Clone() const override { return CloneAs(*this); }
    // Caret blink phase in seconds since focus (advanced by UiRuntime::Update).
    void Tick(float dt);
    [[nodiscard]] bool CaretVisible() const;

private:
    void Refresh();
    std::string _text;
    float _caretTime = 0;
};

// Options with a shown caption; a click opens a list popup (a child object "Dropdown List"
// built on the fly with its own canvas at sorting order 30000, above every panel): the
// "UI/Common/Card" sprite sliced behind rows of `itemHeight` ("Item <i>: <option>"), the
// selected row washed in gold with gold text, the others warm white. It opens below the
// dropdown, or above when the screen has no room below. A click on an option selects it
// and closes the list; a click anywhere else closes it and reaches nothing underneath.
class Dropdown : public Selectable, public IPointerClickHandler {
public:
    UiEvent<int> onValueChanged;
    Text* captionText = nullptr;
    std::vector<std::string> options;
    float itemHeight = 80;

    [[nodiscard]] int Value() const { return _value; }
    void SetValue(int index);  // clamped to the options; fires onValueChanged on change
    void SetValueWithoutNotify(int index);
    void AddOptions(const std::vector<std::string>& names);
    void ClearOptions();
    void RefreshShownValue();
    [[nodiscard]] bool IsExpanded() const { return _list.IsAlive(); }
    void Show();
    void Hide();

    void OnPointerClick(PointerEventData& e) override;
    void OnDisable() override { Hide(); }
    void RemapReferences(const CloneMap& map) override;
    [[nodiscard]] std::shared_ptr<Component> Clone() const override;

private:
    int _value = 0;
    ObjectRef _list;
};

}  // namespace engine
