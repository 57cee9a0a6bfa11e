// The game flow's screenshot of the first picture's on-screen camera, taken
// by the sample script's coroutine: its colour counts, and the rows the
// broken quad's magenta takes, counted from the picture's bottom.
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "Game/Core/GameFlow.h"
#include "Game/Sample/SampleGameAssembly.h"
#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedCamera.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTexture.h"

namespace
{
// The colour within 2 of 255ths in each channel.
bool SampleShotIs(const QuarnEngine::Color& c, int r, int g, int b)
{
    auto near = [](float value, int byte) { return std::abs(static_cast<int>(std::lround(value * 255.0f)) - byte) <= 2; };
    return near(c.r, r) && near(c.g, g) && near(c.b, b);
}

int SampleShotCount(ManagedArrayOf<QuarnEngine::Color>* pixels, int r, int g, int b)
{
    int count = 0;
    for (int32_t i = 0; pixels != nullptr && i < pixels->length; ++i)
    {
        if (SampleShotIs(pixels->Data()[i], r, g, b))
            ++count;
    }
    return count;
}

// The lowest and highest row holding the colour (row 0 is the texture's
// first, the picture's bottom), or -1 and -1.
std::pair<int, int> SampleShotRows(ManagedArrayOf<QuarnEngine::Color>* pixels, int width, int r, int g, int b)
{
    std::pair<int, int> rows(-1, -1);
    for (int32_t i = 0; pixels != nullptr && width > 0 && i < pixels->length; ++i)
    {
        if (!SampleShotIs(pixels->Data()[i], r, g, b))
            continue;
        const int row = i / width;
        if (rows.first < 0)
            rows.first = row;
        rows.second = row;
    }
    return rows;
}

void OnSampleScreenshot(ManagedString*)
{
    QuarnEngine::Texture2D* shot = GameFlow::GetLastScreenshot();
    if (shot == nullptr)
    {
        std::printf("SampleScript: the screenshot made no texture\n");
        std::fflush(stdout);
        return;
    }
    ManagedArrayOf<QuarnEngine::Color>* pixels = shot->GetPixels();
    const int width = static_cast<int>(shot->get_width());
    const std::pair<int, int> magentaRows = SampleShotRows(pixels, width, 255, 0, 255);
    std::printf("SampleScript: the screenshot is %dx%d with %d magenta pixels (the broken quad) and %d white ones (the white quarters of the sprites and the level's items)\n",
                width, static_cast<int>(shot->get_height()), SampleShotCount(pixels, 255, 0, 255),
                SampleShotCount(pixels, 255, 255, 255));
    std::printf("SampleScript: the screenshot's magenta lies in rows %d to %d from its bottom\n", magentaRows.first,
                magentaRows.second);
    std::fflush(stdout);
    ReportSampleProps();
    ReportSampleWater();
}
}  // namespace

void SampleScript::ShowScreenshot()
{
    // Rendering on demand needs the player's cameras: a test of the script
    // alone skips it.
    if (mr::LookupInternalCall("QuarnEngine.Camera::Render") == nullptr ||
        mr::LookupInternalCall("QuarnEngine.Texture2D::INTERNAL_CALL_ReadPixels") == nullptr)
        return;
    QuarnEngine::GameObject* cameraObject = QuarnEngine::GameObject::Find(mr::StringFromUtf8("Camera"));
    QuarnEngine::Camera* camera = cameraObject != nullptr ? cameraObject->GetComponent<QuarnEngine::Camera>() : nullptr;
    if (camera == nullptr)
        return;
    StartCoroutine(GameFlow::CaptureScreenshot(
        camera, mr::DelegateFromFunction<ScreenshotCallback>(mr::StringFromUtf8("screenshot"), &OnSampleScreenshot)));
}
