/*
 * Wraps the engine's raw image, button-based toggle, slider, dropdown and input field so that
 * calls without a widget do nothing or return a default. The interactive wrappers hook engine
 * events in InitProperties or on request, and remember the widget together with the listener ids.
 * Unsubscribe uses that pair, and runs before re-initialising, on return to the pool and in the
 * destructor, because the listeners may capture the wrapper itself. Engine events are passed on to
 * replaceable callbacks, which OnRetrieve clears.
 */
#include "game/ui/UIWidgets.h"

#include "game/ui/UIHelper.h"
#include "tween/TweenManager.h"

namespace game {

// ---- UIRawImageComp ----

bool UIRawImageComp::raycastTarget() const {
    auto* w = widget();
    return w && w->raycastTarget;
}
void UIRawImageComp::SetRaycastTarget(bool value) {
    if (auto* w = widget()) w->raycastTarget = value;
}
engine::Color UIRawImageComp::color() const {
    auto* w = widget();
    return w ? w->color : engine::Color::White();
}
void UIRawImageComp::SetColor(engine::Color value) {
    if (auto* w = widget()) w->color = value;
}
engine::Rect UIRawImageComp::uvRect() const {
    // Without a widget this gives the full texture, from (0, 0) with width and height 1.
    auto* w = widget();
    return w ? w->uvRect : engine::Rect{0, 0, 1, 1};
}
void UIRawImageComp::SetUvRect(engine::Rect value) {
    if (auto* w = widget()) w->uvRect = value;
}
bool UIRawImageComp::enable() const {
    auto* w = widget();
    return w && w->Enabled();
}
void UIRawImageComp::SetEnable(bool value) {
    if (auto* w = widget()) w->SetEnabled(value);
}

// Asking again for the path already set returns at once, so isNativeSize has no effect on such a
// call. A new path ends with the image enabled, even if it was disabled before.
void UIRawImageComp::SetTexture(const std::string& path, bool isNativeSize) {
    if (path == assetPath || path == _loadingAssetPath) return;
    _loadingAssetPath = path;
    SetEnable(false);
    // Loading is synchronous: no newer request can take over before it ends.
    _loadingAssetPath.clear();
    assetPath = path;
    SetEnable(true);
    if (auto* w = widget()) w->SetTexture(path);
    // The size comes from the texture, so this must follow the SetTexture call on the widget.
    if (isNativeSize) SetNativeSize();
}

void UIRawImageComp::SetNativeSize() {
    if (auto* w = widget()) w->SetNativeSize();
}
void UIRawImageComp::SetRectSize(float x, float y) {
    if (auto* r = uiRect()) r->SetSizeDelta({x, y});
}
void UIRawImageComp::SetRectLocalPos(float x, float y) {
    if (auto* r = uiRect()) r->SetLocalPosition({x, y, 0});
}
void UIRawImageComp::SetColor(bool isShowWhite) { SetColor(isShowWhite ? engine::Color::White() : UIHelper::Grey); }

tween::Tween UIRawImageComp::DOColor(engine::Color startColor, engine::Color endColor, float duration) {
    engine::RawImage* w = widget();
    if (!w) return {};
    // Applied at once, so the image does not show its old colour until the first tween step.
    w->color = startColor;
    engine::Ref<engine::RawImage> ref(w);
    return tween::TweenManager::To(startColor, endColor, duration,
                                   [ref](engine::Color c) {
                                       // The image may be destroyed during the tween; the step
                                       // then does nothing.
                                       if (auto* i = ref.Get()) i->color = c;
                                   },
                                   {w, 1});
}

void UIRawImageComp::SetCurrencyIcon(const std::string& key, bool isNativeSize) {
    SetTexture("UI/Common/Icon/" + key, isNativeSize);
}
// The id becomes the last part of the resource path: 7 loads "UI/Soldier_Icon/7".
void UIRawImageComp::SetPinballIcon(int id, bool isNativeSize) {
    SetTexture("UI/Soldier_Icon/" + std::to_string(id), isNativeSize);
}
void UIRawImageComp::SetSkillIcon(int skillId) { SetTexture("UI/Skill/" + std::to_string(skillId), false); }

// ---- UIToggleComp ----

UIToggleComp::~UIToggleComp() { Unsubscribe(); }

void UIToggleComp::InitProperties() {
    // The wrapper may be set up again on another node, so the listener on the earlier button has
    // to go first.
    Unsubscribe();
    UIWidgetComp::InitProperties();
    goNormal = FindNode("Normal");
    goSelect = FindNode("Select");
    if (auto* button = UIHelper::CheckComp<engine::Button>(node())) {
        // Clears every listener on the button, including those of other code, so extra ones must
        // be added after this.
        button->onClick.RemoveAllListeners();
        _listenerId = button->onClick.AddListener([this] { OnStateChanged(); });
        _button = button;
    }
    // Shows the off state without calling onValueChanged. When a group has taken over the
    // graphics, they are left alone.
    if (isChangeSprite) SetSpriteState(false);
    _isOn = false;
}

void UIToggleComp::OnRetrieve() {
    Unsubscribe();
    onValueChanged = nullptr;
    // A toggle group sets this to false; without the reset, a reused toggle would no longer switch
    // its own graphics.
    isChangeSprite = true;
    UIWidgetComp::OnRetrieve();
}

// The id means something only to the button it came from, so both are reset together. A second
// call finds no button and does nothing.
void UIToggleComp::Unsubscribe() {
    if (auto* button = _button.Get()) button->onClick.RemoveListener(_listenerId);
    _button = nullptr;
    _listenerId = 0;
}

// Sets the state silently; only a click reaches onValueChanged.
void UIToggleComp::SetIsOn(bool isOn) {
    if (isChangeSprite) SetSpriteState(isOn);
    _isOn = isOn;
}

// Changes the graphics only and leaves _isOn as it is. Toggle groups call it directly to show
// their selection; a missing child is skipped.
void UIToggleComp::SetSpriteState(bool isOn) {
    if (auto* n = goNormal.Get()) n->SetActive(!isOn);
    if (auto* s = goSelect.Get()) s->SetActive(isOn);
}

void UIToggleComp::OnStateChanged() {
    const bool next = !_isOn;
    if (isChangeSprite) SetSpriteState(next);
    // Stored before the callback, so a handler that calls SetIsOn has the last word on the state.
    _isOn = next;
    if (onValueChanged) onValueChanged(next);
}

// ---- UISliderComp ----

UISliderComp::~UISliderComp() { Unsubscribe(); }

void UISliderComp::InitProperties() {
    Unsubscribe();
    UIWidgetComp::InitProperties();
    // Remembers the slider the listener ids will belong to, so they are removed from that one even
    // if widget() later gives another.
    _subscribed = widget();
}

void UISliderComp::OnRetrieve() {
    Unsubscribe();
    UIWidgetComp::OnRetrieve();
}

void UISliderComp::Unsubscribe() {
    // A slider can carry several listeners, and each id is removed singly so that listeners added
    // by other code stay.
    if (auto* s = _subscribed.Get())
        for (int id : _listenerIds) s->onValueChanged.RemoveListener(id);
    _listenerIds.clear();
    _subscribed = nullptr;
}

float UISliderComp::Value() const {
    auto* s = widget();
    return s ? s->Value() : 0.f;
}

void UISliderComp::SetValue(float value) {
    if (auto* s = widget()) s->SetValue(value);
}

// Each call adds a listener rather than replacing the last. InitProperties drops them all, so
// callbacks have to be added after it.
void UISliderComp::OnValueChanged(std::function<void(float)> callback) {
    auto* s = widget();
    if (!s || !callback) return;
    _listenerIds.push_back(s->onValueChanged.AddListener(std::move(callback)));
}

// ---- UIDropdownComp ----

UIDropdownComp::~UIDropdownComp() { Unsubscribe(); }

void UIDropdownComp::InitProperties() {
    Unsubscribe();
    UIWidgetComp::InitProperties();
    if (auto* d = widget()) {
        // One engine listener forwards to the onValueChanged member, so the callback can be set or
        // swapped at any time without subscribing again.
        _listenerId = d->onValueChanged.AddListener([this](int index) { OnValueChanged(index); });
        _subscribed = d;
    }
}

void UIDropdownComp::OnRetrieve() {
    Unsubscribe();
    onValueChanged = nullptr;
    UIWidgetComp::OnRetrieve();
}

void UIDropdownComp::Unsubscribe() {
    if (auto* d = _subscribed.Get()) d->onValueChanged.RemoveListener(_listenerId);
    _subscribed = nullptr;
    _listenerId = 0;
}

void UIDropdownComp::OnValueChanged(int index) {
    if (onValueChanged) onValueChanged(index);
}

void UIDropdownComp::ClearOptions() {
    if (auto* d = widget()) d->ClearOptions();
}

// Appends to the existing options, whereas AddOptions replaces the whole list.
void UIDropdownComp::AddOption(const std::string& name) {
    if (auto* d = widget()) d->AddOptions({name});
}

void UIDropdownComp::AddOptions(const std::vector<std::string>& names) {
    auto* d = widget();
    if (!d) return;
    d->ClearOptions();
    d->AddOptions(names);
}

void UIDropdownComp::RefreshShownValue() {
    if (auto* d = widget()) d->RefreshShownValue();
}

void UIDropdownComp::SetIndex(int index) {
    auto* d = widget();
    if (!d) return;
    // Sets the value quietly and then raises the event by hand, so listeners are called once per
    // SetIndex, even when the index is already selected. The caption is refreshed before they run.
    d->SetValueWithoutNotify(index);
    d->RefreshShownValue();
    d->onValueChanged.Invoke(index);
}

int UIDropdownComp::GetIndex() const {
    auto* d = widget();
    return d ? d->Value() : 0;
}

// ---- UIInputFieldComp ----

UIInputFieldComp::~UIInputFieldComp() { Unsubscribe(); }

void UIInputFieldComp::InitProperties() {
    Unsubscribe();
    UIWidgetComp::InitProperties();
    if (auto* f = widget()) {
        _valueId = f->onValueChanged.AddListener([this](const std::string& v) { OnValueChanged(v); });
        _endId = f->onEndEdit.AddListener([this](const std::string& v) { OnEndEdit(v); });
        _subscribed = f;
    }
}

void UIInputFieldComp::OnRetrieve() {
    Unsubscribe();
    onValueChanged = nullptr;
    onEndEdit = nullptr;
    UIWidgetComp::OnRetrieve();
}

void UIInputFieldComp::Unsubscribe() {
    // Both listeners sit on the same field, so one check covers the pair.
    if (auto* f = _subscribed.Get()) {
        f->onValueChanged.RemoveListener(_valueId);
        f->onEndEdit.RemoveListener(_endId);
    }
    _subscribed = nullptr;
    _valueId = _endId = 0;
}

std::string UIInputFieldComp::Text() const {
    auto* f = widget();
    return f ? f->GetText() : std::string();
}

void UIInputFieldComp::SetText(const std::string& value) {
    if (auto* f = widget()) f->SetText(value);
}

bool UIInputFieldComp::enabled() const {
    auto* f = widget();
    return f && f->Enabled();
}

void UIInputFieldComp::SetEnabled(bool value) {
    if (auto* f = widget()) f->SetEnabled(value);
}

void UIInputFieldComp::OnValueChanged(const std::string& value) {
    // Writes the text back without notifying; a notifying setter could raise this same event again
    // from inside its handler.
    if (auto* f = widget()) f->SetTextWithoutNotify(value);
    if (onValueChanged) onValueChanged(value);
}

void UIInputFieldComp::OnEndEdit(const std::string& value) {
    if (onEndEdit) onEndEdit(value);
}

void UIInputFieldComp::ActivateInputField() {
    if (auto* f = widget()) f->ActivateInputField();
}

// Also hides the placeholder by making it transparent, which ActivateInputField does not do. A
// field without a placeholder is just activated.
void UIInputFieldComp::SetActivate() {
    auto* f = widget();
    if (!f) return;
    if (f->placeholder) f->placeholder->color = engine::Color::Clear();
    f->ActivateInputField();
}

}  // namespace game
