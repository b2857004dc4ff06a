// ISheetPresenter: the seam through which the store SDK shows its own sheets.
//
// The UI implements it with the templates "Prefab/Store/SignInSheet" (children "Name",
// "SignInBtn", "CancelBtn"), "Prefab/Store/RealNameSheet" ("AdultBtn", "MinorBtn",
// "CloseBtn") and "Prefab/Store/NoticeSheet" ("Title", "Message", "OkBtn"), drawn as an
// overlay above the game. Tests implement it directly. The sheets' own labels are the
// presenter's to phrase; texts the store makes up come in parts (SheetText) where the
// presenter may want to phrase them.
//
// Contract: each Show call is answered by at most one of its callbacks, on the main
// thread, at any later time (or inside the call); the presenter hides the sheet before
// answering. Extra answers are ignored by the SDK. The callbacks stay valid after the SDK
// that made them is destroyed (they then do nothing).
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "store/SheetText.h"

namespace store {

enum class RealNameChoice { Adult, Minor, Close };

class ISheetPresenter {
public:
    virtual ~ISheetPresenter() = default;

    // The sign-in sheet: `onSignIn` with the text of the "Name" field (untrimmed, as
    // typed), or `onCancel` when the player closes the sheet.
    virtual void ShowSignIn(std::function<void(std::string name)> onSignIn, std::function<void()> onCancel) = 0;
    // The real-name verification sheet: the player says adult or minor, or closes it.
    // Nothing personal is asked.
    virtual void ShowRealName(std::function<void(RealNameChoice)> onChoice) = 0;
    // A notice the player acknowledges with OK: `onClose` when it is dismissed. The
    // default shows nothing and answers at once, so a presenter without notices never
    // holds up the caller.
    virtual void ShowNotice(std::string title, std::string message, std::function<void()> onClose) {
        (void)title;
        (void)message;
        if (onClose) onClose();
    }
    // The same notice in parts, so that the presenter can phrase it in its own language.
    // The default shows the Chinese text through the overload above.
    virtual void ShowNoticeParts(const SheetNotice& notice, std::function<void()> onClose) {
        ShowNotice(notice.title.Plain(), notice.PlainMessage(), std::move(onClose));
    }
    // A play-limit notice that also offers to switch account (on a shared computer the
    // next player signs in instead of the game quitting): answered by exactly one of
    // `onClose` (OK) and `onSwitchAccount`. The default offers no switch.
    virtual void ShowLimitNotice(const SheetNotice& notice, std::function<void()> onClose,
                                 std::function<void()> onSwitchAccount) {
        (void)onSwitchAccount;
        ShowNoticeParts(notice, std::move(onClose));
    }
    // A short line over the game for about `seconds` that needs no answer (a minor's
    // minutes left). The default shows nothing.
    virtual void ShowToast(const SheetText& text, float seconds) {
        (void)text;
        (void)seconds;
    }
};

}  // namespace store
