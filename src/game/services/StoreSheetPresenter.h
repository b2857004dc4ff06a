// StoreSheetPresenter: the store's sign-in, real-name and notice sheets drawn with engine
// widgets.
//
// Each sheet is its own root canvas (sorting order 30000, above every panel; the notice
// 30001, above the other sheets) built from "Prefab/Store/SignInSheet",
// "Prefab/Store/RealNameSheet" or "Prefab/Store/NoticeSheet"; a dimmed full-screen
// backdrop under the card takes every pointer event, so nothing of the game below can be
// pressed while a sheet is open. Automation presses "SignInSheet/SignInBtn" and friends.
//
// Keyboard: the name field has the focus when the sign-in sheet opens; "SignInBtn" and the
// notice's "OkBtn" are their sheets' default buttons (KeyboardNavigation: Return).
//
// Sign-in sheet: "SignInBtn", or Return in the "Name" field, answers onSignIn with the
// field's text as typed. A name the store would refuse (store::CheckAccountName) is not
// sent: the reason appears in "Error" and the sheet stays open. "CancelBtn" answers
// onCancel. Real-name sheet: "AdultBtn" and "MinorBtn" show the "Confirm" step (the
// chosen age's text, "ConfirmBtn" the default button, "BackBtn"), whose "ConfirmBtn"
// answers that choice and "BackBtn" goes back to the choice; "CloseBtn" answers Close.
// Notice sheet: "Title" and "Message" show the texts given, "OkBtn" answers onClose; a
// play-limit notice also shows "SwitchBtn" ("切换账号") beside it, answering onSwitchAccount.
//
// Language: every fixed label of a template (titles, hints, the field's placeholder,
// button labels) follows the game's interface language (LanguageText, keyed by its
// Chinese text), as a platform's sheets follow the device language. Texts the store makes
// up (the refused name's reason, the notice) arrive in parts and are phrased when shown
// (Phrase); a notice given as plain texts is phrased whole, and shown as given when the
// phrase table does not know it.
//
// Every answer destroys its sheet first, then calls the callback once; later presses of a
// destroyed sheet do nothing. A new ShowSignIn while a sign-in sheet is open cancels the
// old one (its onCancel runs) so that its caller is never left waiting; the same for the
// real-name sheet (answered Close). A template that cannot be built logs an error: the
// sign-in request is answered with onCancel, the real-name request is not answered (the
// store then keeps its verification pending rather than refusing the player for an
// asset fault). A notice that cannot be built logs an error and answers onClose at once,
// so that what waits on it still happens. A new notice while one is open takes its place;
// its OK then answers both, the older first, so no caller is left waiting.
//
// The presenter must outlive the store client that shows its sheets (the client holds a
// raw pointer). Destroying it destroys open sheets without answering. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/GameObject.h"
#include "store/ISheetPresenter.h"

namespace game {

class StoreSheetPresenter final : public store::ISheetPresenter {
public:
    static constexpr const char* kSignInTemplate = "Prefab/Store/SignInSheet";
    static constexpr const char* kRealNameTemplate = "Prefab/Store/RealNameSheet";
    static constexpr const char* kNoticeTemplate = "Prefab/Store/NoticeSheet";

    StoreSheetPresenter() = default;
    ~StoreSheetPresenter() override;
    StoreSheetPresenter(const StoreSheetPresenter&) = delete;
    StoreSheetPresenter& operator=(const StoreSheetPresenter&) = delete;

    void ShowSignIn(std::function<void(std::string name)> onSignIn, std::function<void()> onCancel) override;
    void ShowRealName(std::function<void(store::RealNameChoice)> onChoice) override;
    void ShowNotice(std::string title, std::string message, std::function<void()> onClose) override;
    void ShowNoticeParts(const store::SheetNotice& notice, std::function<void()> onClose) override;
    void ShowLimitNotice(const store::SheetNotice& notice, std::function<void()> onClose,
                         std::function<void()> onSwitchAccount) override;
    // Through the game's tips panel, phrased in the current language.
    void ShowToast(const store::SheetText& text, float seconds) override;

    // `text` in the current language: templates and separators through the phrase table,
    // "{0}"… filled with the phrased arguments, literals as they stand.
    [[nodiscard]] static std::string Phrase(const store::SheetText& text);
    // The sentences phrased one after another; a sentence that ends in a Latin letter or
    // sign is followed by a space, as English is written (Chinese runs on).
    [[nodiscard]] static std::string Phrase(const std::vector<store::SheetText>& sentences);

    // The open sheet's root, or null.
    [[nodiscard]] engine::GameObject* SignInSheet() const { return _signIn ? _signIn->root.Get() : nullptr; }
    [[nodiscard]] engine::GameObject* RealNameSheet() const { return _realName ? _realName->root.Get() : nullptr; }
    [[nodiscard]] engine::GameObject* NoticeSheet() const { return _notice ? _notice->root.Get() : nullptr; }

private:
    struct SignInState {
        engine::ObjectRef root;
        std::function<void(std::string)> onSignIn;
        std::function<void()> onCancel;
        bool answered = false;
    };
    struct RealNameState {
        engine::ObjectRef root;
        std::function<void(store::RealNameChoice)> onChoice;
        std::optional<store::RealNameChoice> pending;  // pressed, waiting for "ConfirmBtn"
        bool answered = false;
    };
    struct NoticeState {
        engine::ObjectRef root;
        std::function<void()> onClose;
        std::function<void()> onSwitch;  // set: the notice offers "SwitchBtn"
        bool answered = false;
    };
    static void SubmitSignIn(const std::shared_ptr<SignInState>& state);
    static void CancelSignIn(const std::shared_ptr<SignInState>& state);
    static void Choose(const std::shared_ptr<RealNameState>& state, store::RealNameChoice choice);
    static void CloseNotice(const std::shared_ptr<NoticeState>& state, bool switchAccount = false);
    void ShowNoticeTexts(const std::string& title, const std::string& message, std::function<void()> onClose,
                         std::function<void()> onSwitch = nullptr);

    std::shared_ptr<SignInState> _signIn;
    std::shared_ptr<RealNameState> _realName;
    std::shared_ptr<NoticeState> _notice;
};

}  // namespace game
