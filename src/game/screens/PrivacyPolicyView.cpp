/*
 * Shows the privacy policy in a view built from a template, at most one at a time. Show() first
 * obtains the finished text from PolicyText(), then builds the view, fills it and hooks its close
 * button to Close(). The only state is a reference to the view's root in _s, and Open() decides
 * from it whether a view exists.
 */
#include "game/screens/PrivacyPolicyView.h"

#include <string>

#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/Resources.h"
#include "engine/assets/Template.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/audio/AudioHelper.h"
#include "game/language/LanguageManager.h"
#include "game/language/LanguageText.h"
#include "game/ui/KeyboardNavigation.h"

namespace game {

PrivacyPolicyView::State PrivacyPolicyView::_s;

std::string PrivacyPolicyView::PolicyText() {
    const bool english = LanguageManager::Type() == LanguageType::English;
    const std::string path = english ? "TextAsset/Privacy/PolicyEnglish" : "TextAsset/Privacy/PolicyChinese";
    std::optional<std::string> text = engine::Resources::LoadText(path);
    if (!text) {
        engine::Log::Error("privacy policy: the text " + path + " is missing");
        return "";
    }
    // The search resumes where the last match stood, so several occurrences of the mark are filled
    // in one after another.
    const std::string mark = "{DataFolder}";
    for (size_t at = text->find(mark); at != std::string::npos; at = text->find(mark, at))
        text->replace(at, mark.size(), engine::Platform::DataFolder());
    return *text;
}

engine::GameObject* PrivacyPolicyView::Open() {
    engine::GameObject* root = _s.root.Get();
    // A view destroyed by other code counts as closed, so Show() can build a new one although _s
    // still refers to the old root.
    return root && !root->IsDestroyed() ? root : nullptr;
}

void PrivacyPolicyView::Show() {
    if (Open()) return;
    const std::string policy = PolicyText();
    // A missing asset was already logged in PolicyText(); an asset that exists but is empty ends
    // here without a message.
    if (policy.empty()) return;
    engine::TemplateResult built = engine::TemplateCache::Instantiate(kTemplate);
    engine::GameObject* root = built.object;
    engine::GameObject* body = root ? root->Find("View/Content/Text") : nullptr;
    engine::GameObject* close = root ? root->Find("CloseBtn") : nullptr;
    auto* text = body ? body->GetComponent<engine::Text>() : nullptr;
    auto* button = close ? close->GetComponent<engine::Button>() : nullptr;
    // The lookups are chained, so a failed template leaves both pointers null and ends here too.
    // _s.root is not yet set, so the next Show() tries again from the start.
    if (!text || !button) {
        engine::Log::Error(std::string("privacy policy: the view ") + kTemplate + " cannot be shown");
        engine::GameObject::Destroy(root);
        return;
    }
    LanguageText::Localize(root, {body});
    text->SetText(policy);
    KeyboardNavigation::MarkDefault(close);
    button->onClick.AddListener([] {
        Close();
        AudioHelper::PlaySoundEffectAudio("Click");
    });
    _s.root = engine::ObjectRef(root);
}

bool PrivacyPolicyView::Close() {
    engine::GameObject* root = Open();
    // The reference is dropped in every case, so a second Close() returns false.
    _s.root = engine::ObjectRef();
    if (!root) return false;
    engine::GameObject::Destroy(root);
    return true;
}

void PrivacyPolicyView::Reset() { _s = State{}; }

}  // namespace game
