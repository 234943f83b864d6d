#include "sources/opal/screens/GameScreenManager.h"

#include "engine/system/KLog.h"
#include "engine/system/VeltraAssert.h"
#include "sources/opal/Animation/widgets/Widget.h"
#include "sources/opal/Animation/widgets/WidgetManager.h"
#include "sources/opal/app/OpalAppBase.h"
#include "sources/opal/shell/UpdateFrameScope.h"

namespace Opal {

void DeleteLater(OpalAnimation::DisplayObject* object)
{
    if (object == nullptr)
        return;
    if (OpalAppBase* app = GetApp()) {
        app->DeferredDelete(object);
        return;
    }
    if (OpalAnimation::DisplayObject* parent = object->GetParent())
        parent->RemoveChild(object);
    delete object;
}

namespace {

// The application's root widget, when there is an application with one.
Widget* ApplicationRootWidget()
{
    OpalAppBase* app = GetApp();
    WidgetManager* widgets = app != nullptr ? app->GetWidgetManager() : nullptr;
    return widgets != nullptr ? &widgets->AsWidget() : nullptr;
}

}  // namespace

GameScreenManager::GameScreenManager(Widget* hostWidget)
    : host(hostWidget != nullptr ? hostWidget : ApplicationRootWidget())
{}

GameScreenManager::~GameScreenManager()
{
    while (!stack.empty()) {
        if (GameScreen* screen = FindScreen(stack.back())) {
            screen->OnCleanup();
            OpalAnimation::DisplayObject* object = screen->GetScreenObject();
            if (host != nullptr && object != nullptr && object->GetParent() != nullptr)
                host->RemoveChild(object);
        }
        stack.pop_back();
    }
    preparing = nullptr;
    completionWaiting = false;
    screens.clear();
    DropTransition();
    previousName.clear();
    currentName.clear();
    pendingTarget.clear();
}

void GameScreenManager::ScreenDisposer::operator()(GameScreen* screen) const
{
    if (screen == nullptr)
        return;
    if (OpalAnimation::DisplayObject* object = screen->GetScreenObject())
        DeleteLater(object);
    else
        delete screen;
}

void GameScreenManager::Dispose(GameScreen* screen)
{
    if (screen == nullptr)
        return;
    if (screen == preparing) {
        preparing = nullptr;
        completionWaiting = false;
    }
    ScreenDisposer()(screen);
}

bool GameScreenManager::ManageGameScreen(const KString& name, std::unique_ptr<GameScreen> screen, bool replace)
{
    if (!screen)
        return false;
    for (const auto& entry : screens)
        if (entry.second.screen.get() == screen.get()) {
            (void)screen.release();  // ours already
            return false;
        }
    auto found = screens.find(name);
    if (found != screens.end()) {
        if (!replace) {
            Dispose(screen.release());
            return false;
        }
        Dispose(found->second.screen.release());
        screens.erase(found);
    }
    GameScreen* raw = screen.get();
    screens.emplace(name, Managed{name, std::unique_ptr<GameScreen, ScreenDisposer>(screen.release())});
    raw->SetManager(this);
    KLog::print("Opal::GameScreenManager::ManageGameScreen() %s added to managed screens.", name.c_str());
    return true;
}

void GameScreenManager::DeleteGameScreen(const KString& name, bool deleteScreen)
{
    auto found = screens.find(name);
    if (found == screens.end())
        return;
    GameScreen* screen = found->second.screen.release();
    const KString entryName = found->second.name;
    screens.erase(found);
    if (screen == preparing) {
        preparing = nullptr;
        completionWaiting = false;
    }
    if (deleteScreen)
        Dispose(screen);
    KLog::print("Opal::GameScreenManager::DeleteGameScreen() %s removed from managed screens.", entryName.c_str());
}

void GameScreenManager::DeleteGameScreen(GameScreen* screen, bool deleteScreen)
{
    if (screen == nullptr)
        return;
    for (auto it = screens.begin(); it != screens.end(); ++it)
        if (it->second.screen.get() == screen) {
            (void)it->second.screen.release();  // deleted below when asked
            const KString entryName = it->second.name;
            screens.erase(it);
            KLog::print("Opal::GameScreenManager::DeleteGameScreen() %s removed from managed screens.",
                        entryName.c_str());
            break;
        }
    if (screen == preparing) {
        preparing = nullptr;
        completionWaiting = false;
    }
    if (deleteScreen)
        Dispose(screen);
}

GameScreen* GameScreenManager::FindScreen(const KString& name) const
{
    auto found = screens.find(name);
    return found != screens.end() ? found->second.screen.get() : nullptr;
}

bool GameScreenManager::Init(const KString& name, bool push)
{
    KLog::print("Opal::GameScreenManager::Init() Screen enter: %s", name.c_str());
    GameScreen* screen = FindScreen(name);
    if (screen == nullptr) {
        KLog::print("ERROR: Opal::GameScreenManager::Init() could not find %s in managed screens.", name.c_str());
        return false;
    }
    screen->Init();
    currentName = name;
    if (push)
        stack.push_back(name);
    if (enterObserver)
        enterObserver(name);
    return true;
}

bool GameScreenManager::Cleanup(bool pop)
{
    if (stack.empty())
        return false;
    const KString top = stack.back();
    previousName = top;
    if (currentName != top)
        KLog::print("ERROR: Opal::GameScreenManager::Cleanup() screen stack error: %s and %s.", currentName.c_str(),
                    top.c_str());
    currentName.clear();
    if (pop)
        stack.pop_back();
    GameScreen* screen = FindScreen(top);
    if (screen == nullptr) {
        KLog::print("ERROR: Opal::GameScreenManager::Cleanup() could not find %s in managed screens.", top.c_str());
        return false;
    }
    screen->Cleanup();
    return true;
}

void GameScreenManager::Show(std::unique_ptr<Transitions::TransitionWidget> widget)
{
    transition = widget.get();
    host->AddChild(std::move(widget));
}

void GameScreenManager::DropTransition()
{
    Transitions::TransitionWidget* widget = transition;
    transition = nullptr;
    if (widget == nullptr)
        return;
    if (host != nullptr && widget->GetParent() != nullptr)
        host->RemoveChild(widget);
    DeleteLater(widget);
}

bool GameScreenManager::StartExitTransition(const KString& from, const KString& to, int kind)
{
    if (from.empty())
        return false;
    if (transition != nullptr) {
        if (pendingTarget == to && pendingKind == kind)
            return true;  // the same change is under way
        (void)FinishTransition();
        return false;
    }
    preparing = FindScreen(to);
    completionWaiting = false;
    if (preparing != nullptr)
        preparing->BeginPrepare(this);  // a screen ready at once clears `preparing` again
    GameScreen* leaving = FindScreen(from);
    std::unique_ptr<Transitions::TransitionWidget> widget =
        leaving != nullptr ? leaving->GetExitTransition(to) : nullptr;
    if (!widget || host == nullptr) {
        if (preparing != nullptr)
            completionWaiting = true;
        return false;
    }
    pendingKind = static_cast<int16_t>(kind);
    pendingTarget = to;
    widget->SetListener(this);
    (void)widget->TransitionOut();
    Show(std::move(widget));
    KLog::print("Opal::GameScreenManager: Screen leaving: %s", from.c_str());
    return true;
}

bool GameScreenManager::BeginTransitionTo(const KString& name, int kind)
{
    if (stack.empty())
        return false;
    return StartExitTransition(currentName.empty() ? stack.back() : currentName, name, kind);
}

bool GameScreenManager::FinishTransition()
{
    // The change runs with the transition already let go of, so a screen
    // that asks for another change from its Init starts afresh.
    const int kind = pendingKind;
    const KString target = pendingTarget;
    pendingKind = kScreenChangeNone;
    pendingTarget.clear();
    DropTransition();
    switch (kind) {
    case kScreenChangePop: return PopDirect(false);
    case kScreenChangePopTo: return PopToDirect(target);
    case kScreenChangePush: (void)Cleanup(false); return Init(target, true);
    case kScreenChangeReplace: (void)Cleanup(true); return Init(target, true);
    default: return true;
    }
}

bool GameScreenManager::StartEnterTransition()
{
    if (stack.empty())
        return false;
    GameScreen* top = FindScreen(stack.back());
    std::unique_ptr<Transitions::TransitionWidget> widget =
        top != nullptr ? top->GetEnterTransition(previousName) : nullptr;
    if (!widget || host == nullptr)
        return false;
    DropTransition();
    pendingKind = kScreenChangeNone;
    pendingTarget = stack.back();
    widget->SetListener(this);
    (void)widget->TransitionIn();
    Show(std::move(widget));
    return true;
}

void GameScreenManager::EnterTransitionOrReady()
{
    if (!StartEnterTransition())
        ReportReady();
}

void GameScreenManager::ReportReady()
{
    // A screen whose Init asked for another change leaves again: it never
    // takes input.
    if (transition != nullptr || currentName.empty())
        return;
    KLog::print("Opal::GameScreenManager: Screen ready: %s", currentName.c_str());
}

void GameScreenManager::OnTransitionComplete()
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "screens change on the update thread only");
    if (preparing != nullptr) {
        completionWaiting = true;  // OnScreenPrepared comes back here
        return;
    }
    if (pendingKind == kScreenChangeNone) {
        // The enter transition has ended: the screen takes input from now on.
        DropTransition();
        pendingTarget.clear();
        ReportReady();
        return;
    }
    if (FinishTransition())
        EnterTransitionOrReady();
}

void GameScreenManager::OnScreenPrepared(GameScreen* screen)
{
    if (screen == nullptr || screen != preparing)
        return;
    preparing = nullptr;
    if (completionWaiting) {
        completionWaiting = false;
        OnTransitionComplete();
    }
}

bool GameScreenManager::PushScreen(const KString& name)
{
    if (BeginTransitionTo(name, kScreenChangePush))
        return true;
    (void)Cleanup(false);
    const bool entered = Init(name, true);
    if (entered)
        EnterTransitionOrReady();
    return entered;
}

bool GameScreenManager::ReplaceScreen(const KString& name)
{
    if (FindScreen(name) == nullptr)
        return false;
    if (BeginTransitionTo(name, kScreenChangeReplace))
        return true;
    (void)Cleanup(true);
    if (!Init(name, true))
        return false;
    EnterTransitionOrReady();
    return true;
}

bool GameScreenManager::QueueScreen(const KString& name, bool enter)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "screens change on the update thread only");
    if (!enter) {
        stack.push_back(name);
        return true;
    }
    if (StartExitTransition(currentName, name, kScreenChangePush))
        return true;
    if (Init(name, true))
        EnterTransitionOrReady();
    return true;
}

bool GameScreenManager::Pop()
{
    if (stack.size() >= 2 && BeginTransitionTo(stack[stack.size() - 2], kScreenChangePop))
        return true;
    return PopDirect(true);
}

bool GameScreenManager::PopDirect(bool enter)
{
    VELTRA_ASSERT(Opal::MayTouchTrees(), "screens change on the update thread only");
    if (!stack.empty())
        (void)Cleanup(true);
    if (stack.empty()) {
        KLog::print("ERROR: Opal::GameScreenManager::Pop() stack is empty.");
        return false;
    }
    if (!Init(stack.back(), false))
        return false;
    if (enter)
        EnterTransitionOrReady();
    return true;
}

bool GameScreenManager::PopTo(const KString& name)
{
    const KString top = TopName();
    if (!PopToDirect(name))
        return false;
    // Entered without a transition; a screen that was on top already stays
    // as it was.
    if (TopName() != top)
        ReportReady();
    return true;
}

bool GameScreenManager::PopToDirect(const KString& name)
{
    if (stack.empty())
        return false;
    // The stack is checked first: an unknown name must not empty it, and the
    // screen on top must not be entered a second time.
    bool stacked = false;
    for (const KString& entry : stack)
        if (KString::compareNoCaseAscii(entry.c_str(), name.c_str()) == 0)
            stacked = true;
    if (!stacked) {
        KLog::print("ERROR: Opal::GameScreenManager::PopTo() could not find %s in managed screens.", name.c_str());
        return false;
    }
    if (KString::compareNoCaseAscii(stack.back().c_str(), name.c_str()) == 0)
        return true;
    const KString remembered = stack.back();
    while (KString::compareNoCaseAscii(stack.back().c_str(), name.c_str()) != 0) {
        (void)Cleanup(false);
        stack.pop_back();
    }
    previousName = remembered;
    return Init(stack.back(), false);
}

}  // namespace Opal
