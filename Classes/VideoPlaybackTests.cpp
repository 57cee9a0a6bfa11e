// Full-screen movies over a launched application controller on the media
// stand-ins: the engine's pause around them, the start on the next turn of
// the main queue, the scaling and gravity choices, the cancel view's touches
// and layout, finishing twice and the choice between the two forms.
#include "Classes/VideoPlayback.h"

#include <gtest/gtest.h>

#include "Classes/QuarnAppController.h"
#include "Classes/UI/OrientationSupport.h"
#include "Classes/UI/QuarnGameView.h"
#include "Classes/UI/QuarnViewControllers.h"
#include "Classes/UI/Testing/ViewTestSupport.h"
#include "Kits/Shell/Testing/MediaTestSupport.h"
#include "Runtime/Core/Testing/LogCapture.h"

namespace
{
// Lets a test run the queued blocks by hand, so a playback's start block waits until the test asks
// for it and the state between initAndPlay and the start can be checked.
class PlaybackHost : public viewtest::ViewHost
{
public:
    void RunMainQueue() { RunQueuedBlocks(); }
};

// Launches a whole application controller for each test, because a playback needs a root view for
// its bounds and overlay and an engine to pause. Playback slots, the shell state, the view system
// and the class look-up are global, so both ends of a test reset them.
class Shell_VideoPlayback : public mediatest::MediaTest
{
protected:
    void SetUp() override
    {
        mediatest::MediaTest::SetUp();
        // The global state is put back before the launch below, which builds the controller and
        // its views on top of it.
        GetShellState() = ShellState{};
        SetPlatformVersionFlags("10.3");
        ShellResetViewSystem();
        ResetViewControllerInfoCache();
        AVKitVideoPlayback::ResetClassForTests();
        host.SetOfferedAPIs(&lifecycletest::OffersGLES);
        host.Attach(&controller);
        SetAppController(&controller);
        lifecycletest::PrintedLines quiet;
        LogCapture log;
        controller.DidFinishLaunching();
        controller.CallbackGfxInited();
        controller.StartQuarn();
        // The launch may make engine calls of its own. Forgetting them here lets a test compare
        // the complete list, starting with the playback's first SetPaused.
        engine.calls.clear();
    }
    void TearDown() override
    {
        // A failed ASSERT leaves a test early with its playback still in the slot. The slots are
        // globals, so they are emptied here while the controller and engine still exist.
        CurrentMPVideoPlayback = nullptr;
        CurrentAVKitVideoPlayback = nullptr;
        controller.ReleaseViews();
        ResetViewControllerInfoCache();
        SetAppController(nullptr);
        ShellResetViewSystem();
        GetShellState() = ShellState{};
        // The look-up result is static and the last test leaves it at false. Without this reset,
        // later code in the same process would find the AV-kit form unsupported.
        AVKitVideoPlayback::ResetClassForTests();
        mediatest::MediaTest::TearDown();
    }
    // One turn of the main queue, then what the media frameworks deliver.
    void Turn()
    {
        host.RunMainQueue();
        // Runs after the queue because the start block is what creates the player whose pending
        // deliveries are handed out here. Tests that need to look between the two steps call
        // RunMainQueue alone.
        ShellMediaRunPending();
    }
    const std::vector<ShellUIViewRef>& Overlay() { return ShellGameViewOverlay().Subviews(); }

    viewtest::TestBundle bundle{"movies"};
    viewtest::ViewEngine engine;
    PlaybackHost host;
    // Declared last because it is constructed from engine and host. Members are destroyed in
    // reverse order, so both outlive it.
    QuarnAppController controller{engine, host};
};

const ShellColor kBlue{0, 0, 1, 1};
}

TEST_F(Shell_VideoPlayback, AMovieControllerPlaybackPausesTheEngineStartsOnTheNextTurnAndResumesAtTheEnd)
{
    ASSERT_NE(controller.GetRootView(), nullptr);
    const double w = controller.GetRootView()->GetBoundsWidth(), h = controller.GetRootView()->GetBoundsHeight();
    const std::string url = WriteSequence("movie.qfsq", 16, 16, 10, 10);
    // initAndPlay does not fill the slot, so the test does, as ShellPlayFullScreenMovie would. The
    // local pointer is a second owner that keeps the object alive for the checks made after finish
    // has cleared the slot.
    std::shared_ptr<MPVideoPlayback> playback = MPVideoPlayback::initAndPlay(url, kBlue, 2, 1, false);
    CurrentMPVideoPlayback = playback;
    EXPECT_TRUE(engine.paused);
    EXPECT_EQ(playback->moviePlayer(), nullptr) << "the movie starts on the next turn";
    EXPECT_TRUE(Overlay().empty());
    Turn();
    ASSERT_NE(playback->moviePlayer(), nullptr);
    EXPECT_TRUE(playback->moviePlayer()->IsPlaying());
    EXPECT_EQ(playback->moviePlayer()->ControlStyle(), 2);
    EXPECT_EQ(playback->moviePlayer()->BackgroundView()->backgroundColor.b, 1.0f);
    ASSERT_EQ(Overlay().size(), 1u);
    EXPECT_EQ(Overlay()[0], playback->moviePlayer()->View()) << "no cancel view without the flag";
    EXPECT_EQ(Overlay()[0]->frame.width, w);
    EXPECT_EQ(Overlay()[0]->frame.height, h);
    EXPECT_EQ(playback->scalingMode(), 1) << "a square movie is not of the screen's aspect";

    // The audio route changing tells the movie to play.
    playback->moviePlayer()->Pause();
    ShellMediaPostAudioRouteChange();
    EXPECT_TRUE(playback->moviePlayer()->IsPlaying());

    // Advancing by 1.5 takes this movie past its end, and the Turn after it delivers whatever the
    // ending has queued.
    ShellMediaAdvance(1.5);
    Turn();
    EXPECT_TRUE(Overlay().empty());
    EXPECT_EQ(CurrentMPVideoPlayback, nullptr);
    EXPECT_EQ(playback->moviePlayer(), nullptr);
    EXPECT_FALSE(engine.paused);
    EXPECT_EQ(engine.calls, (std::vector<std::string>{"SetPaused 1", "SetPaused 0"}));

    // Finishing again finds nothing and leaves a running engine alone.
    playback->finish();
    // Drops the last reference, so the destructor runs too. The unchanged call list shows that
    // neither the second finish nor the destruction sends another resume.
    playback.reset();
    EXPECT_EQ(engine.calls, (std::vector<std::string>{"SetPaused 1", "SetPaused 0"}));
}

TEST_F(Shell_VideoPlayback, AMovieOfTheScreensAspectSwitchesAspectFitToFillWhenItsSizeIsKnown)
{
    const double w = controller.GetRootView()->GetBoundsWidth(), h = controller.GetRootView()->GetBoundsHeight();
    // Halving both sides keeps the screen's aspect: bounds of 320 by 480 would give a 160 by 240
    // movie, with a ratio of 2/3 for both.
    const std::string same = WriteSequence("same.qfsq", static_cast<uint32_t>(w / 2), static_cast<uint32_t>(h / 2), 10, 2);
    const std::string square = WriteSequence("square.qfsq", 8, 8, 10, 2);
    struct Case
    {
        std::string url;
        int64_t scaling;
        int64_t expected;
    };
    // Only aspect fit (1) is switched to fill (2), and only for the movie of the screen's aspect.
    // Modes 0 and 2 stay as asked, and the square movie keeps 1 because filling would crop it.
    const Case cases[] = {{same, 1, 2}, {same, 0, 0}, {same, 2, 2}, {square, 1, 1}};
    for (const Case& c : cases)
    {
        // The slot stays empty here, since the local pointer is enough to own the playback. The
        // size becomes known during Turn, so the mode is read only after it.
        std::shared_ptr<MPVideoPlayback> playback = MPVideoPlayback::initAndPlay(c.url, kBlue, 0, c.scaling, false);
        Turn();
        ASSERT_NE(playback->moviePlayer(), nullptr);
        EXPECT_EQ(playback->scalingMode(), c.expected) << c.url << " " << c.scaling;
        EXPECT_EQ(playback->moviePlayer()->ScalingMode(), c.expected);
        // Each case ends its own playback, so the next one starts with no movie view left and the
        // engine running.
        playback->finish();
    }
}

TEST_F(Shell_VideoPlayback, LiftingAFingerOnTheCancelViewFinishesAndItsViewsFollowTheLayout)
{
    const std::string url = WriteSequence("movie.qfsq", 16, 16, 10, 50);
    CurrentMPVideoPlayback = MPVideoPlayback::initAndPlay(url, kBlue, 0, 1, true);
    // With the slot as the only intended owner, this pointer shows whether anything else, such as
    // the start block, still holds the playback after it ends.
    std::weak_ptr<MPVideoPlayback> weak = CurrentMPVideoPlayback;
    Turn();
    ASSERT_EQ(Overlay().size(), 1u);
    // This reference keeps the view alive after the playback is gone, which the last touch of the
    // test relies on.
    std::shared_ptr<CancelOnTouchView> cancel = CurrentMPVideoPlayback->cancelOnTouchView();
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(Overlay()[0], cancel);
    EXPECT_EQ(cancel->backgroundColor.a, 0.0f) << "clear";
    // With the cancel flag the movie view sits inside the cancel view, and only the cancel view is
    // in the overlay. That is why the overlay still counts one view.
    ASSERT_EQ(cancel->Subviews().size(), 1u);
    EXPECT_EQ(cancel->Subviews()[0], CurrentMPVideoPlayback->moviePlayer()->View());

    // The device turns: the game view's layout pass lays the cancel view and
    // the movie view out to the new bounds.
    QuarnGameView* view = controller.GetRootView();
    view->SetBounds(480, 320);
    view->LayoutSubviews();
    EXPECT_EQ(cancel->frame.width, 480.0);
    EXPECT_EQ(cancel->frame.height, 320.0);
    EXPECT_EQ(cancel->Subviews()[0]->frame.width, 480.0);
    EXPECT_EQ(cancel->Subviews()[0]->frame.height, 320.0);
    // The playback's own answer to the view notification.
    view->SetBounds(400, 300);
    // No LayoutSubviews call is made this time, so the new width of 400 can reach the movie view
    // only through the playback's own handler for the notification.
    PostViewNotification(kQuarnViewDidLayoutSubviews);
    EXPECT_EQ(CurrentMPVideoPlayback->moviePlayer()->View()->frame.width, 400.0);

    cancel->TouchesBegan();
    cancel->TouchesMoved();
    cancel->TouchesCancelled();
    EXPECT_NE(CurrentMPVideoPlayback, nullptr) << "touching without lifting does nothing";
    EXPECT_TRUE(engine.paused);
    // The touch ends the playback from inside the view's own callback. The slot's reference goes
    // with it, so the object has to survive until finish returns.
    cancel->TouchesEnded();
    EXPECT_EQ(CurrentMPVideoPlayback, nullptr);
    EXPECT_TRUE(weak.expired()) << "the slot held the playback";
    EXPECT_TRUE(Overlay().empty());
    EXPECT_FALSE(engine.paused);
    // The view has outlived its playback, so its block must cope with an expired target. The call
    // list below still holds a single resume.
    cancel->TouchesEnded();
    EXPECT_EQ(engine.calls, (std::vector<std::string>{"SetPaused 1", "SetPaused 0"}));
}

TEST_F(Shell_VideoPlayback, FinishingResumesTheEngineEvenWhenAnotherCausePausedIt)
{
    // Recorded as the first SetPaused 1; the playback adds the second. The single SetPaused 0 at
    // the end shows that pauses are not counted and that the earlier state is not restored.
    engine.SetPaused(1);
    const std::string url = WriteSequence("movie.qfsq", 16, 16, 10, 5);
    std::shared_ptr<MPVideoPlayback> playback = MPVideoPlayback::initAndPlay(url, kBlue, 0, 1, false);
    Turn();
    playback->finish();
    EXPECT_FALSE(engine.paused);
    EXPECT_EQ(engine.calls, (std::vector<std::string>{"SetPaused 1", "SetPaused 1", "SetPaused 0"}));
}

TEST_F(Shell_VideoPlayback, AMovieThatCannotStartEitherFinishesOrKeepsTheEnginePausedUntilFinished)
{
    // A file that is no movie: its source type stays unknown and it ends.
    std::shared_ptr<MPVideoPlayback> missing =
        MPVideoPlayback::initAndPlay("file://" + m_Folder + "/missing.qfsq", kBlue, 0, 1, false);
    // The failure arrives within this one turn and ends the playback by itself, so the test never
    // calls finish for it.
    Turn();
    EXPECT_EQ(missing->moviePlayer(), nullptr);
    EXPECT_FALSE(engine.paused);

    // No movie controller can be made at all: nothing shows, the engine
    // stays paused until finish.
    ShellMediaSetPresent(false);
    std::shared_ptr<MPVideoPlayback> absent = MPVideoPlayback::initAndPlay("file:///movie.qfsq", kBlue, 0, 1, false);
    Turn();
    EXPECT_EQ(absent->moviePlayer(), nullptr);
    EXPECT_TRUE(Overlay().empty());
    EXPECT_TRUE(engine.paused);
    absent->finish();
    EXPECT_FALSE(engine.paused);
}

TEST_F(Shell_VideoPlayback, TheAVKitFormPresentsItsControllerOnceReadyAndFinishesAtTheEnd)
{
    EXPECT_TRUE(AVKitVideoPlayback::IsSupported());
    const double w = controller.GetRootView()->GetBoundsWidth(), h = controller.GetRootView()->GetBoundsHeight();
    // A quarter of each side keeps the screen's aspect, which is what turns the requested aspect
    // gravity into aspect fill once the player is ready.
    const std::string url = WriteSequence("movie.qfsq", static_cast<uint32_t>(w / 4), static_cast<uint32_t>(h / 4), 10, 10);
    viewtest::ViewEvents events;
    CurrentAVKitVideoPlayback = AVKitVideoPlayback::initAndPlay(url, kBlue, false, kAVLayerVideoGravityResizeAspect, true);
    // Second owner beside the slot, needed to inspect the playback after its end has cleared the
    // slot.
    std::shared_ptr<AVKitVideoPlayback> playback = CurrentAVKitVideoPlayback;
    EXPECT_TRUE(engine.paused);
    EXPECT_EQ(playback->videoViewController(), nullptr);
    // Only the queue runs, not the media deliveries. This stops at the point where the view
    // controller is built but the video is not ready, so it must not be presented yet.
    host.RunMainQueue();
    ShellAVPlayerViewController* player = playback->videoViewController();
    ASSERT_NE(player, nullptr);
    EXPECT_FALSE(player->ShowsPlaybackControls());
    EXPECT_EQ(player->TransitioningDelegate(), playback.get());
    EXPECT_EQ(player->View()->backgroundColor.b, 1.0f);
    ASSERT_EQ(player->View()->Subviews().size(), 1u);
    EXPECT_EQ(player->View()->Subviews()[0], playback->cancelOnTouchView());
    EXPECT_EQ(controller.TopMostController(), controller.GetRootViewController()) << "not presented before it is ready";

    ShellMediaRunPending();
    EXPECT_EQ(player->Player(), playback->videoPlayer()->player());
    EXPECT_EQ(player->VideoGravity(), kAVLayerVideoGravityResizeAspectFill) << "the screen's aspect";
    EXPECT_TRUE(playback->videoPlayer()->isPlaying());
    EXPECT_EQ(controller.TopMostController(), player);
    EXPECT_EQ(player->SupportedInterfaceOrientations(), controller.GetRootViewController()->SupportedInterfaceOrientations());
    // Ready again (the item replaced): it is shown already.
    playback->onPlayerReady();
    // onPlayerReady has now run twice, once from the player and once from the test, yet the
    // controller may be presented only once.
    EXPECT_EQ(std::count(events.events.begin(), events.events.end(), "media.present 0"), 1);
    // The delegate is asked about any dismissed controller, so the playback has to compare it with
    // its own. The root controller is not the player's, and nothing may end.
    EXPECT_EQ(playback->AnimationControllerForDismissedController(controller.GetRootViewController()), nullptr);
    EXPECT_NE(CurrentAVKitVideoPlayback, nullptr) << "another controller's dismissal";

    ShellMediaAdvance(2.0);
    ShellMediaRunPending();
    EXPECT_EQ(CurrentAVKitVideoPlayback, nullptr);
    EXPECT_EQ(playback->videoViewController(), nullptr);
    EXPECT_EQ(playback->videoPlayer(), nullptr);
    EXPECT_EQ(controller.TopMostController(), controller.GetRootViewController());
    EXPECT_EQ(std::count(events.events.begin(), events.events.end(), "media.dismiss 0"), 1);
    EXPECT_FALSE(engine.paused);
    // The slot, controller and player are already gone. A repeated finish must leave the call list
    // at one pause and one resume.
    playback->finish();
    EXPECT_EQ(engine.calls, (std::vector<std::string>{"SetPaused 1", "SetPaused 0"}));
}

TEST_F(Shell_VideoPlayback, TheAVKitFormEndsOnErrorsTapsAndItsOwnDismissal)
{
    const std::string url = WriteSequence("movie.qfsq", 16, 16, 10, 10);
    enum Ending
    {
        kError,
        kTap,
        kDismissal,
    };
    // Three separate ways to end, each with a fresh playback. The error case needs no step of its
    // own below, since Turn alone delivers the failure.
    for (Ending ending : {kError, kTap, kDismissal})
    {
        const std::string played = ending == kError ? "file://" + m_Folder + "/missing.qfsq" : url;
        // The cancel flag is set only for the tap case, so the dismissal case can also show that
        // an ended tap is ignored without it.
        CurrentAVKitVideoPlayback =
            AVKitVideoPlayback::initAndPlay(played, kBlue, true, kAVLayerVideoGravityResizeAspect, ending == kTap);
        std::shared_ptr<AVKitVideoPlayback> playback = CurrentAVKitVideoPlayback;
        lifecycletest::PrintedLines quiet;
        Turn();
        if (ending == kTap)
        {
            EXPECT_EQ(playback->videoViewController()->VideoGravity(), kAVLayerVideoGravityResizeAspect)
                << "a square movie keeps its gravity";
            // State 1 is a tap still under way and 3 an ended one, so only the second call may
            // finish the playback.
            playback->handleTap(1);
            EXPECT_NE(CurrentAVKitVideoPlayback, nullptr) << "only an ended tap counts";
            playback->handleTap(3);
        }
        else if (ending == kDismissal)
        {
            playback->handleTap(3);
            EXPECT_NE(CurrentAVKitVideoPlayback, nullptr) << "taps count only with the cancel flag";
            // The answer is null as for a foreign controller, but asking about the player's own
            // controller ends the playback as a side effect of the question.
            EXPECT_EQ(playback->AnimationControllerForDismissedController(playback->videoViewController()), nullptr);
        }
        EXPECT_EQ(CurrentAVKitVideoPlayback, nullptr) << ending;
        EXPECT_EQ(playback->videoPlayer(), nullptr) << ending;
        EXPECT_FALSE(engine.paused) << ending;
    }
}

TEST_F(Shell_VideoPlayback, TheEntryPointChoosesTheAVKitFormWhenSupported)
{
    const std::string url = WriteSequence("movie.qfsq", 16, 16, 10, 10);
    // Checked before any playback exists: an empty URL is refused and neither slot is filled.
    EXPECT_FALSE(ShellPlayFullScreenMovie("", kBlue, 1, 1, false));
    struct Case
    {
        int64_t scaling;
        const char* gravity;
    };
    // Mode 3 has no gravity of its own and falls back to aspect, the same as mode 1.
    for (const Case& c : {Case{0, kAVLayerVideoGravityResize}, Case{1, kAVLayerVideoGravityResizeAspect},
                          Case{2, kAVLayerVideoGravityResizeAspectFill}, Case{3, kAVLayerVideoGravityResizeAspect}})
    {
        ASSERT_TRUE(ShellPlayFullScreenMovie(url, kBlue, 0, c.scaling, false));
        ASSERT_NE(CurrentAVKitVideoPlayback, nullptr);
        EXPECT_EQ(CurrentMPVideoPlayback, nullptr);
        // Read without a Turn, so this is the gravity chosen from the scaling mode, before a known
        // video size could change it.
        EXPECT_EQ(CurrentAVKitVideoPlayback->videoGravity(), c.gravity);
        EXPECT_FALSE(CurrentAVKitVideoPlayback->showControls());
        CurrentAVKitVideoPlayback->finish();
    }

    // Without the AV-kit bundle: the movie-controller form.
    ShellMediaSetPresent(false);
    // The order matters. The look-up is forgotten and repeated while the frameworks are absent,
    // which stores false; they are then made present again so that a movie controller can be
    // created while the AV-kit form stays unsupported.
    AVKitVideoPlayback::ResetClassForTests();
    EXPECT_FALSE(AVKitVideoPlayback::IsSupported());
    ShellMediaSetPresent(true);
    EXPECT_FALSE(AVKitVideoPlayback::IsSupported()) << "looked up once";
    ASSERT_TRUE(ShellPlayFullScreenMovie(url, kBlue, 1, 2, true));
    ASSERT_NE(CurrentMPVideoPlayback, nullptr);
    EXPECT_EQ(CurrentMPVideoPlayback->scalingMode(), 2);
    EXPECT_EQ(CurrentMPVideoPlayback->controlMode(), 1);
    EXPECT_TRUE(CurrentMPVideoPlayback->cancelOnTouch());
    Turn();
    // One view although there are a cancel view and a movie view, because the movie view is a
    // child of the cancel view.
    EXPECT_EQ(Overlay().size(), 1u);
    CurrentMPVideoPlayback->finish();
    EXPECT_TRUE(Overlay().empty());
    EXPECT_FALSE(engine.paused);
}
