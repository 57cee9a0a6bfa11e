#pragma once

// Base of compiled GPU programs; the back ends derive their program classes
// from it, allocate them under the memory label GfxDevice and free them
// through GfxDevice::FreeGpuProgram.

#include <cstdint>

class GpuProgram
{
public:
    GpuProgram() {}
    virtual ~GpuProgram() {}

    GpuProgram(const GpuProgram&) = delete;
    GpuProgram& operator=(const GpuProgram&) = delete;

    virtual bool IsSupported() const { return !m_NotSupported; }

    // The implementation kind: -1 in the base; the OpenGL ES program sets 6.
    int32_t GetImplementationKind() const { return m_ImplementationKind; }

protected:
    int32_t m_ImplementationKind = -1;
    bool m_NotSupported = false;
    bool m_SecondFlag = false;
    int32_t m_Value = 1;  // the Metal program sets 2
};
