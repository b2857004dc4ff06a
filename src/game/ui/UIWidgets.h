// Further widget wrappers: raw image, toggle, slider, dropdown and input field.
//
// Each subscribes to its widget's events in InitProperties and drops the subscriptions
// when it is given back to the pool or destroyed, so a recycled wrapper never hears its
// old widget.
//
// UIToggleComp keeps its on/off state itself (the engine toggle's own state is not used):
// clicks come through a Button on the same node whose only listener is OnStateChanged,
// and the state is shown by the children "Normal" (off) and "Select" (on), either of
// which may be missing. It always starts off, also when it comes back from the pool.
//
// UIDropdownComp::SetIndex selects through the widget and then reports `index` to the
// value listeners exactly once, whether or not the selection changed.
//
// UIRawImageComp::SetTexture does nothing for the path already shown; a missing texture
// shows nothing and logs nothing.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/ui/UIBaseComp.h"
#include "tween/Tween.h"

namespace game {

class UIRawImageComp : public UIWidgetComp<engine::RawImage> {
public:
    std::string assetPath;
    std::string _loadingAssetPath;

    [[nodiscard]] bool raycastTarget() const;
    void SetRaycastTarget(bool value);
    [[nodiscard]] engine::Color color() const;
    void SetColor(engine::Color value);
    [[nodiscard]] engine::Rect uvRect() const;
    void SetUvRect(engine::Rect value);
    [[nodiscard]] bool enable() const;
    void SetEnable(bool value);

    void SetTexture(const std::string& path, bool isNativeSize);
    void SetTexture(const std::string& path) { SetTexture(path, false); }
    void SetNativeSize();
    void SetTextureColor(engine::Color value) { SetColor(value); }
    void SetRectSize(float x, float y);
    void SetRectSize(engine::Vec2 size) { SetRectSize(size.x, size.y); }
    void SetRectLocalPos(float x, float y);
    void SetColor(bool isShowWhite);
    tween::Tween DOColor(engine::Color startColor, engine::Color endColor, float duration);
    void SetCurrencyIcon(const std::string& key, bool isNativeSize);
    void SetPinballIcon(int id, bool isNativeSize);
    void SetSkillIcon(int skillId);
};

class UIToggleComp : public UIWidgetComp<engine::Toggle> {
public:
    engine::ObjectRef goNormal, goSelect;
    std::function<void(bool)> onValueChanged;
    bool isChangeSprite = true;

    ~UIToggleComp() override;
    void InitProperties() override;
    void OnRetrieve() override;
    [[nodiscard]] bool IsOn() const { return _isOn; }
    // Shows the state without calling onValueChanged.
    void SetIsOn(bool isOn);
    void SetSpriteState(bool isOn);
    void SetEvent(std::function<void(bool)> callback) { onValueChanged = std::move(callback); }
    void OnStateChanged();

private:
    void Unsubscribe();
    bool _isOn = false;
    engine::Ref<engine::Button> _button;
    int _listenerId = 0;
};

class UISliderComp : public UIWidgetComp<engine::Slider> {
public:
    ~UISliderComp() override;
    void InitProperties() override;
    void OnRetrieve() override;
    [[nodiscard]] float Value() const;
    void SetValue(float value);
    // Adds a listener of the slider's value event (listeners accumulate).
    void OnValueChanged(std::function<void(float)> callback);

private:
    void Unsubscribe();
    engine::Ref<engine::Slider> _subscribed;
    std::vector<int> _listenerIds;
};

class UIDropdownComp : public UIWidgetComp<engine::Dropdown> {
public:
    std::function<void(int)> onValueChanged;

    ~UIDropdownComp() override;
    void InitProperties() override;
    void OnRetrieve() override;
    void OnValueChanged(int index);
    void ClearOptions();
    void AddOption(const std::string& name);
    void AddOptions(const std::vector<std::string>& names);
    void RefreshShownValue();
    void SetIndex(int index);
    [[nodiscard]] int GetIndex() const;

private:
    void Unsubscribe();
    engine::Ref<engine::Dropdown> _subscribed;
    int _listenerId = 0;
};

class UIInputFieldComp : public UIWidgetComp<engine::InputField> {
public:
    std::function<void(const std::string&)> onValueChanged;
    std::function<void(const std::string&)> onEndEdit;

    ~UIInputFieldComp() override;
    void InitProperties() override;
    void OnRetrieve() override;
    [[nodiscard]] std::string Text() const;
    void SetText(const std::string& value);
    [[nodiscard]] bool enabled() const;
    void SetEnabled(bool value);
    void OnValueChanged(const std::string& value);
    void OnEndEdit(const std::string& value);
    void ActivateInputField();
    void Clear() { SetText(""); }
    // Makes the placeholder fully transparent, then focuses the field.
    void SetActivate();

private:
    void Unsubscribe();
    engine::Ref<engine::InputField> _subscribed;
    int _valueId = 0, _endId = 0;
};

}  // namespace game
