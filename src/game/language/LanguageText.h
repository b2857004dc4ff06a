// LanguageText: makes a template's fixed label follow the interface language.
//
// Placed beside an engine::Text, it takes the label's text at creation as its phrase key
// (the game writes its texts in Chinese) and rewrites the label with the phrase of the
// current language while its object is active, again at every language change.
// Localize(root) gives every labelled Text under `root` (inactive ones too) one, skipping
// empty labels and those that already have one; labels that code fills later are to be
// left out by passing their objects in `skip`. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/GameObject.h"
#include "game/language/TextLanguageElement.h"

namespace engine {
class Text;
}

namespace game {

class LanguageText : public engine::Component, public ILanguageTextTarget {
public:
    LanguageText();
    ~LanguageText() override;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    [[nodiscard]] std::shared_ptr<engine::Component> Clone() const override;

    void SetText(std::string text) override;
    [[nodiscard]] std::string Text() const override;
    [[nodiscard]] const std::string& Key() const;

    static void Localize(engine::GameObject* root, const std::vector<engine::GameObject*>& skip = {});

private:
    std::unique_ptr<TextLanguageElement> _element;
};

}  // namespace game
