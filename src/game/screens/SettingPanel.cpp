/*
 * Runs the settings card that lives inside the game panel: sound, music and vibration switches,
 * language, round length, daily goal, logout and quit. Build() creates the card hidden,
 * InitProperties() wires its controls, and Show() activates it and reads the stored values into
 * them. Click handlers write the new value to its store first and then refresh the affected
 * controls, so the card keeps no copy of the settings. Logging out takes two steps: the back
 * button asks the SDK, and the SDK's event switches the panels.
 */
#include "game/screens/SettingPanel.h"

#include "engine/Log.h"
#include "engine/assets/Template.h"
#include "engine/ui/Graphic.h"
#include "game/app/App.h"
#include "game/audio/AudioHelper.h"
#include "game/core/Global.h"
#include "game/data/DataMgr.h"
#include "game/data/PropertyId.h"
#include "game/language/LanguageExtension.h"
#include "game/language/LanguageManager.h"
#include "game/language/LanguageText.h"
#include "game/rules/Practice.h"
#include "game/rules/PrayerBeadsInterface.h"
#include "game/services/SdkManager.h"
#include "game/ui/UIButtonComp.h"
#include "game/ui/UIEventListeners.h"
#include "game/ui/UISystem.h"
#include "game/ui/UITextComp.h"
#include "game/ui/UIWidgets.h"

namespace game {

namespace {
// Tints of the option buttons: kAccent marks the chosen one, kQuiet the others.
const engine::Color kAccent{0.949f, 0.722f, 0.294f, 1};
const engine::Color kQuiet{0.788f, 0.749f, 0.682f, 0.55f};
}  // namespace

engine::GameObject* SettingPanel::Build(engine::GameObject* gamePanelNode) {
    if (!gamePanelNode) return nullptr;
    // A card that is already a child is reused, so calling Build() again does not stack a second
    // one. The lookup relies on the name given to the new object below.
    if (auto* own = gamePanelNode->Find("SettingPanel")) return own;
    engine::TemplateResult made = engine::TemplateCache::Instantiate(kTemplatePath, gamePanelNode);
    if (!made.object) return nullptr;
    made.object->SetName("SettingPanel");
    made.object->SetActive(false);
    return made.object;
}

void SettingPanel::InitProperties() {
    LanguageText::Localize(node());
    AddButtonComp("BackBtn", [this] { OnClickBackBtn(); });
    AddButtonComp("QuitBtn", [this] { OnClickQuitBtn(); });
    AddButtonComp("CloseBtn", [this] { OnClickCloseBtn(); });
    // Controls looked up with FindNode first are optional: a template without them still works,
    // and only that control is absent.
    if (FindNode("GuideBtn")) AddButtonComp("GuideBtn", [this] { OnClickGuideBtn(); });
    AddButtonComp("LanguageRow/ChineseBtn", [this] { OnClickLanguage(false); });
    AddButtonComp("LanguageRow/EnglishBtn", [this] { OnClickLanguage(true); });
    for (int length : PracticeInterface::kRoundLengths)
        if (FindNode(RoundButtonPath(length)))
            AddButtonComp(RoundButtonPath(length), [this, length] { OnClickRoundLength(length); });
    for (int goal : kDailyGoals)
        if (FindNode(GoalButtonPath(goal)))
            AddButtonComp(GoalButtonPath(goal), [this, goal] { OnClickDailyGoal(goal); });

    _musicComp = AddSliderComp("Music");
    _soundEffectComp = AddSliderComp("SoundEffect");
    _vibrateComp = AddSliderComp("Vibrate");
    if (FindNode("SaveLine")) _saveLine = AddTextComp("SaveLine");

    // The clicks are taken by separate areas, not by the sliders; the handlers move the sliders
    // through Flip().
    if (auto* area = FindNode("ClickMusic"))
        UIClickListener::Get(area, [this](engine::PointerEventData& e) { OnClickMusic(e); });
    if (auto* area = FindNode("ClickEffect"))
        UIClickListener::Get(area, [this](engine::PointerEventData& e) { OnClickSoundEffect(e); });
    if (auto* area = FindNode("ClickVibrate"))
        UIClickListener::Get(area, [this](engine::PointerEventData& e) { OnClickClickVibrate(e); });
}

void SettingPanel::RegisterEvents() {
    SdkManager::Ins().OnLogoutEvent.Add(Action<>(this, &SettingPanel::OnLogoutEvent));
}

void SettingPanel::UnregisterEvents() {
    // Remove() gets a newly built Action, so it must name the same object and method as the one
    // added in RegisterEvents().
    SdkManager::Ins().OnLogoutEvent.Remove(Action<>(this, &SettingPanel::OnLogoutEvent));
}

void SettingPanel::Show() {
    SetActive(true);
    Setting();
}

void SettingPanel::Setting() {
    // The toggles are stored as 0 or 1, which serve directly as slider positions. Setting the
    // sliders here writes nothing back to the store.
    if (_musicComp) _musicComp->SetValue(static_cast<float>(DataMgr::Get<int>(PropertyId::MusicToggle)));
    if (_soundEffectComp) _soundEffectComp->SetValue(static_cast<float>(DataMgr::Get<int>(PropertyId::AudioToggle)));
    if (_vibrateComp) _vibrateComp->SetValue(static_cast<float>(DataMgr::Get<int>(PropertyId::Vibrate)));
    ShowLanguage();
    ShowPractice();
    ShowSaveLine();
}

std::string SettingPanel::RoundButtonPath(int length) { return "RoundRow/L" + std::to_string(length); }
std::string SettingPanel::GoalButtonPath(int goal) { return "GoalRow/G" + std::to_string(goal); }

// The round length is set for the current bracelet, whereas the daily goal below takes no bracelet
// index. The result of the call is ignored because ShowPractice() reads the length back and so
// marks the one really in force.
void SettingPanel::OnClickRoundLength(int length) {
    (void)PracticeInterface::SetRoundLength(PrayerBeadsInterface::GetBraceletIndex(), length);
    ShowPractice();
    // The callback is optional and runs after the new value is stored, so its receiver can read
    // the current settings.
    if (_onPracticeChanged) _onPracticeChanged();
    AudioHelper::PlaySoundEffectAudio("Click");
}

void SettingPanel::OnClickDailyGoal(int goal) {
    PracticeInterface::SetDailyGoal(goal);
    ShowPractice();
    if (_onPracticeChanged) _onPracticeChanged();
    AudioHelper::PlaySoundEffectAudio("Click");
}

void SettingPanel::ShowPractice() {
    auto tint = [](engine::GameObject* button, bool current) {
        // A button missing from the template is skipped, as is one without an image.
        if (auto* image = button ? button->GetComponent<engine::Image>() : nullptr)
            image->SetColor(current ? kAccent : kQuiet);
    };
    const int length = PracticeInterface::RoundLength(PrayerBeadsInterface::GetBraceletIndex());
    // A stored length that matches none of the options leaves the whole row quiet.
    for (int option : PracticeInterface::kRoundLengths) tint(FindNode(RoundButtonPath(option)), option == length);
    const int goal = PracticeInterface::DailyGoal();
    for (int option : kDailyGoals) tint(FindNode(GoalButtonPath(option)), option == goal);
}

std::string SettingPanel::SaveLineText() {
    const auto& last = DataMgr::LastWrite();
    // No write has been recorded yet, which differs from a failed one: the failure below has a
    // detail to show.
    if (!last) return LanguageExtension::ToLanguage("本次尚未存档");
    if (last->kind == DataMgr::SaveNotice::Kind::WriteFailed)
        return LanguageExtension::ToLanguage("存档失败：{0}。下次存档时会再试", last->detail);
    return LanguageExtension::ToLanguage("进度已存档");
}

void SettingPanel::ShowSaveLine() {
    if (_saveLine) _saveLine->SetText(SaveLineText());
}

// Switches a toggle and returns the state it had before, not the new one. With the slider at 1, on
// is true, the slider and the stored value become 0, and true is returned. Without a slider the
// stored value decides.
bool SettingPanel::Flip(UISliderComp* slider, int id) {
    const bool on = slider ? slider->Value() > 0.5f : DataMgr::Get<int>(id) != 0;
    const int next = on ? 0 : 1;
    if (slider) slider->SetValue(static_cast<float>(next));
    SetToggle(id, next);
    return on;
}

void SettingPanel::OnClickMusic(engine::PointerEventData& eventData) {
    (void)eventData;
    // Flip() runs first as the argument, so the new value is stored and the click sound requested
    // before ChangeMusic() is called with the old state. OnClickSoundEffect() follows the same
    // order.
    AudioHelper::ChangeMusic(Flip(_musicComp, PropertyId::MusicToggle));
}

void SettingPanel::OnClickSoundEffect(engine::PointerEventData& eventData) {
    (void)eventData;
    AudioHelper::ChangeEffect(Flip(_soundEffectComp, PropertyId::AudioToggle));
}

void SettingPanel::OnClickClickVibrate(engine::PointerEventData& eventData) {
    (void)eventData;
    (void)Flip(_vibrateComp, PropertyId::Vibrate);
}

void SettingPanel::SetToggle(int id, int value) {
    DataMgr::SetValue<int>(id, value);
    AudioHelper::PlaySoundEffectAudio("Click");
}

void SettingPanel::OnClickBackBtn() {
    // The account's beads reach its file before it is signed out.
    App::SaveIfLoaded();
    // This only requests the logout; the panels change in OnLogoutEvent().
    SdkManager::Ins().OnLogout();
    AudioHelper::PlaySoundEffectAudio("Click");
}

void SettingPanel::OnLogoutEvent() {
    if (UISystem* ui = UISystem::Ins()) {
        // The login panel is opened before the game panel is closed.
        ui->OpenPanel(UIPanelType::Login);
        ui->ClosePanel(UIPanelType::Game, false);
    }
    // Hidden even when there is no UISystem, so the card is not left active after a logout.
    SetActive(false);
}

void SettingPanel::OnClickQuitBtn() {
    Global::Quit();
    AudioHelper::PlaySoundEffectAudio("Click");
}

void SettingPanel::OnClickGuideBtn() {
    // Over the settings, which stay open beneath it.
    if (UISystem* ui = UISystem::Ins()) ui->OpenPanel(UIPanelType::Guide);
    AudioHelper::PlaySoundEffectAudio("Click");
}

void SettingPanel::OnClickCloseBtn() {
    SetActive(false);
    AudioHelper::PlaySoundEffectAudio("Click");
}

void SettingPanel::OnClickLanguage(bool english) {
    LanguageManager::ChangeLanguage(english ? LanguageType::English : LanguageType::Chinese);
    ShowLanguage();
    // The save line is composed in code by SaveLineText(), so it has to be set again to appear in
    // the new language.
    ShowSaveLine();
    AudioHelper::PlaySoundEffectAudio("Click");
}

void SettingPanel::ShowLanguage() {
    // Any language other than English marks the Chinese button, so exactly one of the two is
    // accented.
    const bool english = LanguageManager::Type() == LanguageType::English;
    auto tint = [](engine::GameObject* button, bool current) {
        if (auto* image = button ? button->GetComponent<engine::Image>() : nullptr)
            image->SetColor(current ? kAccent : kQuiet);
    };
    tint(FindNode("LanguageRow/ChineseBtn"), !english);
    tint(FindNode("LanguageRow/EnglishBtn"), english);
}

}  // namespace game
