/*
 * Connects a label on the same game object to the language registry through an element created in
 * Awake. Enabling and disabling the component are passed on to that element, which calls back into
 * SetText with the phrase to show.
 */
#include "game/language/LanguageText.h"

#include <algorithm>

#include "engine/ui/Graphic.h"

namespace game {

LanguageText::LanguageText() = default;
LanguageText::~LanguageText() = default;

// The element reads its key from the label right here, so the label must already hold its template
// text.
void LanguageText::Awake() { _element = std::make_unique<TextLanguageElement>(this); }

void LanguageText::OnEnable() {
    if (_element) _element->OnEnable();
}

void LanguageText::OnDisable() {
    if (_element) _element->OnDisable();
}

// The copy starts without an element and takes its own key when it awakes.
std::shared_ptr<engine::Component> LanguageText::Clone() const { return std::make_shared<LanguageText>(); }

void LanguageText::SetText(std::string text) {
    // Does nothing when there is no game object or no label beside the component.
    if (auto* label = gameObject() ? gameObject()->GetComponent<engine::Text>() : nullptr)
        label->SetText(std::move(text));
}

std::string LanguageText::Text() const {
    auto* label = gameObject() ? gameObject()->GetComponent<engine::Text>() : nullptr;
    return label ? label->GetText() : std::string();
}

const std::string& LanguageText::Key() const {
    // Gives the returned reference something lasting to point to before Awake.
    static const std::string none;
    return _element ? _element->key : none;
}

void LanguageText::Localize(engine::GameObject* root, const std::vector<engine::GameObject*>& skip) {
    if (!root) return;
    for (engine::Text* label : root->GetComponentsInChildren<engine::Text>(true)) {
        engine::GameObject* owner = label->gameObject();
        // An empty label would give an empty key, leaving nothing to look up.
        if (label->GetText().empty() || owner->GetComponent<LanguageText>()) continue;
        if (std::find(skip.begin(), skip.end(), owner) != skip.end()) continue;
        owner->AddComponent<LanguageText>();
    }
}

}  // namespace game
