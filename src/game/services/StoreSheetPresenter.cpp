/*
 * Builds the store's sign-in, real-name and notice sheets from templates, wires their buttons and
 * hands the player's answer back through callbacks. A sheet's state is shared and holds an
 * answered flag next to the callbacks; button listeners keep just a weak reference to it, so a
 * late press after the state is gone does nothing. Opening a sheet while one of its kind is
 * unanswered settles the older one first: sign-in is cancelled, real-name is closed, and a notice
 * passes its OK callback on to its successor. Texts arrive as phrase trees and are resolved
 * through the language tables before display.
 */
#include "game/services/StoreSheetPresenter.h"

#include <utility>

#include "engine/Log.h"
#include "engine/assets/Template.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/language/LanguageExtension.h"
#include "game/language/LanguageManager.h"
#include "game/language/LanguageText.h"
#include "game/ui/KeyboardNavigation.h"
#include "game/ui/UISystem.h"
#include "store/AccountName.h"

namespace game {

namespace {

// Null covers both a missing object and an object without a Button; the log line names the sheet
// and path, and the caller decides how to go on. `root` must not be null.
engine::Button* FindButton(engine::GameObject* root, const char* path) {
    engine::GameObject* object = root->Find(path);
    auto* button = object ? object->GetComponent<engine::Button>() : nullptr;
    if (!button) engine::Log::Error(std::string("store sheet \"") + root->Name() + "\": no button \"" + path + "\"");
    return button;
}

// UTF-8 characters of `text`: every byte that does not continue a sequence starts one.
size_t CodePoints(const std::string& text) {
    // For "登录" the six bytes hold two lead bytes (0xE7, 0xE5) and four of the form 10xxxxxx, so
    // the result is 2.
    size_t n = 0;
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n;
}

// The age sheet shows one step at a time: the question, or its confirmation, which fits its
// own text and so is shorter than the question it stands in for.
void ShowAgeStep(engine::GameObject* sheet, bool confirming) {
    // Only direct children are switched, so whatever sits inside Confirm follows its parent.
    // Backdrop is left alone because both steps stand on it.
    for (engine::GameObject* child : sheet->Children()) {
        if (child->Name() == "Backdrop") continue;
        child->SetActive(child->Name() == "Confirm" ? confirming : !confirming);
    }
}

// Logs nothing when the field is missing; ShowSignIn reports that itself while building the sheet.
engine::InputField* NameField(engine::GameObject* root) {
    engine::GameObject* object = root->Find("Name");
    return object ? object->GetComponent<engine::InputField>() : nullptr;
}

}  // namespace

// Resolves one node recursively. A Literal is returned untouched, without a language lookup; a
// List joins its resolved arguments with a separator that is itself looked up, so A, B, C with ",
// " gives "A, B, C"; a Phrase leaves the switch and becomes a format string.
std::string StoreSheetPresenter::Phrase(const store::SheetText& text) {
    using Kind = store::SheetText::Kind;
    switch (text.kind) {
        case Kind::Literal: return text.key;
        case Kind::List: {
            const std::string separator = LanguageManager::GetLanguageText(text.key);
            std::string out;
            for (size_t i = 0; i < text.args.size(); ++i) out += (i ? separator : std::string()) + Phrase(text.args[i]);
            return out;
        }
        case Kind::Phrase: break;
    }
    // Arguments are resolved before formatting, so a phrase may contain lists or further phrases
    // to any depth.
    std::vector<std::string> args;
    args.reserve(text.args.size());
    for (const store::SheetText& arg : text.args) args.push_back(Phrase(arg));
    return LanguageExtension::Format(LanguageManager::GetLanguageText(text.key), args);
}

// Joins sentences with a space only where the script needs one, judged by the last byte so far.
// "Done." followed by "Next" gives "Done. Next", while "好。" ends in byte 0x82, outside ASCII, and
// the next sentence follows directly.
std::string StoreSheetPresenter::Phrase(const std::vector<store::SheetText>& sentences) {
    auto isSpace = [](char c) { return c == ' ' || c == '\n' || c == '\t'; };
    std::string out;
    for (const store::SheetText& sentence : sentences) {
        std::string next = Phrase(sentence);
        // Skipping empty sentences avoids doubled spaces and also keeps next.front() below valid.
        if (next.empty()) continue;
        const unsigned char last = out.empty() ? 0 : static_cast<unsigned char>(out.back());
        if (last != 0 && last < 0x80 && !isSpace(out.back()) && !isSpace(next.front())) out += ' ';
        out += next;
    }
    return out;
}

// Removes the sheets without calling any pending callback: a caller still waiting for an answer
// gets none once the presenter is destroyed.
StoreSheetPresenter::~StoreSheetPresenter() {
    if (_signIn) engine::GameObject::Destroy(_signIn->root.Get());
    if (_realName) engine::GameObject::Destroy(_realName->root.Get());
    if (_notice) engine::GameObject::Destroy(_notice->root.Get());
}

// ---- sign-in --------------------------------------------------------------------------

void StoreSheetPresenter::ShowSignIn(std::function<void(std::string name)> onSignIn, std::function<void()> onCancel) {
    // The older request gets its onCancel before the new state exists, so each caller is answered
    // in turn.
    if (_signIn && !_signIn->answered) CancelSignIn(_signIn);
    auto state = std::make_shared<SignInState>();
    state->onSignIn = std::move(onSignIn);
    state->onCancel = std::move(onCancel);
    _signIn = state;

    engine::TemplateResult built = engine::TemplateCache::Instantiate(kSignInTemplate);
    engine::GameObject* root = built.object;
    engine::InputField* field = root ? NameField(root) : nullptr;
    engine::Button* signIn = root ? FindButton(root, "SignInBtn") : nullptr;
    engine::Button* cancel = root ? FindButton(root, "CancelBtn") : nullptr;
    // A sheet lacking any of these parts could not be answered, so the request counts as cancelled
    // and onCancel runs before ShowSignIn returns. state->root is still unset here, which is why
    // the object is destroyed directly.
    if (!root || !field || !signIn || !cancel) {
        if (root && !field) engine::Log::Error("store sheet \"SignInSheet\": no input field \"Name\"");
        engine::GameObject::Destroy(root);
        CancelSignIn(state);
        return;
    }
    state->root = root;
    LanguageText::Localize(root);
    KeyboardNavigation::MarkDefault(signIn->gameObject());
    // The field shows how much of its limit is used, and the end of a name longer than
    // itself (the front scrolls out under its mask) rather than running past its border.
    auto follow = [root = engine::ObjectRef(root), field](const std::string& text) {
        // `field` is a raw pointer into the sheet, so this check must come before any use of it.
        engine::GameObject* sheet = root.Get();
        if (!sheet) return;
        if (engine::GameObject* count = sheet->Find("Name/Count"))
            if (auto* label = count->GetComponent<engine::Text>()) {
                const size_t used = CodePoints(text);
                // A limit of 0 or less never counts as full. With a limit of 16, the sixteenth
                // character turns the "16/16" counter red.
                const bool full = field->characterLimit > 0 && used >= static_cast<size_t>(field->characterLimit);
                label->SetText(std::to_string(used) + "/" + std::to_string(field->characterLimit));
                label->SetColor(full ? engine::Color::Hex(0xC0392B) : engine::Color::Hex(0xA0A0A8));
            }
        if (auto* shown = field->textComponent) {
            auto* rect = shown->gameObject()->rectTransform();
            const float room = rect ? rect->Width() : 0;
            // A text 300 wide in a room of 260 is aligned right and shows its end; at 260 or less
            // it stays left.
            shown->alignment =
                shown->PreferredSize().x > room ? engine::TextAlign::MiddleRight : engine::TextAlign::MiddleLeft;
        }
    };
    field->onValueChanged.AddListener(follow);
    // The listener hears only later changes, so the counter and alignment are set once by hand for
    // the opening text.
    follow(field->GetText());
    // The sheet asks for a name: the player can type it at once.
    field->ActivateInputField();
    std::weak_ptr<SignInState> weak = state;
    signIn->onClick.AddListener([weak] {
        if (auto s = weak.lock()) SubmitSignIn(s);
    });
    // Submitting from the field and pressing the button share one path; the answered flag turns
    // whichever comes second into a no-op.
    field->onSubmit.AddListener([weak](const std::string&) {
        if (auto s = weak.lock()) SubmitSignIn(s);
    });
    cancel->onClick.AddListener([weak] {
        if (auto s = weak.lock()) CancelSignIn(s);
    });
}

// Reads the name before the sheet is destroyed. A refused name leaves the state unanswered, so the
// player can correct it and submit again.
void StoreSheetPresenter::SubmitSignIn(const std::shared_ptr<SignInState>& state) {
    engine::GameObject* root = state->root.Get();
    if (state->answered || !root) return;
    engine::InputField* field = NameField(root);
    std::string typed = field ? field->GetText() : std::string();
    // Refused names stay on the sheet with the reason, as the store's own dialog would.
    store::AccountNameCheck check = store::CheckAccountName(typed);
    if (!check.name) {
        if (engine::GameObject* error = root->Find("Error")) {
            if (auto* text = error->GetComponent<engine::Text>()) text->SetText(Phrase(check.reason));
            error->SetActive(true);
        }
        return;
    }
    // Marked answered before the callback runs, and the callback is moved out first, so it may
    // open another sheet or release this state without being called twice.
    state->answered = true;
    engine::GameObject::Destroy(root);
    auto callback = std::move(state->onSignIn);
    state->onCancel = nullptr;
    if (callback) callback(std::move(typed));
}

void StoreSheetPresenter::CancelSignIn(const std::shared_ptr<SignInState>& state) {
    if (state->answered) return;
    state->answered = true;
    engine::GameObject::Destroy(state->root.Get());
    auto callback = std::move(state->onCancel);
    state->onSignIn = nullptr;
    if (callback) callback();
}

// ---- real name ------------------------------------------------------------------------

void StoreSheetPresenter::ShowRealName(std::function<void(store::RealNameChoice)> onChoice) {
    if (_realName && !_realName->answered) Choose(_realName, store::RealNameChoice::Close);
    auto state = std::make_shared<RealNameState>();
    state->onChoice = std::move(onChoice);
    _realName = state;

    engine::TemplateResult built = engine::TemplateCache::Instantiate(kRealNameTemplate);
    engine::GameObject* root = built.object;
    engine::Button* adult = root ? FindButton(root, "AdultBtn") : nullptr;
    engine::Button* minor = root ? FindButton(root, "MinorBtn") : nullptr;
    engine::Button* close = root ? FindButton(root, "CloseBtn") : nullptr;
    if (!root || !adult || !minor || !close) {
        // Unlike a broken sign-in sheet, this one does not call onChoice: the state is only marked
        // answered, so a later ShowRealName will not send Close for it.
        engine::Log::Error("store: the real-name sheet cannot be shown; the verification stays pending");
        engine::GameObject::Destroy(root);
        state->answered = true;
        return;
    }
    state->root = root;
    LanguageText::Localize(root);
    std::weak_ptr<RealNameState> weak = state;
    auto bind = [weak](engine::Button* button, store::RealNameChoice choice) {
        button->onClick.AddListener([weak, choice] {
            if (auto s = weak.lock()) Choose(s, choice);
        });
    };
    // Bound ahead of the Confirm lookup so that closing works with or without the second step.
    bind(close, store::RealNameChoice::Close);
    // A mis-tap here decides every later start of the account: the age is asked twice.
    engine::GameObject* confirm = root->Find("Confirm");
    engine::Button* confirmBtn = confirm ? FindButton(confirm, "ConfirmBtn") : nullptr;
    engine::Button* backBtn = confirm ? FindButton(confirm, "BackBtn") : nullptr;
    if (!confirmBtn || !backBtn) {
        engine::Log::Error("store sheet \"RealNameSheet\": no \"Confirm\" step; the choice is taken as pressed");
        bind(adult, store::RealNameChoice::Adult);
        bind(minor, store::RealNameChoice::Minor);
        return;
    }
    KeyboardNavigation::MarkDefault(confirmBtn->gameObject());
    // Pressing an age button answers nothing yet; it records the choice in `pending` and turns the
    // sheet to its confirmation.
    auto ask = [weak](store::RealNameChoice choice) {
        auto s = weak.lock();
        engine::GameObject* sheet = s ? s->root.Get() : nullptr;
        if (!sheet || s->answered) return;
        s->pending = choice;
        engine::GameObject* step = sheet->Find("Confirm");
        // The first letter tells the two texts apart: for Adult, "AdultText" compares true with
        // true and shows, "MinorText" true with false and hides.
        for (const char* path : {"AdultText", "MinorText"})
            if (engine::GameObject* text = step->Find(path))
                text->SetActive((choice == store::RealNameChoice::Adult) == (path[0] == 'A'));
        ShowAgeStep(sheet, true);
    };
    adult->onClick.AddListener([ask] { ask(store::RealNameChoice::Adult); });
    minor->onClick.AddListener([ask] { ask(store::RealNameChoice::Minor); });
    // Acts only on a recorded choice, and Back clears it, so a confirmation can never send an age
    // the player has withdrawn.
    confirmBtn->onClick.AddListener([weak] {
        if (auto s = weak.lock(); s && s->pending) Choose(s, *s->pending);
    });
    backBtn->onClick.AddListener([weak] {
        auto s = weak.lock();
        engine::GameObject* sheet = s ? s->root.Get() : nullptr;
        if (!sheet || s->answered) return;
        s->pending.reset();
        ShowAgeStep(sheet, false);
    });
}

// The single exit for close, direct and confirmed choices; the first one wins and later presses
// return early.
void StoreSheetPresenter::Choose(const std::shared_ptr<RealNameState>& state, store::RealNameChoice choice) {
    if (state->answered) return;
    state->answered = true;
    engine::GameObject::Destroy(state->root.Get());
    auto callback = std::move(state->onChoice);
    if (callback) callback(choice);
}

// ---- notice ---------------------------------------------------------------------------

void StoreSheetPresenter::ShowNotice(std::string title, std::string message, std::function<void()> onClose) {
    // Title and message are language keys here, looked up without arguments, whereas
    // ShowNoticeParts composes them from phrase trees.
    ShowNoticeTexts(LanguageManager::GetLanguageText(title), LanguageManager::GetLanguageText(message),
                    std::move(onClose));
}

void StoreSheetPresenter::ShowNoticeParts(const store::SheetNotice& notice, std::function<void()> onClose) {
    ShowNoticeTexts(Phrase(notice.title), Phrase(notice.sentences), std::move(onClose));
}

void StoreSheetPresenter::ShowLimitNotice(const store::SheetNotice& notice, std::function<void()> onClose,
                                          std::function<void()> onSwitchAccount) {
    ShowNoticeTexts(Phrase(notice.title), Phrase(notice.sentences), std::move(onClose), std::move(onSwitchAccount));
}

// Without a UISystem the toast is not shown, only logged in its plain form.
void StoreSheetPresenter::ShowToast(const store::SheetText& text, float seconds) {
    if (UISystem* ui = UISystem::Ins()) ui->ShowTips(Phrase(text), seconds);
    else engine::Log::Warning("store: no tips panel for \"" + text.Plain() + "\"");
}

void StoreSheetPresenter::ShowNoticeTexts(const std::string& title, const std::string& message,
                                          std::function<void()> onClose, std::function<void()> onSwitch) {
    auto state = std::make_shared<NoticeState>();
    state->onClose = std::move(onClose);
    state->onSwitch = std::move(onSwitch);
    if (_notice && !_notice->answered) {
        // The open notice gives way without answering; its OK rides on this one's answer,
        // whichever button gives it.
        _notice->answered = true;
        engine::GameObject::Destroy(_notice->root.Get());
        // Shared because both the OK and the switch closure of the new notice refer to it; only
        // one of them runs. Chains nest: with notices A, B and C opened in turn, C's OK runs A's,
        // B's, then its own. The older notice's switch action is not carried over.
        auto older = std::make_shared<std::function<void()>>(std::move(_notice->onClose));
        auto chain = [older](std::function<void()> newer) {
            return [older, newer = std::move(newer)] {
                if (*older) (*older)();
                if (newer) newer();
            };
        };
        state->onClose = chain(std::move(state->onClose));
        // Wrapped only when present: a wrapped empty callback would count as set and bring up the
        // second button below.
        if (state->onSwitch) state->onSwitch = chain(std::move(state->onSwitch));
    }
    _notice = state;

    engine::TemplateResult built = engine::TemplateCache::Instantiate(kNoticeTemplate);
    engine::GameObject* root = built.object;
    engine::Button* ok = root ? FindButton(root, "OkBtn") : nullptr;
    if (!root || !ok) {
        engine::Log::Error("store: the notice \"" + title + "\" cannot be shown; it is answered at once");
        engine::GameObject::Destroy(root);
        // Runs the onClose chain before returning, so a caller waiting on the notice, or on an
        // older one it replaced, is not left hanging.
        CloseNotice(state);
        return;
    }
    state->root = root;
    // Title and message are filled below, already phrased.
    LanguageText::Localize(root, {root->Find("Title"), root->Find("Message")});
    // A missing label is only logged, since the notice can still be closed without it.
    auto setText = [root](const char* path, const std::string& text) {
        engine::GameObject* object = root->Find(path);
        auto* label = object ? object->GetComponent<engine::Text>() : nullptr;
        if (label) {
            label->SetText(text);
        } else {
            engine::Log::Error(std::string("store sheet \"NoticeSheet\": no text \"") + path + "\"");
        }
    };
    setText("Title", title);
    setText("Message", message);
    KeyboardNavigation::MarkDefault(ok->gameObject());
    std::weak_ptr<NoticeState> weak = state;
    ok->onClick.AddListener([weak] {
        if (auto s = weak.lock()) CloseNotice(s);
    });
    if (!state->onSwitch) return;
    engine::GameObject* switchObject = root->Find("SwitchBtn");
    // Checked before OK is moved and resized, so a notice without this button keeps the template's
    // layout.
    auto* switchBtn = switchObject ? switchObject->GetComponent<engine::Button>() : nullptr;
    if (!switchBtn) {
        engine::Log::Error("store sheet \"NoticeSheet\": no button \"SwitchBtn\"; only OK is offered");
        return;
    }
    // OK and "switch account" side by side, OK on the right where the eye ends.
    if (auto* rect = ok->gameObject()->rectTransform()) {
        rect->SetAnchoredPosition({195, rect->AnchoredPosition().y});
        rect->SetSizeDelta({370, rect->SizeDelta().y});
    }
    switchObject->SetActive(true);
    switchBtn->onClick.AddListener([weak] {
        if (auto s = weak.lock()) CloseNotice(s, true);
    });
}

// Exactly one callback runs per notice. A switch request without a switch action falls back to
// onClose, and both are moved out first so the state holds neither while the callback runs.
void StoreSheetPresenter::CloseNotice(const std::shared_ptr<NoticeState>& state, bool switchAccount) {
    if (state->answered) return;
    state->answered = true;
    engine::GameObject::Destroy(state->root.Get());
    auto close = std::move(state->onClose);
    auto switcher = std::move(state->onSwitch);
    if (switchAccount && switcher) {
        switcher();
    } else if (close) {
        close();
    }
}

}  // namespace game
