// Test support for the forward render loop: the gtest fixture over a
// ForwardLoopScene, and forward services that log. Included by tests only.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Camera/RenderLoops/ForwardRenderLoop.h"
#include "Runtime/Camera/RenderLoops/Testing/ForwardLoopScene.h"

namespace forwardtest
{
class ForwardLoopTest : public ::testing::Test, public ForwardLoopScene
{
protected:
    void SetUp() override { Open(); }
    void TearDown() override { Close(); }
};

// Forward services that log what the list asks of them.
class RecordingForwardServices : public ForwardRenderLoopServices
{
public:
    RecordingForwardServices() : m_Previous(SetForwardRenderLoopServices(this)) {}
    ~RecordingForwardServices() override { SetForwardRenderLoopServices(m_Previous); }
    RecordingForwardServices(const RecordingForwardServices&) = delete;
    RecordingForwardServices& operator=(const RecordingForwardServices&) = delete;

    void ClearCamera(Camera&) override { log.push_back("clear"); }
    void ApplyAmbient() override { log.push_back("ambient"); }
    void GetSpotCookie(TextureBindingInfo& outSpotCookie) override { outSpotCookie = spotCookie; }
    bool PrepareShadowedLight(ForwardShaderRenderLoop&, ShadowedLight&) override
    {
        log.push_back("prepare shadows");
        return false;
    }
    void RenderShadowedLight(ForwardShaderRenderLoop&, ShadowedLight&, ShaderPassContext&) override
    {
        log.push_back("render shadows");
    }
    void ReleaseShadowedLight(ShadowedLight&) override {}

    std::vector<std::string> log;
    TextureBindingInfo spotCookie{};

private:
    ForwardRenderLoopServices* m_Previous;
};
}  // namespace forwardtest
