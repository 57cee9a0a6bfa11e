/*
 * Plays a full-screen movie over the game view with the engine paused. The entry point picks the
 * AV-kit form when its class can be found and the movie-controller form otherwise, and keeps the
 * playback in that form's global slot. Setting up pauses the engine and schedules a start that
 * holds the playback weakly; the start builds the player and its views. The end of the movie, an
 * error, a touch, a dismissal or destruction lead to finish(), which takes everything down under a
 * recursive lock, empties the slot, resumes the engine and may run more than once.
 */
#include "Classes/VideoPlayback.h"

#include "Classes/QuarnAppController.h"
#include "Classes/UI/QuarnGameView.h"
#include "Kits/Shell/ShellNotifications.h"

// The slots own the playbacks: a queued start holds a weak reference, so a playback released
// before its turn does not start. The cancel blocks look the playback up here when touched.
std::shared_ptr<MPVideoPlayback> CurrentMPVideoPlayback;
std::shared_ptr<AVKitVideoPlayback> CurrentAVKitVideoPlayback;

namespace
{
AppControllerEngine& PlaybackEngine()
{
    QuarnAppController* app = GetAppController();
    return app != nullptr ? app->GetEngine() : GetPlayerAppControllerEngine();
}

// Runs the block on the next turn of the main queue (at once without an
// application controller).
void ScheduleStart(AppControllerPlatform::Block block, void* user)
{
    // Without a controller the block runs before this returns, and so before the entry point has
    // filled the slot. Callers therefore set the playback up in full before they schedule.
    if (QuarnAppController* app = GetAppController())
        app->GetPlatform().ScheduleOnMainQueue(block, user);
    else
        block(user);
}

// Allocated by initAndPlay and freed by StartBlock. It has its own copy of the URL, since the
// start may run after the caller's string is gone.
template <typename T>
struct StartRequest
{
    std::weak_ptr<T> playback;
    std::string url;
};

// finish() can run again from the destructor; the test keeps a second run from resuming an engine
// that is already running.
void ResumeEngineIfPaused()
{
    AppControllerEngine& engine = PlaybackEngine();
    if (engine.IsPaused())
        engine.SetPaused(0);
}

void OnMovieFinished(void* observer, const ShellNotification& n);
void OnMovieSourceType(void* observer, const ShellNotification& n);
void OnMovieMediaTypes(void* observer, const ShellNotification& n);
void OnMovieNaturalSize(void* observer, const ShellNotification& n);
// The sender is not compared here, because a route change belongs to the audio session and not to
// a movie controller.
void OnMovieAudioRoute(void* observer, const ShellNotification&)
{
    static_cast<MPVideoPlayback*>(observer)->audioRouteChanged();
}
void OnMovieLayout(void* observer, void*) { static_cast<MPVideoPlayback*>(observer)->viewDidLayoutSubviews(); }

// Notifications of the playback's own movie controller only.
bool FromOwnPlayer(void* observer, const ShellNotification& n)
{
    const ShellMPMoviePlayerControllerRef& player = static_cast<MPVideoPlayback*>(observer)->moviePlayer();
    return player != nullptr && n.object == player.get();
}

// The observer is the playback itself as a raw pointer. That holds because finish() removes the
// registration and the destructor calls finish().
void OnMovieFinished(void* observer, const ShellNotification& n)
{
    if (FromOwnPlayer(observer, n))
        static_cast<MPVideoPlayback*>(observer)->moviePlayBackDidFinish();
}
void OnMovieSourceType(void* observer, const ShellNotification& n)
{
    if (FromOwnPlayer(observer, n))
        static_cast<MPVideoPlayback*>(observer)->moviePlayBackSourceTypeAvailable();
}
void OnMovieMediaTypes(void* observer, const ShellNotification& n)
{
    if (FromOwnPlayer(observer, n))
        static_cast<MPVideoPlayback*>(observer)->moviePlayBackMediaTypesAvailable();
}
void OnMovieNaturalSize(void* observer, const ShellNotification& n)
{
    if (FromOwnPlayer(observer, n))
        static_cast<MPVideoPlayback*>(observer)->moviePlayBackNaturalSizeAvailable();
}

ShellMediaSize BoundsSize()
{
    const ShellRect bounds = GameViewBounds();
    return ShellMediaSize{bounds.width, bounds.height};
}
}

ShellRect GameViewBounds()
{
    QuarnAppController* app = GetAppController();
    QuarnGameView* view = app != nullptr ? app->GetRootView() : nullptr;
    if (view == nullptr)
        return ShellRect{0, 0, 0, 0};
    // The origin is 0, 0 and not the view's position, because the rectangle is given to views
    // placed inside the game view's area.
    return ShellRect{0, 0, view->GetBoundsWidth(), view->GetBoundsHeight()};
}

// --- The cancel view ---

CancelOnTouchView::CancelOnTouchView(std::function<void()> block) : onTouch(std::move(block))
{
    kind = "CancelOnTouchView";
    frame = GameViewBounds();
    backgroundColor = ShellColor{0, 0, 0, 0};
}

void CancelOnTouchView::TouchesEnded()
{
    // The block may end the playback that holds this view.
    const std::function<void()> block = onTouch;
    if (block)
        block();
}

void CancelOnTouchView::OnUpdateViewLayout()
{
    const ShellRect bounds = GameViewBounds();
    frame = bounds;
    // The bounds start at 0, 0, so the same rectangle fills this view in a child's coordinates. In
    // the movie-controller form the child is the movie's own view.
    for (const ShellUIViewRef& child : Subviews())
        child->frame = bounds;
}

// --- The movie-controller form ---

MPVideoPlayback::MPVideoPlayback()
{
    // The handlers hold a raw pointer to the playback. initAndPlay registers them, so finish() has
    // to unregister them before the playback goes.
    m_ViewHandlers.observer = this;
    m_ViewHandlers.viewDidLayoutSubviews = OnMovieLayout;
}

MPVideoPlayback::~MPVideoPlayback() { finish(); }

std::shared_ptr<MPVideoPlayback> MPVideoPlayback::initAndPlay(const std::string& url, ShellColor bgColor, int64_t controls,
                                                              int64_t scaling, bool cancelOnTouch)
{
    auto playback = std::make_shared<MPVideoPlayback>();
    PlaybackEngine().SetPaused(1);
    playback->m_BgColor = bgColor;
    playback->m_ControlMode = controls;
    playback->m_ScalingMode = scaling;
    playback->m_CancelOnTouch = cancelOnTouch;
    RegisterViewNotificationHandlers(&playback->m_ViewHandlers);
    ScheduleStart(StartBlock, new StartRequest<MPVideoPlayback>{playback, url});
    return playback;
}

void MPVideoPlayback::StartBlock(void* user)
{
    // Takes the request over first, so it is freed even if the playback has gone. The locked
    // reference then keeps the playback alive until the start returns.
    std::unique_ptr<StartRequest<MPVideoPlayback>> request(static_cast<StartRequest<MPVideoPlayback>*>(user));
    if (std::shared_ptr<MPVideoPlayback> playback = request->playback.lock())
        playback->actuallyStartTheMovie(request->url);
}

void MPVideoPlayback::actuallyStartTheMovie(const std::string& url)
{
    m_MoviePlayer = ShellMPMoviePlayerController::Create(url);
    if (m_MoviePlayer == nullptr)
        return;
    m_MoviePlayer->BackgroundView()->backgroundColor = m_BgColor;
    m_MoviePlayer->PrepareToPlay();
    m_MoviePlayer->SetControlStyle(m_ControlMode);
    m_MoviePlayer->SetScalingMode(m_ScalingMode);
    ShellAddNotificationObserver(this, kMPMoviePlayerPlaybackDidFinishNotification, OnMovieFinished);
    ShellAddNotificationObserver(this, kMPMoviePlayerDidExitFullscreenNotification, OnMovieFinished);
    ShellAddNotificationObserver(this, kMPMovieSourceTypeAvailableNotification, OnMovieSourceType);
    ShellAddNotificationObserver(this, kMPMovieMediaTypesAvailableNotification, OnMovieMediaTypes);
    ShellAddNotificationObserver(this, kMPMovieNaturalSizeAvailableNotification, OnMovieNaturalSize);
    ShellAddNotificationObserver(this, kAVAudioSessionRouteChangeNotification, OnMovieAudioRoute);
    m_Observing = true;
    m_MoviePlayer->View()->frame = GameViewBounds();
    if (m_CancelOnTouch)
    {
        // The block captures nothing: a strong reference would form a ring from playback to view
        // to block and back. The local copy keeps the playback alive while finish() runs.
        m_CancelOnTouchView = std::make_shared<CancelOnTouchView>([] {
            if (std::shared_ptr<MPVideoPlayback> current = CurrentMPVideoPlayback)
                current->finish();
        });
        m_CancelOnTouchView->AddSubview(m_MoviePlayer->View());
        ShellGameViewOverlay().AddSubview(m_CancelOnTouchView);
    }
    else
        ShellGameViewOverlay().AddSubview(m_MoviePlayer->View());
    // Comes last, so that whatever playing sets off finds the observers registered and the views
    // in place.
    m_MoviePlayer->Play();
}

void MPVideoPlayback::moviePlayBackDidFinish() { finish(); }

void MPVideoPlayback::moviePlayBackSourceTypeAvailable()
{
    if (m_MoviePlayer != nullptr && m_MoviePlayer->MovieSourceType() == 0)
        finish();
}

void MPVideoPlayback::moviePlayBackMediaTypesAvailable()
{
    if (m_MoviePlayer != nullptr && m_MoviePlayer->MovieMediaTypes() == 0)
        finish();
}

void MPVideoPlayback::moviePlayBackNaturalSizeAvailable()
{
    if (m_MoviePlayer == nullptr)
        return;
    // Mode 1 alone is changed, to 2; another mode stays as the caller set it. Storing the 2 also
    // means that a second size notification changes nothing.
    if (VideoPlayer::CheckScalingModeAspectFill(m_MoviePlayer->NaturalSize(), BoundsSize()) && m_ScalingMode == 1)
    {
        m_ScalingMode = 2;
        m_MoviePlayer->SetScalingMode(2);
    }
}

// The platform may pause a movie when the route changes, for instance when headphones are pulled
// out, so playing is asked for again.
void MPVideoPlayback::audioRouteChanged()
{
    if (m_MoviePlayer != nullptr)
        m_MoviePlayer->Play();
}

void MPVideoPlayback::viewDidLayoutSubviews()
{
    if (m_MoviePlayer != nullptr)
        m_MoviePlayer->View()->frame = GameViewBounds();
}

void MPVideoPlayback::finish()
{
    // The slot's reference goes at the very end, after the lock is left.
    std::shared_ptr<MPVideoPlayback> slot;
    {
        std::lock_guard<std::recursive_mutex> lock(m_Lock);
        if (m_MoviePlayer != nullptr && m_Observing)
        {
            // Removed before Stop, so that a finish notification set off by stopping cannot lead
            // back here.
            ShellRemoveNotificationObserver(this);
            m_Observing = false;
        }
        if (m_MoviePlayer != nullptr)
            m_MoviePlayer->View()->RemoveFromSuperview();
        if (m_CancelOnTouchView != nullptr)
            m_CancelOnTouchView->RemoveFromSuperview();
        m_CancelOnTouchView = nullptr;
        if (m_MoviePlayer != nullptr)
        {
            m_MoviePlayer->Pause();
            m_MoviePlayer->Stop();
        }
        m_MoviePlayer = nullptr;
        // Moved out instead of reset in place: this may be the last reference, and destroying the
        // playback here would destroy the mutex while it is held.
        slot = std::move(CurrentMPVideoPlayback);
        CurrentMPVideoPlayback = nullptr;
        UnregisterViewNotificationHandlers(&m_ViewHandlers);
        ResumeEngineIfPaused();
    }
}

// --- The AV-kit form ---

namespace
{
struct AVKitClass
{
    bool initialised = false;
    const void* playerViewControllerClass = nullptr;
};

AVKitClass& AVKitClassState()
{
    static AVKitClass state;
    return state;
}

const char* const kAVKitPath = "/System/Library/Frameworks/AVKit.framework";

uint32_t RootControllerOrientations()
{
    QuarnAppController* app = GetAppController();
    ShellViewController* root = app != nullptr ? app->GetRootViewController() : ShellGetRootViewController();
    // 30 is 2 + 4 + 8 + 16, one bit for each orientation from 1 to 4. With a root controller, the
    // movie may turn just as the game may.
    return root != nullptr ? root->SupportedInterfaceOrientations() : 30u;
}

void InitialiseAVKitClass()
{
    AVKitClass& state = AVKitClassState();
    if (state.initialised)
        return;
    // Set before the attempt, so a failed load or lookup is not tried again.
    state.initialised = true;
    if (!ShellMediaLoadBundle(kAVKitPath))
        return;
    // The bundle stays loaded when it has the class and is unloaded when it does not; a null class
    // then marks the form as unsupported.
    state.playerViewControllerClass = ShellMediaLookUpClass("AVPlayerViewController");
    if (state.playerViewControllerClass != nullptr)
        ShellAVPlayerViewController::SetSupportedOrientationsHandler(RootControllerOrientations);
    else
        ShellMediaUnloadBundle(kAVKitPath);
}

ShellViewController* TopMost()
{
    QuarnAppController* app = GetAppController();
    return app != nullptr ? app->TopMostController() : nullptr;
}
}

bool AVKitVideoPlayback::IsSupported()
{
    InitialiseAVKitClass();
    return AVKitClassState().playerViewControllerClass != nullptr;
}

void AVKitVideoPlayback::ResetClassForTests()
{
    AVKitClassState() = AVKitClass{};
    ShellAVPlayerViewController::SetSupportedOrientationsHandler(nullptr);
}

AVKitVideoPlayback::AVKitVideoPlayback() { InitialiseAVKitClass(); }

AVKitVideoPlayback::~AVKitVideoPlayback() { finish(); }

std::shared_ptr<AVKitVideoPlayback> AVKitVideoPlayback::initAndPlay(const std::string& url, ShellColor bgColor,
                                                                    bool showControls, const std::string& videoGravity,
                                                                    bool cancelOnTouch)
{
    auto playback = std::make_shared<AVKitVideoPlayback>();
    PlaybackEngine().SetPaused(1);
    playback->m_ShowControls = showControls;
    playback->m_VideoGravity = videoGravity;
    playback->m_BgColor = bgColor;
    playback->m_CancelOnTouch = cancelOnTouch;
    ScheduleStart(StartBlock, new StartRequest<AVKitVideoPlayback>{playback, url});
    return playback;
}

void AVKitVideoPlayback::StartBlock(void* user)
{
    std::unique_ptr<StartRequest<AVKitVideoPlayback>> request(static_cast<StartRequest<AVKitVideoPlayback>*>(user));
    if (std::shared_ptr<AVKitVideoPlayback> playback = request->playback.lock())
        playback->actuallyStartTheMovie(request->url);
}

void AVKitVideoPlayback::actuallyStartTheMovie(const std::string& url)
{
    m_VideoViewController = std::make_unique<ShellAVPlayerViewController>();
    m_VideoViewController->SetShowsPlaybackControls(m_ShowControls);
    m_VideoViewController->View()->backgroundColor = m_BgColor;
    m_VideoViewController->SetVideoGravity(m_VideoGravity);
    m_VideoViewController->SetTransitioningDelegate(this);
    if (m_CancelOnTouch)
    {
        m_CancelOnTouchView = std::make_shared<CancelOnTouchView>([] {
            if (std::shared_ptr<AVKitVideoPlayback> current = CurrentAVKitVideoPlayback)
                current->finish();
        });
        m_VideoViewController->View()->AddSubview(m_CancelOnTouchView);
    }
    m_VideoPlayer = std::make_unique<VideoPlayer>();
    // The delegate is set before loading, and loading is the last step, so a ready or error call
    // finds the members in place.
    m_VideoPlayer->setDelegate(this);
    m_VideoPlayer->loadVideo(url);
}

void AVKitVideoPlayback::onPlayerReady()
{
    if (m_VideoViewController == nullptr || m_VideoPlayer == nullptr)
        return;
    m_VideoViewController->SetPlayer(m_VideoPlayer->player());
    // The gravity is changed to fill when the sizes pass the check and plain aspect gravity is in
    // force; another gravity stays as the caller chose it.
    if (VideoPlayer::CheckScalingModeAspectFill(m_VideoPlayer->videoSize(), BoundsSize()) &&
        m_VideoViewController->VideoGravity() == kAVLayerVideoGravityResizeAspect)
        m_VideoViewController->SetVideoGravity(kAVLayerVideoGravityResizeAspectFill);
    m_VideoPlayer->playVideoPlayer();
    ShellViewController* top = TopMost();
    if (top != nullptr && top != m_VideoViewController.get() && !m_VideoViewController->IsBeingPresented())
        ShellAVPlayerViewController::Present(*top, *m_VideoViewController, false);
}

void AVKitVideoPlayback::onPlayerDidFinishPlayingVideo() { finish(); }

void AVKitVideoPlayback::onPlayerError(const ShellMediaError*) { finish(); }

void* AVKitVideoPlayback::AnimationControllerForDismissedController(ShellViewController* dismissed)
{
    // The comparison leaves other controllers' dismissals alone. The null returned below means no
    // custom animation.
    if (dismissed != nullptr && dismissed == m_VideoViewController.get())
        finish();
    return nullptr;
}

void AVKitVideoPlayback::handleTap(int32_t state)
{
    if (m_CancelOnTouch && state == 3)
        finish();
}

void AVKitVideoPlayback::finish()
{
    // Declared first so that it is destroyed last, after the view controller and the player: it
    // may hold the last reference to this playback, whose mutex must be free by then.
    std::shared_ptr<AVKitVideoPlayback> slot;
    // The video player may be the caller (its delegate calls end here): it
    // goes after the lock is left.
    std::unique_ptr<VideoPlayer> player;
    std::unique_ptr<ShellAVPlayerViewController> controller;
    {
        std::lock_guard<std::recursive_mutex> lock(m_Lock);
        // A dismissal already under way, which may be what led here, is not asked for again.
        if (m_VideoViewController != nullptr && TopMost() == m_VideoViewController.get() &&
            !m_VideoViewController->IsBeingDismissed())
            m_VideoViewController->Dismiss(false);
        if (m_CancelOnTouchView != nullptr)
            m_CancelOnTouchView->RemoveFromSuperview();
        if (m_VideoPlayer != nullptr)
        {
            // Cleared before unloading, so that unloading cannot call back into finish().
            m_VideoPlayer->setDelegate(nullptr);
            m_VideoPlayer->unloadPlayer();
        }
        m_CancelOnTouchView = nullptr;
        player = std::move(m_VideoPlayer);
        controller = std::move(m_VideoViewController);
        slot = std::move(CurrentAVKitVideoPlayback);
        CurrentAVKitVideoPlayback = nullptr;
        ResumeEngineIfPaused();
    }
}

// --- The entry point ---

bool ShellPlayFullScreenMovie(const std::string& url, ShellColor bgColor, int64_t controlMode, int64_t scalingMode,
                              bool cancelOnTouch)
{
    // Refused before the engine is paused, so there is nothing to undo.
    if (url.empty())
        return false;
    if (AVKitVideoPlayback::IsSupported())
    {
        // Mode 0 gives Resize, 2 gives ResizeAspectFill, and other values, 1 among them, keep
        // ResizeAspect. The control mode shrinks to a flag: 0 hides the controls and other values
        // show them.
        const char* gravity = kAVLayerVideoGravityResizeAspect;
        if (scalingMode == 0)
            gravity = kAVLayerVideoGravityResize;
        else if (scalingMode == 2)
            gravity = kAVLayerVideoGravityResizeAspectFill;
        CurrentAVKitVideoPlayback = AVKitVideoPlayback::initAndPlay(url, bgColor, controlMode != 0, gravity, cancelOnTouch);
        // True says that a playback was made, not that the movie plays: the start may still be
        // queued, and loading can fail later.
        return CurrentAVKitVideoPlayback != nullptr;
    }
    CurrentMPVideoPlayback = MPVideoPlayback::initAndPlay(url, bgColor, controlMode, scalingMode, cancelOnTouch);
    return CurrentMPVideoPlayback != nullptr;
}
