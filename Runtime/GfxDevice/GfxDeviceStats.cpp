#include "Runtime/GfxDevice/GfxDeviceStats.h"

#include "Runtime/Core/Threads/TicksToNanoseconds.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstring>

GfxDeviceStats::GfxDeviceStats()
{
    std::memset(&m_Targets, 0, sizeof(m_Targets));
    std::memset(&m_Draws, 0, sizeof(m_Draws));
    std::memset(&m_Memory, 0, sizeof(m_Memory));
    std::memset(&m_Screen, 0, sizeof(m_Screen));
    std::memset(m_Spare, 0, sizeof(m_Spare));
    m_Screen.width = 64;
    m_Screen.height = 64;
    m_Screen.frontBytesPerPixel = 4;
    m_Screen.backBytesPerPixel = 4;
    m_Screen.depthBytesPerPixel = 4;
    m_Screen.antialiasing = 0;
    m_Screen.screenBytes = 0xC000;
    m_FrameStartTime = 0.0;
    m_MainThreadFrameTime = 0.0f;
    m_RenderThreadFrameTime = 0.0f;
    m_Recording = false;
}

void GfxDeviceStats::SetScreenParams(int width, int height, int backBytesPerPixel, int frontBytesPerPixel,
                                     int depthBytesPerPixel, int antialiasing)
{
    m_Screen.width = width;
    m_Screen.height = height;
    if (backBytesPerPixel >= 0)
        m_Screen.backBytesPerPixel = backBytesPerPixel;
    if (frontBytesPerPixel >= 0)
        m_Screen.frontBytesPerPixel = frontBytesPerPixel;
    if (depthBytesPerPixel >= 0)
        m_Screen.depthBytesPerPixel = depthBytesPerPixel;
    if (antialiasing >= 0)
        m_Screen.antialiasing = antialiasing;
    uint32_t samples = (uint32_t)(m_Screen.antialiasing > 1 ? m_Screen.antialiasing : 1);
    // 32-bit arithmetic with wrap-around, as the stored field is 32-bit.
    m_Screen.screenBytes = (uint32_t)width * (uint32_t)height *
                           ((uint32_t)m_Screen.frontBytesPerPixel +
                            samples * ((uint32_t)m_Screen.backBytesPerPixel + (uint32_t)m_Screen.depthBytesPerPixel));
}

void GfxDeviceStats::ClearAll()
{
    std::memset(&m_Targets, 0, sizeof(m_Targets));
    std::memset(&m_Draws, 0, sizeof(m_Draws));
    std::memset(&m_Memory, 0, sizeof(m_Memory));
    std::memset(m_Spare, 0, sizeof(m_Spare));
}

void GfxDeviceStats::ClearMemoryPart()
{
    std::memset(&m_Memory, 0, sizeof(m_Memory));
    m_MainThreadFrameTime = 0.0f;
}

void GfxDeviceStats::BeginFrame()
{
    m_Recording = true;
    m_FrameStartTime = GetMonotonicSeconds();
}

void GfxDeviceStats::EndFrame()
{
    m_Recording = false;
    double elapsed = GetMonotonicSeconds() - m_FrameStartTime;
    m_MainThreadFrameTime = (float)(elapsed + (double)m_MainThreadFrameTime);
}

void GfxDeviceStats::EndRenderThreadFrame()
{
    m_Recording = false;
    double elapsed = GetMonotonicSeconds() - m_FrameStartTime;
    m_RenderThreadFrameTime = (float)(elapsed + (double)m_RenderThreadFrameTime);
}

void GfxDeviceStats::CopyStatePart(GfxDeviceStats& destination, const GfxDeviceStats& source)
{
    destination.m_Targets = source.m_Targets;
    destination.m_Draws = source.m_Draws;
    std::memcpy(destination.m_Spare, source.m_Spare, sizeof(m_Spare));
    destination.m_RenderThreadFrameTime = source.m_RenderThreadFrameTime;
}

void GfxDeviceStats::CopyMemoryPart(GfxDeviceStats& destination, const GfxDeviceStats& source)
{
    destination.m_Memory = source.m_Memory;
    destination.m_MainThreadFrameTime = source.m_MainThreadFrameTime;
}

void GfxDeviceStats::AddDrawRange(int topology, int indexOrVertexCount, int vertexCount, int instanceCount)
{
    uint32_t instances = (uint32_t)(instanceCount > 1 ? instanceCount : 1);
    uint32_t primitives = GetPrimitiveCount(topology, indexOrVertexCount) * instances;
    m_Draws.ranges += 1;
    m_Draws.primitives += primitives;
    m_Draws.primitivesTotal += primitives;
    m_Draws.vertices += (uint32_t)(vertexCount > 0 ? vertexCount : 0) * instances;
}

void GfxDeviceStats::AddBufferUpload(bool indexBuffer, uint64_t bytes)
{
    if (indexBuffer)
    {
        m_Targets.indexBufferUploads += 1;
        m_Targets.indexBufferUploadBytes += (uint32_t)bytes;
    }
    else
    {
        m_Targets.vertexBufferUploads += 1;
        m_Targets.vertexBufferUploadBytes += (uint32_t)bytes;
    }
}

uint32_t GetPrimitiveCount(int topology, int count)
{
    if (count <= 0)
        return 0;
    switch (topology)
    {
        case kPrimitiveTriangles: return (uint32_t)count / 3;
        case kPrimitiveTriangleStrip: return count >= 2 ? (uint32_t)(count - 2) : 0;
        case kPrimitiveQuads: return (uint32_t)count / 4 * 2;
        case kPrimitiveLines: return (uint32_t)count / 2;
        case kPrimitiveLineStrip: return (uint32_t)(count - 1);
        case kPrimitivePoints: return (uint32_t)count;
        default: return 0;
    }
}
