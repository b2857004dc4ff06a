// PrivacyPolicyView: the privacy policy read inside the game, for a machine where no
// browser opens the policy's web address.
//
// Show() builds "Prefab/UI/Common/PrivacyPolicyView" as its own canvas (sorting order
// 20000: over every panel, under the store's sheets) with the policy text of the current
// language (the text assets "TextAsset/Privacy/PolicyChinese" / "PolicyEnglish", its
// "{DataFolder}" filled with the data folder's path) in the scroll view "View/Content/Text".
// "CloseBtn" (or Escape, through App) closes it. One at a time: Show() while it is open
// does nothing more. A missing template or text logs an error and shows nothing.
// Main thread only; Reset() forgets it (the scene's own reset destroys it).
#pragma once

#include "engine/scene/GameObject.h"

namespace game {

class PrivacyPolicyView {
public:
    static constexpr const char* kTemplate = "Prefab/UI/Common/PrivacyPolicyView";

    static void Show();
    // True when it was open (and is now closed).
    static bool Close();
    [[nodiscard]] static engine::GameObject* Open();
    static void Reset();

    // The policy in the current language with the data folder filled in; empty when the
    // text asset is missing.
    [[nodiscard]] static std::string PolicyText();

private:
    struct State {
        engine::ObjectRef root;
    };
    static State _s;
};

}  // namespace game
