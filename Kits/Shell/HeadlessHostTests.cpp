/*
 * Exercises the process's screen list, its named notifications and the headless host with its PNG
 * writer. The list, the notification observers and the installed host are shared by the whole
 * process, so each test takes its own observers, screens and host away again before it ends.
 * Written files go to fresh temporary folders and are decoded with libpng, so that a test compares
 * pixels and not file bytes.
 */
#include "Kits/Shell/HeadlessHost.h"

#include "Kits/Shell/ShellNotifications.h"
#include "Kits/Shell/ShellScreen.h"
#include "Runtime/Core/Testing/LogCapture.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// Notes the number of listed screens inside the callback itself, since a count taken after the
// call could not show whether the screen was still listed while observers were told.
class RecordingScreenObserver : public ShellScreenObserver
{
public:
    void ScreenDidConnect(ShellScreen* screen) override { events.push_back({true, screen, ShellGetScreenCount()}); }
    void ScreenDidDisconnect(ShellScreen* screen) override
    {
        events.push_back({false, screen, ShellGetScreenCount()});
    }
    struct Event
    {
        bool connected;
        ShellScreen* screen;
        int countThen;
    };
    std::vector<Event> events;
};

// Decodes a PNG to tightly packed RGBA bytes. An empty vector means that the file could not be
// read; width and height then keep the values the caller gave them.
std::vector<uint8_t> ReadPNG(const std::string& path, int& width, int& height)
{
    png_image image;
    // libpng's simplified API requires a zeroed structure with its version set before the first
    // call.
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0)
        return {};
    // The format must be set between the two read calls: PNG_IMAGE_SIZE depends on it, and libpng
    // converts the pixels to it. A 2 x 2 image gives 2 * 2 * 4 = 16 bytes.
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0)
        return {};
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return pixels;
}
}

TEST(ShellKit_Screens, ObserversHearScreensComeAndGoWhileTheyAreListed)
{
    RecordingScreenObserver observer;
    ShellAddScreenObserver(&observer);
    ShellScreenDesc desc;
    desc.boundsWidth = 100;
    desc.boundsHeight = 50;
    ShellScreen* main = ShellConnectScreen(desc);
    ShellScreen* second = ShellConnectScreen(desc);
    EXPECT_EQ(ShellGetMainScreen(), main) << "the first connected screen is the main one";
    EXPECT_TRUE(ShellIsScreen(second));
    // The query accepts an address that never was a screen and answers false.
    EXPECT_FALSE(ShellIsScreen(&observer));
    ShellDisconnectScreen(second);
    EXPECT_FALSE(ShellIsScreen(second));
    // Removed before the main screen goes, so that last disconnect is not recorded: two connects
    // and one disconnect make the three events checked below.
    ShellRemoveScreenObserver(&observer);
    ShellDisconnectScreen(main);
    EXPECT_EQ(ShellGetMainScreen(), nullptr);
    EXPECT_EQ(ShellGetScreenCount(), 0);

    ASSERT_EQ(observer.events.size(), 3u);
    EXPECT_TRUE(observer.events[0].connected);
    EXPECT_EQ(observer.events[1].screen, second);
    EXPECT_FALSE(observer.events[2].connected);
    EXPECT_EQ(observer.events[2].countThen, 2) << "a disconnected screen is still listed while observers hear of it";
}

TEST(ShellKit_Notifications, ObserversAreCalledInOrderForTheirNameOnly)
{
    std::vector<std::string> heard;
    auto first = [](void* observer, const ShellNotification& n) {
        static_cast<std::vector<std::string>*>(observer)->push_back(std::string("first ") + n.name);
    };
    auto second = [](void* observer, const ShellNotification& n) {
        static_cast<std::vector<std::string>*>(observer)->push_back(std::string("second ") + n.name);
    };
    ShellAddNotificationObserver(&heard, "A", first);
    // The same observer, name and function a second time adds nothing, as the single "first A"
    // below shows. The same observer with another function is a registration of its own.
    ShellAddNotificationObserver(&heard, "A", first);
    ShellAddNotificationObserver(&heard, "A", second);
    ShellPostNotification("A", nullptr);
    ShellPostNotification("B", nullptr);
    // Removal goes by the observer alone and drops both of its functions, so the last post is
    // heard by nobody.
    ShellRemoveNotificationObserver(&heard);
    ShellPostNotification("A", nullptr);
    EXPECT_EQ(heard, (std::vector<std::string>{"first A", "second A"}));
}

TEST(ShellKit_HeadlessHost, KeepsPresentedFramesAndWritesThemAsPNGWhenAsked)
{
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char folder[] = "/tmp/quarn-host-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string single = std::string(folder) + "/last.png";
    HeadlessHostConfig config;
    config.screenWidth = 2;
    config.screenHeight = 1;
    config.scale = 2;
    {
        // The inner scope ends the host's life before the checks after it, which need its
        // destructor to have run.
        HeadlessHost host(config);
        EXPECT_EQ(GetShellHost(), &host);
        ASSERT_NE(host.GetMainScreen(), nullptr);
        // The mode is in pixels: 2 points at scale 2 are 4 pixels.
        EXPECT_EQ(host.GetMainScreen()->GetCurrentModeWidth(), 4.0f);
        EXPECT_FALSE(host.WriteLastFrame(single.c_str())) << "nothing presented yet";

        // The frame is 2 x 2 although the screen has 4 x 2 pixels; the host keeps the size it is
        // presented with. Pixel (1, 1) is bytes 12 to 15, so its alpha is 40, a value that would
        // show any loss or change of alpha in the file.
        const uint8_t frame[2 * 2 * 4] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 10, 20, 30, 40};
        host.SetFrameOutputPath(single.c_str());
        // Goes through the free function, so the frame reaches the host only because the
        // constructor installed it.
        ShellHostPresentFrame(nullptr, frame, 2, 2);
        EXPECT_EQ(host.GetPresentCount(), 1);
        ASSERT_NE(host.PixelAt(1, 1), nullptr);
        EXPECT_EQ(host.PixelAt(1, 1)[3], 40);
        EXPECT_EQ(host.PixelAt(2, 0), nullptr);

        int width = 0, height = 0;
        std::vector<uint8_t> read = ReadPNG(single, width, height);
        ASSERT_EQ(read.size(), sizeof(frame));
        EXPECT_EQ(width, 2);
        EXPECT_EQ(std::memcmp(read.data(), frame, sizeof(frame)), 0);

        // Capturing starts just before the failing write, so the one entry expected belongs to it.
        LogCapture log;
        EXPECT_FALSE(host.WriteLastFrame("/nonexistent-folder/frame.png"));
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_NE(log.Entries()[0].message.find("/nonexistent-folder/frame.png"), std::string::npos);
    }
    EXPECT_EQ(GetShellHost(), nullptr);
    EXPECT_EQ(ShellGetScreenCount(), 0);
    std::remove(single.c_str());
    rmdir(folder);
}

namespace
{
// The order of directory_iterator is unspecified, so the names are sorted before they can be
// compared with a fixed list.
std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A frame reaches its name only whole: it is written beside it and renamed,
// so an existing file is replaced at once and a failed write leaves nothing
// behind and tells why.
TEST(ShellKit_HeadlessHost, FramesAreWrittenBesideTheirNameAndRenamedWhole)
{
    char folder[] = "/tmp/quarn-host-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/frame.png";
    const uint8_t first[4] = {1, 2, 3, 255};
    const uint8_t second[4] = {9, 8, 7, 255};
    std::string error;
    ASSERT_TRUE(ShellWriteFramePNG(path.c_str(), first, 1, 1, &error)) << error;
    ASSERT_TRUE(ShellWriteFramePNG(path.c_str(), second, 1, 1, &error)) << error;
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"frame.png"});
    int width = 0, height = 0;
    const std::vector<uint8_t> read = ReadPNG(path, width, height);
    ASSERT_EQ(read.size(), 4u);
    EXPECT_EQ(std::memcmp(read.data(), second, 4), 0);

    // A folder in the way of the name, a missing folder, a file as folder.
    const std::string blocker = std::string(folder) + "/blocker";
    // A folder under the final name lets the temporary file be written and makes the rename fail.
    // The other two cases have no usable folder to write into at all.
    ASSERT_TRUE(std::filesystem::create_directory(std::string(folder) + "/taken.png"));
    { std::FILE* file = std::fopen(blocker.c_str(), "w"); ASSERT_NE(file, nullptr); std::fclose(file); }
    struct Case
    {
        std::string path;
        const char* reason;
    };
    const Case cases[] = {
        {std::string(folder) + "/taken.png", "Is a directory"},
        {std::string(folder) + "/missing/frame.png", "No such file or directory"},
        {blocker + "/frame.png", "Not a directory"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        // Cleared so that the text compared can come only from this case's call.
        error.clear();
        EXPECT_FALSE(ShellWriteFramePNG(c.path.c_str(), first, 1, 1, &error)) << c.path;
        EXPECT_EQ(error, c.reason) << c.path;
        EXPECT_TRUE(log.Entries().empty()) << "the caller that takes the reason reports it";
    }
    EXPECT_EQ(FolderEntries(folder), (std::vector<std::string>{"blocker", "frame.png", "taken.png"}))
        << "no temporary file is left behind";
    std::filesystem::remove_all(folder);
}
}  // namespace
