/*
 * Plays a video through a platform player, either into a view or as textures sampled frame by
 * frame. loadVideo starts an asynchronous load; prepareAsset then builds the item and player, and
 * the delegate hears onPlayerReady once the item is both current and ready to play. Only after
 * that do the play methods work, each running an optional prepare step before playback begins. For
 * textures, that step opens an asset reader, and curFrameTexture pulls its frames along with the
 * player's clock. Failures after the load has begun reach the delegate through reportError or
 * reportErrorWithString, and unloadPlayer returns everything to the unloaded state.
 */
#include "Classes/VideoPlayer.h"

#include "Classes/Quarn/CVTextureCache.h"
#include "Classes/Quarn/DisplayManager.h"
#include "Classes/Quarn/GlesHelper.h"
#include "Kits/Shell/ShellNotifications.h"
#include "Runtime/GfxDevice/GfxDeviceFactory.h"
#include "Runtime/GfxDevice/opengles/GLInterfaceGLES.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// --- Frame sampling ---

void InitializeVideoSampling(CMVideoSampling* sampling)
{
    sampling->cvTextureCache = nullptr;
    sampling->cvTextureCacheTexture = nullptr;
    sampling->cvImageBuffer = nullptr;
    sampling->cvTextureCache = CreateCVTextureCache();
}

// Releases the frame's objects before the cache that made the texture. Each pointer is nulled
// after its release, so a second call finds nothing to do.
void UninitializeVideoSampling(CMVideoSampling* sampling)
{
    if (sampling->cvImageBuffer != nullptr)
    {
        CVObjectRelease(sampling->cvImageBuffer);
        sampling->cvImageBuffer = nullptr;
    }
    if (sampling->cvTextureCacheTexture != nullptr)
    {
        CVObjectRelease(sampling->cvTextureCacheTexture);
        sampling->cvTextureCacheTexture = nullptr;
    }
    if (sampling->cvTextureCache != nullptr)
    {
        CVObjectRelease(sampling->cvTextureCache);
        sampling->cvTextureCache = nullptr;
    }
}

// Copies one decoded frame into a pixel buffer, wraps that buffer in a texture from the cache and
// returns the texture's name, or 0 when no texture could be made. The image and texture stay owned
// by the sampling until the next frame or the clean-up, so the returned name is valid only that
// long.
intptr_t SampleVideoFrameToTexture(CMVideoSampling* sampling, const ShellCMSampleBuffer& sample, int* outWidth,
                                   int* outHeight)
{
    // The sample's image buffer: a pixel buffer of the cache's kind holding
    // the decoded frame.
    CVObjectRelease(sampling->cvImageBuffer);
    sampling->cvImageBuffer = CreatePixelBufferForCVTextureCache(sample.width, sample.height);
    const int width = sample.width;
    const int height = sample.height;
    if (CVObject* image = sampling->cvImageBuffer)
    {
        uint8_t* base = CVPixelBufferGetBaseAddress(image);
        // The buffer's rows may be longer than the picture's because of padding, so rows are
        // copied one at a time with separate strides. A 16 by 16 sample has rows of 64 bytes and
        // must hold at least 1024 bytes; with fewer, nothing is copied.
        const size_t rowBytes = CVPixelBufferGetBytesPerRow(image);
        const size_t sampleRow = static_cast<size_t>(width) * 4;
        if (base != nullptr && sample.bgra.size() >= sampleRow * static_cast<size_t>(height))
            for (int y = 0; y < height; ++y)
                std::memcpy(base + rowBytes * y, sample.bgra.data() + sampleRow * y, sampleRow);
    }
    if (outWidth != nullptr)
        *outWidth = width;
    if (outHeight != nullptr)
        *outHeight = height;

    // The previous frame's texture is released before the flush, since the cache can recycle only
    // textures that are no longer in use.
    if (sampling->cvTextureCacheTexture != nullptr)
    {
        CVObjectRelease(sampling->cvTextureCacheTexture);
        sampling->cvTextureCacheTexture = nullptr;
        FlushCVTextureCache(sampling->cvTextureCache);
    }
    sampling->cvTextureCacheTexture =
        CreateTextureFromCVTextureCache(sampling->cvTextureCache, sampling->cvImageBuffer, width, height);
    const intptr_t texture = sampling->cvTextureCacheTexture != nullptr
                                 ? static_cast<intptr_t>(GetTextureFromCVTextureCache(sampling->cvTextureCacheTexture))
                                 : 0;

    const int api = GetSelectedRenderingAPI();
    GLInterfaceGLES* gl = GetCurrentGLInterfaceGLES();
    if ((api == apiOpenGLES2 || api == apiOpenGLES3) && gl != nullptr)
    {
        GLEntryPointsGLES& e = gl->gl;
        // The engine's own 2D binding is saved here and put back at the end, so sampling a frame
        // does not disturb its rendering state.
        GLint saved = 0;
        e.glGetIntegerv(GL_TEXTURE_BINDING_2D, &saved);
        CheckGLESError(__FILE__, __LINE__);
        e.glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
        CheckGLESError(__FILE__, __LINE__);
        // Video sizes are rarely powers of two. OpenGL ES 2 samples such textures only without
        // mipmaps and with clamping at the edges, so both filters and both wrap modes are set
        // explicitly.
        e.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        CheckGLESError(__FILE__, __LINE__);
        e.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        CheckGLESError(__FILE__, __LINE__);
        e.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        CheckGLESError(__FILE__, __LINE__);
        e.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        CheckGLESError(__FILE__, __LINE__);
        e.glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(saved));
        CheckGLESError(__FILE__, __LINE__);
    }
    return texture;
}

// Returns the name of the last frame's texture without sampling a new one; 0 before the first
// frame and after a clean-up.
intptr_t LastSampledVideoTexture(CMVideoSampling* sampling)
{
    if (sampling->cvTextureCacheTexture == nullptr)
        return 0;
    return static_cast<intptr_t>(GetTextureFromCVTextureCache(sampling->cvTextureCacheTexture));
}

// --- The player ---

namespace
{
// Shared by all players in the process: any player's route observer sets it, and curFrameTexture
// reads it.
bool s_VideoAudioRouteChanged = false;

void OnVideoAudioRoute(void* observer, const ShellNotification&) { static_cast<VideoPlayer*>(observer)->audioRouteChanged(); }

bool PrepareView(VideoPlayer& player, void* user)
{
    static_cast<VideoPlayerView*>(user)->setPlayer(player.player());
    return true;
}

void PrintVideoError(const char* category, const char* message)
{
    std::printf("[%s]Error: %s\n", category, message);
    std::fflush(stdout);
}
}

bool VideoAudioRouteChangedFlag() { return s_VideoAudioRouteChanged; }

// m_Self is a shared holder of the bare this pointer. Load callbacks keep only a weak reference to
// it, which lets them tell whether the player still exists.
VideoPlayer::VideoPlayer()
    : _duration(CMTimeZero()), _curTime(CMTimeZero()), _curFrameTimestamp(CMTimeZero()),
      _lastFrameTimestamp(CMTimeZero()), m_Self(std::make_shared<VideoPlayer*>(this))
{
}

// The holder is emptied before the unload, so a load that completes from then on finds no player
// to call.
VideoPlayer::~VideoPlayer()
{
    *m_Self = nullptr;
    unloadPlayer();
}

float VideoPlayer::durationSeconds() const
{
    return CMTimeIsValid(_duration) ? static_cast<float>(CMTimeGetSeconds(_duration)) : 0.0f;
}

// True means only that loading has begun; later failures arrive through the delegate. False means
// that no asset could be made from the URL, and the delegate is not told.
bool VideoPlayer::loadVideo(const std::string& url)
{
    ShellAVURLAssetRef asset = ShellAVURLAsset::Create(url);
    if (asset == nullptr)
        return false;
    const std::vector<std::string> keys = {"tracks", "playable"};
    std::weak_ptr<VideoPlayer*> self = m_Self;
    // The block holds the asset strongly, to keep it alive while it loads, but the player only
    // weakly. A load that finishes after the player's destruction does nothing.
    asset->LoadValuesAsynchronously(keys, [self, asset, keys] {
        std::shared_ptr<VideoPlayer*> alive = self.lock();
        if (alive != nullptr && *alive != nullptr)
            (*alive)->prepareAsset(asset, keys);
    });
    return true;
}

// Has to run while _playerItem still names the observed item, because the ids belong to that item.
// Zero means no observer, so repeated calls do no harm.
void VideoPlayer::StopObservingItem()
{
    if (_playerItem == nullptr)
        return;
    if (m_StatusObservation != 0)
        _playerItem->RemoveStatusObserver(m_StatusObservation);
    if (m_EndObservation != 0)
        _playerItem->RemoveEndObserver(m_EndObservation);
    m_StatusObservation = 0;
    m_EndObservation = 0;
}

// Runs when the load completes. The first failed key is reported and ends the preparation, as does
// an asset that cannot be played; in both cases the previous item and player stay untouched.
void VideoPlayer::prepareAsset(const ShellAVURLAssetRef& asset, const std::vector<std::string>& keys)
{
    for (const std::string& key : keys)
    {
        ShellMediaErrorRef error;
        if (asset->StatusOfValue(key, error) == kAVKeyValueStatusFailed)
        {
            reportError(error.get(), "prepareAsset");
            return;
        }
    }
    if (!asset->IsPlayable())
    {
        reportErrorWithString("Item cannot be played", "prepareAsset");
        return;
    }

    StopObservingItem();
    _playerItem = nullptr;
    ShellAVPlayerItemRef item = std::make_shared<ShellAVPlayerItem>(asset);
    _playerItem = item;
    // Both callbacks hold a bare this. They must be removed before the player dies, which the
    // destructor does through unloadPlayer and cleanupPlayer.
    m_StatusObservation = item->AddStatusObserver([this](int status) { OnItemStatus(status); });
    m_EndObservation = item->AddEndObserver([this] { playerItemDidReachEnd(); });

    // The player is made once and kept for later loads, so the audio session and the route
    // observer are also set up only once, until cleanupPlayer drops it.
    if (_player == nullptr)
    {
        _player = ShellAVPlayer::Create(item);
        m_ItemObservation = _player->AddCurrentItemObserver([this](const ShellAVPlayerItemRef& current) { OnCurrentItem(current); });
        _player->SetAllowsExternalPlayback(false);
        ShellAVAudioSessionSetActive(true);
        ShellAddNotificationObserver(this, kAVAudioSessionRouteChangeNotification, OnVideoAudioRoute);
        m_ObservingRoute = true;
    }
    // A kept player still has the old item and is given the new one. A player that already holds
    // the item is only moved to the start.
    if (_player->CurrentItem() != item)
        _player->ReplaceCurrentItem(item);
    else
        _player->Seek(CMTimeZero());
}

// One half of becoming ready; OnItemStatus is the other. They may come in either order, and the
// later one calls BecomeReady. A cleared item does not count.
void VideoPlayer::OnCurrentItem(const ShellAVPlayerItemRef& item)
{
    if (item == nullptr)
        return;
    m_ItemReady = true;
    if (m_AssetReady)
        BecomeReady();
}

void VideoPlayer::OnItemStatus(int status)
{
    if (status == kAVPlayerItemStatusReadyToPlay)
    {
        const ShellAVURLAssetRef& asset = _playerItem->Asset();
        // An asset without a video track, such as plain audio, leaves m_VideoSize as it was.
        if (asset->HasVideoTrack())
            m_VideoSize = asset->NaturalSize();
        _duration = _playerItem->Duration();
        m_AssetReady = true;
        if (m_ItemReady)
            BecomeReady();
    }
    else if (status == kAVPlayerItemStatusFailed)
        reportError(_playerItem->Error().get(), "prepareAsset");
}

// Can run more than once for one player, for instance when its item is replaced, so a delegate has
// to accept repeated onPlayerReady calls.
void VideoPlayer::BecomeReady()
{
    m_PlayerReady = true;
    if (m_Delegate != nullptr)
        m_Delegate->onPlayerReady();
}

// The step runs before playback starts, and if it returns false the player is not started. The
// frame timestamps go back to zero so that frames of an earlier run do not make new ones look
// already shown.
bool VideoPlayer::PlayWithPrepareStep(PrepareStep step, void* user)
{
    if (!m_PlayerReady)
        return false;
    if (step != nullptr && !step(*this, user))
        return false;
    _lastFrameTimestamp = CMTimeZero();
    _curFrameTimestamp = CMTimeZero();
    _player->Play();
    return true;
}

bool VideoPlayer::playToView(VideoPlayerView* view)
{
    if (view == nullptr)
        return PlayWithPrepareStep(nullptr, nullptr);
    return PlayWithPrepareStep(PrepareView, view);
}

bool VideoPlayer::playToTexture()
{
    return PlayWithPrepareStep([](VideoPlayer& player, void*) { return player.prepareReader(); }, nullptr);
}

bool VideoPlayer::playVideoPlayer() { return PlayWithPrepareStep(nullptr, nullptr); }

// Opens a reader over the whole video for curFrameTexture. It needs a ready player, since the item
// and _duration are set by then. The old reader is cancelled first, so after a failure the earlier
// one is gone as well.
bool VideoPlayer::prepareReader()
{
    if (!m_PlayerReady)
        return false;
    cleanupAssetReader();

    const ShellAVURLAssetRef asset = _playerItem->Asset();
    if (!asset->IsFileURL())
    {
        reportErrorWithString("non-file url. no video to texture.", "prepareReader");
        return false;
    }
    // Without a video track there is nothing to decode.
    if (!asset->HasVideoTrack())
    {
        reportErrorWithString("no video track.", "prepareReader");
        return false;
    }

    ShellMediaErrorRef error;
    _reader = ShellAVAssetReader::Create(asset, error);
    if (error != nullptr)
        reportError(error.get(), "prepareReader");
    if (_reader != nullptr)
        _reader->SetTimeRange(CMTimeZero(), _duration);

    _videoOut = std::make_shared<ShellAVAssetReaderTrackOutput>(asset, kCVPixelFormatType_32BGRA);
    _videoOut->SetAlwaysCopiesSampleData(false);
    if (_reader == nullptr || !_reader->CanAddOutput(*_videoOut))
    {
        reportErrorWithString("canAddOutput returned false", "prepareReader");
        return false;
    }
    _reader->AddOutput(_videoOut);
    if (_reader->StartReading())
    {
        // InitializeVideoSampling does not release what it overwrites, so the old cache and frame
        // have to go first.
        cleanupCVTextureCache();
        InitializeVideoSampling(&_videoSampling);
        return true;
    }
    reportError(_reader->Error().get(), "prepareReader");
    return false;
}

bool VideoPlayer::isPlaying() const { return m_PlayerReady && _player != nullptr && _player->Rate() != 0.0f; }

void VideoPlayer::pause()
{
    if (m_PlayerReady && isPlaying())
        _player->Pause();
}

void VideoPlayer::resume()
{
    if (m_PlayerReady && _player != nullptr && _player->Rate() == 0.0f)
        _player->Play();
}

void VideoPlayer::rewind()
{
    if (_player != nullptr)
        _player->Seek(CMTimeZero());
}

// The fraction is cut off, so 2.9 seeks to second 2. seekToTimestamp takes an exact time.
void VideoPlayer::seekTo(float seconds)
{
    if (_player != nullptr)
        _player->Seek(CMTimeMake(static_cast<int64_t>(seconds), 1));
}

// The frame timestamps move with the player, so after a seek to 3 s curFrameTexture reads past the
// frames up to that time and shows the first later one.
void VideoPlayer::seekToTimestamp(const CMTime& time)
{
    if (_player != nullptr)
        _player->Seek(time);
    _curFrameTimestamp = time;
    _lastFrameTimestamp = time;
}

// Returns the texture for the player's current time, reusing the last one when the clock has not
// moved or the reader is no longer reading. Returns 0 without a reader, before the first sampled
// frame, and when the reader runs out of samples.
intptr_t VideoPlayer::curFrameTexture()
{
    if (_reader == nullptr)
        return 0;
    intptr_t result = LastSampledVideoTexture(&_videoSampling);

    const CMTime time = _player != nullptr ? _player->CurrentTime() : CMTimeZero();
    if (s_VideoAudioRouteChanged && _player != nullptr && _player->Rate() == 0.0f)
        _player->SetRate(1.0f);

    if (CMTimeCompare(time, _curTime) == 0 || _reader->Status() != kAVAssetReaderStatusReading)
        return result;

    _curTime = time;
    // Reads ahead to the first frame later than the clock, dropping those before it. With frames
    // every 0.1 s and the clock at 0.25, it passes 0.0, 0.1 and 0.2 and stops at 0.3.
    while (_reader->Status() == kAVAssetReaderStatusReading)
    {
        if (CMTimeCompare(_curFrameTimestamp, _curTime) > 0)
            break;
        _cmSampleBuffer = nullptr;
        _cmSampleBuffer = _videoOut->CopyNextSampleBuffer();
        if (_cmSampleBuffer == nullptr)
        {
            cleanupCVTextureCache();
            return 0;
        }
        _curFrameTimestamp = _cmSampleBuffer->presentationTime;
    }

    // No newer frame was read, so the texture stays. In the example above, a call at 0.28 finds
    // 0.3 still ahead, reads nothing and returns here.
    if (CMTimeCompare(_lastFrameTimestamp, _curFrameTimestamp) >= 0)
        return result;
    _lastFrameTimestamp = _curFrameTimestamp;
    int width = 0, height = 0;
    result = SampleVideoFrameToTexture(&_videoSampling, *_cmSampleBuffer, &width, &height);
    m_VideoSize = ShellMediaSize{static_cast<double>(width), static_cast<double>(height)};
    return result;
}

bool VideoPlayer::setAudioVolume(float volume)
{
    if (!m_PlayerReady)
        return false;
    _playerItem->SetAudioMixVolume(volume);
    return true;
}

void VideoPlayer::cleanupCVTextureCache()
{
    _cmSampleBuffer = nullptr;
    UninitializeVideoSampling(&_videoSampling);
}

// Cancels any reading under way before letting go of the reader. The sampled texture is left
// alone; cleanupCVTextureCache handles that.
void VideoPlayer::cleanupAssetReader()
{
    if (_reader != nullptr)
        _reader->CancelReading();
    _reader = nullptr;
    _videoOut = nullptr;
}

// Observers are removed while the player and item they belong to still exist, because their
// callbacks point at this object.
void VideoPlayer::cleanupPlayer()
{
    if (_player != nullptr)
    {
        if (m_ObservingRoute)
            ShellRemoveNotificationObserver(this);
        m_ObservingRoute = false;
        StopObservingItem();
        if (m_ItemObservation != 0)
            _player->RemoveCurrentItemObserver(m_ItemObservation);
        m_ItemObservation = 0;
        _player->Pause();
        _player = nullptr;
    }
    StopObservingItem();
    _playerItem = nullptr;
}

void VideoPlayer::unloadPlayer()
{
    cleanupCVTextureCache();
    cleanupAssetReader();
    cleanupPlayer();
    m_VideoSize = ShellMediaSize{0, 0};
    _duration = CMTimeZero();
    _curTime = CMTimeZero();
    _curFrameTimestamp = CMTimeZero();
    _lastFrameTimestamp = CMTimeZero();
    // With all three flags cleared, a later load has to see both the current item and the ready
    // status again before anything can play.
    m_PlayerReady = false;
    m_AssetReady = false;
    m_ItemReady = false;
}

// A null error is allowed and prints an empty message. The delegate is called last, as it may end
// the playback in response.
void VideoPlayer::reportError(const ShellMediaError* error, const char* category)
{
    PrintVideoError(category, error != nullptr ? error->localizedDescription.c_str() : "");
    if (error != nullptr && !error->localizedFailureReason.empty())
    {
        std::printf("%s\n", error->localizedFailureReason.c_str());
        std::fflush(stdout);
    }
    if (m_Delegate != nullptr)
        m_Delegate->onPlayerError(error);
}

// For failures found here rather than by the platform. The delegate receives null, so a null error
// still means failure.
void VideoPlayer::reportErrorWithString(const char* message, const char* category)
{
    PrintVideoError(category, message);
    if (m_Delegate != nullptr)
        m_Delegate->onPlayerError(nullptr);
}

// True only when the URL begins with this exact prefix; finding it further along does not count.
bool VideoPlayer::CanPlayToTexture(const std::string& url) { return url.rfind("file://", 0) == 0; }

// Compares aspects by scaling the video size with the ratio of the two. On a 320 by 480 screen,
// 160 by 240 gives a ratio of 1 and true; 16 by 16 gives 1.5, hence 24, and false. A 0 by 0 video
// yields NaN, which equals nothing, so the result is false.
bool VideoPlayer::CheckScalingModeAspectFill(ShellMediaSize videoSize, ShellMediaSize screenSize)
{
    const double a = videoSize.width / videoSize.height;
    const double s = screenSize.width / screenSize.height;
    // Narrowing to float drops tiny division errors that ceil would otherwise lift to the next
    // pixel. Rounding up also accepts a slightly smaller ratio: 160 by 120 at 0.995 gives 159.2
    // and 119.4, which become 160 and 120 again.
    const float w = static_cast<float>(videoSize.width * a / s);
    const float h = static_cast<float>(videoSize.height * a / s);
    return videoSize.width == std::ceil(w) && videoSize.height == std::ceil(h);
}

// Only records the change; the player itself is looked at in the next curFrameTexture call.
void VideoPlayer::audioRouteChanged() { s_VideoAudioRouteChanged = true; }

void VideoPlayer::playerItemDidReachEnd()
{
    if (m_Delegate != nullptr)
        m_Delegate->onPlayerDidFinishPlayingVideo();
}
