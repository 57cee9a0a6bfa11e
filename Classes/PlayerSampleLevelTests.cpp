// The sample level played through the player's own frames in this process:
// the bundle the SampleData program beside this test program writes, run by
// RunPlayer on the headless host at 256 x 192 with "-sample-level", a touch
// timeline for that screen and a fixed frame step, as the run command plays
// it at 480 x 320. The level's camera-bounds trigger gives the main camera
// the rig that follows the hero. A host of the test's own reads the level's watcher and
// the shown pixels at every present.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Classes/PlayerOptions.h"
#include "Classes/PlayerProgram.h"
#include "Classes/Testing/PlayerEnvironment.h"
#include "Classes/Testing/PlayerRun.h"
#include "Game/Sample/SampleGameAssembly.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Kits/Shell/ShellHost.h"
#include "Kits/Shell/ShellKeyboard.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Text/Font.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTransform.h"
#include "Game/Core/GameServices.h"
#include "Game/World/Hero/Hero.h"
#include "Game/World/Props/HeroStation.h"
#include "Game/World/Props/TwoEndCarrier.h"
#include "UI/EventSystem/EventSystem.h"
#include "UI/EventSystem/PointerInputModules.h"
#include "UI/Text/Text.h"
#include "ScriptingAPI/ManagedRectTransform.h"

// A namespace of its own: the area's tests are compiled together.
namespace sampleleveltest
{
namespace fs = std::filesystem;
namespace qe = QuarnEngine;

constexpr int kWidth = 256;
constexpr int kHeight = 192;
// The level run's camera shows 3.2 units above and below its centre: 30
// pixels a unit on this screen, the hero in the middle.
constexpr float kPixelsPerUnit = kHeight / 6.4f;
// The double tap 4.2 units right of the hero, near the screen's right edge:
// the hero runs past the pond to the holder.
constexpr int kDoubleTapX = kWidth / 2 + 126;
// The hero stands 7.7 units left of the enter gate at x 80, left of the pond.
constexpr float kHeroStartX = 72.3f;
// Level 102's hero arrives through gate 1, 1.5 left of it, where the level
// scene's camera looks.
constexpr float kSpawnX = 1.5f;
constexpr float kSpawnY = 0.0f;
// The other end of level 102's passage.
constexpr float kPassageFarEndX = -1.5f;
// The hero's rig draws its skeleton's page: orange.
constexpr uint8_t kPage[3] = {230, 115, 26};
constexpr uint8_t kBlack[3] = {0, 0, 0};
// The notice popup's background.
constexpr uint8_t kNotice[3] = {51, 204, 204};
// The station's lift's plank, painted by the sample data.
constexpr uint8_t kPlank[3] = {176, 118, 60};

std::string ReadText(const fs::path& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

using playertest::ScopedEnvironment;

// One shown frame, top row first.
struct Picture
{
    std::vector<uint8_t> rgba;
    int width = 0;
    int height = 0;

    // Level 101's day sky: blue well above red and above green.
    bool Sky(int x, int y) const
    {
        const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
        return p[2] > p[0] + 60 && p[2] > p[1];
    }
    // Level 102's dusk at the top: violet, red and blue both well above green.
    bool Dusk(int x, int y) const
    {
        const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
        return p[0] > p[1] + 30 && p[2] > p[1] + 30;
    }
    // The earth under the ground's edge: brown, red above green above blue.
    bool Earth(int x, int y) const
    {
        const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
        return p[0] > p[1] && p[1] > p[2];
    }
    bool Near(int x, int y, const uint8_t (&colour)[3], int tolerance) const
    {
        const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
        for (int i = 0; i < 3; ++i)
            if (std::abs(static_cast<int>(p[i]) - colour[i]) > tolerance)
                return false;
        return true;
    }
    // Pixels of the colour darkened by a fade to black (between 25 % and
    // 95 % of it, its channels in proportion) in the box, inclusive.
    int CountDimmed(int x0, int y0, int x1, int y1, const uint8_t (&colour)[3]) const
    {
        int count = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
            {
                const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
                const float share = static_cast<float>(p[0]) / colour[0];
                bool dimmed = share >= 0.25f && share <= 0.95f;
                for (int i = 1; i < 3 && dimmed; ++i)
                    dimmed = std::abs(static_cast<float>(p[i]) - share * colour[i]) <= 4.0f;
                count += dimmed ? 1 : 0;
            }
        return count;
    }
    // Pixels of the colour in the box from (x0, y0) to (x1, y1), inclusive.
    int Count(int x0, int y0, int x1, int y1, const uint8_t (&colour)[3], int tolerance) const
    {
        int count = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                count += Near(x, y, colour, tolerance) ? 1 : 0;
        return count;
    }
};

// Reads the level run's watcher and keeps the pictures at every present.
class LevelHost : public ShellHost
{
public:
    LevelHost() : m_Previous(SetShellHost(this)) {}
    ~LevelHost() override { SetShellHost(m_Previous); }

    void PresentFrame(const uint8_t* rgbaTopDown, int width, int height) override
    {
        Picture picture;
        picture.rgba.assign(rgbaTopDown, rgbaTopDown + static_cast<size_t>(width) * height * 4);
        picture.width = width;
        picture.height = height;
        pictures.push_back(std::move(picture));
        qe::GameObject* watch = qe::GameObject::Find(mr::StringFromUtf8("SampleLevelWatch"));
        SampleLevelWatcher* watcher = watch != nullptr ? watch->GetComponent<SampleLevelWatcher>() : nullptr;
        if (watcher == nullptr)
            return;
        watched = true;
        stops = watcher->stops;
        firstStopX = watcher->firstStopX;
        gatesEntered = watcher->gatesEntered;
        arrivedLevel = watcher->arrivedLevel;
        arrivedX = watcher->arrivedX;
        arrivedY = watcher->arrivedY;
        cameraFollowing = watcher->cameraFollowing.IsTrue();
        cameraStartX = watcher->cameraStartX;
        cameraLastX = watcher->cameraLastX;
        cameraStopX = watcher->cameraStopX;
        cameraLargestGap = watcher->cameraLargestGap;
        walksClosed = watcher->walksClosed;
        walkInX = watcher->walkInX;
        if (qe::GameObject* signsObject = qe::GameObject::Find(mr::StringFromUtf8("SampleLevelSigns")))
            if (SampleLevelSigns* signs = signsObject->GetComponent<SampleLevelSigns>())
            {
                if (signs->enteredFrame != 0 && passageEnteredPicture < 0)
                    passageEnteredPicture = static_cast<int>(pictures.size()) - 1;
                passageDone = signs->passageTold.IsTrue();
            }
        const GameWorldServices* world = GetGameWorldServices();
        if (Hero* hero = mr::As<Hero>(world != nullptr && world->getHero != nullptr ? world->getHero() : nullptr))
        {
            const qe::Vector3 at = hero->get_transform()->get_position();
            heroX = at.x;
            heroY = at.y;
        }
        if (noticePicture < 0 && watcher->noticeFrame > 0)
            noticePicture = static_cast<int>(pictures.size()) - 1;
        // The level's station: the pictures of the frames its lift left end
        // A in and arrived at end B in, and whom it carried.
        qe::GameObject* stationObject = qe::GameObject::Find(mr::StringFromUtf8(kSampleStationObjectName));
        HeroStation* station = stationObject != nullptr ? stationObject->GetComponent<HeroStation>() : nullptr;
        if (station != nullptr && qe::Object::op_Implicit(station->prop).IsTrue())
        {
            const int32_t state = station->prop->GetState();
            const int picture = static_cast<int>(pictures.size()) - 1;
            if (liftLeftPicture < 0 && state == kCarrierToB)
            {
                liftLeftPicture = picture;
                liftCarriedHero = station->prop->occupant != nullptr && station->prop->occupant == station->occupant;
                heroYAtA = heroY;
            }
            if (liftLeftPicture >= 0 && liftArrivedPicture < 0 && state == kCarrierAtB)
            {
                liftArrivedPicture = picture;
                heroYAtB = heroY;
            }
        }
    }

    std::vector<Picture> pictures;
    bool watched = false;
    int32_t stops = 0;
    float firstStopX = 0.0f;
    int32_t gatesEntered = 0;
    int32_t arrivedLevel = 0;
    float arrivedX = 0.0f;
    float arrivedY = 0.0f;
    // Level 101's main camera while its rig follows the hero.
    bool cameraFollowing = false;
    float cameraStartX = 0.0f;
    float cameraLastX = 0.0f;
    float cameraStopX = 0.0f;
    float cameraLargestGap = 0.0f;
    // Level 102's arrival walk: its panel's IntroPanelClosed, and the hero's
    // x part of the way in.
    int32_t walksClosed = 0;
    float walkInX = 0.0f;
    // Level 102's passage: the picture of the frame it was entered in, and
    // whether it brought the hero through; the hero's place at the last
    // present.
    int passageEnteredPicture = -1;
    bool passageDone = false;
    float heroX = 0.0f;
    float heroY = 0.0f;
    // The picture of the frame the first stop's notice was posted in.
    int noticePicture = -1;
    // The station's ride: the pictures of the frames its lift left end A
    // and reached end B in, whether it carried the hero it boarded, and
    // the hero's height then.
    int liftLeftPicture = -1;
    int liftArrivedPicture = -1;
    bool liftCarriedHero = false;
    float heroYAtA = 0.0f;
    float heroYAtB = 0.0f;

private:
    ShellHost* m_Previous;
};

TEST(Shell_PlayerSampleLevel, TheTimelineRunsTheHeroToTheTapAndWalksItThroughTheGateIntoLevel102)
{
    // The player starts its engine once per process.
    if (!playertest::RunsInItsOwnProcess())
        return;
    const playertest::PackedSampleBundle packed = playertest::PackSampleBundle("quarn-sample-level");
    ASSERT_TRUE(packed.packed) << packed.output;
    const std::string& folder = packed.folder;
    const std::string& bundle = packed.bundle;
    // The bundle's timeline in this screen's pixels: the double tap 4.2
    // units right of the hero once the first picture's fade is over, the
    // touch held near the top right once the hero stopped, which walks it
    // into the station's zone (the station boards it at about frame 271 and
    // takes its control), and once the station has let it off at the top
    // of its lift (at about frame 467) a touch held there again, which
    // walks it off the lift into the gate, let go once level 102 has come.
    const std::string timeline = folder + "/touches.txt";
    {
        std::ofstream file(timeline);
        const int tapY = kHeight / 2;
        file << "60 1 began " << kDoubleTapX << " " << tapY << "\n61 1 ended " << kDoubleTapX << " " << tapY << "\n"
             << "64 1 began " << kDoubleTapX << " " << tapY << "\n65 1 ended " << kDoubleTapX << " " << tapY << "\n"
             << "200 1 began 240 18\n280 1 ended 240 18\n"
             << "500 1 began 240 18\n580 1 moved 242 18\n660 1 ended 242 18\n";
    }

    ScopedEnvironment environment;
    environment.UseHeadlessHome(folder + "/home");
    // The assemblies and the world's services, as the player program has them.
    RegisterPlayerAssemblies();
    ShellGetKeyboard().Reset();

    LevelHost host;
    std::vector<std::string> arguments = {"Quarn",         "-sample-level", "-touch-script",  timeline,
                                          "-frame-step",   "60",            "-headless-frames", "1040",
                                          "-screen-width", std::to_string(kWidth), "-screen-height", std::to_string(kHeight)};
    const int status = playertest::PlayInProcess(arguments, bundle);
    ShellGetKeyboard().Reset();
    EXPECT_EQ(status, 0);
    ASSERT_TRUE(host.watched) << "the level run made no watcher";
    ASSERT_GT(host.pictures.size(), 100u);
    EXPECT_EQ(host.pictures.back().width, kWidth);
    EXPECT_EQ(host.pictures.back().height, kHeight);

    // The double tap ran the hero to the tapped point, where it stopped
    // (idle) before the held touch walked it on.
    const float tappedX = kHeroStartX + (kDoubleTapX - kWidth / 2) / kPixelsPerUnit;
    EXPECT_GE(host.stops, 1);
    EXPECT_NEAR(host.firstStopX, tappedX, 0.05f);
    // The held touches walked it into the station's zone and, once the
    // station's lift had carried it up and let it off, off the lift into
    // the enter gate: the level controller's hub carried one GateEntered, and level 102 was built with the hero at
    // gate 1's spawn point.
    EXPECT_EQ(host.gatesEntered, 1);
    EXPECT_EQ(host.arrivedLevel, 102);
    // Gate 1's walk-through panel walked it in from the gate (x 3) to the
    // spawn point: part of the way 1 s after the arrival, there when the
    // panel closed. The passage after it walked the hero out and in again
    // through its own panel (two more closes) to its other end.
    EXPECT_GT(host.walkInX, kSpawnX + 0.1f);
    EXPECT_LT(host.walkInX, 3.0f - 0.1f);
    EXPECT_EQ(host.walksClosed, 3);
    EXPECT_NEAR(host.arrivedX, kSpawnX, 0.01f);
    EXPECT_NEAR(host.arrivedY, kSpawnY, 0.01f);
    EXPECT_TRUE(host.passageDone);
    EXPECT_NEAR(host.heroX, kPassageFarEndX, 0.01f);
    EXPECT_NEAR(host.heroY, kSpawnY, 0.01f);
    // Level 101's camera rig, made by the level's camera-bounds trigger,
    // put the camera on the hero where it stood, was on it where it
    // stopped, and went along into the gate, never more than a frame's walk
    // behind.
    ASSERT_TRUE(host.cameraFollowing);
    EXPECT_NEAR(host.cameraStartX, kHeroStartX, 0.01f);
    EXPECT_NEAR(host.cameraStopX, host.firstStopX, 0.05f);
    EXPECT_GT(host.cameraLastX, 79.0f);
    EXPECT_LT(host.cameraLargestGap, 0.1f);

    // The first stop's notice: the level's popup panel (its canvas scaled
    // by height from 1024 units, 0.1875 here) fades its teal background in
    // over 0.8 s (48 frames), at the top of the view: 22 pixels high about
    // row 25, its right edge 41 pixels right of the middle. None of it shows
    // before the post.
    ASSERT_GE(host.noticePicture, 1);
    ASSERT_LT(static_cast<size_t>(host.noticePicture + 50), host.pictures.size());
    const Picture& posted = host.pictures[host.noticePicture - 1];
    EXPECT_EQ(posted.Count(0, 0, kWidth - 1, kHeight / 2, kNotice, 8), 0);
    // (Two frames past the fade's 48: the game's clock, some seconds on,
    // reaches its end a frame later or sooner as its sums round.)
    const Picture& shown = host.pictures[host.noticePicture + 50];
    const int noticeRight = kWidth / 2 + 41;
    EXPECT_TRUE(shown.Near(noticeRight - 12, 25, kNotice, 8));
    EXPECT_TRUE(shown.Near(noticeRight - 50, 25, kNotice, 8));
    EXPECT_GT(shown.Count(noticeRight - 60, 15, noticeRight - 2, 35, kNotice, 8), 600) << "its background, but for the label";
    EXPECT_EQ(shown.Count(noticeRight + 3, 0, kWidth - 1, kHeight - 1, kNotice, 8), 0) << "nothing right of its edge";
    EXPECT_EQ(shown.Count(0, 45, kWidth - 1, kHeight - 1, kNotice, 8), 0) << "nothing below it";

    // Before the touches (the 50th shown frame, after the first picture's
    // fade) the hero's rig, its page's orange, stands in the middle under
    // the level's day sky, the earth below the ground's edge at its feet.
    const Picture& before = host.pictures[49];
    EXPECT_GT(before.Count(kWidth / 2 - 20, kHeight / 2 - 30, kWidth / 2 + 20, kHeight / 2 + 30, kPage, 8), 20);
    EXPECT_TRUE(before.Sky(kWidth / 2, 2));
    EXPECT_TRUE(before.Sky(kWidth - 5, 4));
    EXPECT_TRUE(before.Earth(kWidth - 5, kHeight - 5));
    // While the held touch walks it towards the station, past the holder,
    // the rig still stands in the middle and nowhere to its right: the view
    // moved with the hero. By the later picture, once it walked off the
    // lift into the gate, the level change's fade to black (the scene
    // loader's overlay image) has begun, so the rig shows darkened.
    const Picture& walking = host.pictures[240];
    EXPECT_GT(walking.Count(kWidth / 2 - 20, kHeight / 2 - 30, kWidth / 2 + 20, kHeight / 2 + 30, kPage, 8), 20);
    EXPECT_EQ(walking.Count(kWidth / 2 + 21, 0, kWidth - 1, kHeight - 1, kPage, 8), 0);
    // The ride: the lift left end A with the hero the station boarded on
    // it, and reached end B with it 1.3 units (39 pixels) higher. In the
    // last picture before the lift left, the rig stands in the middle at
    // the ground, the lift's plank just under its feet, and none of it
    // above; at end B the rig and the plank under it stand 39 pixels
    // higher, and none of the rig below.
    ASSERT_GT(host.liftLeftPicture, 0) << "the lift never left end A";
    ASSERT_GT(host.liftArrivedPicture, host.liftLeftPicture) << "the lift never reached end B";
    EXPECT_TRUE(host.liftCarriedHero);
    EXPECT_NEAR(host.heroYAtB - host.heroYAtA, 1.3f, 0.01f);
    const int lift = static_cast<int>(1.3f * kPixelsPerUnit);
    const Picture& low = host.pictures[static_cast<size_t>(host.liftLeftPicture - 1)];
    const Picture& high = host.pictures[static_cast<size_t>(host.liftArrivedPicture)];
    const int left = kWidth / 2 - 20, right = kWidth / 2 + 20;
    EXPECT_GT(low.Count(left, kHeight / 2 - 18, right, kHeight / 2 + 20, kPage, 8), 200);
    EXPECT_EQ(low.Count(left, 0, right, kHeight / 2 - 19, kPage, 8), 0);
    EXPECT_GT(low.Count(left, kHeight / 2 + 14, right, kHeight / 2 + 24, kPlank, 4), 100);
    EXPECT_GT(high.Count(left, kHeight / 2 - 18 - lift, right, kHeight / 2 + 20 - lift, kPage, 8), 200);
    EXPECT_EQ(high.Count(left, kHeight / 2 + 21 - lift, right, kHeight - 1, kPage, 8), 0);
    EXPECT_GT(high.Count(left, kHeight / 2 + 14 - lift, right, kHeight / 2 + 24 - lift, kPlank, 4), 100);
    EXPECT_EQ(high.Count(left, kHeight / 2 + 14, right, kHeight / 2 + 24, kPlank, 4), 0) << "the plank left its foot";
    const Picture& fading = host.pictures[553];
    EXPECT_GT(fading.CountDimmed(kWidth / 2 - 20, kHeight / 2 - 30, kWidth / 2 + 20, kHeight / 2 + 30, kPage), 20);
    EXPECT_EQ(fading.Count(kWidth / 2 - 20, kHeight / 2 - 30, kWidth / 2 + 20, kHeight / 2 + 30, kPage, 8), 0) << "dimmed";
    EXPECT_EQ(fading.CountDimmed(kWidth / 2 + 21, 0, kWidth - 1, kHeight - 1, kPage), 0);
    // Between the levels the fade covers the whole picture in black.
    size_t black = 0;
    for (const Picture& picture : host.pictures)
        black += picture.Near(4, 4, kBlack, 2) && picture.Near(kWidth / 2, kHeight / 2, kBlack, 2) &&
                         picture.Near(kWidth - 5, kHeight - 5, kBlack, 2)
                     ? 1
                     : 0;
    EXPECT_GT(black, 0u);
    // Just before the passage was entered, the hero's rig at the arrival
    // point, the middle of the level scene's camera; a second into the
    // passage's walk out its tint hides the rig's colour everywhere.
    ASSERT_GT(host.passageEnteredPicture, 0);
    ASSERT_LT(static_cast<size_t>(host.passageEnteredPicture + 60), host.pictures.size());
    const Picture& arrived = host.pictures[static_cast<size_t>(host.passageEnteredPicture - 1)];
    EXPECT_GT(arrived.Count(kWidth / 2 - 20, kHeight / 2 - 30, kWidth / 2 + 20, kHeight / 2 + 30, kPage, 24), 20);
    EXPECT_EQ(host.pictures[static_cast<size_t>(host.passageEnteredPicture + 60)].Count(0, 0, kWidth - 1, kHeight - 1, kPage, 8), 0);
    // The last frame: level 102's dusk above and its earth below, and the
    // hero's rig at the passage's other end, 3 units left of the middle.
    const Picture& last = host.pictures.back();
    // (The overlay's text "Tap" stands in the top-left corner.)
    for (const auto& top : {std::pair{kWidth / 2, 2}, std::pair{kWidth - 5, 4}})
        EXPECT_TRUE(last.Dusk(top.first, top.second)) << top.first << ", " << top.second;
    EXPECT_TRUE(last.Earth(kWidth - 5, kHeight - 5));
    const int farEnd = kWidth / 2 + static_cast<int>((kPassageFarEndX - kSpawnX) * kPixelsPerUnit);
    EXPECT_GT(last.Count(farEnd - 20, kHeight / 2 - 30, farEnd + 20, kHeight / 2 + 30, kPage, 8), 20);
    EXPECT_EQ(last.Count(kWidth / 2 - 20, kHeight / 2 - 30, kWidth / 2 + 20, kHeight / 2 + 30, kPage, 8), 0);

    std::error_code error;
    fs::remove_all(folder, error);
}
// The level run's UI overlay, as the run command plays it: the bundle's own
// timeline at the design size, 480 x 320. A host of its own reads the button's clicks, the
// hero's x and the UI layer's pressed pointers at every present.
class OverlayHost : public ShellHost
{
public:
    OverlayHost() : m_Previous(SetShellHost(this)) {}
    ~OverlayHost() override { SetShellHost(m_Previous); }

    void PresentFrame(const uint8_t* rgbaTopDown, int width, int height) override
    {
        Picture picture;
        picture.rgba.assign(rgbaTopDown, rgbaTopDown + static_cast<size_t>(width) * height * 4);
        picture.width = width;
        picture.height = height;
        pictures.push_back(std::move(picture));
        qe::GameObject* buttonObject = qe::GameObject::Find(mr::StringFromUtf8("SampleButton"));
        SampleUiButton* button = buttonObject != nullptr ? buttonObject->GetComponent<SampleUiButton>() : nullptr;
        clicks.push_back(button != nullptr ? button->clicks : -1);
        const GameWorldServices* world = GetGameWorldServices();
        Hero* hero = mr::As<Hero>(world != nullptr && world->getHero != nullptr ? world->getHero() : nullptr);
        heroX.push_back(qe::Object::op_Implicit(hero).IsTrue() ? hero->get_transform()->get_position().x : -1000.0f);
        pressed.push_back(PressedPointers());
        qe::GameObject* labelObject = qe::GameObject::Find(mr::StringFromUtf8("SampleButtonLabel"));
        qe::UI::Text* label = labelObject != nullptr ? labelObject->GetComponent<qe::UI::Text>() : nullptr;
        if (label != nullptr && button != nullptr)
        {
            labelWidth = label->GetRectTransform()->get_rect().GetWidth();
            labelPreferredWidth = label->GetPreferredWidth();
            buttonSize = buttonObject->GetComponent<qe::RectTransform>()->get_rect();
            // Once, after the label is drawn: its font's texture is rebuilt
            // as the text module rebuilds it, and the player's handler
            // hands that to the label, which marks itself for the next
            // frame.
            if (pictures.size() == kFontRebuildPicture)
            {
                dirtyBeforeRebuild = label->geometryDirty.IsTrue();
                auto* font = static_cast<TextRenderingPrivate::Font*>(ManagedObjectGetNative(label->GetFont()));
                if (font != nullptr)
                    font->InvokeTextureRebuilt();
                dirtyAfterRebuild = label->geometryDirty.IsTrue();
            }
        }
    }

    // Pointer records of the current event system's module with a pressed
    // object (touch fingers 0 to 9).
    static int PressedPointers()
    {
        qe::UI::EventSystem* system = qe::UI::EventSystem::get_current();
        if (!qe::Object::op_Implicit(system).IsTrue())
            return 0;
        auto* module = mr::As<qe::UI::PointerModuleBase>(system->get_currentInputModule());
        if (module == nullptr)
            return 0;
        int count = 0;
        for (int32_t finger = 0; finger < 10; ++finger)
        {
            qe::UI::PointerEventRecord* record = module->GetLastPointerRecord(finger);
            if (record != nullptr && qe::Object::op_Implicit(record->pressedObject).IsTrue())
                ++count;
        }
        return count;
    }

    static constexpr size_t kFontRebuildPicture = 75;
    bool dirtyBeforeRebuild = true;
    bool dirtyAfterRebuild = false;
    std::vector<Picture> pictures;
    std::vector<int32_t> clicks;
    std::vector<float> heroX;
    std::vector<int> pressed;
    // The button row's layout, as last seen in level 101.
    float labelWidth = 0.0f;
    float labelPreferredWidth = 0.0f;
    qe::Rect buttonSize;

private:
    ShellHost* m_Previous;
};

TEST(Shell_PlayerSampleLevel, TheOverlaysButtonTakesTheTwoTapsAndTheHeroDoesNot)
{
    if (!playertest::RunsInItsOwnProcess())
        return;
    const playertest::PackedSampleBundle packed = playertest::PackSampleBundle("quarn-sample-overlay");
    ASSERT_TRUE(packed.packed) << packed.output;
    ScopedEnvironment environment;
    environment.UseHeadlessHome(packed.folder + "/home");
    RegisterPlayerAssemblies();
    ShellGetKeyboard().Reset();

    OverlayHost host;
    std::vector<std::string> arguments = {"Quarn",       "-sample-level", "-touch-script",     packed.bundle + "/level-touches.txt",
                                          "-frame-step", "60",            "-headless-frames", "714",
                                          "-screen-width", "480",         "-screen-height",   "320"};
    const int status = playertest::PlayInProcess(arguments, packed.bundle);
    ShellGetKeyboard().Reset();
    EXPECT_EQ(status, 0);
    ASSERT_GT(host.pictures.size(), 300u);

    // Before the taps (frame 70): the button's purple at its centre, the
    // white label right of it, the green image under the mask inside the
    // mask's square and not just outside it, within the image's own
    // rectangle. Image rows from the top.
    const uint8_t purple[3] = {153, 51, 204};
    // The pressed yellow under the tint of the selected button (245 of 255).
    const uint8_t yellow[3] = {245, 220, 49};
    const uint8_t green[3] = {25, 204, 76};
    const uint8_t white[3] = {255, 255, 255};
    const Picture& before = host.pictures[69];
    EXPECT_TRUE(before.Near(32, 288, purple, 2));
    EXPECT_GT(before.Count(60, 250, 200, 319, white, 40), 160) << "the label";
    EXPECT_TRUE(before.Near(224, 288, green, 2));
    EXPECT_EQ(before.Count(190, 240, 270, 319, green, 8), 32 * 32) << "only the mask's square";
    EXPECT_FALSE(before.Near(200, 288, green, 8));
    EXPECT_EQ(host.clicks[69], 0);
    // The row's layout group gave the button and the label, stored with no
    // size, their layout elements' sizes: 48 x 48, and 120 wide, more than
    // the label's text needs.
    EXPECT_EQ(host.buttonSize.GetWidth(), 48.0f);
    EXPECT_EQ(host.buttonSize.GetHeight(), 48.0f);
    EXPECT_EQ(host.labelWidth, 120.0f);
    EXPECT_LT(host.labelPreferredWidth, 120.0f);
    // A font texture rebuild in the player reached the label, which marked
    // itself; the next frame still shows it.
    EXPECT_FALSE(host.dirtyBeforeRebuild);
    EXPECT_TRUE(host.dirtyAfterRebuild);
    EXPECT_GT(host.pictures[OverlayHost::kFontRebuildPicture].Count(60, 250, 200, 319, white, 40), 160) << "the label after the rebuild";

    // The taps at frames 80 and 92, while the double tap's run is under way:
    // two clicks through the Button's stored listener, the pressed colour;
    // the world took neither, so the run goes on to where the double tap
    // sent it (4.5 units right of the start), where the hero stays through
    // the HUD's button A (its action) until the held touch from frame 319.
    EXPECT_EQ(host.clicks[109], 2);
    EXPECT_EQ(*std::max_element(host.clicks.begin(), host.clicks.end()), 2) << "no click more";
    EXPECT_TRUE(host.pictures[109].Near(32, 288, yellow, 2));
    const float tappedX = kHeroStartX + 4.5f;
    EXPECT_LT(host.heroX[100], tappedX - 1.0f) << "still on its way";
    for (size_t frame = 200; frame <= 315; ++frame)
        EXPECT_NEAR(host.heroX[frame], tappedX, 0.05f) << frame;

    // The touch held into the gate leaves nothing pressed after the scene
    // change at frame 696 (turning UI input off released every pointer).
    EXPECT_EQ(host.pressed.back(), 0);
    std::error_code error;
    fs::remove_all(packed.folder, error);
}
}  // namespace sampleleveltest
