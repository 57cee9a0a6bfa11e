/*
 * Exercises the shell's media layer through its public calls: time values, the frame-sequence
 * header, assets, the reader, the player, the movie controller and views. Tests on files write a
 * small sequence into m_Folder and build their objects from its URL. Loading and observer
 * callbacks are held until ShellMediaRunPending, and the playback time is moved by
 * ShellMediaAdvance, so a test steps through queue and clock by hand and can check the state
 * before and after a delivery.
 */
#include "Kits/Shell/ShellMedia.h"

#include "Kits/Shell/ShellNotifications.h"
#include "Kits/Shell/Testing/MediaTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

class ShellKit_MediaFiles : public mediatest::MediaTest
{
};

namespace
{
// Builds the 20 header bytes: four of the magic, then width, height, rate and count, each with the
// lowest byte first. 4097 (0x1001) becomes 01 10 00 00. The magic needs at least four characters,
// and pixel data is left to the caller.
std::vector<uint8_t> Header(const char* magic, uint32_t w, uint32_t h, uint32_t rate, uint32_t count)
{
    std::vector<uint8_t> out(magic, magic + 4);
    for (uint32_t v : {w, h, rate, count})
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return out;
}

// Names in the order they arrive. The vector outlives a single test, so it is cleared before each
// stage that is checked.
std::vector<std::string> s_Posted;
void RecordPosted(void*, const ShellNotification& n) { s_Posted.push_back(n.name); }
}

TEST(ShellKit_Media, TimeValuesCompareExactlyAcrossTimeScalesAndInvalidOnesComeFirst)
{
    struct Case
    {
        CMTime a, b;
        int expected;
    };
    // The values are compared as fractions. 1/3 against 333333/1000000 gives 1000000 against
    // 999999 after cross-multiplying, so the first is greater by a hair. In the last pair
    // INT64_MAX times 2 no longer fits 64 bits, and the answer must still be 1.
    const Case cases[] = {
        {CMTimeMake(1, 30), CMTimeMake(2, 60), 0},
        {CMTimeMake(1, 3), CMTimeMake(333333, 1000000), 1},
        {CMTimeMake(0, 1), CMTimeZero(), 0},
        {CMTimeMake(-1, 2), CMTimeZero(), -1},
        {CMTimeInvalid(), CMTimeZero(), -1},
        {CMTimeInvalid(), CMTimeInvalid(), 0},
        {CMTimeMake(INT64_MAX, 1), CMTimeMake(INT64_MAX, 2), 1},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(CMTimeCompare(c.a, c.b), c.expected) << c.a.value << "/" << c.a.timescale;
        EXPECT_EQ(CMTimeCompare(c.b, c.a), -c.expected);
    }
    EXPECT_DOUBLE_EQ(CMTimeGetSeconds(CMTimeMake(3, 2)), 1.5);
    EXPECT_EQ(CMTimeGetSeconds(CMTimeInvalid()), 0.0);
}

TEST(ShellKit_Media, TheFrameSequenceHeaderIsCheckedBeforeAnyFrameIsRead)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* error; // null: accepted
    };
    std::vector<uint8_t> good = Header("QFSQ", 2, 1, 30, 2);
    // Two frames of two pixels at four bytes each add 16 bytes to the 20 of the header, 36 in all.
    good.resize(good.size() + 2 * 2 * 4);
    std::vector<uint8_t> extra = good;
    extra.push_back(7);
    // "short" ends one byte before the header does, and "frames missing" holds 35 of its 36 bytes.
    // A size of 0 by 0 is accepted with 50 frames and no data, while a single zero side is
    // refused. The overflowing count asks for 4096 * 4096 * 4 * 4294967295 bytes, close to 2^58,
    // which a 32-bit product could not hold.
    const Case cases[] = {
        {"two frames", good, nullptr},
        {"bytes after the frames", extra, nullptr},
        {"no video track", Header("QFSQ", 0, 0, 25, 50), nullptr},
        {"largest size", [] {
             // 4096 is the largest accepted side, as 4097 is refused below. A single row keeps the
             // data down to 16384 bytes.
             std::vector<uint8_t> b = Header("QFSQ", 4096, 1, 1, 1);
             b.resize(b.size() + 4096 * 4);
             return b;
         }(), nullptr},
        {"short", std::vector<uint8_t>(good.begin(), good.begin() + 19), "The file is too short for a frame sequence."},
        {"empty", {}, "The file is too short for a frame sequence."},
        {"magic", Header("QFSX", 2, 1, 30, 0), "The file is not a frame sequence."},
        {"too wide", Header("QFSQ", 4097, 1, 30, 0), "The frame size is out of range."},
        {"too high", Header("QFSQ", 1, 4097, 30, 0), "The frame size is out of range."},
        {"one side zero", Header("QFSQ", 4, 0, 30, 0), "The frame size is out of range."},
        {"rate zero", Header("QFSQ", 2, 1, 0, 0), "The frame rate is out of range."},
        {"rate huge", Header("QFSQ", 2, 1, 1001, 0), "The frame rate is out of range."},
        {"frames missing", std::vector<uint8_t>(good.begin(), good.end() - 1), "The frames do not fit the file."},
        {"count overflowing", Header("QFSQ", 4096, 4096, 30, 0xFFFFFFFFu), "The frames do not fit the file."},
    };
    for (const Case& c : cases)
    {
        ShellFrameSequenceHeader header;
        std::string error;
        const bool ok = ShellParseFrameSequenceHeader(c.bytes.data(), c.bytes.size(), header, error);
        EXPECT_EQ(ok, c.error == nullptr) << c.what;
        if (c.error != nullptr)
        {
            EXPECT_EQ(error, c.error) << c.what;
        }
    }
    ShellFrameSequenceHeader header;
    std::string error;
    ASSERT_TRUE(ShellParseFrameSequenceHeader(good.data(), good.size(), header, error));
    EXPECT_EQ(header.width, 2u);
    EXPECT_EQ(header.height, 1u);
    EXPECT_EQ(header.frameRate, 30u);
    EXPECT_EQ(header.frameCount, 2u);
}

TEST(ShellKit_Media, TheStandInsAreAbsentByDefault)
{
    ShellMediaReset();
    EXPECT_FALSE(ShellMediaIsPresent());
    EXPECT_EQ(ShellAVURLAsset::Create("file:///tmp/movie.qfsq"), nullptr);
    EXPECT_EQ(ShellMPMoviePlayerController::Create("file:///tmp/movie.qfsq"), nullptr);
    EXPECT_FALSE(ShellMediaLoadBundle("/System/Library/Frameworks/AVKit.framework"));
    EXPECT_EQ(ShellMediaLookUpClass("AVPlayerViewController"), nullptr);

    // Presence lets the framework be loaded, but the class is found only once its bundle has been
    // loaded. Even then the name AVPlayerLayer gives null.
    ShellMediaSetPresent(true);
    EXPECT_EQ(ShellAVURLAsset::Create(""), nullptr);
    EXPECT_EQ(ShellMediaLookUpClass("AVPlayerViewController"), nullptr) << "the bundle is not loaded yet";
    EXPECT_FALSE(ShellMediaLoadBundle("/System/Library/Frameworks/Other.framework"));
    EXPECT_TRUE(ShellMediaLoadBundle("/System/Library/Frameworks/AVKit.framework"));
    EXPECT_NE(ShellMediaLookUpClass("AVPlayerViewController"), nullptr);
    EXPECT_EQ(ShellMediaLookUpClass("AVPlayerLayer"), nullptr);
    ShellMediaReset();
}

TEST_F(ShellKit_MediaFiles, AssetsLoadTheirKeysOnTheMainQueueAndABadFileIsNotPlayable)
{
    const std::string good = WriteSequence("good.qfsq", 4, 2, 10, 5);
    {
        // The inner block closes the stream, so that the bytes have reached the file before an
        // asset opens it. The rate of 0 is what makes the header unacceptable.
        std::ofstream bad(m_Folder + "/bad.qfsq", std::ios::binary);
        const std::vector<uint8_t> header = Header("QFSQ", 4, 2, 0, 5);
        bad.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
    }
    struct Case
    {
        std::string url;
        bool playable;
        bool keysFail;
    };
    // Not playable and failed are two different outcomes. A file that can be opened but has a
    // refused header still loads its keys and reports no error; an absent file, or an address with
    // no registered stream, fails the keys and gives an error.
    const Case cases[] = {
        {good, true, false},
        {"file://" + m_Folder + "/bad.qfsq", false, false},
        {"file://" + m_Folder + "/missing.qfsq", false, true},
        {"https://example.invalid/movie", false, true},
    };
    for (const Case& c : cases)
    {
        ShellAVURLAssetRef asset = ShellAVURLAsset::Create(c.url);
        ASSERT_NE(asset, nullptr) << c.url;
        bool done = false;
        asset->LoadValuesAsynchronously({"tracks", "playable"}, [&done] { done = true; });
        EXPECT_FALSE(done) << "held for the main queue";
        // Two keys asked for in one call lead to one callback. The count of 1 also shows that the
        // case before left nothing in the queue.
        EXPECT_EQ(ShellMediaRunPending(), 1u);
        EXPECT_TRUE(done);
        ShellMediaErrorRef error;
        EXPECT_EQ(asset->StatusOfValue("tracks", error), c.keysFail ? kAVKeyValueStatusFailed : kAVKeyValueStatusLoaded)
            << c.url;
        EXPECT_EQ(error != nullptr, c.keysFail);
        EXPECT_EQ(asset->IsPlayable(), c.playable) << c.url;
    }
    ShellAVURLAssetRef asset = ShellAVURLAsset::Create(good);
    asset->LoadValuesAsynchronously({"tracks"}, [] {});
    ShellMediaRunPending();
    EXPECT_TRUE(asset->HasVideoTrack());
    EXPECT_EQ(asset->NaturalSize().width, 4.0);
    EXPECT_EQ(asset->NaturalSize().height, 2.0);
    // Five frames at 10 per second last 5/10 of a second, which equals 1/2.
    EXPECT_EQ(CMTimeCompare(asset->Duration(), CMTimeMake(1, 2)), 0);
}

TEST_F(ShellKit_MediaFiles, TheReaderHandsOutEveryFrameOfItsRangeInOrder)
{
    const std::string url = WriteSequence("movie.qfsq", 3, 2, 20, 4);
    ShellAVURLAssetRef asset = ShellAVURLAsset::Create(url);
    asset->LoadValuesAsynchronously({"tracks"}, [] {});
    ShellMediaRunPending();
    ShellMediaErrorRef error;
    ShellAVAssetReaderRef reader = ShellAVAssetReader::Create(asset, error);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(error, nullptr);
    // The second value is a length, not an end: from 1/20 for 2/20 covers frames 1 and 2, and
    // leaves out frames 0 and 3 of the four.
    reader->SetTimeRange(CMTimeMake(1, 20), CMTimeMake(2, 20));
    auto wrongFormat = std::make_shared<ShellAVAssetReaderTrackOutput>(asset, 875704438u);
    EXPECT_FALSE(reader->CanAddOutput(*wrongFormat));
    auto output = std::make_shared<ShellAVAssetReaderTrackOutput>(asset, kCVPixelFormatType_32BGRA);
    EXPECT_EQ(output->CopyNextSampleBuffer(), nullptr) << "not added yet";
    ASSERT_TRUE(reader->CanAddOutput(*output));
    reader->AddOutput(output);
    EXPECT_FALSE(reader->CanAddOutput(*output)) << "one output";
    ASSERT_TRUE(reader->StartReading());
    EXPECT_EQ(reader->Status(), kAVAssetReaderStatusReading);
    for (int64_t frame : {1, 2})
    {
        ShellCMSampleBufferRef sample = output->CopyNextSampleBuffer();
        ASSERT_NE(sample, nullptr);
        EXPECT_EQ(CMTimeCompare(sample->presentationTime, CMTimeMake(frame, 20)), 0);
        EXPECT_EQ(sample->width, 3);
        EXPECT_EQ(sample->height, 2);
        // The expected bytes are made from the frame's number, which ties the pixels to the time
        // checked above.
        EXPECT_EQ(sample->bgra, mediatest::FrameBytes(3, 2, static_cast<uint32_t>(frame)));
    }
    EXPECT_EQ(output->CopyNextSampleBuffer(), nullptr) << "the range ended";
    EXPECT_EQ(reader->Status(), kAVAssetReaderStatusCompleted);

    // Readers read files only, and a reader may refuse its outputs.
    ShellMediaRegisterStream("https://example.invalid/movie", m_Folder + "/movie.qfsq");
    ShellAVURLAssetRef stream = ShellAVURLAsset::Create("https://example.invalid/movie");
    EXPECT_EQ(ShellAVAssetReader::Create(stream, error), nullptr);
    // The error was null after the first reader was made, so a value here comes from this refusal.
    EXPECT_NE(error, nullptr);
    ShellMediaSetRefuseReaderOutputs(true);
    ShellAVAssetReaderRef refusing = ShellAVAssetReader::Create(asset, error);
    ASSERT_NE(refusing, nullptr);
    EXPECT_FALSE(refusing->CanAddOutput(*std::make_shared<ShellAVAssetReaderTrackOutput>(asset, kCVPixelFormatType_32BGRA)));
}

TEST_F(ShellKit_MediaFiles, PlayersMoveOnTheVirtualClockAndPostTheEndOnTheMainQueue)
{
    const std::string url = WriteSequence("movie.qfsq", 2, 2, 10, 10);
    ShellAVURLAssetRef asset = ShellAVURLAsset::Create(url);
    asset->LoadValuesAsynchronously({"tracks"}, [] {});
    ShellMediaRunPending();
    auto item = std::make_shared<ShellAVPlayerItem>(asset);
    std::vector<int> statuses;
    // Added before the player exists. Once the pending work has run, the observer has seen unknown
    // first and then ready.
    item->AddStatusObserver([&statuses](int status) { statuses.push_back(status); });
    int ends = 0;
    item->AddEndObserver([&ends] { ++ends; });
    ShellAVPlayerRef player = ShellAVPlayer::Create(item);
    ShellMediaRunPending();
    EXPECT_EQ(statuses, (std::vector<int>{kAVPlayerItemStatusUnknown, kAVPlayerItemStatusReadyToPlay}));

    ShellMediaAdvance(0.5);
    EXPECT_EQ(CMTimeCompare(player->CurrentTime(), CMTimeZero()), 0) << "not playing";
    player->Play();
    ShellMediaAdvance(0.25);
    EXPECT_EQ(CMTimeCompare(player->CurrentTime(), CMTimeMake(25, 100)), 0);
    player->Seek(CMTimeMake(5, 1));
    EXPECT_EQ(CMTimeCompare(player->CurrentTime(), CMTimeMake(1, 1)), 0) << "clamped to the duration";
    // From 0.9 a step of 0.2 would reach 1.1; the time stops at the 1.0 seconds of the ten frames
    // and the rate drops to 0. The seeks do not stop playback, so no second Play is needed.
    player->Seek(CMTimeMake(9, 10));
    ShellMediaAdvance(0.2);
    EXPECT_EQ(CMTimeCompare(player->CurrentTime(), CMTimeMake(1, 1)), 0);
    EXPECT_EQ(player->Rate(), 0.0f);
    // Advancing the clock only queues the end; the observer is called by the next
    // ShellMediaRunPending. The total of 1 shows that the earlier seek to the end did not add
    // another.
    EXPECT_EQ(ends, 0);
    ShellMediaRunPending();
    EXPECT_EQ(ends, 1);
}

TEST_F(ShellKit_MediaFiles, TheMovieControllerTellsWhatItFoundAndWhenItEnded)
{
    const std::string url = WriteSequence("movie.qfsq", 8, 4, 10, 5);
    ShellMPMoviePlayerControllerRef movie = ShellMPMoviePlayerController::Create(url);
    ASSERT_NE(movie, nullptr);
    s_Posted.clear();
    // Only the variable's address matters, as the key under which the four registrations are
    // removed at the end.
    int observer = 0;
    for (const char* name : {kMPMoviePlayerPlaybackDidFinishNotification, kMPMovieSourceTypeAvailableNotification,
                             kMPMovieMediaTypesAvailableNotification, kMPMovieNaturalSizeAvailableNotification})
        ShellAddNotificationObserver(&observer, name, RecordPosted);
    movie->PrepareToPlay();
    ShellMediaRunPending();
    // Registration began with the finish name, so this order is the one in which the controller
    // posts, not the one in which the observers were added.
    EXPECT_EQ(s_Posted, (std::vector<std::string>{kMPMovieSourceTypeAvailableNotification,
                                                  kMPMovieMediaTypesAvailableNotification,
                                                  kMPMovieNaturalSizeAvailableNotification}));
    EXPECT_EQ(movie->MovieSourceType(), 1);
    EXPECT_EQ(movie->MovieMediaTypes(), 1);
    EXPECT_EQ(movie->NaturalSize().width, 8.0);
    s_Posted.clear();
    movie->Play();
    // Five frames at 10 per second last 0.5 seconds, so 0.6 runs past the end.
    ShellMediaAdvance(0.6);
    ShellMediaRunPending();
    EXPECT_EQ(s_Posted, (std::vector<std::string>{kMPMoviePlayerPlaybackDidFinishNotification}));
    EXPECT_FALSE(movie->IsPlaying());

    // A file that is no sequence: its source type stays unknown.
    s_Posted.clear();
    ShellMPMoviePlayerControllerRef bad = ShellMPMoviePlayerController::Create("file://" + m_Folder + "/missing");
    bad->PrepareToPlay();
    ShellMediaRunPending();
    // The media types and the natural size are not announced in this case, so a caller that waits
    // for them has to look at the source type first.
    EXPECT_EQ(s_Posted, (std::vector<std::string>{kMPMovieSourceTypeAvailableNotification}));
    EXPECT_EQ(bad->MovieSourceType(), 0);
    ShellRemoveNotificationObserver(&observer);
}

TEST(ShellKit_Media, ViewsHoldTheirSubviewsAndMoveBetweenParents)
{
    auto a = std::make_shared<ShellUIView>();
    auto b = std::make_shared<ShellUIView>();
    auto child = std::make_shared<ShellUIView>();
    a->AddSubview(child);
    EXPECT_EQ(child->Superview(), a.get());
    // A view has one parent at a time: adding the child to b takes it out of a's list without a
    // removal beforehand.
    b->AddSubview(child);
    EXPECT_TRUE(a->Subviews().empty());
    ASSERT_EQ(b->Subviews().size(), 1u);
    child->RemoveFromSuperview();
    EXPECT_EQ(child->Superview(), nullptr);
    EXPECT_TRUE(b->Subviews().empty());
    // With no parent left, a second removal has no effect.
    child->RemoveFromSuperview();
    a->AddSubview(a);
    EXPECT_TRUE(a->Subviews().empty()) << "not into itself";
}
