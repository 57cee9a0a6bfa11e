#pragma once

// Our stand-ins for the platform's media frameworks: time values, URL
// assets, player items and the AV player, the asset reader with its track
// output handing out sample buffers, the media-player movie controller and
// the AV-kit player view controller. They are absent by default: no asset,
// movie player or AV-kit bundle can be made, which is what a system without
// the frameworks answers. A test (or a host that wants movies) makes them
// present.
//
// What they play is a frame sequence of our own format, from a file URL
// ("file://" and an absolute path):
//
//   offset 0   4 bytes  "QFSQ"
//          4   u32 LE   width  (0..4096; 0 together with height 0: a
//                                sequence without a video track)
//          8   u32 LE   height (0..4096)
//         12   u32 LE   frame rate, frames per second (1..1000)
//         16   u32 LE   frame count
//         20   count frames of width * height * 4 bytes, BGRA, rows from
//              the top
//
// The reader checks the header and that every frame fits the file before it
// reads one; a bad file is an asset that is not playable. Other URLs are
// streams: one registered by ShellMediaRegisterStream plays from its file
// (not to the asset reader, which reads files only); any other fails its key
// loading.
//
// Time is virtual: ShellMediaAdvance moves every playing player on by
// seconds times its rate and posts the end of an item when it is reached.
// Completions and notifications that the platform delivers on the main queue
// are held until ShellMediaRunPending runs them.
//
// Main thread only.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Kits/Shell/ShellAdKit.h"
#include "Kits/Shell/ShellViewSystem.h"

// --- Time values ---

enum : uint32_t
{
    kCMTimeFlags_Valid = 1,
};

struct CMTime
{
    int64_t value;
    int32_t timescale;
    uint32_t flags;
    int64_t epoch;
};

CMTime CMTimeMake(int64_t value, int32_t timescale);
// value 0, time scale 1, valid.
CMTime CMTimeZero();
// All zero: not a valid time.
CMTime CMTimeInvalid();
inline bool CMTimeIsValid(const CMTime& t) { return (t.flags & kCMTimeFlags_Valid) != 0; }
// -1, 0 or 1 (exact, by cross multiplication); an invalid time is earlier
// than every valid one, two invalid ones are equal.
int CMTimeCompare(const CMTime& a, const CMTime& b);
// 0 for an invalid time.
double CMTimeGetSeconds(const CMTime& t);

struct ShellMediaSize
{
    double width;
    double height;
};

// --- The frame-sequence format ---

struct ShellFrameSequenceHeader
{
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t frameRate = 0;
    uint32_t frameCount = 0;
};

enum : size_t
{
    kShellFrameSequenceHeaderSize = 20,
    kShellFrameSequenceMaxSize = 4096,
};

// Checks the header of the bytes and that the frames fit them; false with a
// message otherwise.
bool ShellParseFrameSequenceHeader(const uint8_t* data, size_t size, ShellFrameSequenceHeader& outHeader,
                                   std::string& outError);
// The bytes of a sequence (the frames' bytes in order, each width * height *
// 4 long).
std::vector<uint8_t> ShellEncodeFrameSequence(const ShellFrameSequenceHeader& header,
                                              const std::vector<std::vector<uint8_t>>& frames);
bool ShellWriteFrameSequence(const std::string& path, const ShellFrameSequenceHeader& header,
                             const std::vector<std::vector<uint8_t>>& frames);

// --- Presence and the world a test drives ---

void ShellMediaSetPresent(bool present);
bool ShellMediaIsPresent();
// Absent again: no streams, no held work, no players, the test knobs off
// and the decoded-frame count 0.
void ShellMediaReset();
// A stream URL that plays the frame-sequence file at the path.
void ShellMediaRegisterStream(const std::string& url, const std::string& path);
// Refuse every output an asset reader is offered (what a reader answers
// for an output it cannot decode).
void ShellMediaSetRefuseReaderOutputs(bool refuse);
// Runs the held completions and notifications in order (also those they
// queue); returns how many ran.
size_t ShellMediaRunPending();
size_t ShellMediaPendingCount();
// Moves every playing AV player and movie player on.
void ShellMediaAdvance(double seconds);
// Posts kAVAudioSessionRouteChangeNotification through the notification
// centre.
void ShellMediaPostAudioRouteChange();
// How many frames the asset readers decoded so far (for tests).
uint64_t ShellMediaDecodedFrameCount();
// The seconds ShellMediaAdvance moved the world on since the last reset.
double ShellMediaClockSeconds();
// What a host that runs the player does once a tick of the given length
// while the stand-ins are present: the held work runs, then the players move
// on (nothing while absent).
void ShellMediaHostTick(double seconds);

// --- Errors ---

struct ShellMediaError
{
    std::string localizedDescription;
    std::string localizedFailureReason; // "" when none
};
typedef std::shared_ptr<ShellMediaError> ShellMediaErrorRef;

// --- Assets, items and the player ---

// The loaded stream of an asset.
struct ShellFrameSequence
{
    ShellFrameSequenceHeader header;
    std::vector<uint8_t> bytes; // the whole file
    const uint8_t* Frame(uint32_t index) const
    {
        return bytes.data() + kShellFrameSequenceHeaderSize +
               static_cast<size_t>(index) * header.width * header.height * 4;
    }
};

enum
{
    kAVKeyValueStatusUnknown = 0,
    kAVKeyValueStatusLoading = 1,
    kAVKeyValueStatusLoaded = 2,
    kAVKeyValueStatusFailed = 3,
};

class ShellAVURLAsset
{
public:
    // Null while absent or for an empty URL.
    static std::shared_ptr<ShellAVURLAsset> Create(const std::string& url);
    const std::string& URL() const { return m_URL; }
    bool IsFileURL() const;
    // The completion is held (ShellMediaRunPending) once the keys loaded.
    void LoadValuesAsynchronously(const std::vector<std::string>& keys, std::function<void()> completion);
    int StatusOfValue(const std::string& key, ShellMediaErrorRef& outError) const;
    bool IsPlayable() const { return m_Playable; }
    bool HasVideoTrack() const;
    ShellMediaSize NaturalSize() const;
    CMTime Duration() const;
    const ShellFrameSequence* Sequence() const { return m_Sequence.get(); }
    // The file the asset reads (the path of a file URL or of a stream).
    const std::string& Path() const { return m_Path; }

    explicit ShellAVURLAsset(const std::string& url);

private:
    void Load();
    std::string m_URL;
    std::string m_Path;
    bool m_Loaded = false;
    bool m_Playable = false;
    ShellMediaErrorRef m_Error;
    std::shared_ptr<ShellFrameSequence> m_Sequence;
};
typedef std::shared_ptr<ShellAVURLAsset> ShellAVURLAssetRef;

enum
{
    kAVPlayerItemStatusUnknown = 0,
    kAVPlayerItemStatusReadyToPlay = 1,
    kAVPlayerItemStatusFailed = 2,
};

class ShellAVPlayerItem
{
public:
    typedef std::function<void(int status)> StatusObserver;
    typedef std::function<void()> EndObserver;

    explicit ShellAVPlayerItem(ShellAVURLAssetRef asset);
    ~ShellAVPlayerItem();
    const ShellAVURLAssetRef& Asset() const { return m_Asset; }
    int Status() const { return m_Status; }
    const ShellMediaErrorRef& Error() const { return m_Error; }
    CMTime Duration() const;
    // Observing "status" with the initial value: the observer runs at once,
    // and again (held) when the status changes. Returns the registration.
    int AddStatusObserver(StatusObserver observer);
    void RemoveStatusObserver(int id);
    int AddEndObserver(EndObserver observer);
    void RemoveEndObserver(int id);
    // The audio mix's volume (1 without a mix).
    void SetAudioMixVolume(float volume) { m_Volume = volume; }
    float AudioMixVolume() const { return m_Volume; }

    // The stand-in's side.
    void SetStatus(int status);
    void PostEnd();

private:
    ShellAVURLAssetRef m_Asset;
    int m_Status = kAVPlayerItemStatusUnknown;
    ShellMediaErrorRef m_Error;
    float m_Volume = 1.0f;
    int m_NextId = 1;
    std::vector<std::pair<int, StatusObserver>> m_StatusObservers;
    std::vector<std::pair<int, EndObserver>> m_EndObservers;
    std::shared_ptr<bool> m_Alive;
};
typedef std::shared_ptr<ShellAVPlayerItem> ShellAVPlayerItemRef;

class ShellAVPlayer
{
public:
    typedef std::function<void(const ShellAVPlayerItemRef& item)> ItemObserver;

    // A player that ShellMediaAdvance moves on.
    static std::shared_ptr<ShellAVPlayer> Create(ShellAVPlayerItemRef item);
    explicit ShellAVPlayer(ShellAVPlayerItemRef item);
    ~ShellAVPlayer();
    const ShellAVPlayerItemRef& CurrentItem() const { return m_Item; }
    void ReplaceCurrentItem(ShellAVPlayerItemRef item);
    // Observing "currentItem" with the initial value (at once).
    int AddCurrentItemObserver(ItemObserver observer);
    void RemoveCurrentItemObserver(int id);
    void Play() { SetRate(1.0f); }
    void Pause() { SetRate(0.0f); }
    float Rate() const { return m_Rate; }
    void SetRate(float rate) { m_Rate = rate; }
    CMTime CurrentTime() const { return m_Time; }
    // Seeks within the item's duration (exact time values).
    void Seek(const CMTime& time);
    void SetAllowsExternalPlayback(bool allows) { m_External = allows; }
    bool AllowsExternalPlayback() const { return m_External; }

    // The stand-in's side: time moves on by seconds times the rate.
    void Advance(double seconds);

private:
    ShellAVPlayerItemRef m_Item;
    float m_Rate = 0.0f;
    CMTime m_Time;
    bool m_External = true;
    int m_NextId = 1;
    std::vector<std::pair<int, ItemObserver>> m_ItemObservers;
};
typedef std::shared_ptr<ShellAVPlayer> ShellAVPlayerRef;

// The shared audio session (its route changes are posted as
// kAVAudioSessionRouteChangeNotification).
void ShellAVAudioSessionSetActive(bool active);
bool ShellAVAudioSessionIsActive();

// --- Reading samples ---

// A decoded video sample: BGRA rows from the top and its presentation time.
struct ShellCMSampleBuffer
{
    CMTime presentationTime;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bgra;
};
typedef std::shared_ptr<ShellCMSampleBuffer> ShellCMSampleBufferRef;

enum : uint32_t
{
    kCVPixelFormatType_32BGRA = 1111970369,
};

class ShellAVAssetReaderTrackOutput
{
public:
    ShellAVAssetReaderTrackOutput(ShellAVURLAssetRef asset, uint32_t pixelFormat)
        : m_Asset(std::move(asset)), m_PixelFormat(pixelFormat)
    {
    }
    void SetAlwaysCopiesSampleData(bool copies) { m_Copies = copies; }
    bool AlwaysCopiesSampleData() const { return m_Copies; }
    uint32_t PixelFormat() const { return m_PixelFormat; }
    const ShellAVURLAssetRef& Asset() const { return m_Asset; }
    // The next sample of the reader's range; null at the end or when the
    // reader is not reading.
    ShellCMSampleBufferRef CopyNextSampleBuffer();

private:
    friend class ShellAVAssetReader;
    ShellAVURLAssetRef m_Asset;
    uint32_t m_PixelFormat;
    bool m_Copies = true;
    class ShellAVAssetReader* m_Reader = nullptr;
};
typedef std::shared_ptr<ShellAVAssetReaderTrackOutput> ShellAVAssetReaderTrackOutputRef;

enum
{
    kAVAssetReaderStatusUnknown = 0,
    kAVAssetReaderStatusReading = 1,
    kAVAssetReaderStatusCompleted = 2,
    kAVAssetReaderStatusFailed = 3,
    kAVAssetReaderStatusCancelled = 4,
};

class ShellAVAssetReader
{
public:
    // A reader over a file asset; null with an error for an asset whose file
    // cannot be read as a sequence any more.
    static std::shared_ptr<ShellAVAssetReader> Create(const ShellAVURLAssetRef& asset, ShellMediaErrorRef& outError);
    ~ShellAVAssetReader();
    void SetTimeRange(const CMTime& start, const CMTime& duration);
    bool CanAddOutput(const ShellAVAssetReaderTrackOutput& output) const;
    void AddOutput(const ShellAVAssetReaderTrackOutputRef& output);
    bool StartReading();
    void CancelReading();
    int Status() const { return m_Status; }
    const ShellMediaErrorRef& Error() const { return m_Error; }

private:
    friend class ShellAVAssetReaderTrackOutput;
    ShellAVURLAssetRef m_Asset;
    std::shared_ptr<ShellFrameSequence> m_Sequence;
    ShellAVAssetReaderTrackOutputRef m_Output;
    CMTime m_Start;
    CMTime m_Duration;
    uint32_t m_Next = 0;
    int m_Status = kAVAssetReaderStatusUnknown;
    ShellMediaErrorRef m_Error;
};
typedef std::shared_ptr<ShellAVAssetReader> ShellAVAssetReaderRef;

// --- Views over the game view ---

struct ShellColor
{
    float r, g, b, a;
};

// A view of the interface kit: a frame, a background colour and subviews
// (held by their parent). The views the shell puts over the game view are
// children of ShellGameViewOverlay().
class ShellUIView
{
public:
    ShellUIView() {}
    virtual ~ShellUIView();
    ShellUIView(const ShellUIView&) = delete;
    ShellUIView& operator=(const ShellUIView&) = delete;

    ShellRect frame{0, 0, 0, 0};
    ShellColor backgroundColor{0, 0, 0, 0};
    const char* kind = "UIView";

    void AddSubview(const std::shared_ptr<ShellUIView>& view);
    void RemoveFromSuperview();
    ShellUIView* Superview() const { return m_Parent; }
    const std::vector<std::shared_ptr<ShellUIView>>& Subviews() const { return m_Children; }

    virtual void TouchesBegan() {}
    virtual void TouchesMoved() {}
    virtual void TouchesEnded() {}
    virtual void TouchesCancelled() {}
    // Sent to the views over the game view after its layout pass.
    virtual void OnUpdateViewLayout() {}

private:
    ShellUIView* m_Parent = nullptr;
    std::vector<std::shared_ptr<ShellUIView>> m_Children;
};
typedef std::shared_ptr<ShellUIView> ShellUIViewRef;

ShellUIView& ShellGameViewOverlay();

// --- The media-player movie controller ---

// Notification names of the movie controller (object: the controller).
extern const char* const kMPMoviePlayerPlaybackDidFinishNotification;
extern const char* const kMPMoviePlayerDidExitFullscreenNotification;
extern const char* const kMPMovieSourceTypeAvailableNotification;
extern const char* const kMPMovieMediaTypesAvailableNotification;
extern const char* const kMPMovieNaturalSizeAvailableNotification;
// Posted through the notification centre by ShellMediaPostAudioRouteChange.
extern const char* const kAVAudioSessionRouteChangeNotification;

class ShellMPMoviePlayerController
{
public:
    // Null while absent or for an empty URL.
    static std::shared_ptr<ShellMPMoviePlayerController> Create(const std::string& url);
    explicit ShellMPMoviePlayerController(const std::string& url);
    ~ShellMPMoviePlayerController();

    const ShellUIViewRef& View() const { return m_View; }
    const ShellUIViewRef& BackgroundView() const { return m_Background; }
    // Loads the movie: the source type, media types and natural size become
    // known (notifications held until ShellMediaRunPending).
    void PrepareToPlay();
    void Play();
    void Pause();
    void Stop();
    bool IsPlaying() const { return m_Playing; }
    int64_t ControlStyle() const { return m_ControlStyle; }
    void SetControlStyle(int64_t style) { m_ControlStyle = style; }
    int64_t ScalingMode() const { return m_ScalingMode; }
    void SetScalingMode(int64_t mode) { m_ScalingMode = mode; }
    // 0 unknown, 1 file, 2 streaming.
    int64_t MovieSourceType() const { return m_SourceType; }
    // Bits: 1 video, 2 audio; 0 none.
    int64_t MovieMediaTypes() const { return m_MediaTypes; }
    ShellMediaSize NaturalSize() const { return m_NaturalSize; }
    double CurrentPlaybackTime() const { return m_Time; }
    // The user left full screen.
    void ExitFullscreen();

    void Advance(double seconds);

private:
    ShellAVURLAssetRef m_Asset;
    ShellUIViewRef m_View;
    ShellUIViewRef m_Background;
    bool m_Prepared = false;
    bool m_Playing = false;
    bool m_Finished = false;
    int64_t m_ControlStyle = 1;
    int64_t m_ScalingMode = 1;
    int64_t m_SourceType = 0;
    int64_t m_MediaTypes = 0;
    ShellMediaSize m_NaturalSize{0, 0};
    double m_Time = 0;
    std::shared_ptr<bool> m_Alive;
};
typedef std::shared_ptr<ShellMPMoviePlayerController> ShellMPMoviePlayerControllerRef;

// --- The AV-kit player view controller ---

extern const char* const kAVLayerVideoGravityResize;
extern const char* const kAVLayerVideoGravityResizeAspect;
extern const char* const kAVLayerVideoGravityResizeAspectFill;

// Loads a framework bundle of the stand-ins at the path: the AV-kit bundle
// ("/System/Library/Frameworks/AVKit.framework") while present.
bool ShellMediaLoadBundle(const char* path);
void ShellMediaUnloadBundle(const char* path);
// A class of a loaded bundle ("AVPlayerViewController"): non-null while
// present and loaded.
const void* ShellMediaLookUpClass(const char* name);

class ShellAVPlayerViewController;
class ShellTransitioningDelegate
{
public:
    // The animation for the controller's dismissal (null: the platform's).
    virtual void* AnimationControllerForDismissedController(ShellViewController* dismissed) = 0;

protected:
    ~ShellTransitioningDelegate() {}
};

class ShellAVPlayerViewController : public ShellViewController
{
public:
    ShellAVPlayerViewController();
    ~ShellAVPlayerViewController() override;

    const ShellUIViewRef& View() const { return m_View; }
    bool ShowsPlaybackControls() const { return m_ShowsControls; }
    void SetShowsPlaybackControls(bool shows) { m_ShowsControls = shows; }
    const std::string& VideoGravity() const { return m_Gravity; }
    void SetVideoGravity(const std::string& gravity) { m_Gravity = gravity; }
    const ShellAVPlayerRef& Player() const { return m_Player; }
    void SetPlayer(ShellAVPlayerRef player) { m_Player = std::move(player); }
    void SetTransitioningDelegate(ShellTransitioningDelegate* delegate) { m_Transitioning = delegate; }
    ShellTransitioningDelegate* TransitioningDelegate() const { return m_Transitioning; }
    // Answers the installed handler, else every orientation.
    uint32_t SupportedInterfaceOrientations() override;
    static void SetSupportedOrientationsHandler(uint32_t (*handler)());

    // Presentation: by a presenting controller, recorded as view events
    // ("media.present" / "media.dismiss"); the flags are set while the
    // transition runs (the stand-in ends it at once unless held).
    bool IsBeingPresented() const { return m_BeingPresented; }
    bool IsBeingDismissed() const { return m_BeingDismissed; }
    ShellViewController* Presenter() const { return m_Presenter; }
    static void Present(ShellViewController& presenter, ShellAVPlayerViewController& controller, bool animated);
    void Dismiss(bool animated);
    // Test knob: keep the next transitions running (the flags stay set).
    static void SetHoldTransitions(bool hold);

private:
    ShellUIViewRef m_View;
    bool m_ShowsControls = true;
    std::string m_Gravity;
    ShellAVPlayerRef m_Player;
    ShellTransitioningDelegate* m_Transitioning = nullptr;
    ShellViewController* m_Presenter = nullptr;
    bool m_BeingPresented = false;
    bool m_BeingDismissed = false;
};
