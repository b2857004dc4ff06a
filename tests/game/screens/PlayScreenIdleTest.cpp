// The play screen at rest costs nothing: reached from the main menu (whose lantern
// skeletons are then closed), once its own animations have ended, no frame is busy and
// nothing is presented again, however long it waits.
#include "GameScreenFixture.h"
#include "game/screens/UIMainPanel.h"

namespace gamescreen {
namespace {

class PlayScreenIdleTest : public GameScreenTest {};

TEST_F(PlayScreenIdleTest, ThePlayScreenAtRestKeepsNoFrameBusyAndPresentsNothing) {
    game::UIConfig::Register<game::UIMainPanel>(game::UIPanelType::Main);
    auto* menu = dynamic_cast<game::UIMainPanel*>(ui->OpenPanel(game::UIPanelType::Main));
    ASSERT_NE(menu, nullptr);
    Run(1);
    EXPECT_TRUE(eng->IsBusy()) << "the menu's lanterns are moving";
    menu->OnClickPlayGameBtn();
    ASSERT_TRUE(ui->IsShowing(game::UIPanelType::Game));
    ASSERT_FALSE(ui->IsShowing(game::UIPanelType::Main));
    Run(10);  // the screen's opening animations end
    EXPECT_FALSE(eng->IsBusy());
    const long presents = eng->PresentCount();
    Run(60);
    EXPECT_FALSE(eng->IsBusy());
    EXPECT_EQ(eng->PresentCount(), presents);
}

}  // namespace
}  // namespace gamescreen
