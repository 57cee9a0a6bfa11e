#include "Classes/VideoPlayer.h"

#include "Classes/Quarn/CVTextureCache.h"
#include "Classes/Quarn/Testing/DisplayTestSupport.h"
#include "Kits/Shell/Testing/MediaTestSupport.h"

#include <gtest/gtest.h>

using glestest::PixelNear;

namespace
{
// Keeps the callbacks as strings in arrival order, so one comparison checks which came, how often
// and in what order.
class RecordingDelegate : public VideoPlayerDelegate
{
public:
    void onPlayerReady() override { events.push_back("ready"); }
    void onPlayerDidFinishPlayingVideo() override { events.push_back("finished"); }
    void onPlayerError(const ShellMediaError* error) override
    {
        // A null error is recorded as "error null", which tells a failure reported with a message
        // only from one that carried an error object.
        events.push_back(error != nullptr ? "error " + error->localizedDescription : "error null");
    }
    std::vector<std::string> events;
};

// Attaches the texture to a temporary framebuffer and reads that, since OpenGL ES has no call that
// reads a texture directly. The result is tightly packed RGBA rows, so pixel x of the first row
// starts at byte 4 * x. The earlier binding is put back before the temporary framebuffer is
// deleted.
std::vector<uint8_t> ReadTexture(GLInterfaceGLES& gl, uint32_t texture, int width, int height)
{
    GLEntryPointsGLES& e = gl.gl;
    GLuint framebuffer = 0;
    e.glGenFramebuffers(1, &framebuffer);
    const GLuint previous = gl.GetBoundFramebuffer(1);
    gl.BindFramebuffer(1, framebuffer);
    e.glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    e.glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    gl.BindFramebuffer(1, previous);
    gl.DeleteFramebuffer(framebuffer, 0);
    return pixels;
}

class Shell_VideoPlayer : public mediatest::MediaTest
{
protected:
    // Loads the URL and runs the main queue until the player settled.
    void Load(VideoPlayer& player, const std::string& url)
    {
        player.setDelegate(&delegate);
        // A failed assertion in this helper returns from the helper alone; the calling test
        // carries on.
        ASSERT_TRUE(player.loadVideo(url));
        ShellMediaRunPending();
    }
    // Players keep a raw pointer to this. As a fixture member it outlives players that are local
    // to a test body.
    RecordingDelegate delegate;
};
}

TEST(Shell_VideoPlayerAspect, AspectFillIsChosenWhenTheVideoScaledToTheScreenKeepsItsWholeSize)
{
    struct Case
    {
        ShellMediaSize video, screen;
        bool fill;
    };
    // Equal ratios fill: 1280 x 720 on 1920 x 1080 scales by 1.5 both ways. A near match does not:
    // 1920 x 1080 scaled to a width of 568 is 319.5 high, not 320.
    const Case cases[] = {
        {{1024, 768}, {1024, 768}, true},
        {{640, 480}, {1024, 768}, true},
        {{1280, 720}, {1920, 1080}, true},
        {{1920, 1080}, {568, 320}, false},
        {{480, 640}, {1024, 768}, false},
        {{1024, 768}, {768, 1024}, false},
        {{1, 1}, {3, 3}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VideoPlayer::CheckScalingModeAspectFill(c.video, c.screen), c.fill)
            << c.video.width << "x" << c.video.height << " on " << c.screen.width << "x" << c.screen.height;
    EXPECT_TRUE(VideoPlayer::CanPlayToTexture("file:///movie"));
    EXPECT_FALSE(VideoPlayer::CanPlayToTexture("https://example.invalid/movie"));
}

TEST_F(Shell_VideoPlayer, LoadingReplacesTheItemAndLoadingAgainRewinds)
{
    ShellMediaReset();
    VideoPlayer absent;
    EXPECT_FALSE(absent.loadVideo("file:///movie.qfsq")) << "no asset while the frameworks are absent";
    ShellMediaSetPresent(true);

    // The numbers are width, height, frame rate and frame count: 20 frames at 10 per second last 2
    // seconds, and 5 frames at 5 per second last 1. Sizes and lengths differ so that a stale value
    // from the first movie would show after the second load.
    const std::string first = WriteSequence("first.qfsq", 4, 2, 10, 20);
    const std::string second = WriteSequence("second.qfsq", 6, 3, 5, 5);
    VideoPlayer player;
    player.setDelegate(&delegate);
    ASSERT_TRUE(player.loadVideo(first));
    // The load was accepted, but its preparation still waits on the main queue, so playing is
    // refused until the pending work has run.
    EXPECT_FALSE(player.readyToPlay());
    EXPECT_EQ(player.durationSeconds(), 0.0f) << "before the item is ready";
    EXPECT_FALSE(player.playVideoPlayer());
    ShellMediaRunPending();
    EXPECT_TRUE(player.readyToPlay());
    EXPECT_EQ(delegate.events, (std::vector<std::string>{"ready"}));
    EXPECT_EQ(player.durationSeconds(), 2.0f);
    EXPECT_EQ(player.videoSize().width, 4.0);
    EXPECT_FALSE(player.player()->AllowsExternalPlayback());
    EXPECT_TRUE(ShellAVAudioSessionIsActive());

    ASSERT_TRUE(player.playVideoPlayer());
    EXPECT_TRUE(player.isPlaying());
    ShellMediaAdvance(0.5);
    // seekTo makes whole seconds: 1.75 becomes 1.
    player.seekTo(1.75f);
    EXPECT_EQ(CMTimeCompare(player.player()->CurrentTime(), CMTimeMake(1, 1)), 0);
    player.pause();
    EXPECT_FALSE(player.isPlaying());
    player.resume();
    EXPECT_TRUE(player.isPlaying());

    // Copies, not references: player() returns a reference to the member, and comparing that with
    // itself after the second load would prove nothing.
    const ShellAVPlayerRef avPlayer = player.player();
    const ShellAVPlayerItemRef firstItem = avPlayer->CurrentItem();
    ASSERT_TRUE(player.loadVideo(second));
    ShellMediaRunPending();
    EXPECT_EQ(player.player(), avPlayer) << "one AV player per video player";
    EXPECT_NE(avPlayer->CurrentItem(), firstItem);
    EXPECT_EQ(player.durationSeconds(), 1.0f);
    EXPECT_EQ(player.videoSize().width, 6.0);

    ShellMediaAdvance(0.5);
    ASSERT_TRUE(player.loadVideo(second));
    ShellMediaRunPending();
    EXPECT_EQ(CMTimeCompare(avPlayer->CurrentTime(), CMTimeZero()), 0) << "loading again starts from the beginning";
    EXPECT_TRUE(player.setAudioVolume(0.25f));
    EXPECT_EQ(avPlayer->CurrentItem()->AudioMixVolume(), 0.25f);

    player.unloadPlayer();
    EXPECT_FALSE(player.readyToPlay());
    EXPECT_EQ(player.player(), nullptr);
    EXPECT_EQ(player.videoSize().width, 0.0);
    EXPECT_FALSE(player.setAudioVolume(1.0f));
}

TEST_F(Shell_VideoPlayer, FailuresArePrintedUnderTheirCategoryAndTellTheDelegate)
{
    const std::string good = WriteSequence("good.qfsq", 4, 4, 10, 3);
    const std::string silent = WriteSequence("silent.qfsq", 0, 0, 10, 3);
    {
        // The header promises 3 frames but 2 are written, which makes an asset that opens and yet
        // cannot be played.
        ShellFrameSequenceHeader header;
        header.width = 4;
        header.height = 4;
        header.frameRate = 10;
        header.frameCount = 3;
        ShellWriteFrameSequence(m_Folder + "/short.qfsq", header, mediatest::Frames(4, 4, 2));
    }
    ShellMediaRegisterStream("https://example.invalid/movie", m_Folder + "/good.qfsq");
    // With kLoad the failure comes during preparation. With kTexture the load succeeds and
    // playToTexture is what fails.
    enum Path
    {
        kLoad,
        kTexture,
    };
    struct Case
    {
        const char* what;
        std::string url;
        Path path;
        bool refuse;
        const char* printed;
        const char* event;
    };
    // Failures that come with an error object print its description and then the reason on a
    // second line, while the delegate's event holds the description alone. The message-only
    // failures print one line and record "error null". The stream is registered to the good file,
    // so it loads and fails later, for its URL.
    const Case cases[] = {
        {"stream", "https://example.invalid/movie", kTexture, false,
         "[prepareReader]Error: non-file url. no video to texture.\n", "error null"},
        {"unplayable", "file://" + m_Folder + "/short.qfsq", kLoad, false, "[prepareAsset]Error: Item cannot be played\n",
         "error null"},
        {"missing", "file://" + m_Folder + "/missing.qfsq", kLoad, false,
         "[prepareAsset]Error: The file couldn't be opened.\nThe file could not be opened.\n",
         "error The file couldn't be opened."},
        {"unreachable stream", "https://example.invalid/other", kLoad, false,
         "[prepareAsset]Error: Cannot Open\nThe server is not reachable.\n", "error Cannot Open"},
        {"refused output", good, kTexture, true, "[prepareReader]Error: canAddOutput returned false\n", "error null"},
        {"no video track", silent, kTexture, false, "[prepareReader]Error: no video track.\n", "error null"},
    };
    for (const Case& c : cases)
    {
        ShellMediaSetRefuseReaderOutputs(c.refuse);
        delegate.events.clear();
        VideoPlayer player;
        // Capturing starts before the load because preparation errors are printed while the
        // pending work runs.
        testing::internal::CaptureStdout();
        Load(player, c.url);
        if (c.path == kTexture)
        {
            ASSERT_TRUE(player.readyToPlay()) << c.what;
            EXPECT_FALSE(player.playToTexture()) << c.what;
            EXPECT_FALSE(player.isPlaying()) << c.what;
            EXPECT_EQ(player.curFrameTexture(), 0) << c.what;
        }
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed) << c.what;
        ASSERT_FALSE(delegate.events.empty()) << c.what;
        // The last event is compared because the texture cases record "ready" before their error.
        EXPECT_EQ(delegate.events.back(), c.event) << c.what;
        // A failed texture start leaves the player ready; a failed preparation never makes it so.
        EXPECT_EQ(c.path == kTexture, player.readyToPlay()) << c.what;
    }

    // The stream still plays to a view.
    ShellMediaSetRefuseReaderOutputs(false);
    VideoPlayer player;
    Load(player, "https://example.invalid/movie");
    VideoPlayerView view;
    EXPECT_TRUE(player.playToView(&view));
    EXPECT_EQ(view.player(), player.player());
    EXPECT_TRUE(player.isPlaying());
}

TEST_F(Shell_VideoPlayer, FramesBecomeTexturesOncePerPlayerTimeUntilTheSamplesRunOut)
{
    displaytest::RealDisplay display(32, 32);
    ASSERT_TRUE(display.Ready());
    RecreateMainDisplaySurface(displaytest::Params());
    GLInterfaceGLES& gl = display.device->GetInterface();

    // Frame n is due at n / 10 seconds, and the movie ends at 2 seconds.
    const std::string url = WriteSequence("movie.qfsq", 32, 32, 10, 20);
    VideoPlayer player;
    Load(player, url);
    EXPECT_EQ(player.curFrameTexture(), 0) << "no reader before the texture path starts";
    ASSERT_TRUE(player.playToTexture());
    EXPECT_EQ(player.curFrameTexture(), 0) << "the same time as the start: nothing decoded";
    EXPECT_EQ(ShellMediaDecodedFrameCount(), 0u);

    // At 0.25 s the samples up to the first one after the time are read.
    ShellMediaAdvance(0.25);
    const intptr_t texture = player.curFrameTexture();
    ASSERT_NE(texture, 0);
    // Frames 0 to 3, due at 0, 0.1, 0.2 and 0.3 seconds; the last is the first one past 0.25 and
    // is the one shown.
    EXPECT_EQ(ShellMediaDecodedFrameCount(), 4u);
    EXPECT_EQ(player.videoSize().width, 32.0);
    std::vector<uint8_t> pixels = ReadTexture(gl, static_cast<uint32_t>(texture), 32, 32);
    EXPECT_TRUE(PixelNear(pixels.data(), 255, 255, 255, 255, 0));
    // The second pixel tells the frames apart: both checked frames fit red = 200 - n and blue = 10
    // * n, so frame 3 gives 197 and 30, and frame 8 gives 192 and 80.
    EXPECT_TRUE(PixelNear(pixels.data() + 4, 197, 100, 30, 255, 0)) << "frame 3";
    GLint filter = 0, wrap = 0, bound = 0;
    gl.gl.glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_NE(static_cast<intptr_t>(bound), texture) << "the binding is kept";
    // Texture parameters can be queried only for the bound texture, so it is bound for the queries
    // and the former binding is then restored.
    gl.gl.glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
    gl.gl.glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    gl.gl.glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
    gl.gl.glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    EXPECT_EQ(filter, GL_LINEAR);
    EXPECT_EQ(wrap, GL_CLAMP_TO_EDGE);

    EXPECT_EQ(player.curFrameTexture(), texture) << "the same time: the same texture";
    EXPECT_EQ(ShellMediaDecodedFrameCount(), 4u) << "without decoding";

    ShellMediaAdvance(0.5);
    const intptr_t later = player.curFrameTexture();
    ASSERT_NE(later, 0);
    // The time is now 0.75 seconds, so frames 4 to 8 were read on top of the first four.
    EXPECT_EQ(ShellMediaDecodedFrameCount(), 9u);
    pixels = ReadTexture(gl, static_cast<uint32_t>(later), 32, 32);
    EXPECT_TRUE(PixelNear(pixels.data() + 4, 192, 100, 80, 255, 0)) << "frame 8";

    // A paused texture player restarts after an audio-route change.
    player.pause();
    // The flag is shared by all players and never cleared, so this holds only if no earlier test
    // in the process posted a route change.
    EXPECT_FALSE(VideoAudioRouteChangedFlag());
    ShellMediaPostAudioRouteChange();
    EXPECT_TRUE(VideoAudioRouteChangedFlag());
    // The clock has not moved since the last call, so the texture stays the same although the
    // player runs again.
    EXPECT_EQ(player.curFrameTexture(), later);
    EXPECT_EQ(player.player()->Rate(), 1.0f);

    // The end: the samples run out, the sampler goes and nothing is shown.
    ShellMediaAdvance(5.0);
    EXPECT_EQ(player.curFrameTexture(), 0);
    // The remaining 11 samples were read in search of one after the current time, and none was
    // found: 9 + 11 = 20.
    EXPECT_EQ(ShellMediaDecodedFrameCount(), 20u);
    EXPECT_EQ(player.curFrameTexture(), 0);
    ShellMediaRunPending();
    EXPECT_EQ(delegate.events, (std::vector<std::string>{"ready", "finished"}));
    // The player is unloaded, and later destroyed, before the display declared ahead of it, so its
    // textures go while the context still exists.
    player.unloadPlayer();
}
