// The bundle's movie played through the player's own frames in this process:
// the sample bundle run by RunPlayer on the headless host at 128 x 128 with
// "-sample-gui", a fixed frame step and the media stand-ins present (the
// host's ticks run their clock, 1/60 s a tick). The movie is the 20-frame
// sequence of the bundle's streaming assets, 2 s long, each frame one colour.
//
// First a video player takes the movie's texture path, and a component of
// the test's own draws its current frame each frame with the GUI's texture
// drawing (the frame's texture adopted by a script texture); the presented
// frames show the movie's colours one after the other. Then the movie plays
// full screen: the engine presents nothing for the movie's length on the
// media clock and goes on after it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Classes/PlayerOptions.h"
#include "Classes/PlayerProgram.h"
#include "Classes/Testing/PlayerEnvironment.h"
#include "Classes/Testing/PlayerRun.h"
#include "Classes/VideoPlayback.h"
#include "Classes/VideoPlayer.h"
#include "Game/Sample/SampleGameAssembly.h"
#include "Kits/ManagedRuntime/ManagedClass.h"
#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Kits/Shell/ShellHost.h"
#include "Kits/Shell/ShellKeyboard.h"
#include "Kits/Shell/ShellMedia.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Player/EngineEntryPoints.h"
#include "Runtime/Textures/Texture2D.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/ManagedBehaviour.h"
#include "ScriptingAPI/ManagedEvent.h"
#include "ScriptingAPI/ManagedGUI.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTexture.h"

namespace playermovietest
{
namespace qe = QuarnEngine;

constexpr int kSize = 128;
constexpr const char* kAssembly = "PlayerMovieTests.dll";
constexpr int kMovieFrames = 20;
constexpr double kMovieSeconds = 2.0;
// Where the drawn frame is probed (GUI points from the top left; the frame
// is drawn over 0..64).
constexpr int kProbeX = 20, kProbeY = 20;

// The one video player of the texture path, made by the host.
VideoPlayer*& TexturePlayer()
{
    static VideoPlayer* player = nullptr;
    return player;
}

struct MovieFrameDrawer : qe::MonoBehaviour
{
    void OnGUI();
    // The script texture the frames are drawn through (made at the first
    // frame, then given each frame's texture).
    qe::Texture2D* frameTexture;
};
}  // namespace playermovietest

QUARN_DECLARE_MANAGED_TYPE(playermovietest::MovieFrameDrawer);

namespace playermovietest
{
// At each repaint: the texture path's current frame, adopted by the script
// texture, drawn over the top left 64 x 64 points.
void MovieFrameDrawer::OnGUI()
{
    VideoPlayer* player = TexturePlayer();
    if (player == nullptr || qe::Event::get_current()->get_type() != qe::EventType::Repaint)
        return;
    const intptr_t texture = player->curFrameTexture();
    if (texture == 0)
        return;
    if (frameTexture == nullptr)
    {
        frameTexture = mr::New<qe::Texture2D>();
        qe::Texture2D::Internal_Create(frameTexture, 32, 32, kTexFormatRGBA32, Bool::From(false), Bool::From(false),
                                       reinterpret_cast<void*>(texture));
    }
    else if (::Texture2D* native = static_cast<::Texture2D*>(frameTexture->m_CachedPtr))
        GetGfxDevice().AdoptExternalTexture(native->GetTextureID(), reinterpret_cast<void*>(texture), kTexDim2D);
    qe::GUI::DrawTexture(qe::Rect(0.0f, 0.0f, 64.0f, 64.0f), frameTexture, 0);
}

void RegisterTestClasses(mr::AssemblyBuilder& assembly) { assembly.Add<MovieFrameDrawer>(); }
}  // namespace playermovietest

QUARN_DEFINE_MANAGED_TYPE(playermovietest::MovieFrameDrawer)
{
    typedef playermovietest::MovieFrameDrawer S;
    builder.Name("PlayerMovieTests", "MovieFrameDrawer").Base<QuarnEngine::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Method("OnGUI", &S::OnGUI, kMethodAttrPrivate);
}

namespace playermovietest
{
namespace fs = std::filesystem;

// The movie frame a pixel shows (blue 12 i, green 100, red 200 - 8 i), or
// -1 for none.
int MovieFrameOf(const uint8_t* rgba)
{
    for (int i = 0; i < kMovieFrames; ++i)
    {
        if (std::abs(rgba[0] - (200 - 8 * i)) <= 2 && std::abs(rgba[1] - 100) <= 2 && std::abs(rgba[2] - 12 * i) <= 2)
            return i;
    }
    return -1;
}

struct Shown
{
    double clock = 0;  // the media clock when the frame was presented
    int movieFrame = -1;
    uint8_t probe[4] = {};
};

// Keeps what each presented frame shows; drives the texture path and then
// the full-screen movie.
class MovieHost : public ShellHost
{
public:
    explicit MovieHost(std::string url) : m_URL(std::move(url)), m_Previous(SetShellHost(this)) {}
    ~MovieHost() override
    {
        SetShellHost(m_Previous);
        delete TexturePlayer();
        TexturePlayer() = nullptr;
    }

    void PresentFrame(const uint8_t* rgbaTopDown, int width, int /*height*/) override
    {
        Shown shown;
        shown.clock = ShellMediaClockSeconds();
        const uint8_t* probe = rgbaTopDown + (static_cast<size_t>(kProbeY) * width + kProbeX) * 4;
        std::copy(probe, probe + 4, shown.probe);
        shown.movieFrame = MovieFrameOf(probe);
        frames.push_back(shown);
        const int index = static_cast<int>(frames.size()) - 1;

        if (TexturePlayer() == nullptr)
        {
            qe::GameObject* object = qe::GameObject::Find(mr::StringFromUtf8("SampleGUI"));
            if (object == nullptr || mr::ImageLoad(kAssembly) == nullptr ||
                object->AddComponent<MovieFrameDrawer>() == nullptr)
                return;
            drawer = object->GetComponent<MovieFrameDrawer>();
            TexturePlayer() = new VideoPlayer();
            loaded = TexturePlayer()->loadVideo(m_URL);
            return;
        }
        if (texturePathAt < 0 && TexturePlayer()->readyToPlay())
        {
            if (TexturePlayer()->playToTexture())
                texturePathAt = index;
            return;
        }
        // Well after the texture path's movie ended: the full-screen one.
        if (texturePathAt >= 0 && fullScreenAt < 0 && index >= texturePathAt + 150)
        {
            fullScreenAt = index;
            // The texture path is over: its script texture goes while the
            // device that holds its record still exists.
            if (drawer != nullptr && drawer->frameTexture != nullptr)
            {
                qe::Object::DestroyImmediate(drawer->frameTexture, Bool::From(false));
                drawer->frameTexture = nullptr;
            }
            startedFullScreen = ShellPlayFullScreenMovie(m_URL, ShellColor{0, 0, 0, 1}, 1, 1, false);
            pausedAtStart = EngineIsPaused();
        }
    }

    std::vector<Shown> frames;
    MovieFrameDrawer* drawer = nullptr;
    bool loaded = false;
    // Frames (indices into frames) where the texture path and the full-screen
    // movie started; -1 while they did not.
    int texturePathAt = -1;
    int fullScreenAt = -1;
    bool startedFullScreen = false;
    bool pausedAtStart = false;

private:
    std::string m_URL;
    ShellHost* m_Previous;
};

TEST(Shell_PlayerMovie, TheBundlesMovieDrawsThroughAGUITextureThenHoldsTheEngineForItsLengthFullScreen)
{
    if (!playertest::RunsInItsOwnProcess())
        return;
    const playertest::PackedSampleBundle packed = playertest::PackSampleBundle("quarn-player-movie");
    ASSERT_TRUE(packed.packed) << packed.output;
    const std::string movie = packed.bundle + "/Data/Raw/sample-movie.qfsq";
    ASSERT_TRUE(fs::exists(movie)) << "the sample bundle has no movie in its streaming assets";
    playertest::ScopedEnvironment environment;
    environment.UseHeadlessHome(packed.folder + "/home");
    RegisterPlayerAssemblies();
    mr::RegisterAssembly(kAssembly, &RegisterTestClasses);
    ShellGetKeyboard().Reset();
    ShellMediaReset();
    ShellMediaSetPresent(true);

    int status = -1;
    {
        MovieHost host("file://" + movie);
        std::vector<std::string> arguments = {"Quarn",         "-sample-gui", "-frame-step",    "60",
                                              "-headless-frames", "420",      "-screen-width",  std::to_string(kSize),
                                              "-screen-height", std::to_string(kSize)};
        status = playertest::PlayInProcess(arguments, packed.bundle);
        EXPECT_EQ(status, 0);
        ASSERT_TRUE(host.loaded) << "the video player took no asset for the bundle's movie";
        ASSERT_GE(host.texturePathAt, 0) << "the texture path never started";
        ASSERT_GE(host.fullScreenAt, 0) << "the run ended before the full-screen movie";

        // The texture path: the drawn frames are the movie's, in order, one
        // after the other over its two seconds; most of its frames are seen.
        std::vector<int> seen;
        for (size_t i = static_cast<size_t>(host.texturePathAt); i < static_cast<size_t>(host.fullScreenAt); ++i)
        {
            const int frame = host.frames[i].movieFrame;
            if (frame >= 0 && (seen.empty() || seen.back() != frame))
                seen.push_back(frame);
        }
        ASSERT_GE(seen.size(), 15u) << "movie frames drawn: " << seen.size();
        for (size_t i = 1; i < seen.size(); ++i)
            EXPECT_GT(seen[i], seen[i - 1]) << "the drawn frames go back at " << i;
        // One second in, the player has read on to the frame after 1.0 s
        // (frame 11, give or take a display period).
        size_t middle = static_cast<size_t>(host.texturePathAt);
        while (middle + 1 < host.frames.size() && host.frames[middle].clock < host.frames[host.texturePathAt].clock + 1.0)
            ++middle;
        EXPECT_GE(host.frames[middle].movieFrame, 10) << "one second in";
        EXPECT_LE(host.frames[middle].movieFrame, 12) << "one second in";
        const Shown& after = host.frames[host.fullScreenAt - 1];
        EXPECT_EQ(after.movieFrame, -1) << "the movie's end leaves the picture: " << int(after.probe[0]) << ", "
                                        << int(after.probe[1]) << ", " << int(after.probe[2]);

        // Full screen: the engine paused at the start, nothing presented for
        // the movie's length on the media clock, then frames again and the
        // playback gone.
        EXPECT_TRUE(host.startedFullScreen);
        EXPECT_TRUE(host.pausedAtStart);
        ASSERT_GT(host.frames.size(), static_cast<size_t>(host.fullScreenAt + 5)) << "no frame after the movie";
        const double held = host.frames[host.fullScreenAt + 1].clock - host.frames[host.fullScreenAt].clock;
        EXPECT_GE(held, kMovieSeconds);
        EXPECT_LE(held, kMovieSeconds + 4.0 / 60.0);
        EXPECT_FALSE(EngineIsPaused());
        EXPECT_EQ(CurrentMPVideoPlayback, nullptr);
        EXPECT_EQ(CurrentAVKitVideoPlayback, nullptr);
    }
    ShellMediaReset();
    ShellGetKeyboard().Reset();
    std::error_code error;
    fs::remove_all(packed.folder, error);
}
}  // namespace playermovietest
