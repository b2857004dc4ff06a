// SettingPanel: the settings view inside the game panel (its child "SettingPanel").
//
// Three switches drawn as two-state sliders ("Music", "SoundEffect", "Vibrate"; above 0.5
// counts as on, only 0 or 1 is written) that change only through the click areas
// "ClickMusic", "ClickEffect", "ClickVibrate" covering their rows; each flip stores the
// switch in the data store (MusicToggle, AudioToggle, Vibrate), plays "Click", then mutes
// or unmutes music / effects. "LanguageRow/ChineseBtn" and "LanguageRow/EnglishBtn"
// switch the interface language. "BackBtn" logs out (the save is written first when an
// account's load has completed), "QuitBtn" quits (the application's quit hook saves),
// "CloseBtn" hides the view. "SaveLine" tells how the latest save went in this run (a
// failure with its reason, and that the next save moment tries again). "RoundRow" and
// "GoalRow" choose the current bracelet's round length and the daily goal.
//
// The game panel owns the view: it builds it with Build(gamePanelNode) (the node of the
// panel's own "SettingPanel" child, or a new one from the template "Prefab/UI/Main/
// SettingPanel" placed under the panel, inactive), binds it with AddComp<SettingPanel>,
// and shows it with Show() from its settings button. The view hears the logout event
// while enabled (with the game panel): it then opens the login panel, closes the game
// panel and hides itself. Main thread only.
#pragma once

#include <functional>
#include <string>

#include "engine/scene/GameObject.h"
#include "game/ui/UIPanel.h"

namespace engine {
struct PointerEventData;
}

namespace game {

class UISliderComp;
class UIImageComp;
class UITextComp;

class SettingPanel : public UIBaseView {
public:
    static constexpr const char* kTemplatePath = "Prefab/UI/Main/SettingPanel";

    // The view's node under `gamePanelNode`: its child "SettingPanel" when the panel's
    // template has one, else a new inactive instance of the template (null when it cannot
    // be built; the error is logged).
    static engine::GameObject* Build(engine::GameObject* gamePanelNode);

    void InitProperties() override;
    void RegisterEvents() override;
    void UnregisterEvents() override;

    // Activates the view and loads the switches (what the settings button does).
    void Show();
    void Setting();

    void OnClickMusic(engine::PointerEventData& eventData);
    void OnClickSoundEffect(engine::PointerEventData& eventData);
    void OnClickClickVibrate(engine::PointerEventData& eventData);
    void SetToggle(int id, int value);
    void OnClickBackBtn();
    void OnLogoutEvent();
    void OnClickQuitBtn();
    void OnClickCloseBtn();
    // "GuideBtn": the first-start guide again.
    void OnClickGuideBtn();
    void OnClickLanguage(bool english);
    // "RoundRow/L<n>": the current bracelet's round length (21, 27, 54, 108); "GoalRow/G<n>":
    // the daily goal in beads (0: none). The chosen one is drawn in the accent colour;
    // a choice calls the practice-changed action (the game panel refreshes its line).
    static constexpr int kDailyGoals[] = {0, 108, 540, 1080};
    void OnClickRoundLength(int length);
    void OnClickDailyGoal(int goal);
    void SetOnPracticeChanged(std::function<void()> action) { _onPracticeChanged = std::move(action); }
    [[nodiscard]] static std::string RoundButtonPath(int length);
    [[nodiscard]] static std::string GoalButtonPath(int goal);
    // Shows DataMgr::LastWrite() on "SaveLine" (the app calls it on every save notice).
    void ShowSaveLine();
    // The line's text for the latest write (none yet, written, or failed and why).
    [[nodiscard]] static std::string SaveLineText();

    [[nodiscard]] UISliderComp* MusicComp() const { return _musicComp; }
    [[nodiscard]] UISliderComp* SoundEffectComp() const { return _soundEffectComp; }
    [[nodiscard]] UISliderComp* VibrateComp() const { return _vibrateComp; }

private:
    // Flips `slider`; returns whether it was on before.
    bool Flip(UISliderComp* slider, int id);
    void ShowLanguage();
    void ShowPractice();

    UISliderComp* _musicComp = nullptr;
    UISliderComp* _soundEffectComp = nullptr;
    UISliderComp* _vibrateComp = nullptr;
    UITextComp* _saveLine = nullptr;
    std::function<void()> _onPracticeChanged;
};

}  // namespace game
