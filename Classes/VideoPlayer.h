#pragma once

// The video player: plays one movie file or stream through the platform's AV
// player, into a view, into a GPU texture fetched once per frame, or for a
// caller that shows the player itself; tells its delegate when it is ready,
// when the movie ended and when something failed. CMVideoSampling turns
// decoded frames into textures through the video texture cache.
//
// Main thread only: asset keys load on a platform thread but the rest of the
// preparation runs on the main queue.

#include <cstdint>
#include <memory>
#include <string>

#include "Kits/Shell/ShellMedia.h"

struct CVObject;

// --- Frame sampling ---

struct CMVideoSampling
{
    CVObject* cvTextureCache = nullptr;
    CVObject* cvTextureCacheTexture = nullptr;
    CVObject* cvImageBuffer = nullptr;
};

// Clears the fields and creates the texture cache.
void InitializeVideoSampling(CMVideoSampling* sampling);
// Releases the image buffer, the texture and the cache, in that order.
void UninitializeVideoSampling(CMVideoSampling* sampling);
// The sample's frame as a texture of the cache (0 when none could be made);
// its size goes to the out parameters. Under OpenGL ES the texture gets
// linear filtering and clamp-to-edge wrapping; the 2D binding is kept.
intptr_t SampleVideoFrameToTexture(CMVideoSampling* sampling, const ShellCMSampleBuffer& sample, int* outWidth,
                                   int* outHeight);
// The texture of the last sampled frame, 0 when none.
intptr_t LastSampledVideoTexture(CMVideoSampling* sampling);

// --- The player ---

class VideoPlayerDelegate
{
public:
    virtual void onPlayerReady() = 0;
    virtual void onPlayerDidFinishPlayingVideo() = 0;
    // The error, or null when the failure came with a message only.
    virtual void onPlayerError(const ShellMediaError* error) = 0;

protected:
    ~VideoPlayerDelegate() {}
};

// A view showing a player (its layer is the player layer); it lets go of
// the player when destroyed.
class VideoPlayerView : public ShellUIView
{
public:
    VideoPlayerView() { kind = "VideoPlayerView"; }
    ~VideoPlayerView() override { m_Player = nullptr; }
    const ShellAVPlayerRef& player() const { return m_Player; }
    void setPlayer(ShellAVPlayerRef player) { m_Player = std::move(player); }

private:
    ShellAVPlayerRef m_Player;
};

// Set when any video player saw an audio-route change; never cleared.
bool VideoAudioRouteChangedFlag();

class VideoPlayer
{
public:
    VideoPlayer();
    ~VideoPlayer();
    VideoPlayer(const VideoPlayer&) = delete;
    VideoPlayer& operator=(const VideoPlayer&) = delete;

    // Not owned (the platform's delegate is strong; the owner here keeps the
    // delegate alive for the player's life).
    VideoPlayerDelegate* delegate() const { return m_Delegate; }
    void setDelegate(VideoPlayerDelegate* delegate) { m_Delegate = delegate; }

    // False when no asset can be made for the URL; otherwise the asset's
    // keys load and the item is prepared on the main queue.
    bool loadVideo(const std::string& url);

    bool readyToPlay() const { return m_PlayerReady; }
    ShellMediaSize videoSize() const { return m_VideoSize; }
    CMTime duration() const { return _duration; }
    // 0 while the duration is not a valid time.
    float durationSeconds() const;

    bool playToView(VideoPlayerView* view);
    bool playToTexture();
    bool playVideoPlayer();
    bool isPlaying() const;
    void pause();
    void resume();
    void rewind();
    // Whole seconds only: the time is made with time scale 1.
    void seekTo(float seconds);
    void seekToTimestamp(const CMTime& time);

    // The texture of the player's current frame (0 for none).
    intptr_t curFrameTexture();
    bool setAudioVolume(float volume);

    void unloadPlayer();
    void cleanupCVTextureCache();
    void cleanupAssetReader();
    void cleanupPlayer();

    // Print "[category]Error: message" (and the reason) and tell the
    // delegate.
    void reportError(const ShellMediaError* error, const char* category);
    void reportErrorWithString(const char* message, const char* category);

    const ShellAVPlayerRef& player() const { return _player; }

    static bool CanPlayToTexture(const std::string& url);
    static bool CheckScalingModeAspectFill(ShellMediaSize videoSize, ShellMediaSize screenSize);

    // The platform's callbacks (public for the notification centre).
    void audioRouteChanged();
    void playerItemDidReachEnd();

private:
    typedef bool (*PrepareStep)(VideoPlayer& player, void* user);
    bool PlayWithPrepareStep(PrepareStep step, void* user);
    bool prepareReader();
    void prepareAsset(const ShellAVURLAssetRef& asset, const std::vector<std::string>& keys);
    void OnItemStatus(int status);
    void OnCurrentItem(const ShellAVPlayerItemRef& item);
    void BecomeReady();
    void StopObservingItem();

    VideoPlayerDelegate* m_Delegate = nullptr;
    ShellAVPlayerItemRef _playerItem;
    ShellAVPlayerRef _player;
    ShellAVAssetReaderRef _reader;
    ShellAVAssetReaderTrackOutputRef _videoOut;
    ShellCMSampleBufferRef _cmSampleBuffer;
    CMVideoSampling _videoSampling;
    CMTime _duration;
    CMTime _curTime;
    CMTime _curFrameTimestamp;
    CMTime _lastFrameTimestamp;
    ShellMediaSize m_VideoSize{0, 0};
    bool m_PlayerReady = false;
    bool m_AssetReady = false;
    bool m_ItemReady = false;

    int m_StatusObservation = 0;
    int m_EndObservation = 0;
    int m_ItemObservation = 0;
    bool m_ObservingRoute = false;
    // Lets completions held by the platform see that the player is gone.
    std::shared_ptr<VideoPlayer*> m_Self;
};
