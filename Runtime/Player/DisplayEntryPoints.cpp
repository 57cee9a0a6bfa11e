/*
 * Answers display questions from an installed table of shell functions and passes a few of the
 * shell's requests on to the cameras, the screenshot code and the player settings. The display
 * list is a snapshot that changes only when EngineUpdateDisplayList runs, while a display's record
 * is filled afresh at each GetDisplayRecord. Installing a table also points the cameras' size
 * query at those records.
 */
#include "Runtime/Player/DisplayEntryPoints.h"

#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/CameraServices.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Player/ScreenshotCapture.h"
#include "Runtime/Player/Services/PlayerSettings.h"

namespace
{
// Held as a pointer, not a copy, so the table must stay alive until another one or null is
// installed.
const DisplayShellCalls* s_Calls = nullptr;
DisplayRecord s_Records[kMaxDisplays];
int s_ListIndices[kMaxDisplays];
int s_ListCount = 0;
}

namespace
{
bool RenderingSizeFromRecords(int32_t displayIndex, int32_t& outWidth, int32_t& outHeight)
{
    const DisplayRecord* record = GetDisplayRecord(displayIndex);
    if (record == nullptr)
        return false;
    outWidth = record->renderingWidth;
    outHeight = record->renderingHeight;
    return true;
}
}

const DisplayShellCalls* SetDisplayShellCalls(const DisplayShellCalls* calls)
{
    const DisplayShellCalls* previous = s_Calls;
    s_Calls = calls;
    SetDisplayRenderingSizeQuery(calls != nullptr ? RenderingSizeFromRecords : nullptr);
    return previous;
}

const DisplayShellCalls* GetDisplayShellCalls()
{
    return s_Calls;
}

void EngineUpdateDisplayList()
{
    s_ListCount = 0;
    if (s_Calls == nullptr || s_Calls->getDisplayCount == nullptr)
        return;
    const int count = s_Calls->getDisplayCount();
    for (int index = 0; index < count && s_ListCount < kMaxDisplays; ++index)
    {
        // Without an availability call each connected screen counts as available. Skipped screens
        // leave no gap: with screens 0, 1 and 2 and screen 1 unavailable, position 1 holds index
        // 2.
        if (s_Calls->isDisplayAvailable == nullptr || s_Calls->isDisplayAvailable(index))
            s_ListIndices[s_ListCount++] = index;
    }
}

int GetDisplayListCount() { return s_ListCount; }

int GetDisplayListIndex(int position)
{
    return position >= 0 && position < s_ListCount ? s_ListIndices[position] : -1;
}

DisplayRecord* GetDisplayRecord(int index)
{
    if (index < 0 || index >= kMaxDisplays || s_Calls == nullptr || s_Calls->getDisplayCount == nullptr ||
        index >= s_Calls->getDisplayCount())
        return nullptr;
    // The caller gets a pointer into shared storage, which the next lookup of the same index
    // overwrites. The size stays 0 by 0 when the shell has no resolution call.
    DisplayRecord& record = s_Records[index];
    record.index = index;
    record.renderingWidth = 0;
    record.renderingHeight = 0;
    if (s_Calls->getRenderingResolution != nullptr)
        s_Calls->getRenderingResolution(index, &record.renderingWidth, &record.renderingHeight);
    return &record;
}

void EngineDetachCamerasFromSurfaces(GfxRenderSurface* color, GfxRenderSurface* depth)
{
    // The wait comes before the cameras let go, and happens even when there is no camera manager.
    if (HasGfxDevice())
        GetGfxDevice().FinishGpu();
    CameraManager* cameras = GetCameraManagerPtr();
    if (cameras == nullptr)
        return;
    if (color != nullptr)
        cameras->OnRenderBufferReleased(color, kInstanceIDNone);
    if (depth != nullptr)
        cameras->OnRenderBufferReleased(depth, kInstanceIDNone);
}

bool EngineIsScreenshotPending() { return IsScreenshotPending(); }

void EngineCaptureScreenshot() { CaptureScreenshot(); }

bool EngineGetDisableDepthAndStencil()
{
    const PlayerSettings* settings = GetPlayerSettings();
    return settings != nullptr && settings->disableDepthAndStencilBuffers;
}
