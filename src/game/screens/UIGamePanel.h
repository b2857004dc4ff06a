// UIGamePanel: the play screen (UIPanelType::Game) — the current bracelet's title, realm,
// experience text and bar, the bead ring, and the buttons around it.
//
// The core loop: every bead the ring counts arrives as EventsType::OnClickBead (subscribed
// while the panel is shown) and becomes, in OnRefreshBead:
//   gain = skin.exp + skin.gain × stars, + savvy[1] when a draw 0..99 (Common's seeded
//   generator) is ≤ savvy[0]; one proficiency point for the skin (a star when the points
//   reach skin.proficiency); the skin's click sound; the floating text "<fortune>+<gain>";
//   at most one level per bead while the level is below 30 (the tip "达成境界：" + the
//   completed realm, surplus carried over, the level-up sound); experience and level
//   written to the data store at once.
//
// Bad tables never crash the loop: a missing level row keeps the level, shows the bar
// full and allows no level-up; a missing skin row gives no gain; a skin row with fewer
// than two savvy values gives no bonus; a level whose need is 0 or less shows the bar full
// and passes on the next bead (all the experience carried over). Each case is logged with
// the row id.
//
// Cloud save: the plain save document goes to SdkManager::SaveArchive; the tip follows
// the answer ("上传云存档成功" on success, "上传云存档失败" on failure, "云存档暂不可用"
// when not available), and the button is locked for 60 s of game time from the click; a
// press meanwhile shows "云存档冷却中，{0}秒后可再次上传" with the seconds left.
//
// Lifetime: the lock, the floating texts and the answer of the upload are bound to this
// panel (tasks::Owner / weak tokens); when the panel is destroyed they do nothing more,
// and floating texts still in flight go back to their pool.
//
// Language: while shown, the panel follows every change of the interface language at once
// (the settings view's switch included): the bracelet title, the realm and the experience
// text are phrased again from the state shown, without writing anything.
//
// The chat-group button opens "web.chatGroup" in the browser; where none opens it, the
// address is copied to the clipboard and shown in a tip.
//
// Keys while shown: ← and → switch bracelets like the arrows, unless a view covers them.
//
// The embedded settings view (SettingPanel, the child "SettingPanel") is built from its own
// template under the panel and shown by the settings button.
// Main thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/events/EventSystem.h"
#include "game/language/LanguageManager.h"
#include "game/rules/Beads.h"
#include "game/ui/UIPanel.h"
#include "tasks/Tasks.h"

namespace game {

class UIImageComp;
class UITextComp;
class UISkeletonComp;
class UIButtonComp;
class RotationImage2D;
class HudText;
class SettingPanel;
class PracticeView;
class BraceletView;

class UIGamePanel : public UIBasePanel<> {
public:
    static constexpr int kMaxLevel = 30;
    static constexpr float kTipSeconds = 2;
    static constexpr double kSaveLockMilliseconds = 60000;
    static constexpr const char* kLevelUpSkeleton = "Skeleton/Lotus/lotus";
    static constexpr float kLevelUpFadeDelay = 0.5f;  // seconds of breathing after it opened
    static constexpr float kLevelUpFade = 0.6f;
    static constexpr const char* kRoundSound = "Round";  // Sound/Effect/Round: the closed round's chime
    static constexpr int kRoundPulseMilliseconds = 120;
    static constexpr double kRoundPulseGapMilliseconds = 220;

    // Registers this class for UIPanelType::Game in the panel table.
    static void Register();
    // The level-up moment: the lotus emblem opens over the ring with a flash of its own,
    // breathes a moment and fades out. It never takes a tap from the ring.
    void PlayLevelUp();
    [[nodiscard]] UISkeletonComp* LevelUpEmblem() const { return _levelUpEmblem; }
    [[nodiscard]] BraceletView* GetBraceletView() const { return _braceletView; }

    // Accent colour of a bracelet (title, bar fill, floating text); Merit's outside 0..3.
    [[nodiscard]] static engine::Color AccentColor(int braceletIndex);

    UIGamePanel();
    ~UIGamePanel() override;

    [[nodiscard]] bool IsBlackBg() const override { return false; }
    void InitProperties() override;
    void RegisterEvents() override;
    void UnregisterEvents() override;
    void Destroy() override;
    void OnRefresh() override;

    void RefreshLevel(int level, int exp);
    // Writes "Name", "Level" and "Exp" in the current language from the state shown.
    void RefreshLabels();
    void RefreshExpBar();
    void OnRefreshBead(const Bead& data);
    // The counted bead closed round `round` of the current bracelet: the chime, two long
    // pulses (with vibration on) and the tip "第 N 圈".
    void OnRoundClosed(int round);
    // The "new round" control: the current bracelet's round count starts again.
    void OnClickNewRound();
    // The practice view and the ring's head bead from the stored counts.
    void RefreshPractice();
    // "120/300"; at the level cap "圆满 · N颗" with the bracelet's lifetime beads.
    [[nodiscard]] std::string ExpText() const;
    void AddExp(const Bead& data, int& exp, bool& isSavvy);
    void ChangeProficiency(const Bead& data, int num);
    // Fire-and-forget: a floating text over `unitTransform`, back in the pool after 1.5 s.
    void Show(const std::string& dmgInfo, const engine::Transform* unitTransform);

    void OnClickAttributeBtn();
    void OnClickSaveBtn();
    void CountdownSaveBtn();
    // A press while the button is locked: the tip says how many seconds are left.
    void OnClickLockedSaveBtn();
    void OnClickSettingBtn();
    void OnClickSkinBtn();
    void OnClickAddQQBtn();
    void OnClickChangeLeftBracelet(engine::PointerEventData& eventData);
    void OnClickChangeRightBracelet(engine::PointerEventData& eventData);
    int GetBraceletIndex(int num);
    void OpenBeadData() {}

    // ---- state, for tests and tools ----
    [[nodiscard]] int curExp() const { return _curExp; }
    [[nodiscard]] int numExp() const { return _numExp; }
    [[nodiscard]] int curLevel() const { return _curLevel; }
    [[nodiscard]] RotationImage2D* rotationImage() const { return _rotationImage; }
    [[nodiscard]] UIButtonComp* saveBtn() const { return _saveBtn; }
    [[nodiscard]] size_t HudTextsInFlight() const { return _hudTexts.size(); }
    [[nodiscard]] const std::map<int, std::string>& dicTipsName() const { return _dicTipsName; }
    [[nodiscard]] SettingPanel* settingPanel() const { return _settingPanel; }
    [[nodiscard]] PracticeView* practiceView() const { return _practiceView; }

private:
    // Refreshes the labels on a language change; registered while the panel is shown.
    class LanguageFollower final : public ILanguageElement {
    public:
        explicit LanguageFollower(UIGamePanel* panel) : _panel(panel) {}
        ~LanguageFollower() override { LanguageManager::UnRegisterElement(this); }
        LanguageFollower(const LanguageFollower&) = delete;
        LanguageFollower& operator=(const LanguageFollower&) = delete;
        [[nodiscard]] const std::string& Key() const override { return _noKey; }
        void OnChanged(const std::string&) override { _panel->RefreshLabels(); }

    private:
        UIGamePanel* _panel;
        static inline const std::string _noKey;
    };

    tasks::Task<> ShowTask(std::string dmgInfo, const engine::Transform* unitTransform);
    tasks::Task<> CountdownTask();
    tasks::Task<> RoundVibrationTask();
    void ChangeBracelet(int step);
    // ←/→ switch bracelets like the arrows they stand for.
    bool OnArrowKey(engine::KeyCode key, bool down);
    void ApplyAccent();
    static void ShowTips(const std::string& content);
    static void PlayClick();

    UIImageComp* _expBar = nullptr;
    UITextComp* _beadName = nullptr;
    UITextComp* _levelComp = nullptr;
    UISkeletonComp* _levelUpEmblem = nullptr;
    BraceletView* _braceletView = nullptr;
    UITextComp* _expComp = nullptr;
    SettingPanel* _settingPanel = nullptr;
    PracticeView* _practiceView = nullptr;
    int _numExp = 0;
    int _curExp = 0;
    int _curLevel = 1;
    bool _hasLevelRow = false;  // the current level has a row in the level table
    int _arrowKeys = 0;         // key listener id while shown
    double _saveUnlockAt = 0;   // game time (s) the cloud-save button unlocks
    int64_t _saveLockedFrame = -1;
    UIBaseComp* _uISkinContent = nullptr;
    UIButtonComp* _saveBtn = nullptr;
    RotationImage2D* _rotationImage = nullptr;
    std::map<int, std::string> _dicTipsName;
    std::vector<HudText*> _hudTexts;  // floating texts in flight (lent by the item pool)
    LanguageFollower _languageFollower{this};
    tasks::Owner _owner;
};

}  // namespace game
