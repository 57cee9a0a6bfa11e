// The game flow's screenshot of the first picture's on-screen camera, taken
// by the sample script's coroutine, with three of its pixels printed.
#include <cmath>
#include <cstdio>
#include <string>

#include "Game/Core/GameFlow.h"
#include "Game/Sample/SampleGameAssembly.h"
#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedCamera.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedTexture.h"

namespace
{
// Pixels of the colour (each channel within 2 of 255ths).
int SampleShotCount(ManagedArrayOf<QuarnEngine::Color>* pixels, int r, int g, int b)
{
    int count = 0;
    for (int32_t i = 0; pixels != nullptr && i < pixels->length; ++i)
    {
        const QuarnEngine::Color c = pixels->Data()[i];
        auto near = [](float value, int byte) { return std::abs(static_cast<int>(std::lround(value * 255.0f)) - byte) <= 2; };
        if (near(c.r, r) && near(c.g, g) && near(c.b, b))
            ++count;
    }
    return count;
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
    std::printf("SampleScript: the screenshot is %dx%d with %d magenta pixels (the broken quad) and %d white ones (the white quarters of the sprites and the level's items)\n",
                static_cast<int>(shot->get_width()), static_cast<int>(shot->get_height()), SampleShotCount(pixels, 255, 0, 255),
                SampleShotCount(pixels, 255, 255, 255));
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
