/*
 * Joins this library's reset steps to those of the core, UI and data libraries, so that one call
 * runs them all; the table is plain data that RunResets works through.
 */
#include "game/app/GameReset.h"

#include "game/app/App.h"
#include "game/audio/AudioHelper.h"
#include "game/audio/SoundManager.h"
#include "game/language/LanguageManager.h"
#include "game/rules/DataResets.h"
#include "game/screens/PrivacyPolicyView.h"
#include "game/screens/UISkinPanel.h"
#include "game/services/SdkManager.h"
#include "game/ui/UIResets.h"

namespace game {

namespace {

// Each row ties a reset function to a phase. Class-wide state that none of the joined tables lists
// survives ResetGame and leaks into the next start.
constexpr ResetStep kGame[] = {
    {ResetPhase::Services, "SdkManager", &SdkManager::Reset},
    {ResetPhase::Services, "App", &App::Reset},
    {ResetPhase::Systems, "UISkinPanel", &UISkinPanel::Reset},
    {ResetPhase::Framework, "PrivacyPolicyView", &PrivacyPolicyView::Reset},
    {ResetPhase::Framework, "SoundManager", &SoundManager::Reset},
    {ResetPhase::Framework, "AudioHelper", &AudioHelper::Reset},
    {ResetPhase::Data, "LanguageManager", &LanguageManager::Reset},
};

}  // namespace

ResetTable GameResets() { return kGame; }

void ResetGame() { RunResets({CoreResets(), UiResets(), DataResets(), GameResets()}); }

}  // namespace game
