/*
 * Turns each counted bead into experience, levels and rounds for the current bracelet, and keeps
 * the main screen's texts, bar, ring and colours in step with the stored progress. OnRefresh loads
 * the bracelet's level and experience into working members; a bead event changes these, and
 * RefreshLevel and RefreshExpBar write them back to the store. They belong to one bracelet at a
 * time, so a change of bracelet has to be followed by OnRefresh before the next bead. Rising
 * texts, the save lock and the round vibration run as tasks bound to `_owner`, which Destroy
 * cancels before the panel goes.
 */
#include "game/screens/UIGamePanel.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/Settings.h"
#include "engine/Time.h"
#include "engine/ui/Graphic.h"
#include "game/audio/AudioHelper.h"
#include "game/config/CfgLevel.h"
#include "game/config/CfgSkin.h"
#include "game/config/ConfigManager.h"
#include "game/core/EventDispatcher.h"
#include "game/data/DataMgr.h"
#include "game/data/PropertyId.h"
#include "game/language/LanguageExtension.h"
#include "game/language/LanguageManager.h"
#include "game/language/LanguageText.h"
#include "game/rules/Common.h"
#include "game/rules/Practice.h"
#include "game/rules/PrayerBeadsInterface.h"
#include "game/rules/SkinInterface.h"
#include "game/screens/BraceletView.h"
#include "game/screens/HudText.h"
#include "game/screens/PracticeView.h"
#include "game/screens/RotationImage2D.h"
#include "game/screens/SettingPanel.h"
#include "game/services/SdkManager.h"
#include "game/skeleton/UISkeletonComp.h"
#include "game/ui/UIButtonComp.h"
#include "game/ui/UIConfig.h"
#include "game/ui/UIEventListeners.h"
#include "game/ui/UIImageComp.h"
#include "game/ui/UIItemPool.h"
#include "game/ui/UISystem.h"
#include "game/ui/UITextComp.h"
#include "tween/TweenManager.h"

namespace game {

namespace {

// Names of the translated columns, in bracelet order; RealmName picks one by the bracelet index.
const char* const kLevelFields[] = {"content", "career", "love", "luck"};

// The realm name of a level row in the current language.
std::string RealmName(const CfgLevel& row, int index) {
    // An index outside 0 to 3 would read past the column names, so the choice is left to the row.
    if (index < 0 || index > 3) return row.GetBeadName(index);
    return LanguageManager::GetConfigText("CfgLevel", std::to_string(row.id), kLevelFields[index],
                                          row.GetBeadName(index));
}

// Signed overflow is undefined in C++, so the limit is tested before the addition. With a =
// INT_MAX - 5 and b = 10, a is greater than INT_MAX - 10 and the result is INT_MAX. Experience
// therefore stops at the top and does not turn negative.
int SaturatingAdd(int a, int b) {
    if (b > 0 && a > INT_MAX - b) return INT_MAX;
    if (b < 0 && a < INT_MIN - b) return INT_MIN;
    return a + b;
}

}  // namespace

void UIGamePanel::Register() { UIConfig::Register<UIGamePanel>(UIPanelType::Game); }

// Index 0 and an index out of range both get the default colour, so callers need no check of their
// own.
engine::Color UIGamePanel::AccentColor(int braceletIndex) {
    switch (braceletIndex) {
        case 1: return engine::Color::Hex(0x7fd1b9);   // jade
        case 2: return engine::Color::Hex(0xf4a3a8);   // peach rose
        case 3: return engine::Color::Hex(0xe9e4ff);   // star white
        default: return engine::Color::Hex(0xf2b84b);  // saffron gold
    }
}

// The values are phrases to look up at the moment of display, so they follow a language change.
// They are used alone in the gain text and joined with "手串" for the bracelet's name.
UIGamePanel::UIGamePanel() { _dicTipsName = {{0, "功德"}, {1, "事业"}, {2, "感情"}, {3, "运气"}}; }

// The language manager holds the address of a member of this object. Unregistering here as well as
// in UnregisterEvents and Destroy keeps that address from outliving the panel on any way out.
UIGamePanel::~UIGamePanel() { LanguageManager::UnRegisterElement(&_languageFollower); }

// ---------------------------------------------------------------------------------------
// Building and showing

void UIGamePanel::InitProperties() {
    // A view or widget can be missing from the template. The pointers stored here may then be
    // null, and the methods below test them before use.
    _settingPanel = AddComp<SettingPanel>(SettingPanel::Build(node()));
    if (_settingPanel) _settingPanel->SetOnPracticeChanged([this] { RefreshPractice(); });
    _braceletView = AddComp<BraceletView>(BraceletView::Build(node()));
    _expBar = AddImageComp("ExpBar/Handle");
    _levelComp = AddTextComp("Level");
    _levelUpEmblem = AddSkeletonComp("LevelUpEmblem");
    _expComp = AddTextComp("Exp");
    _beadName = AddTextComp("Name");

    AddButtonComp("Button/AttributeBtn", [this] { OnClickAttributeBtn(); });
    _saveBtn = AddButtonComp("Button/SaveBtn", [this] { OnClickSaveBtn(); });
    // A press on the locked button is not lost in silence: it says how long is left.
    if (auto* save = FindNode("Button/SaveBtn"))
        UIClickListener::Get(save, [this](engine::PointerEventData&) { OnClickLockedSaveBtn(); });
    AddButtonComp("Button/SettingBtn", [this] { OnClickSettingBtn(); });
    AddButtonComp("Button/SkinBtn", [this] { OnClickSkinBtn(); });
    AddButtonComp("Button/AddQQBtn", [this] { OnClickAddQQBtn(); });

    UIClickListener::Get(FindNode("LeftArrow"), [this](engine::PointerEventData& e) { OnClickChangeLeftBracelet(e); });
    UIClickListener::Get(FindNode("RightArrow"),
                         [this](engine::PointerEventData& e) { OnClickChangeRightBracelet(e); });

    // The button labels are fixed phrases; the texts above are written by OnRefresh.
    LanguageText::Localize(FindNode("Button"));

    _rotationImage = AddComp<RotationImage2D>("Ring/RotationImage2D");
    _practiceView = AddComp<PracticeView>(PracticeView::Build(node()));
    if (_practiceView) {
        _practiceView->SetOnNewRound([this] { OnClickNewRound(); });
        // The practice view does not know the other views; its requests come back through these
        // callbacks, and the panel passes them on to the bracelet view or the ring.
        _practiceView->SetOnStats([this] {
            if (_braceletView) _braceletView->Show(BraceletView::kPracticeTab);
        });
        _practiceView->SetOnFocusTap([this] {
            if (_rotationImage) _rotationImage->Tap();
        });
    }
    // The skin details view is the skin screen's; this panel only keeps it hidden.
    _uISkinContent = AddComp<UIBaseComp>("TextView");
    if (_uISkinContent) _uISkinContent->SetActive(false);
}

void UIGamePanel::RegisterEvents() {
    EventDispatcher::Register(EventsType::OnClickBead, Action<const Bead&>(this, &UIGamePanel::OnRefreshBead));
    LanguageManager::RegisterElement(&_languageFollower, false);
    // Zero stands for no listener, so a second call without an UnregisterEvents between does not
    // add another, which would move two bracelets per key press.
    if (_arrowKeys == 0)
        _arrowKeys = engine::EventSystem::AddKeyListener(
            [this](engine::KeyCode key, bool down) { return OnArrowKey(key, down); });
}

void UIGamePanel::UnregisterEvents() {
    // The action is built from the same object and method as in RegisterEvents, which is what
    // identifies the entry to remove.
    EventDispatcher::Unregister(EventsType::OnClickBead, Action<const Bead&>(this, &UIGamePanel::OnRefreshBead));
    LanguageManager::UnRegisterElement(&_languageFollower);
    if (_arrowKeys != 0) engine::EventSystem::RemoveKeyListener(_arrowKeys);
    // Back to zero so that RegisterEvents can add the listener again and Destroy does not remove
    // it twice.
    _arrowKeys = 0;
}

bool UIGamePanel::OnArrowKey(engine::KeyCode key, bool down) {
    if (key != engine::KeyCode::Left && key != engine::KeyCode::Right) return false;
    // The key does what a tap on its arrow would: nothing while a view covers the arrow.
    engine::GameObject* arrow = FindNode(key == engine::KeyCode::Left ? "LeftArrow" : "RightArrow");
    auto* rect = arrow && arrow->ActiveInHierarchy() ? arrow->rectTransform() : nullptr;
    if (!rect) return false;
    // The hit test at the arrow's centre finds whatever is on top there. When that is not part of
    // the arrow, a view covers it and the key is left for others to handle.
    engine::GameObject* top = engine::EventSystem::RaycastTop(rect->WorldRect().Center());
    if (!top || !top->IsChildOf(arrow)) return false;
    // Both press and release are reported as handled, but only the press acts, so one keystroke
    // moves one bracelet.
    if (down) ChangeBracelet(key == engine::KeyCode::Left ? -1 : 1);
    return true;
}

void UIGamePanel::Destroy() {
    LanguageManager::UnRegisterElement(&_languageFollower);
    if (_arrowKeys != 0) engine::EventSystem::RemoveKeyListener(_arrowKeys);
    _arrowKeys = 0;
    // Must come before the texts are returned: a ShowTask still waiting on its tween could
    // otherwise resume and work on a text that is already back in the pool.
    _owner.CancelAll();
    // Texts still rising live under this panel's object; give them back before it goes.
    for (HudText* hud : _hudTexts) UIItemPool::Put(HudText::kItemPath, hud);
    _hudTexts.clear();
    UIBasePanel<>::Destroy();
}

void UIGamePanel::OnRefresh() {
    // Both values are read before RefreshLevel, which writes the level back. That call must also
    // precede RefreshExpBar and RefreshLabels, since they use the level, experience and need it
    // loads.
    const int level = PrayerBeadsInterface::GetBraceletLevel();
    const int exp = PrayerBeadsInterface::GetBraceletExp();
    RefreshLevel(level, exp);
    RefreshExpBar();
    RefreshLabels();
    ApplyAccent();
    if (_rotationImage) _rotationImage->Setting();
    RefreshPractice();
}

void UIGamePanel::RefreshPractice() {
    // The day is rolled first, so that after midnight the view does not show yesterday's counts as
    // today's.
    PracticeInterface::RollDay();
    if (_practiceView) _practiceView->Refresh();
    const int index = PrayerBeadsInterface::GetBraceletIndex();
    if (_rotationImage)
        _rotationImage->SetHeadBead(PracticeInterface::RoundLength(index) - PracticeInterface::RoundBeads(index));
}

void UIGamePanel::ApplyAccent() {
    // The accent depends on the current bracelet, so this has to run again after each change of
    // it; OnRefresh does so.
    const engine::Color accent = AccentColor(PrayerBeadsInterface::GetBraceletIndex());
    if (_beadName) _beadName->SetColor(accent);
    if (_expBar) _expBar->SetColor(accent);
    for (const char* path : {"Button/SkinBtn", "Button/AttributeBtn"})
        if (auto* outline = GetWidgetComp<engine::Image>(path)) outline->color = accent;
}

// Takes over level and experience, loads what the level needs for the current bracelet and stores
// the level. It does not store the experience or move the bar; RefreshExpBar has to follow for
// that.
void UIGamePanel::RefreshLevel(int level, int exp) {
    const int index = PrayerBeadsInterface::GetBraceletIndex();
    // The table is indexed by level, and each row holds a separate need and realm name for each
    // bracelet.
    auto row = ConfigManager::GetCfg<CfgLevel>(level);
    _curExp = exp;
    _curLevel = level;
    if (row) {
        _numExp = row->GetBeadValue(index);
        if (_levelComp) _levelComp->SetText(RealmName(*row, index));
        // Tells a row whose need is zero from a row that is absent: the first lets the bracelet
        // pass on the next bead, the second holds it at its level.
        _hasLevelRow = true;
        if (_numExp <= 0)
            engine::Log::Error("UIGamePanel: CfgLevel " + std::to_string(level) + " needs " + std::to_string(_numExp) +
                               " experience for bracelet " + std::to_string(index) +
                               "; the level passes on the next bead");
    } else {
        _hasLevelRow = false;
        // A need of zero makes RefreshExpBar draw a full bar without dividing by it.
        _numExp = 0;
        if (_levelComp) _levelComp->SetText("");
        engine::Log::Error("UIGamePanel: no CfgLevel row for level " + std::to_string(level) +
                           "; the level stays and the bar shows full");
    }
    PrayerBeadsInterface::ChangeBraceletLevel(_curLevel);
}

// Writes the texts again from the working members, so RefreshLevel must have loaded them first.
void UIGamePanel::RefreshLabels() {
    const int index = PrayerBeadsInterface::GetBraceletIndex();
    if (_beadName) {
        auto name = _dicTipsName.find(index);
        // The joined phrase is looked up as one, for example "事业手串" for index 1, so a translation
        // can choose its own word order. An unknown index leaves just "手串".
        _beadName->SetText(LanguageManager::GetLanguageText((name != _dicTipsName.end() ? name->second : "") + "手串"));
    }
    if (_levelComp) {
        auto row = ConfigManager::GetCfg<CfgLevel>(_curLevel);
        _levelComp->SetText(row ? RealmName(*row, index) : std::string());
    }
    if (_expComp) _expComp->SetText(ExpText());
    if (_practiceView) _practiceView->Refresh();
}

std::string UIGamePanel::ExpText() const {
    // At the cap the need no longer means anything: the bracelet is complete, and what
    // keeps growing is the count of beads turned on it.
    if (_curLevel >= kMaxLevel)
        return LanguageExtension::ToLanguage(
            "圆满 · {0}颗", std::to_string(PracticeInterface::Lifetime(PrayerBeadsInterface::GetBraceletIndex())));
    // With 120 of 500 experience this reads "120/500". Numbers alone need no translation, hence
    // Format and not ToLanguage.
    return LanguageExtension::Format("{0}/{1}", {std::to_string(_curExp), std::to_string(_numExp)});
}

// Also stores the experience, so whatever changes `_curExp` must end with this call or the store
// keeps the old value.
void UIGamePanel::RefreshExpBar() {
    if (_expComp) _expComp->SetText(ExpText());
    // Covers a need of zero or less, where the division would fail or give a negative fill, and
    // the level cap. Otherwise 120 of 500 fills 0.24 of the bar.
    const bool full = _numExp <= 0 || _curLevel >= kMaxLevel;
    if (_expBar) _expBar->SetFillAmount(full ? 1.f : static_cast<float>(_curExp) / static_cast<float>(_numExp));
    PrayerBeadsInterface::ChangeBraceletExp(_curExp);
}

// ---------------------------------------------------------------------------------------
// The counted bead

void UIGamePanel::OnRefreshBead(const Bead& data) {
    // Runs once per counted bead: gain first, then the practice count, the rising text, the level
    // and the stored experience. The round is announced after that, so a bead that ends both a
    // level and a round shows the realm tip first.
    const int index = PrayerBeadsInterface::GetBraceletIndex();
    int gain = 0;
    bool isSavvy = false;
    AddExp(data, gain, isSavvy);
    // Saturates because experience keeps growing at the level cap and where the next level has no
    // row.
    _curExp = SaturatingAdd(_curExp, gain);
    const PracticeInterface::BeadOutcome practice = PracticeInterface::OnBead(index);

    auto name = _dicTipsName.find(index);
    const std::string fortune = name != _dicTipsName.end() ? LanguageManager::GetLanguageText(name->second) : "";
    engine::GameObject* ring = _rotationImage ? _rotationImage->node() : nullptr;
    // Shown even for a gain of 0, as when the skin has no row. Without a ring the text gets a null
    // transform.
    Show(LanguageExtension::ToLanguage("{0}+{1}", fortune, gain), ring ? &ring->transform() : nullptr);

    // A need of 0 or less (a bad table row) would hold the bracelet at that level for
    // good: such a level passes on the next bead, carrying all the experience over.
    bool leveledUp = false;
    // With a need of 100, 95 experience and a gain of 8, the total of 103 ends the level and 3
    // carry over. One bead passes one level at most; if the rest also covers the next need, the
    // next bead takes that step.
    const bool levelDone = _hasLevelRow && (_numExp <= 0 || _curExp >= _numExp);
    if (levelDone && _curLevel < kMaxLevel) {
        auto row = ConfigManager::GetCfg<CfgLevel>(_curLevel);
        auto next = ConfigManager::GetCfg<CfgLevel>(_curLevel + 1);
        // Without a following row the level stays and the experience is kept, so nothing earned is
        // lost.
        if (!next) {
            engine::Log::Error("UIGamePanel: no CfgLevel row for level " + std::to_string(_curLevel + 1) +
                               "; the level stays at " + std::to_string(_curLevel));
        } else {
            // Names the realm just completed, so it comes before `_curLevel` is raised.
            if (row) ShowTips(LanguageExtension::ToLanguage("达成境界：{0}", RealmName(*row, index)));
            if (_numExp > 0) _curExp -= _numExp;
            _curLevel += 1;
            // Loads the new level's need and stores the level; the bar below is drawn against that
            // new need.
            RefreshLevel(_curLevel, _curExp);
            AudioHelper::PlayEffectAudio("Effect", false, 0);
            PlayLevelUp();
            leveledUp = true;
        }
    }
    // Has to run before the save at the end, because this is where the remaining experience
    // reaches the store.
    RefreshExpBar();
    if (practice.roundClosed) OnRoundClosed(practice.round);
    // Comes after the round has been announced and brings the practice line and the ring's head
    // bead up to this bead's count.
    RefreshPractice();
    // A new realm is worth more than a minute of beads: it is written at once.
    if (leveledUp) DataMgr::Serialize2Disk();
}

// Reached from the bead that completes the round, with the outcome PracticeInterface::OnBead
// reported; it announces the round and does not change the count.
void UIGamePanel::OnRoundClosed(int round) {
    engine::Log::Info("round " + std::to_string(round) + " of bracelet " +
                      std::to_string(PrayerBeadsInterface::GetBraceletIndex()) + " closed: the round chime");
    AudioHelper::PlayEffectAudio(kRoundSound, false, 0);
    ShowTips(LanguageExtension::ToLanguage("第 {0} 圈", std::to_string(round)));
    // The vibration runs as a task because its pause would otherwise hold up the frame. Being
    // bound to `_owner`, it drops the second pulse if the panel is destroyed during the pause.
    if (DataMgr::Get<int>(PropertyId::Vibrate) == 1) tasks::Start(RoundVibrationTask(), _owner);
    if (_practiceView) _practiceView->OnRoundClosed();
}

tasks::Task<> UIGamePanel::RoundVibrationTask() {
    // Two long pulses, unlike the one short pulse of every bead.
    engine::Platform::Vibrate(kRoundPulseMilliseconds);
    co_await tasks::Delay(kRoundPulseGapMilliseconds);
    engine::Platform::Vibrate(kRoundPulseMilliseconds);
}

void UIGamePanel::OnClickNewRound() {
    // The round has to be restarted before RefreshPractice, which reads the new count for the view
    // and the head bead.
    PracticeInterface::NewRound(PrayerBeadsInterface::GetBraceletIndex());
    RefreshPractice();
    ShowTips("新的一圈");
    PlayClick();
}

void UIGamePanel::AddExp(const Bead& data, int& exp, bool& isSavvy) {
    // The outputs are set before anything can fail, so an early return leaves a gain of 0 and no
    // bonus.
    exp = 0;
    isSavvy = false;
    auto row = ConfigManager::GetCfg<CfgSkin>(data.SkinId);
    if (!row) {
        engine::Log::Error("UIGamePanel: no CfgSkin row for skin " + std::to_string(data.SkinId) +
                           "; the bead gives no experience");
        // Leaves before the proficiency and the sound, since both need values from the row.
        return;
    }
    // With exp 5, gain 2 and star 3 the bead gives 5 + 2 * 3 = 11. The star is read before
    // ChangeProficiency below, so an upgrade earned by this bead counts from the next one on.
    exp = SaturatingAdd(row->exp, row->gain * SkinInterface::GetProficiencyStar(data.SkinId));
    const int r = Common::RandomInt(0, 99);
    // Two values are read from the list, the highest winning roll and the bonus, so a shorter list
    // must not reach the branch below.
    if (row->savvy.size() < 2) {
        engine::Log::Warning("UIGamePanel: CfgSkin " + std::to_string(data.SkinId) +
                             " has fewer than two savvy values; no bonus");
    } else {
        // The limit itself wins too: with savvy values 9 and 10, a roll from 0 to 9 adds 10, and a
        // gain of 11 becomes 21.
        isSavvy = r <= row->savvy[0];
        if (isSavvy) exp = SaturatingAdd(exp, row->savvy[1]);
    }
    ChangeProficiency(data, row->proficiency);
    AudioHelper::PlaySoundEffectAudio(std::to_string(row->Sound), false, 0);
}

void UIGamePanel::ChangeProficiency(const Bead& data, int num) {
    // The value compared on the next line is read after this call, so the current bead counts
    // towards the threshold. One bead brings one upgrade at most.
    SkinInterface::ChangeProficiencyExp(data.SkinId);
    if (SkinInterface::GetProficiency(data.SkinId) >= num) SkinInterface::UpGradeProficiency(data.SkinId);
}

// Returns without waiting for the animation. Several texts can rise at once, each with its own
// task.
void UIGamePanel::Show(const std::string& dmgInfo, const engine::Transform* unitTransform) {
    tasks::Start(ShowTask(dmgInfo, unitTransform), _owner);
}

// The text is taken by value because the task outlives the call; a reference to the caller's
// string would dangle once the task waits. The transform is a plain pointer and must stay valid
// for as long as PlayTween uses it.
tasks::Task<> UIGamePanel::ShowTask(std::string dmgInfo, const engine::Transform* unitTransform) {
    engine::GameObject* parent = node();
    if (!parent) co_return;
    auto* hud = UIItemPool::Get<HudText>(HudText::kItemPath, parent);
    if (!hud) co_return;
    // Listed before the wait so that Destroy can return the text to the pool if the task is
    // cancelled in mid-flight.
    _hudTexts.push_back(hud);
    if (auto* n = hud->node()) n->SetAsLastSibling();
    // Over the panel's content but under the settings view when that is open.
    if (auto* settings = _settingPanel ? _settingPanel->node() : nullptr)
        if (settings->Parent() == parent) settings->SetAsLastSibling();
    hud->SetColor(AccentColor(PrayerBeadsInterface::GetBraceletIndex()));
    co_await hud->PlayTween(std::move(dmgInfo), unitTransform);
    // Reached only while this panel lives (the task is bound to it).
    auto it = std::find(_hudTexts.begin(), _hudTexts.end(), hud);
    // Only a text still on the list is given back, so it cannot enter the pool twice.
    if (it != _hudTexts.end()) {
        _hudTexts.erase(it);
        UIItemPool::Put(HudText::kItemPath, hud);
    }
}

// ---------------------------------------------------------------------------------------
// Buttons

void UIGamePanel::PlayLevelUp() {
    // Shows the emblem, plays its animation and then fades it out and hides it. A missing emblem
    // only costs the effect; the level itself has already been raised by then.
    UISkeletonComp* emblem = _levelUpEmblem;
    if (!emblem || !emblem->node()) return;
    emblem->SetActive(true);
    emblem->SetSkeleton(kLevelUpSkeleton, "", false);
    if (!emblem->IsHasSkeletonData()) {
        emblem->SetActive(false);  // logged by the loader
        return;
    }
    emblem->SetIsClick(false);
    // The tween callbacks run later, when the emblem may be gone. They hold references that are
    // tested at each use, not plain pointers.
    engine::Ref<engine::SkeletonGraphic> graphic(emblem->skeleton());
    const tween::TweenKey fadeKey{graphic.Get(), 2};
    tween::TweenManager::Kill(fadeKey);  // a new level during the fade starts afresh
    // An earlier fade leaves the alpha at or near 0, so the colour is reset. This follows the
    // kill, since a fade still running would lower the alpha again.
    emblem->SetColor(engine::Color::White());
    emblem->PlayFillPhaseTween(0, 0.85f, 0.5f);
    engine::ObjectRef node = emblem->node();
    // The fade is started from the animation's callback and not together with it, then waits for
    // its own delay. The node is switched off only once the alpha has reached 0.
    emblem->PlayAnimOutOne("dianji", "moren", true, [graphic, node, fadeKey] {
        tween::TweenManager::To(
            1.f, 0.f, kLevelUpFade,
            [graphic](float a) {
                if (auto* g = graphic.Get()) g->color.a = a;
            },
            fadeKey)
            .SetDelay(kLevelUpFadeDelay)
            .OnComplete([node] {
                if (auto* n = node.Get()) n->SetActive(false);
            });
    });
}

void UIGamePanel::OnClickAttributeBtn() {
    // Opens on the tab of the bracelet now in play, while the practice view's statistics request
    // opens the same view on its practice tab.
    if (_braceletView) _braceletView->Show(PrayerBeadsInterface::GetBraceletIndex());
    PlayClick();
}

void UIGamePanel::OnClickSaveBtn() {
    // Uploaded also when the local write failed (the player is told that one apart): the
    // cloud copy then keeps what the disk could not.
    const auto archive = DataMgr::GetSerialize2DiskArchive();
    if (archive.text.empty()) {
        // Nothing to upload (nobody signed in, or the load is still pending): an empty
        // archive would replace the account's cloud save with nothing.
        ShowTips("云存档暂不可用");
    } else {
        // The callback captures nothing of the panel, so an answer that arrives after the panel
        // has been destroyed still finds valid code and can show its tip.
        SdkManager::Ins().SaveArchive(archive.text, [](Sdk::SaveOutcome outcome) {
            switch (outcome) {
                case Sdk::SaveOutcome::Success: ShowTips("上传云存档成功"); break;
                case Sdk::SaveOutcome::Failed: ShowTips("上传云存档失败"); break;
                case Sdk::SaveOutcome::NotAvailable: ShowTips("云存档暂不可用"); break;
            }
        });
    }
    PlayClick();
    // The lock starts in either case, also when there was nothing to upload.
    CountdownSaveBtn();
}

void UIGamePanel::CountdownSaveBtn() { tasks::Start(CountdownTask(), _owner); }

void UIGamePanel::OnClickLockedSaveBtn() {
    auto* button = _saveBtn ? _saveBtn->widget() : nullptr;
    // The listener hears the click whether or not the button is locked, so the two cases are told
    // apart here.
    if (!button || button->Interactable()) return;               // an unlocked press is the button's own
    if (engine::Time::FrameCount() == _saveLockedFrame) return;  // the press that locked it
    // With 2.6 seconds left the tip says 3. The small subtraction keeps a rounding error such as
    // 3.0000001 from showing as 4, and the lower limit keeps the tip from saying 0 while the
    // button is still locked.
    const double left = std::max(1.0, std::ceil(_saveUnlockAt - engine::Time::Now() - 1e-6));
    ShowTips(LanguageExtension::ToLanguage("云存档冷却中，{0}秒后可再次上传", static_cast<int>(left)));
}

tasks::Task<> UIGamePanel::CountdownTask() {
    // The end time and the frame are noted before the button is locked, as OnClickLockedSaveBtn
    // relies on both once it finds the button locked.
    _saveUnlockAt = engine::Time::Now() + kSaveLockMilliseconds / 1000;
    _saveLockedFrame = engine::Time::FrameCount();
    // The button can be destroyed during the wait, so it is held by a reference that is tested
    // again before unlocking.
    engine::Ref<engine::Button> button(_saveBtn ? _saveBtn->widget() : nullptr);
    if (auto* b = button.Get()) b->SetInteractable(false);
    co_await tasks::Delay(kSaveLockMilliseconds);
    if (auto* b = button.Get()) b->SetInteractable(true);
}

void UIGamePanel::OnClickSettingBtn() {
    if (_settingPanel) {
        _settingPanel->SetActive(true);
        _settingPanel->Setting();
    } else {
        engine::Log::Warning("UIGamePanel: the settings view is not available");
    }
    PlayClick();
}

void UIGamePanel::OnClickSkinBtn() {
    // The skin screen is opened only when its type has been registered; otherwise the press leaves
    // a warning in the log.
    if (UIConfig::GetPanelType(UIPanelType::Skin)) {
        if (auto* ui = UISystem::Ins()) ui->OpenPanel(UIPanelType::Skin);
    } else {
        engine::Log::Warning("UIGamePanel: the skin panel is not there yet");
    }
    PlayClick();
}

void UIGamePanel::OnClickAddQQBtn() {
    // The function passed to OpenUrl handles failure. It keeps its own copy of the address and
    // does not capture the panel, so it may run after this method has returned. The tip contains
    // the address whether or not copying worked, so the player can still read it.
    const std::string url = engine::Settings::GetString("web.chatGroup");
    if (url.empty())
        engine::Log::Warning("UIGamePanel: the setting web.chatGroup is empty; no chat-group link to open");
    else
        (void)engine::Platform::OpenUrl(url, [url] {
            // No browser: the address is still the player's to take elsewhere.
            const bool copied = engine::Platform::SetClipboardText(url);
            ShowTips(LanguageExtension::ToLanguage(
                copied ? "未能打开浏览器，群链接已复制：{0}" : "未能打开浏览器，群链接：{0}", url));
        });
    PlayClick();
}

void UIGamePanel::OnClickChangeLeftBracelet(engine::PointerEventData&) { ChangeBracelet(-1); }
void UIGamePanel::OnClickChangeRightBracelet(engine::PointerEventData&) { ChangeBracelet(1); }

// Wraps at both ends for steps of one: 0 - 1 gives 3 and 3 + 1 gives 0. A larger step would land
// on the first or last bracelet and not count on around the circle.
void UIGamePanel::ChangeBracelet(int step) {
    int index = PrayerBeadsInterface::GetBraceletIndex() + step;
    if (index < 0) index = 3;
    if (index > 3) index = 0;
    PrayerBeadsInterface::ChangeBraceletIndex(index);
    // Needed straight away: the working level and experience still belong to the previous
    // bracelet, and the next bead would store them under the new one.
    OnRefresh();
}

// Moves by `num` with the same wrapping and stores the new index as well as returning it. It
// refreshes nothing, so the caller has to run OnRefresh before the next bead is counted.
int UIGamePanel::GetBraceletIndex(int num) {
    int index = PrayerBeadsInterface::GetBraceletIndex() + num;
    if (index < 0) index = 3;
    if (index > 3) index = 0;
    PrayerBeadsInterface::ChangeBraceletIndex(index);
    return index;
}

// Uses no panel instance, which is why the upload and browser callbacks can call it without
// holding one. Without a UI system the text goes to the log.
void UIGamePanel::ShowTips(const std::string& content) {
    if (auto* ui = UISystem::Ins()) ui->ShowTips(content, kTipSeconds);
    else engine::Log::Warning("UIGamePanel: no UI system for the tip " + content);
}

void UIGamePanel::PlayClick() { AudioHelper::PlaySoundEffectAudio("Click", false, 0); }

}  // namespace game
