/*
 * Plays movies from files of raw BGRA frames behind the interface of the platform's media classes.
 * Assets read their file at once, but load completions, item readiness and end reports wait in a
 * queue until ShellMediaRunPending runs them. Playback time moves only through ShellMediaAdvance,
 * which steps the players and movie controllers that their Create functions registered.
 * ShellMediaHostTick does both, queue first, so an end reached in one tick is reported in the
 * next. Asset readers use neither queue nor clock and hand out frames on demand. The shared state
 * lives in one MediaState.
 */
#include "Kits/Shell/ShellMedia.h"

#include "Kits/Shell/ShellNotifications.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>

const char* const kMPMoviePlayerPlaybackDidFinishNotification = "MPMoviePlayerPlaybackDidFinishNotification";
const char* const kMPMoviePlayerDidExitFullscreenNotification = "MPMoviePlayerDidExitFullscreenNotification";
const char* const kMPMovieSourceTypeAvailableNotification = "MPMovieSourceTypeAvailableNotification";
const char* const kMPMovieMediaTypesAvailableNotification = "MPMovieMediaTypesAvailableNotification";
const char* const kMPMovieNaturalSizeAvailableNotification = "MPMovieNaturalSizeAvailableNotification";
const char* const kAVAudioSessionRouteChangeNotification = "AVAudioSessionRouteChangeNotification";
const char* const kAVLayerVideoGravityResize = "AVLayerVideoGravityResize";
const char* const kAVLayerVideoGravityResizeAspect = "AVLayerVideoGravityResizeAspect";
const char* const kAVLayerVideoGravityResizeAspectFill = "AVLayerVideoGravityResizeAspectFill";

namespace
{
const char* const kAVKitBundlePath = "/System/Library/Frameworks/AVKit.framework";

// State shared by all media objects. Work in pending runs first in, first out. The two object
// lists hold weak references, so being listed for the clock does not keep a player or movie
// controller alive.
struct MediaState
{
    bool present = false;
    bool avKitLoaded = false;
    bool refuseOutputs = false;
    bool sessionActive = false;
    bool holdTransitions = false;
    uint64_t decoded = 0;
    double clock = 0.0;
    std::map<std::string, std::string> streams;
    std::deque<std::function<void()>> pending;
    std::vector<std::weak_ptr<ShellAVPlayer>> players;
    std::vector<std::weak_ptr<ShellMPMoviePlayerController>> moviePlayers;
};

// Built on first use, so it is ready even for code that runs during static initialization.
MediaState& MediaWorld()
{
    static MediaState state;
    return state;
}

// Puts work off to a later ShellMediaRunPending. Work that captures a raw this must also carry a
// weak reference and test it first, since the object may be gone by then.
void HoldMedia(std::function<void()> work) { MediaWorld().pending.push_back(std::move(work)); }

// Little-endian whatever the machine's own order: the bytes 80 02 00 00 (hex) give 0x280 = 640.
// Each byte is widened to unsigned before the shift, because a top byte of 128 or more would not
// fit a signed int after shifting by 24.
uint32_t ReadMediaU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// The inverse of ReadMediaU32, lowest byte first: 640 is written as 80 02 00 00 (hex).
void WriteMediaU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

ShellMediaErrorRef MakeMediaError(const std::string& description, const std::string& reason = std::string())
{
    auto error = std::make_shared<ShellMediaError>();
    error->localizedDescription = description;
    error->localizedFailureReason = reason;
    return error;
}

const char* const kMediaFilePrefix = "file://";

// Searching backwards from position 0 tests for the prefix at the very start and nowhere else. The
// comparison is case-sensitive.
bool IsFileURLString(const std::string& url) { return url.rfind(kMediaFilePrefix, 0) == 0; }

// Checks a header against the length of the whole file.
bool CheckSequenceHeader(const uint8_t* data, uint64_t fileSize, ShellFrameSequenceHeader& outHeader, std::string& outError)
{
    // This check comes first, as the field reads and the subtraction of the header size further
    // down rely on it.
    if (data == nullptr || fileSize < kShellFrameSequenceHeaderSize)
    {
        outError = "The file is too short for a frame sequence.";
        return false;
    }
    if (std::memcmp(data, "QFSQ", 4) != 0)
    {
        outError = "The file is not a frame sequence.";
        return false;
    }
    ShellFrameSequenceHeader h;
    h.width = ReadMediaU32(data + 4);
    h.height = ReadMediaU32(data + 8);
    h.frameRate = ReadMediaU32(data + 12);
    h.frameCount = ReadMediaU32(data + 16);
    // Width and height may both be zero, which makes a sequence without a picture that still has a
    // length. One of them being zero alone is refused.
    if (h.width > kShellFrameSequenceMaxSize || h.height > kShellFrameSequenceMaxSize ||
        (h.width == 0) != (h.height == 0))
    {
        outError = "The frame size is out of range.";
        return false;
    }
    // Zero would make every time value a division by zero. The upper bound also keeps the rate
    // well inside int32_t, to which it is cast wherever it becomes a time scale.
    if (h.frameRate == 0 || h.frameRate > 1000)
    {
        outError = "The frame rate is out of range.";
        return false;
    }
    // At most 4096 * 4096 * 4 * (2^32 - 1): fits in 64 bits.
    const uint64_t frameBytes = static_cast<uint64_t>(h.width) * h.height * 4;
    // With 640 x 480 a frame takes 1,228,800 bytes, so ten frames need 12,288,000 after the
    // header. Extra bytes at the end of the file are accepted.
    if (frameBytes * h.frameCount > fileSize - kShellFrameSequenceHeaderSize)
    {
        outError = "The frames do not fit the file.";
        return false;
    }
    // Written only once all checks have passed; on failure the caller's header keeps its old
    // values.
    outHeader = h;
    return true;
}

// Reads the file after checking its header against its length; null with
// the reason otherwise.
std::shared_ptr<ShellFrameSequence> ReadFrameSequenceFile(const std::string& path, std::string& outError)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        outError = "The file could not be opened.";
        return nullptr;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff length = in.tellg();
    in.seekg(0, std::ios::beg);
    if (length < 0)
    {
        outError = "The file could not be read.";
        return nullptr;
    }
    uint8_t header[kShellFrameSequenceHeaderSize] = {};
    // A file shorter than the header is read as far as it goes, so the length check can name the
    // real reason instead of a failed read.
    const size_t headerBytes = std::min<size_t>(static_cast<size_t>(length), sizeof(header));
    in.read(reinterpret_cast<char*>(header), static_cast<std::streamsize>(headerBytes));
    auto sequence = std::make_shared<ShellFrameSequence>();
    if (!in || !CheckSequenceHeader(header, static_cast<uint64_t>(length), sequence->header, outError))
    {
        // The reason is still empty when the read itself failed, because the header check was then
        // skipped. This relies on callers passing in an empty string.
        if (outError.empty())
            outError = "The file could not be read.";
        return nullptr;
    }
    // The header check has shown that this many bytes are in the file, so a damaged header cannot
    // ask for more memory than the file's own length.
    const uint64_t used = kShellFrameSequenceHeaderSize + static_cast<uint64_t>(sequence->header.width) *
                                                              sequence->header.height * 4 * sequence->header.frameCount;
    sequence->bytes.resize(static_cast<size_t>(used));
    // The header was already consumed from the stream, so it is copied in front and reading goes
    // on with the first frame. The buffer thus has the file's own layout.
    std::memcpy(sequence->bytes.data(), header, sizeof(header));
    in.read(reinterpret_cast<char*>(sequence->bytes.data() + sizeof(header)),
            static_cast<std::streamsize>(used - sizeof(header)));
    if (!in)
    {
        outError = "The file could not be read.";
        return nullptr;
    }
    return sequence;
}
}

// --- Time values ---

CMTime CMTimeMake(int64_t value, int32_t timescale) { return CMTime{value, timescale, kCMTimeFlags_Valid, 0}; }
CMTime CMTimeZero() { return CMTimeMake(0, 1); }
CMTime CMTimeInvalid() { return CMTime{0, 0, 0, 0}; }

// Orders two times exactly, without division: 1/30 against 20/600 compares 1 * 600 with 20 * 30
// and finds them equal. The products need up to 95 bits, hence the 128-bit type. A time that is
// invalid or has no positive scale sorts before every usable one, and two such times are equal.
int CMTimeCompare(const CMTime& a, const CMTime& b)
{
    const bool av = CMTimeIsValid(a) && a.timescale > 0, bv = CMTimeIsValid(b) && b.timescale > 0;
    if (!av || !bv)
        return av == bv ? 0 : (av ? 1 : -1);
    const __int128 l = static_cast<__int128>(a.value) * b.timescale;
    const __int128 r = static_cast<__int128>(b.value) * a.timescale;
    return l < r ? -1 : (l > r ? 1 : 0);
}

// An unusable time gives 0.0, the same as a true zero, so callers that care must check validity
// themselves.
double CMTimeGetSeconds(const CMTime& t)
{
    if (!CMTimeIsValid(t) || t.timescale <= 0)
        return 0.0;
    return static_cast<double>(t.value) / static_cast<double>(t.timescale);
}

// --- The frame-sequence format ---

bool ShellParseFrameSequenceHeader(const uint8_t* data, size_t size, ShellFrameSequenceHeader& outHeader,
                                   std::string& outError)
{
    // The size must be that of the whole sequence, not just of the header, because the check also
    // asks whether the frames fit.
    return CheckSequenceHeader(data, data == nullptr ? 0 : size, outHeader, outError);
}

// Frames are appended as they are and are not compared with the header. The caller has to pass
// frameCount frames of width * height * 4 bytes, or the result will not parse as intended.
std::vector<uint8_t> ShellEncodeFrameSequence(const ShellFrameSequenceHeader& header,
                                              const std::vector<std::vector<uint8_t>>& frames)
{
    std::vector<uint8_t> out;
    out.insert(out.end(), {'Q', 'F', 'S', 'Q'});
    WriteMediaU32(out, header.width);
    WriteMediaU32(out, header.height);
    WriteMediaU32(out, header.frameRate);
    WriteMediaU32(out, header.frameCount);
    for (const std::vector<uint8_t>& frame : frames)
        out.insert(out.end(), frame.begin(), frame.end());
    return out;
}

bool ShellWriteFrameSequence(const std::string& path, const ShellFrameSequenceHeader& header,
                             const std::vector<std::vector<uint8_t>>& frames)
{
    const std::vector<uint8_t> bytes = ShellEncodeFrameSequence(header, frames);
    // An existing file is replaced, and a failure part way through the write leaves a partial file
    // behind.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// --- Presence and the world ---

void ShellMediaSetPresent(bool present)
{
    MediaWorld().present = present;
    // The bundle cannot stay loaded without the media classes. Turning presence on again does not
    // bring it back; it has to be loaded anew.
    if (!present)
        MediaWorld().avKitLoaded = false;
}

bool ShellMediaIsPresent() { return MediaWorld().present; }

// Puts the shared state back to its defaults and empties the overlay. Queued work is dropped
// without being run, so completions still waiting are never called. Players that still exist leave
// the list and no longer move with the clock.
void ShellMediaReset()
{
    MediaState& s = MediaWorld();
    s.present = false;
    s.avKitLoaded = false;
    s.refuseOutputs = false;
    s.sessionActive = false;
    s.holdTransitions = false;
    s.decoded = 0;
    s.clock = 0.0;
    s.streams.clear();
    s.pending.clear();
    s.players.clear();
    s.moviePlayers.clear();
    // Walks a copy of the children, because each removal erases from the overlay's own list.
    for (const ShellUIViewRef& child : std::vector<ShellUIViewRef>(ShellGameViewOverlay().Subviews()))
        child->RemoveFromSuperview();
}

void ShellMediaRegisterStream(const std::string& url, const std::string& path) { MediaWorld().streams[url] = path; }
void ShellMediaSetRefuseReaderOutputs(bool refuse) { MediaWorld().refuseOutputs = refuse; }

// Runs until the queue is empty, including work queued by the work it runs, and returns how many
// pieces ran. Work that keeps queueing itself would therefore keep this from returning.
size_t ShellMediaRunPending()
{
    size_t ran = 0;
    while (!MediaWorld().pending.empty())
    {
        // Taken out of the queue before it is called, so the work can add to the queue or even
        // reset the world without destroying the function that is running.
        std::function<void()> work = std::move(MediaWorld().pending.front());
        MediaWorld().pending.pop_front();
        work();
        ++ran;
    }
    return ran;
}

size_t ShellMediaPendingCount() { return MediaWorld().pending.size(); }

void ShellMediaAdvance(double seconds)
{
    MediaWorld().clock += seconds;
    // Strong references are collected first. They keep each player alive during its step, and the
    // list itself, which player destructors edit, is not being walked meanwhile. The movie
    // controllers get the same treatment.
    std::vector<ShellAVPlayerRef> players;
    for (const std::weak_ptr<ShellAVPlayer>& weak : MediaWorld().players)
        if (ShellAVPlayerRef p = weak.lock())
            players.push_back(p);
    for (const ShellAVPlayerRef& p : players)
        p->Advance(seconds);
    std::vector<ShellMPMoviePlayerControllerRef> movies;
    for (const std::weak_ptr<ShellMPMoviePlayerController>& weak : MediaWorld().moviePlayers)
        if (ShellMPMoviePlayerControllerRef m = weak.lock())
            movies.push_back(m);
    for (const ShellMPMoviePlayerControllerRef& m : movies)
        m->Advance(seconds);
}

void ShellMediaPostAudioRouteChange() { ShellPostNotification(kAVAudioSessionRouteChangeNotification, nullptr); }
uint64_t ShellMediaDecodedFrameCount() { return MediaWorld().decoded; }
double ShellMediaClockSeconds() { return MediaWorld().clock; }

// Queue before clock: an item that becomes ready in this tick already moves in it, while the end
// of a movie reached here is reported in the next tick. Without presence neither happens, and
// queued work stays queued.
void ShellMediaHostTick(double seconds)
{
    if (!MediaWorld().present)
        return;
    ShellMediaRunPending();
    ShellMediaAdvance(seconds);
}

void ShellAVAudioSessionSetActive(bool active) { MediaWorld().sessionActive = active; }
bool ShellAVAudioSessionIsActive() { return MediaWorld().sessionActive; }

// --- Assets ---

std::shared_ptr<ShellAVURLAsset> ShellAVURLAsset::Create(const std::string& url)
{
    // Null for an empty URL or while the media classes are absent, so callers have to check the
    // result.
    if (!MediaWorld().present || url.empty())
        return nullptr;
    return std::make_shared<ShellAVURLAsset>(url);
}

ShellAVURLAsset::ShellAVURLAsset(const std::string& url) : m_URL(url)
{
    if (IsFileURLString(url))
        m_Path = url.substr(std::strlen(kMediaFilePrefix));
    else
    {
        auto it = MediaWorld().streams.find(url);
        if (it != MediaWorld().streams.end())
            m_Path = it->second;
    }
}

bool ShellAVURLAsset::IsFileURL() const { return IsFileURLString(m_URL); }

void ShellAVURLAsset::Load()
{
    if (m_Loaded)
        return;
    // Set before the outcome is known, so a failure is kept as well. An asset whose file appears
    // later does not recover.
    m_Loaded = true;
    if (m_Path.empty())
    {
        m_Error = MakeMediaError("Cannot Open", "The server is not reachable.");
        return;
    }
    std::string reason;
    m_Sequence = ReadFrameSequenceFile(m_Path, reason);
    if (m_Sequence == nullptr)
    {
        // The file is opened once more to tell a missing file, which is an error of the asset,
        // from an unusable one, which is not.
        std::ifstream probe(m_Path, std::ios::binary);
        if (!probe)
            m_Error = MakeMediaError("The file couldn't be opened.", reason);
        // A file that is there but is no good sequence loads as an asset
        // that cannot be played.
        return;
    }
    m_Playable = true;
}

// The loading happens inside this call and only the completion is queued, so the asset's values
// can be read before the completion runs. The list of keys is ignored: everything is loaded at
// once.
void ShellAVURLAsset::LoadValuesAsynchronously(const std::vector<std::string>&, std::function<void()> completion)
{
    Load();
    HoldMedia(std::move(completion));
}

int ShellAVURLAsset::StatusOfValue(const std::string& key, ShellMediaErrorRef& outError) const
{
    outError = nullptr;
    if (!m_Loaded)
        return kAVKeyValueStatusUnknown;
    // A failure is reported for these two keys alone. A file that exists but holds no usable
    // sequence sets no error, so its keys count as loaded and only the playable flag tells the
    // difference.
    if (m_Error != nullptr && (key == "tracks" || key == "playable"))
    {
        outError = m_Error;
        return kAVKeyValueStatusFailed;
    }
    return kAVKeyValueStatusLoaded;
}

bool ShellAVURLAsset::HasVideoTrack() const { return m_Sequence != nullptr && m_Sequence->header.width != 0; }

ShellMediaSize ShellAVURLAsset::NaturalSize() const
{
    if (!HasVideoTrack())
        return ShellMediaSize{0, 0};
    return ShellMediaSize{static_cast<double>(m_Sequence->header.width), static_cast<double>(m_Sequence->header.height)};
}

CMTime ShellAVURLAsset::Duration() const
{
    if (m_Sequence == nullptr)
        return CMTimeInvalid();
    // One frame lasts one unit of the scale, so 90 frames at 30 per second give 90/30, exactly 3
    // seconds.
    return CMTimeMake(m_Sequence->header.frameCount, static_cast<int32_t>(m_Sequence->header.frameRate));
}

// --- Items ---

ShellAVPlayerItem::ShellAVPlayerItem(ShellAVURLAssetRef asset) : m_Asset(std::move(asset)), m_Alive(std::make_shared<bool>(true))
{
    // The item becomes ready (or fails) on a later turn of the main queue.
    std::weak_ptr<bool> alive = m_Alive;
    HoldMedia([this, alive] {
        // The weak reference expires with the item, so this tests whether the captured this still
        // exists.
        if (alive.expired())
            return;
        // The item does not load its asset. The asset must have been loaded by the time this runs,
        // or the item fails for good.
        if (m_Asset != nullptr && m_Asset->IsPlayable())
            SetStatus(kAVPlayerItemStatusReadyToPlay);
        else
        {
            m_Error = MakeMediaError("The operation could not be completed", "The item cannot be decoded.");
            SetStatus(kAVPlayerItemStatusFailed);
        }
    });
}

ShellAVPlayerItem::~ShellAVPlayerItem() { *m_Alive = false; }

CMTime ShellAVPlayerItem::Duration() const
{
    // Until the item is ready its length is invalid, even if the asset already knows it. Seek
    // relies on this to leave out the upper limit.
    if (m_Status != kAVPlayerItemStatusReadyToPlay || m_Asset == nullptr)
        return CMTimeInvalid();
    return m_Asset->Duration();
}

// The observer is called at once with the current status, before its id is returned, so it cannot
// use the id to remove itself during that first call.
int ShellAVPlayerItem::AddStatusObserver(StatusObserver observer)
{
    const int id = m_NextId++;
    m_StatusObservers.emplace_back(id, observer);
    observer(m_Status);
    return id;
}

void ShellAVPlayerItem::RemoveStatusObserver(int id)
{
    std::erase_if(m_StatusObservers, [id](const auto& entry) { return entry.first == id; });
}

int ShellAVPlayerItem::AddEndObserver(EndObserver observer)
{
    const int id = m_NextId++;
    m_EndObservers.emplace_back(id, std::move(observer));
    return id;
}

void ShellAVPlayerItem::RemoveEndObserver(int id)
{
    std::erase_if(m_EndObservers, [id](const auto& entry) { return entry.first == id; });
}

void ShellAVPlayerItem::SetStatus(int status)
{
    m_Status = status;
    // Works on a copy, so an observer may add or remove observers, or release the item. One that
    // is removed during the round is still called in it.
    const auto observers = m_StatusObservers;
    for (const auto& entry : observers)
        entry.second(status);
}

// The observers are collected when the queued work runs, not when the end is reached, so one added
// in between is told as well.
void ShellAVPlayerItem::PostEnd()
{
    std::weak_ptr<bool> alive = m_Alive;
    HoldMedia([this, alive] {
        if (alive.expired())
            return;
        const auto observers = m_EndObservers;
        for (const auto& entry : observers)
            entry.second();
    });
}

// --- The player ---

ShellAVPlayer::ShellAVPlayer(ShellAVPlayerItemRef item) : m_Item(std::move(item)), m_Time(CMTimeZero()) {}

// Registers the player for ShellMediaAdvance. A player built without Create would never be moved
// by the clock.
std::shared_ptr<ShellAVPlayer> ShellAVPlayer::Create(ShellAVPlayerItemRef item)
{
    auto player = std::make_shared<ShellAVPlayer>(std::move(item));
    MediaWorld().players.push_back(player);
    return player;
}

ShellAVPlayer::~ShellAVPlayer()
{
    // By the time the destructor runs the player's own weak reference has expired, so this takes
    // out its entry too.
    std::erase_if(MediaWorld().players, [](const std::weak_ptr<ShellAVPlayer>& weak) { return weak.expired(); });
}

// Time goes back to zero but the rate stays, so a playing player carries on with the new item as
// soon as that is ready.
void ShellAVPlayer::ReplaceCurrentItem(ShellAVPlayerItemRef item)
{
    m_Item = std::move(item);
    m_Time = CMTimeZero();
    const auto observers = m_ItemObservers;
    for (const auto& entry : observers)
        entry.second(m_Item);
}

int ShellAVPlayer::AddCurrentItemObserver(ItemObserver observer)
{
    const int id = m_NextId++;
    m_ItemObservers.emplace_back(id, observer);
    observer(m_Item);
    return id;
}

void ShellAVPlayer::RemoveCurrentItemObserver(int id)
{
    std::erase_if(m_ItemObservers, [id](const auto& entry) { return entry.first == id; });
}

// Limits the target to the range from zero to the item's length. An invalid time is ignored.
// Before the item is ready its length is unknown, so only the lower limit applies.
void ShellAVPlayer::Seek(const CMTime& time)
{
    if (!CMTimeIsValid(time))
        return;
    CMTime target = time;
    if (CMTimeCompare(target, CMTimeZero()) < 0)
        target = CMTimeZero();
    if (m_Item != nullptr)
    {
        const CMTime duration = m_Item->Duration();
        if (CMTimeIsValid(duration) && CMTimeCompare(target, duration) > 0)
            target = duration;
    }
    m_Time = target;
}

void ShellAVPlayer::Advance(double seconds)
{
    // A player with a rate set but an item not yet ready simply waits; the time that passes
    // meanwhile is not made up later.
    if (m_Rate == 0.0f || m_Item == nullptr || m_Item->Status() != kAVPlayerItemStatusReadyToPlay)
        return;
    const CMTime duration = m_Item->Duration();
    // Player time in 600ths of a second (the platform's usual movie time
    // scale), rounded to the nearest tick.
    const int32_t scale = 600;
    const double now = CMTimeGetSeconds(m_Time) + seconds * m_Rate;
    CMTime next = CMTimeMake(static_cast<int64_t>(std::llround(now * scale)), scale);
    // With a length of 90/30, going from 2.95 by 0.1 seconds gives 1830/600, which is past the
    // end. The time is set to exactly 90/30 and the rate to zero, so the end is posted once and
    // later steps return early.
    if (CMTimeCompare(next, duration) >= 0)
    {
        next = duration;
        m_Time = next;
        m_Rate = 0.0f;
        m_Item->PostEnd();
        return;
    }
    m_Time = next;
}

// --- Reading ---

std::shared_ptr<ShellAVAssetReader> ShellAVAssetReader::Create(const ShellAVURLAssetRef& asset, ShellMediaErrorRef& outError)
{
    outError = nullptr;
    if (asset == nullptr || !asset->IsFileURL())
    {
        outError = MakeMediaError("Cannot Open", "The asset reader reads local files only.");
        return nullptr;
    }
    std::string reason;
    // The file is read afresh, so a reader works whether or not the asset was loaded.
    std::shared_ptr<ShellFrameSequence> sequence = ReadFrameSequenceFile(asset->Path(), reason);
    if (sequence == nullptr)
    {
        outError = MakeMediaError("The file couldn't be opened.", reason);
        return nullptr;
    }
    auto reader = std::make_shared<ShellAVAssetReader>();
    reader->m_Asset = asset;
    reader->m_Sequence = sequence;
    reader->m_Start = CMTimeZero();
    // Invalid if the asset was not loaded, which CopyNextSampleBuffer takes as "up to the last
    // frame". For a loaded asset the full length gives the same result.
    reader->m_Duration = asset->Duration();
    return reader;
}

ShellAVAssetReader::~ShellAVAssetReader()
{
    // The output holds a plain pointer back to its reader and may outlive it. Clearing it makes
    // later copies return null.
    if (m_Output != nullptr && m_Output->m_Reader == this)
        m_Output->m_Reader = nullptr;
}

// Call this before StartReading, which picks the first frame from the start time. An invalid
// duration means no end other than the last frame.
void ShellAVAssetReader::SetTimeRange(const CMTime& start, const CMTime& duration)
{
    m_Start = start;
    m_Duration = duration;
}

// A reader takes one output, before reading starts, for its own asset, in BGRA and only if there
// is a picture. AddOutput ignores anything else without an error, so callers should ask here
// first.
bool ShellAVAssetReader::CanAddOutput(const ShellAVAssetReaderTrackOutput& output) const
{
    return !MediaWorld().refuseOutputs && m_Status == kAVAssetReaderStatusUnknown && m_Output == nullptr &&
           output.Asset() == m_Asset && output.PixelFormat() == kCVPixelFormatType_32BGRA &&
           m_Sequence->header.width != 0;
}

void ShellAVAssetReader::AddOutput(const ShellAVAssetReaderTrackOutputRef& output)
{
    if (output == nullptr || !CanAddOutput(*output))
        return;
    m_Output = output;
    output->m_Reader = this;
}

bool ShellAVAssetReader::StartReading()
{
    if (m_Status != kAVAssetReaderStatusUnknown)
        return false;
    if (m_Output == nullptr)
    {
        // Starting without an output uses the reader up: the status is no longer unknown, so
        // adding an output afterwards and trying again fails.
        m_Status = kAVAssetReaderStatusFailed;
        m_Error = MakeMediaError("The operation could not be completed", "The reader has no output.");
        return false;
    }
    // The first sample at or after the range's start.
    const ShellFrameSequenceHeader& h = m_Sequence->header;
    m_Next = 0;
    // At 30 frames per second and a start of 1/20, frame 1 at 1/30 is too early and frame 2 at
    // 2/30 is the first one taken. A start past the end leaves m_Next at the frame count, and the
    // first copy then completes the reader.
    while (m_Next < h.frameCount &&
           CMTimeCompare(CMTimeMake(m_Next, static_cast<int32_t>(h.frameRate)), m_Start) < 0)
        ++m_Next;
    m_Status = kAVAssetReaderStatusReading;
    return true;
}

void ShellAVAssetReader::CancelReading()
{
    // A reader that has completed or failed keeps that status.
    if (m_Status == kAVAssetReaderStatusReading || m_Status == kAVAssetReaderStatusUnknown)
        m_Status = kAVAssetReaderStatusCancelled;
}

// Returns the next frame, or null when there is no reader, when it is not reading, or when the
// range is used up. Only the last case sets the status to completed, so the caller reads the
// status to learn why it got null.
ShellCMSampleBufferRef ShellAVAssetReaderTrackOutput::CopyNextSampleBuffer()
{
    ShellAVAssetReader* reader = m_Reader;
    if (reader == nullptr || reader->m_Status != kAVAssetReaderStatusReading)
        return nullptr;
    const ShellFrameSequenceHeader& h = reader->m_Sequence->header;
    const CMTime pts = CMTimeMake(reader->m_Next, static_cast<int32_t>(h.frameRate));
    CMTime end = reader->m_Start;
    if (CMTimeIsValid(reader->m_Duration))
    {
        // start + duration, compared exactly.
        const CMTime d = reader->m_Duration;
        // Brings both times to a common scale: 1/2 + 1/3 becomes (1 * 3 + 1 * 2) / 6 = 5/6. The
        // end is exclusive, so a range of 10/30 from zero yields frames 0 to 9.
        end = CMTimeMake(reader->m_Start.value * d.timescale + d.value * reader->m_Start.timescale,
                         reader->m_Start.timescale * d.timescale);
    }
    if (reader->m_Next >= h.frameCount || (CMTimeIsValid(reader->m_Duration) && CMTimeCompare(pts, end) >= 0))
    {
        reader->m_Status = kAVAssetReaderStatusCompleted;
        return nullptr;
    }
    auto sample = std::make_shared<ShellCMSampleBuffer>();
    sample->presentationTime = pts;
    sample->width = static_cast<int>(h.width);
    sample->height = static_cast<int>(h.height);
    const size_t bytes = static_cast<size_t>(h.width) * h.height * 4;
    const uint8_t* frame = reader->m_Sequence->Frame(reader->m_Next);
    // The pixels are copied, so a sample stays usable after its reader is gone.
    sample->bgra.assign(frame, frame + bytes);
    ++reader->m_Next;
    ++MediaWorld().decoded;
    return sample;
}

// --- Views ---

ShellUIView::~ShellUIView()
{
    // Children can live on if someone else holds them, so their plain parent pointer has to be
    // cleared.
    for (const ShellUIViewRef& child : m_Children)
        child->m_Parent = nullptr;
}

void ShellUIView::AddSubview(const ShellUIViewRef& view)
{
    if (view == nullptr || view.get() == this)
        return;
    // The argument may refer to an entry in the old parent's list, which the removal erases. The
    // local copy keeps the view alive and the reference usable. Adding a view to its present
    // parent again moves it to the end.
    ShellUIViewRef keep = view;
    keep->RemoveFromSuperview();
    keep->m_Parent = this;
    m_Children.push_back(keep);
}

void ShellUIView::RemoveFromSuperview()
{
    ShellUIView* parent = m_Parent;
    if (parent == nullptr)
        return;
    // Cleared before the erase, since that may drop the last reference to this view; nothing of
    // the view is touched afterwards.
    m_Parent = nullptr;
    std::erase_if(parent->m_Children, [this](const ShellUIViewRef& child) { return child.get() == this; });
}

ShellUIView& ShellGameViewOverlay()
{
    static ShellUIView overlay;
    return overlay;
}

// --- The movie controller ---

std::shared_ptr<ShellMPMoviePlayerController> ShellMPMoviePlayerController::Create(const std::string& url)
{
    if (!MediaWorld().present || url.empty())
        return nullptr;
    auto controller = std::make_shared<ShellMPMoviePlayerController>(url);
    // As with players, this entry is what lets the clock move the controller.
    MediaWorld().moviePlayers.push_back(controller);
    return controller;
}

ShellMPMoviePlayerController::ShellMPMoviePlayerController(const std::string& url)
    : m_Asset(std::make_shared<ShellAVURLAsset>(url)), m_View(std::make_shared<ShellUIView>()),
      m_Background(std::make_shared<ShellUIView>()), m_Alive(std::make_shared<bool>(true))
{
    m_View->kind = "MPMovieView";
    m_Background->kind = "MPMovieBackgroundView";
    m_View->AddSubview(m_Background);
}

ShellMPMoviePlayerController::~ShellMPMoviePlayerController() { *m_Alive = false; }

// Loads the movie once and queues its announcements, which come in a fixed order: source type,
// media types, natural size. A movie that cannot be played gets the first with a source type of 0
// and no more, and one without a picture gets no natural size.
void ShellMPMoviePlayerController::PrepareToPlay()
{
    if (m_Prepared)
        return;
    m_Prepared = true;
    ShellMediaErrorRef error;
    m_Asset->LoadValuesAsynchronously({"tracks", "playable"}, [] {});
    std::weak_ptr<bool> alive = m_Alive;
    HoldMedia([this, alive] {
        if (alive.expired())
            return;
        if (!m_Asset->IsPlayable())
        {
            m_SourceType = 0;
            ShellPostNotification(kMPMovieSourceTypeAvailableNotification, this);
            return;
        }
        // Each value is stored before its notification is posted, because listeners may read it
        // from the controller right away.
        m_SourceType = m_Asset->IsFileURL() ? 1 : 2;
        ShellPostNotification(kMPMovieSourceTypeAvailableNotification, this);
        // A listener may have released the controller during the post, so this is tested again
        // before any member is touched.
        if (alive.expired())
            return;
        m_MediaTypes = m_Asset->HasVideoTrack() ? 1 : 0;
        ShellPostNotification(kMPMovieMediaTypesAvailableNotification, this);
        if (alive.expired() || !m_Asset->HasVideoTrack())
            return;
        m_NaturalSize = m_Asset->NaturalSize();
        ShellPostNotification(kMPMovieNaturalSizeAvailableNotification, this);
    });
}

// Prepares the movie if that has not been done. After the movie has run to its end, this no longer
// starts it.
void ShellMPMoviePlayerController::Play()
{
    PrepareToPlay();
    if (!m_Finished)
        m_Playing = true;
}

void ShellMPMoviePlayerController::Pause() { m_Playing = false; }

// Goes back to the start without posting the finish notification, which comes only from reaching
// the end in Advance.
void ShellMPMoviePlayerController::Stop()
{
    m_Playing = false;
    m_Time = 0;
}

void ShellMPMoviePlayerController::ExitFullscreen()
{
    std::weak_ptr<bool> alive = m_Alive;
    HoldMedia([this, alive] {
        if (!alive.expired())
            ShellPostNotification(kMPMoviePlayerDidExitFullscreenNotification, this);
    });
}

void ShellMPMoviePlayerController::Advance(double seconds)
{
    // Playability is known as soon as PrepareToPlay returns, so time can move before the queued
    // announcements have been delivered. ShellMediaHostTick avoids that by running the queue
    // first.
    if (!m_Playing || !m_Asset->IsPlayable())
        return;
    m_Time += seconds;
    const double length = CMTimeGetSeconds(m_Asset->Duration());
    if (m_Time >= length)
    {
        m_Time = length;
        // Stops further steps, so the finish is queued once. With a length of 3 seconds, 2.95 +
        // 0.1 ends at exactly 3.
        m_Playing = false;
        m_Finished = true;
        std::weak_ptr<bool> alive = m_Alive;
        HoldMedia([this, alive] {
            if (!alive.expired())
                ShellPostNotification(kMPMoviePlayerPlaybackDidFinishNotification, this);
        });
    }
}

// --- The AV-kit bundle and its controller ---

bool ShellMediaLoadBundle(const char* path)
{
    if (!MediaWorld().present || path == nullptr || std::strcmp(path, kAVKitBundlePath) != 0)
        return false;
    MediaWorld().avKitLoaded = true;
    return true;
}

void ShellMediaUnloadBundle(const char* path)
{
    if (path != nullptr && std::strcmp(path, kAVKitBundlePath) == 0)
        MediaWorld().avKitLoaded = false;
}

const void* ShellMediaLookUpClass(const char* name)
{
    // Its address serves as a non-null answer meaning "the class exists". It is not an object to
    // be used, and the class is found only while the bundle is loaded.
    static const char token = 0;
    if (MediaWorld().present && MediaWorld().avKitLoaded && name != nullptr && std::strcmp(name, "AVPlayerViewController") == 0)
        return &token;
    return nullptr;
}

namespace
{
// One handler for all player view controllers, not one for each.
uint32_t (*s_PlayerViewOrientations)() = nullptr;
}

ShellAVPlayerViewController::ShellAVPlayerViewController()
    : m_View(std::make_shared<ShellUIView>()), m_Gravity(kAVLayerVideoGravityResizeAspect)
{
    m_View->kind = "AVPlayerView";
}

ShellAVPlayerViewController::~ShellAVPlayerViewController()
{
    // The presenter may have moved on to another controller; clearing its pointer is right only
    // while it still points here.
    if (m_Presenter != nullptr && m_Presenter->GetPresentedViewController() == this)
        m_Presenter->SetPresentedViewController(nullptr);
}

uint32_t ShellAVPlayerViewController::SupportedInterfaceOrientations()
{
    return s_PlayerViewOrientations != nullptr ? s_PlayerViewOrientations() : 30u;
}

void ShellAVPlayerViewController::SetSupportedOrientationsHandler(uint32_t (*handler)()) { s_PlayerViewOrientations = handler; }

void ShellAVPlayerViewController::SetHoldTransitions(bool hold) { MediaWorld().holdTransitions = hold; }

void ShellAVPlayerViewController::Present(ShellViewController& presenter, ShellAVPlayerViewController& controller,
                                          bool animated)
{
    ShellRecordViewEvent("media.present", animated ? 1 : 0);
    presenter.SetPresentedViewController(&controller);
    controller.m_Presenter = &presenter;
    // With transitions held, the controller stays in the "being presented" state, so code that
    // waits for the transition can be exercised. Otherwise presenting is complete at once.
    controller.m_BeingPresented = MediaWorld().holdTransitions;
}

void ShellAVPlayerViewController::Dismiss(bool animated)
{
    ShellRecordViewEvent("media.dismiss", animated ? 1 : 0);
    // While held, only the flag is set and the presenter still shows this controller. A further
    // Dismiss after the hold is lifted completes it.
    if (MediaWorld().holdTransitions)
    {
        m_BeingDismissed = true;
        return;
    }
    if (m_Presenter != nullptr && m_Presenter->GetPresentedViewController() == this)
        m_Presenter->SetPresentedViewController(nullptr);
    m_Presenter = nullptr;
    m_BeingPresented = false;
    m_BeingDismissed = false;
}
