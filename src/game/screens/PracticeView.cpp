/*
 * Binds the practice line, session chooser and focus mode to nodes found by name; InitProperties
 * must run first, as it fills the pointers the other methods use. Timed sessions and long presses
 * run as tasks under one owner, each holding the generation number it started with. Raising the
 * counter makes an older task finish at its next wake without acting. Starting, stopping and
 * ending a session all finish with Refresh, which rebuilds the line from the stored counts and the
 * session state. Focus mode works through canvas group alpha and input flags.
 */
#include "game/screens/PracticeView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/assets/Template.h"
#include "engine/scene/Canvas.h"
#include "engine/scene/Transform.h"
#include "game/audio/AudioHelper.h"
#include "game/language/LanguageExtension.h"
#include "game/language/LanguageText.h"
#include "game/rules/Practice.h"
#include "game/rules/PrayerBeadsInterface.h"
#include "game/ui/UIButtonComp.h"
#include "game/ui/UIEventListeners.h"
#include "game/ui/UIImageComp.h"
#include "game/ui/UISystem.h"
#include "game/ui/UITextComp.h"
#include "tween/TweenManager.h"

namespace game {

namespace {

constexpr float kTipSeconds = 2;

// The view's own parts that focus mode fades out, and the game panel's children it keeps.
const char* const kFocusHidden[] = {"Count", "NewRoundBtn", "SessionBtn", "FocusBtn", "Goal", "StatsBtn"};
// This view is kept as a whole because its shade, large count and catcher are needed in focus
// mode; its other parts are faded one by one from the list above.
const char* const kFocusKept[] = {"Ring", "PracticeView", "SettingPanel", "UIHudTextItem", "SessionCard"};

void ShowTip(const std::string& text) {
    if (auto* ui = UISystem::Ins()) ui->ShowTips(text, kTipSeconds);
}

}  // namespace

engine::GameObject* PracticeView::Build(engine::GameObject* gamePanelNode) {
    if (!gamePanelNode) return nullptr;
    // A second call returns the existing view instead of building another.
    if (auto* own = gamePanelNode->Find("PracticeView")) return own;
    engine::TemplateResult made = engine::TemplateCache::Instantiate(kTemplatePath, gamePanelNode);
    if (!made.object) return nullptr;
    // The name is what the lookup above and the kept list of focus mode go by.
    made.object->SetName("PracticeView");
    // Under the ring, so that focus mode's shade dims what is behind the ring only.
    const auto children = gamePanelNode->Children();
    // Taking the ring's index pushes the ring one place up: Back, Ring, View becomes Back, View,
    // Ring.
    for (size_t i = 0; i < children.size(); ++i)
        if (children[i]->Name() == "Ring") made.object->SetSiblingIndex(static_cast<int>(i));
    return made.object;
}

void PracticeView::InitProperties() {
    LanguageText::Localize(node());
    _count = AddTextComp("Count");
    // Parts checked before binding are optional; their pointers stay null and Refresh tests them.
    if (FindNode("FocusCount")) _focusCount = AddTextComp("FocusCount");
    if (FindNode("Goal/Fill")) _goalFill = AddImageComp("Goal/Fill");
    if (FindNode("Goal/Text")) _goalText = AddTextComp("Goal/Text");
    AddButtonComp("NewRoundBtn", [this] {
        if (_onNewRound) _onNewRound();
    });
    if (FindNode("SessionBtn"))
        AddButtonComp("SessionBtn", [this] {
            OpenSessionCard();
            AudioHelper::PlaySoundEffectAudio("Click");
        });
    if (FindNode("FocusBtn"))
        AddButtonComp("FocusBtn", [this] {
            EnterFocus();
            AudioHelper::PlaySoundEffectAudio("Click");
        });
    // The chooser sits over the whole panel (this view lies under the ring): it moves to the
    // panel's top and is found through _card from then on.
    _card = FindNode("SessionCard");
    if (_card && node() && node()->Parent()) _card->SetParent(node()->Parent(), false);
    // Binds by node, not by path, since the card is no longer under this view. A missing card or
    // button is passed over.
    auto cardButton = [this](const std::string& path, std::function<void()> action) {
        if (auto* target = _card ? _card->Find(path) : nullptr) AddButtonComp(target, std::move(action));
    };
    // The node names carry the number, such as "TimedRow/M5", so a new length in the list needs a
    // matching button in the template.
    for (int minutes : kSessionMinutes)
        cardButton("TimedRow/M" + std::to_string(minutes), [this, minutes] {
            StartTimedSession(minutes);
            AudioHelper::PlaySoundEffectAudio("Click");
        });
    for (int rounds = 1; rounds <= kMaxSessionRounds; ++rounds)
        cardButton("RoundsRow/R" + std::to_string(rounds), [this, rounds] {
            StartRoundsSession(rounds);
            AudioHelper::PlaySoundEffectAudio("Click");
        });
    // Remembers the template's geometry once. OpenSessionCard resizes the card and must start from
    // these values each time, or the changes would add up.
    if (engine::GameObject* card = _card ? _card->Find("Card") : nullptr) {
        if (auto* rect = card->rectTransform()) {
            _cardPos = rect->AnchoredPosition();
            _cardSize = rect->SizeDelta();
        }
    }
    cardButton("StopBtn", [this] {
        StopSession();
        CloseSessionCard();
        AudioHelper::PlaySoundEffectAudio("Click");
    });
    cardButton("CloseBtn", [this] {
        CloseSessionCard();
        AudioHelper::PlaySoundEffectAudio("Click");
    });
    if (auto* catcher = FindNode("FocusCatcher")) {
        // The release handler is the first of the two, the press handler the second.
        UIUpDownListener::Get(
            catcher, [this] { OnCatcherUp(); }, [this] { OnCatcherDown(); });
        catcher->SetActive(false);
    }
    if (auto* shade = FindNode("FocusShade")) shade->SetActive(false);
    if (auto* big = FindNode("FocusCount")) big->SetActive(false);
    if (_card) _card->SetActive(false);

    if (FindNode("StatsBtn"))
        AddButtonComp("StatsBtn", [this] {
            if (_onStats) _onStats();
            AudioHelper::PlaySoundEffectAudio("Click");
        });
}

void PracticeView::Destroy() {
    // The tasks use this object's members, so they are cancelled before the base class tears the
    // view down.
    _owner.CancelAll();
    UIBaseView::Destroy();
}

// ---------------------------------------------------------------------------------------
// The line and the goal ring

std::string PracticeView::CountText(int braceletIndex) {
    // Rounds counts the closed ones, so + 1 names the round in progress: after one closed round
    // the line says the second.
    return LanguageExtension::ToLanguage("今日 {0} · 第 {1} 圈 · {2}/{3}",
                                         std::to_string(PracticeInterface::TodayAll()),
                                         std::to_string(PracticeInterface::Rounds(braceletIndex) + 1),
                                         std::to_string(PracticeInterface::RoundBeads(braceletIndex)),
                                         std::to_string(PracticeInterface::RoundLength(braceletIndex)));
}

std::string PracticeView::SessionText() const {
    switch (_session) {
        case SessionKind::Timed: {
            // Rounded up, so the clock reads 0:00 only when the time is over: 59.2 s left shows
            // 1:00 and 0.3 s shows 0:01.
            const int left = static_cast<int>(std::ceil(SessionSecondsLeft()));
            char clock[16];
            std::snprintf(clock, sizeof clock, "%d:%02d", left / 60, left % 60);
            return LanguageExtension::ToLanguage("剩余 {0}", std::string(clock));
        }
        case SessionKind::Rounds:
            // English says "1 round", so the one has a phrase of its own.
            return SessionRoundsLeft() == 1
                       ? LanguageExtension::ToLanguage("还有 1 圈")
                       : LanguageExtension::ToLanguage("还有 {0} 圈", std::to_string(SessionRoundsLeft()));
        case SessionKind::None: break;
    }
    return {};
}

void PracticeView::Refresh() {
    const int index = PrayerBeadsInterface::GetBraceletIndex();
    if (_count) {
        std::string line = CountText(index);
        if (_session != SessionKind::None) line += " · " + SessionText();
        _count->SetText(line);
    }
    if (_focusCount)
        _focusCount->SetText(std::to_string(PracticeInterface::RoundBeads(index)) + " / " +
                             std::to_string(PracticeInterface::RoundLength(index)));
    const int goal = PracticeInterface::DailyGoal();
    if (auto* ring = FindNode("Goal")) ring->SetActive(goal > 0);
    // Without a goal there is nothing to divide by below.
    if (goal <= 0) return;
    const int today = PracticeInterface::TodayAll();
    // Beads beyond the goal keep the ring at full.
    if (_goalFill) _goalFill->SetFillAmount(std::min(1.f, static_cast<float>(today) / static_cast<float>(goal)));
    // Rounds down, so 107 of 108 shows 99% and 100% means the goal is reached. The long long
    // factor keeps the product from overflowing an int.
    if (_goalText) _goalText->SetText(std::to_string(std::min(100, static_cast<int>(today * 100LL / goal))) + "%");
}

// ---------------------------------------------------------------------------------------
// Sessions

void PracticeView::OpenSessionCard() {
    if (!_card) return;
    _card->SetActive(true);
    // Brought to the front on each opening, in case another child of the panel was placed over it
    // meanwhile.
    _card->SetAsLastSibling();
    const bool running = _session != SessionKind::None;
    engine::GameObject* stop = _card->Find("StopBtn");
    if (stop) stop->SetActive(running);
    // Without a session to stop, the card ends under the rounds row, as far below it as it
    // ends below the stop button, rather than keeping the button's place empty.
    engine::GameObject* card = _card->Find("Card");
    engine::GameObject* rounds = _card->Find("RoundsRow");
    auto* cardRect = card ? card->rectTransform() : nullptr;
    auto* stopRect = stop ? stop->rectTransform() : nullptr;
    auto* roundsRect = rounds ? rounds->rectTransform() : nullptr;
    // If a part is missing, the card keeps the size it has.
    if (!cardRect || !stopRect || !roundsRect || _cardSize.y <= 0) return;
    // The top edge stays fixed and only the bottom moves. The sums compare anchored positions of
    // siblings, so card, row and button need the same anchors and centred pivots.
    const float top = _cardPos.y + _cardSize.y / 2;
    float bottom = _cardPos.y - _cardSize.y / 2;
    if (!running) {
        // Example: a card at y 0, 600 high, has its bottom at -300. A stop button at -240, 60
        // high, ends at -270, so the margin is 30. A rounds row at -120, 80 high, ends at -160,
        // which puts the new bottom at -190: height 490, centre 55.
        const float margin = (stopRect->AnchoredPosition().y - stopRect->SizeDelta().y / 2) - bottom;
        bottom = roundsRect->AnchoredPosition().y - roundsRect->SizeDelta().y / 2 - margin;
    }
    cardRect->SetAnchoredPosition({_cardPos.x, (top + bottom) / 2});
    cardRect->SetSizeDelta({_cardSize.x, top - bottom});
}

bool PracticeView::IsSessionCardOpen() const { return _card && _card->ActiveSelf(); }

void PracticeView::CloseSessionCard() {
    if (_card) _card->SetActive(false);
}

void PracticeView::StartTimedSession(int minutes) {
    _session = SessionKind::Timed;
    _sessionEnd = engine::Time::Now() + minutes * 60.0;
    // The kind and end time are set first because the task's loop tests them. The raised
    // generation retires the task of an earlier timed session.
    tasks::Start(TimedSessionTask(++_sessionGeneration), _owner);
    CloseSessionCard();
    ShowTip(LanguageExtension::ToLanguage("开始 {0} 分钟练习", std::to_string(minutes)));
    Refresh();
}

void PracticeView::StartRoundsSession(int rounds) {
    _session = SessionKind::Rounds;
    ++_sessionGeneration;  // a timed session still waiting ends without its bell
    // Forces the target into range: 0 becomes 1 and 12 becomes 9.
    _sessionRounds = std::clamp(rounds, 1, kMaxSessionRounds);
    _sessionRoundsDone = 0;
    CloseSessionCard();
    ShowTip(LanguageExtension::ToLanguage("开始 {0} 圈练习", std::to_string(_sessionRounds)));
    Refresh();
}

void PracticeView::StopSession() {
    _session = SessionKind::None;
    // A timed task still waiting finds another number when it wakes and ends without the bell.
    ++_sessionGeneration;
    Refresh();
}

void PracticeView::OnRoundClosed() {
    if (_session != SessionKind::Rounds) return;
    // With a target of 3, the third closed round ends the session. Before that the line is not
    // redrawn here; the caller's Refresh does it.
    if (++_sessionRoundsDone >= _sessionRounds) EndSession();
}

double PracticeView::SessionSecondsLeft() const {
    // Never negative, so a late frame reads as 0 and the task ends the session.
    return _session == SessionKind::Timed ? std::max(0.0, _sessionEnd - engine::Time::Now()) : 0.0;
}

void PracticeView::EndSession() {
    // Cleared before the closing Refresh, so the line drops its session part.
    _session = SessionKind::None;
    ++_sessionGeneration;
    AudioHelper::PlayEffectAudio(kBellSound, false, 0);
    engine::Log::Info("practice session complete: the bell");
    ShowTip("本次练习完成");
    Refresh();
}

tasks::Task<> PracticeView::TimedSessionTask(uint64_t generation) {
    // Once a second of game time, so the line counts down; the last wait ends on the dot.
    while (generation == _sessionGeneration && _session == SessionKind::Timed) {
        const double left = SessionSecondsLeft();
        if (left <= 0) {
            EndSession();
            co_return;
        }
        // Waits out the fraction first, then whole seconds: 299.4 s left waits 0.4 s, then 1 s at
        // a time, so redraws fall where the clock changes. A remainder within 1e-9 counts as none,
        // which avoids a near-zero wait.
        const double step = std::fmod(left, 1.0) > 1e-9 ? std::fmod(left, 1.0) : 1.0;
        co_await tasks::Delay(step * 1000);
        // The session may have been stopped or replaced during the wait; then this task draws
        // nothing and the loop condition ends it.
        if (generation == _sessionGeneration) Refresh();
    }
}

// ---------------------------------------------------------------------------------------
// Focus mode

void PracticeView::Fade(engine::GameObject* target, float to) {
    // Callers pass lookup results directly, so a missing node is accepted.
    if (!target) return;
    auto* group = target->GetOrAddComponent<engine::CanvasGroup>();
    // Input switches when the fade starts, not when it ends: a part fading out ignores presses at
    // once, and one fading in takes them at once.
    group->blocksRaycasts = to > 0;
    group->interactable = to > 0;
    engine::ObjectRef ref(target);
    // Starts from the current alpha, so turning back halfway continues from there without a jump.
    // Both directions use the same key for a target.
    tween::TweenManager::To(group->alpha, to, kFadeSeconds,
                            [ref](float a) {
                                if (auto* o = ref.Get())
                                    if (auto* g = o->GetComponent<engine::CanvasGroup>()) g->alpha = a;
                            },
                            {target, 0x466f63});
}

void PracticeView::EnterFocus() {
    if (_focus || !node()) return;
    _focus = true;
    // The card is on the kept list and would otherwise stay open over the focus view.
    CloseSessionCard();
    if (engine::GameObject* panel = node()->Parent()) {
        for (engine::GameObject* child : panel->Children()) {
            const std::string& name = child->Name();
            if (std::none_of(std::begin(kFocusKept), std::end(kFocusKept),
                             [&name](const char* kept) { return name == kept; }))
                Fade(child, 0);
        }
    }
    for (const char* part : kFocusHidden) Fade(FindNode(part), 0);
    if (auto* shade = FindNode("FocusShade")) {
        shade->SetActive(true);
        // Leaving focus mode only deactivates the shade and keeps its last alpha, so it is reset
        // here for the fade to start from clear. The large count below needs the same.
        shade->GetOrAddComponent<engine::CanvasGroup>()->alpha = 0;
        Fade(shade, kShadeAlpha);
        // Must follow Fade, which turns raycast blocking on for any target alpha above 0; the
        // shade is only to be seen, not pressed.
        shade->GetComponent<engine::CanvasGroup>()->blocksRaycasts = false;
    }
    if (auto* big = FindNode("FocusCount")) {
        big->SetActive(true);
        big->GetOrAddComponent<engine::CanvasGroup>()->alpha = 0;
        Fade(big, 1);
    }
    if (auto* catcher = FindNode("FocusCatcher")) catcher->SetActive(true);
    Refresh();
}

void PracticeView::ExitFocus() {
    if (!_focus || !node()) return;
    _focus = false;
    // Ends the press in progress, so the release that follows a long press is ignored by
    // OnCatcherUp.
    _pressHeld = false;
    if (engine::GameObject* panel = node()->Parent()) {
        // Goes by alpha, not by name: siblings with a group below full alpha are brought back,
        // including those still fading out.
        for (engine::GameObject* child : panel->Children())
            if (auto* group = child->GetComponent<engine::CanvasGroup>(); group && child != node() && group->alpha < 1)
                Fade(child, 1);
    }
    for (const char* part : kFocusHidden) Fade(FindNode(part), 1);
    if (auto* shade = FindNode("FocusShade")) shade->SetActive(false);
    if (auto* big = FindNode("FocusCount")) big->SetActive(false);
    if (auto* catcher = FindNode("FocusCatcher")) catcher->SetActive(false);
}

void PracticeView::OnCatcherDown() {
    _pressHeld = true;
    _pressWasLong = false;
    tasks::Start(LongPressTask(++_pressGeneration), _owner);
}

void PracticeView::OnCatcherUp() {
    // After a long press the flag is already cleared, so letting go does not count as a tap.
    if (!_pressHeld) return;
    _pressHeld = false;
    // Retires the waiting long-press task of this press.
    ++_pressGeneration;
    if (!_pressWasLong && _focus && _onFocusTap) _onFocusTap();
}

tasks::Task<> PracticeView::LongPressTask(uint64_t press) {
    co_await tasks::Delay(kLongPressMilliseconds);
    // Example: a press takes number 1, its release at 300 ms makes it 2, and a new press at 500 ms
    // makes it 3. The first task wakes at 800 ms, sees 3 and ends, so two short presses never add
    // up to a long one.
    if (press != _pressGeneration || !_pressHeld) co_return;
    _pressWasLong = true;
    ExitFocus();
}

}  // namespace game
