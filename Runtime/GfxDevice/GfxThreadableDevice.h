#pragma once

// GfxThreadableDevice: the base of the real back-end devices (OpenGL ES and
// Metal), a GfxDevice that can run behind the threaded client. It adds the
// operations only real devices have, after the device interface:
//
//   SetDrivenByRenderThread (driven): told false when the client is created
//     and true when the render thread starts; the back ends keep nothing.
//   ApplyGpuProgram (programs, parameters, values): applies the programs a
//     pass made current with their prepared values. Each argument holds six
//     entries indexed by program kind (0 none, 1 vertex, 2 fragment, 3
//     geometry, 4 hull, 5 domain); a null program, parameter list or value
//     stream means the stage has none. The value streams are those
//     WritePreparedValues writes for the same parameter lists
//     (GpuProgramParameters.h).
//
// A threadable device sets the base's prepared-parameters flag
// (GfxDevice::AppliesPreparedParameters): shader passes then prepare each
// stage's values themselves and hand them to ApplyGpuProgram instead of
// calling SetShadersMainThread.

#include "Runtime/GfxDevice/GfxDevice.h"

class GfxThreadableDevice : public GfxDevice
{
public:
    enum { kProgramKindCount = 6 };

    GfxThreadableDevice() { SetAppliesPreparedParameters(true); }

    virtual void SetDrivenByRenderThread(bool driven) {}
    virtual void ApplyGpuProgram(GpuProgram* const* programs, const GpuProgramParameters* const* parameters,
                                 const uint8_t* const* values) = 0;
};
