#pragma once

// Full-screen movie playback over the game view, with the engine paused
// while it runs: MPVideoPlayback through the media-player movie controller,
// AVKitVideoPlayback through the AV-kit player view controller fed by a
// VideoPlayer, and CancelOnTouchView, the clear view that ends a playback
// when a finger is lifted on it. ShellPlayFullScreenMovie starts one and
// keeps it in its slot; nothing in the engine or the scripts calls it.
//
// Main thread only; finish runs under the object's own recursive lock.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "Classes/UI/OrientationSupport.h"
#include "Classes/VideoPlayer.h"
#include "Kits/Shell/ShellMedia.h"

// The game view's bounds (the application controller's root view), zero
// without one.
ShellRect GameViewBounds();

class CancelOnTouchView : public ShellUIView
{
public:
    // A clear view of the game view's bounds calling the block when a
    // finger is lifted on it.
    explicit CancelOnTouchView(std::function<void()> onTouch);

    void TouchesBegan() override {}
    void TouchesMoved() override {}
    void TouchesEnded() override;
    void TouchesCancelled() override {}
    // The game view's layout pass: the view and every subview take the game
    // view's bounds.
    void OnUpdateViewLayout() override;

    std::function<void()> onTouch;
};

class MPVideoPlayback : public std::enable_shared_from_this<MPVideoPlayback>
{
public:
    // Pauses the engine and starts the movie on the next turn of the main
    // queue.
    static std::shared_ptr<MPVideoPlayback> initAndPlay(const std::string& url, ShellColor bgColor, int64_t controls,
                                                        int64_t scaling, bool cancelOnTouch);
    MPVideoPlayback();
    ~MPVideoPlayback();
    MPVideoPlayback(const MPVideoPlayback&) = delete;
    MPVideoPlayback& operator=(const MPVideoPlayback&) = delete;

    // Removes the views, drops the movie controller, clears the slot and
    // resumes the engine when it is paused. May run again.
    void finish();

    // The platform's notifications.
    void moviePlayBackDidFinish();
    void moviePlayBackSourceTypeAvailable();
    void moviePlayBackMediaTypesAvailable();
    void moviePlayBackNaturalSizeAvailable();
    void audioRouteChanged();
    void viewDidLayoutSubviews();

    const ShellMPMoviePlayerControllerRef& moviePlayer() const { return m_MoviePlayer; }
    const std::shared_ptr<CancelOnTouchView>& cancelOnTouchView() const { return m_CancelOnTouchView; }
    ShellColor bgColor() const { return m_BgColor; }
    int64_t controlMode() const { return m_ControlMode; }
    int64_t scalingMode() const { return m_ScalingMode; }
    bool cancelOnTouch() const { return m_CancelOnTouch; }

private:
    void actuallyStartTheMovie(const std::string& url);
    static void StartBlock(void* user);

    ShellMPMoviePlayerControllerRef m_MoviePlayer;
    std::shared_ptr<CancelOnTouchView> m_CancelOnTouchView;
    ShellColor m_BgColor{0, 0, 0, 1};
    int64_t m_ControlMode = 0;
    int64_t m_ScalingMode = 0;
    bool m_CancelOnTouch = false;
    bool m_Observing = false;
    ViewNotificationHandlers m_ViewHandlers;
    std::recursive_mutex m_Lock;
};

class AVKitVideoPlayback : public std::enable_shared_from_this<AVKitVideoPlayback>,
                           public VideoPlayerDelegate,
                           public ShellTransitioningDelegate
{
public:
    // Whether the AV-kit player view controller class was found (looked up
    // once, at the first use of the class).
    static bool IsSupported();
    // Forgets the class look-up (tests that change the frameworks' presence).
    static void ResetClassForTests();

    static std::shared_ptr<AVKitVideoPlayback> initAndPlay(const std::string& url, ShellColor bgColor, bool showControls,
                                                           const std::string& videoGravity, bool cancelOnTouch);
    AVKitVideoPlayback();
    ~AVKitVideoPlayback();
    AVKitVideoPlayback(const AVKitVideoPlayback&) = delete;
    AVKitVideoPlayback& operator=(const AVKitVideoPlayback&) = delete;

    void finish();

    void onPlayerReady() override;
    void onPlayerDidFinishPlayingVideo() override;
    void onPlayerError(const ShellMediaError* error) override;
    // Always null (the platform's own animation); finishes when the
    // dismissed controller is the player's.
    void* AnimationControllerForDismissedController(ShellViewController* dismissed) override;
    // A tap recognizer's state: 3 (ended) finishes when the cancel flag is
    // set.
    void handleTap(int32_t state);

    ShellAVPlayerViewController* videoViewController() const { return m_VideoViewController.get(); }
    VideoPlayer* videoPlayer() const { return m_VideoPlayer.get(); }
    const std::shared_ptr<CancelOnTouchView>& cancelOnTouchView() const { return m_CancelOnTouchView; }
    ShellColor bgColor() const { return m_BgColor; }
    const std::string& videoGravity() const { return m_VideoGravity; }
    bool showControls() const { return m_ShowControls; }
    bool cancelOnTouch() const { return m_CancelOnTouch; }

private:
    void actuallyStartTheMovie(const std::string& url);
    static void StartBlock(void* user);

    std::unique_ptr<ShellAVPlayerViewController> m_VideoViewController;
    std::unique_ptr<VideoPlayer> m_VideoPlayer;
    std::shared_ptr<CancelOnTouchView> m_CancelOnTouchView;
    ShellColor m_BgColor{0, 0, 0, 1};
    std::string m_VideoGravity;
    bool m_ShowControls = false;
    bool m_CancelOnTouch = false;
    std::recursive_mutex m_Lock;
};

// The running playback of each kind, or null.
extern std::shared_ptr<MPVideoPlayback> CurrentMPVideoPlayback;
extern std::shared_ptr<AVKitVideoPlayback> CurrentAVKitVideoPlayback;

// Starts a full-screen movie: the AV-kit form when it is supported (the
// gravity from the scaling mode: 0 resize, 1 aspect, 2 aspect fill, else
// aspect; the controls shown unless the control mode is 0), else the
// movie-controller form, kept in its slot. False when nothing could be
// started (an empty URL).
bool ShellPlayFullScreenMovie(const std::string& url, ShellColor bgColor, int64_t controlMode, int64_t scalingMode,
                              bool cancelOnTouch);
