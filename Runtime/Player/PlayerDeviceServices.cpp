/*
 * Forwards the player loop's device steps to the global graphics device through one static object
 * without state, whose address the install function hands to the loop. Each forwarding step first
 * asks whether a device exists, so frames can run without one. Steps for uploads, fences, displays
 * and stereo targets are empty or give a fixed answer.
 */
#include "Runtime/Player/PlayerDeviceServices.h"

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Player/PlayerLoopServices.h"

namespace
{
class GlobalDeviceSteps : public PlayerLoopDevice
{
public:
    void ServiceAsyncUploads() override {}
    bool IsPresentAtFrameEnd() override { return true; }
    void ClearStats() override
    {
        if (HasGfxDevice())
            GetGfxDevice().ClearStats();
    }
    bool WaitFencesAfterRender() override { return false; }
    void WaitAsyncJobFences() override {}
    // No device counts as valid, so a loop without graphics is not taken for one whose device is
    // lost.
    bool IsValidState() override { return !HasGfxDevice() || GetGfxDevice().IsValidState(); }
    bool HandleInvalidState() override { return !HasGfxDevice() || GetGfxDevice().HandleInvalidState(); }
    void FinishAllAsyncCommands() override {}
    bool IsInsideFrame() override { return HasGfxDevice() && GetGfxDevice().IsInsideFrame(); }
    void StartFrame() override
    {
        if (HasGfxDevice())
            GetGfxDevice().StartFrame();
    }
    void FinishFrame() override
    {
        if (HasGfxDevice())
            GetGfxDevice().FinishFrame();
    }
    void SetFlipProjectionY(bool flip) override
    {
        if (HasGfxDevice())
            GetGfxDevice().SetFlipProjectionY(flip);
    }
    void ShowFrame() override
    {
        if (HasGfxDevice())
            GetGfxDevice().ShowFrame();
    }
    bool IsSRGBOutputEnabled() override { return HasGfxDevice() && GetGfxDevice().IsSRGBOutputEnabled(); }
    void SetSRGBOutput(bool enabled) override
    {
        if (HasGfxDevice())
            GetGfxDevice().EnableSRGBOutput(enabled);
    }
    void SetActiveDisplay(int32_t) override {}
    void SetStereoTarget(int32_t) override {}
    int32_t GetRendererType() override { return HasGfxDevice() ? GetGfxDevice().GetRenderer() : 4; }
    // The frame's dynamic-geometry chunks end here: their handles become
    // invalid and the device's dynamic VBO rewinds.
    void BeginDynamicBufferFrame(uint32_t) override
    {
        // Outside the device check: the frame count advances with or without a device, and the
        // number of the frame just ended is what the device receives.
        const uint32_t endedFrame = DynamicVBO::AdvanceFrame();
        if (HasGfxDevice())
            GetGfxDevice().BeginDynamicVBOFrame(endedFrame);
    }
};

GlobalDeviceSteps s_DeviceSteps;
}  // namespace

void InstallPlayerDeviceServices() { SetPlayerLoopDevice(&s_DeviceSteps); }

void UninstallPlayerDeviceServices()
{
    // Clears the pointer just when it is still this object, so services installed later by someone
    // else stay in place.
    if (GetPlayerLoopDevice() == &s_DeviceSteps)
        SetPlayerLoopDevice(nullptr);
}
