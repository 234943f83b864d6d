#include "sources/opal/screens/GameScreen.h"

#include "engine/system/VeltraAssert.h"
#include "sources/opal/Animation/displayobject/DisplayObject.h"
#include "sources/opal/Animation/transitions/TransitionRegistry.h"
#include "sources/opal/screens/GameScreenManager.h"
#include "sources/opal/shell/UpdateFrameScope.h"

namespace Opal {

void GameScreen::PrepareToEnter(GameScreenManager* to)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "screens are prepared on the update thread only");
    GameScreenManager* m = to != nullptr ? to : manager;
    if (prepareState != kScreenPreparing)
        return;
    prepareState = kScreenPrepared;
    if (m != nullptr)
        m->OnScreenPrepared(this);
}

std::unique_ptr<Transitions::TransitionWidget> GameScreen::GetEnterTransition(const KString&)
{
    return Transitions::CreateTransition("Fade");
}

std::unique_ptr<Transitions::TransitionWidget> GameScreen::GetExitTransition(const KString&)
{
    return Transitions::CreateTransition("Fade");
}

OpalAnimation::DisplayObject* GameScreen::GetScreenObject()
{
    return dynamic_cast<OpalAnimation::DisplayObject*>(this);
}

void GameScreen::BeginPrepare(GameScreenManager* to)
{
    if (prepareState == kScreenIdle) {
        prepareState = kScreenPreparing;
        PrepareToEnter(to);
    } else if (prepareState == kScreenPrepared && to != nullptr) {
        to->OnScreenPrepared(this);
    }
}

void GameScreen::NotifyPrepared(GameScreenManager* to)
{
    if (prepareState != kScreenPreparing)
        return;
    prepareState = kScreenPrepared;
    if (to != nullptr)
        to->OnScreenPrepared(this);
}

bool GameScreen::ReplaceWith(const KString& name)
{
    return manager != nullptr && manager->ReplaceScreen(name);
}

void GameScreen::UnmanageScreen(GameScreen* screen)
{
    if (manager != nullptr)
        manager->DeleteGameScreen(screen, true);
}

KString GameScreen::GetCurrentScreenName() const
{
    return manager != nullptr ? manager->GetCurrentScreenName() : KString();
}

bool GameScreen::IsInTransition() const
{
    return manager != nullptr && manager->IsTransitionRunning();
}

}  // namespace Opal
