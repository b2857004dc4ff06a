// Text elements: UI texts that follow the current language while they are enabled.
//
// LanguageElement<T> sits beside a widget of type T (not owned; it must outlive the
// element). TextLanguageElement records the text's content at creation as its key; on
// every refresh (enable, language change) it writes GetLanguageText(key) back, so a text
// changed by code returns to its template phrase. It attaches to any ILanguageTextTarget
// (the engine's text widget once the UI framework lands).
//
// Lifecycle: OnEnable registers (and refreshes at once), OnDisable unregisters; the
// destructor unregisters too, so a destroyed element is never refreshed.
#pragma once

#include <string>

#include "game/language/LanguageManager.h"

namespace game {

class ILanguageTextTarget {
public:
    virtual ~ILanguageTextTarget() = default;
    virtual void SetText(std::string text) = 0;
    [[nodiscard]] virtual std::string Text() const = 0;
};

template <typename T>
class LanguageElement : public ILanguageElement {
public:
    explicit LanguageElement(T* comp) : _comp(comp) {}
    ~LanguageElement() override { LanguageManager::UnRegisterElement(this); }
    LanguageElement(const LanguageElement&) = delete;
    LanguageElement& operator=(const LanguageElement&) = delete;

    [[nodiscard]] T* Comp() const { return _comp; }
    void Comp(T* comp) { _comp = comp; }
    [[nodiscard]] const std::string& Key() const override { return _noKey; }
    void OnChanged(const std::string& value) override {}

    void OnEnable() { LanguageManager::RegisterElement(this, true); }
    void OnDisable() { LanguageManager::UnRegisterElement(this); }

private:
    T* _comp;
    static inline const std::string _noKey;
};

class TextLanguageElement : public LanguageElement<ILanguageTextTarget> {
public:
    explicit TextLanguageElement(ILanguageTextTarget* text)
        : LanguageElement(text), key(text ? text->Text() : std::string()) {}
    [[nodiscard]] const std::string& Key() const override { return key; }
    void OnChanged(const std::string& value) override {
        if (Comp()) Comp()->SetText(value);
    }

    std::string key;
};

}  // namespace game
