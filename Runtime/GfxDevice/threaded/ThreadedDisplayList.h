#pragma once

// ThreadedDisplayList: a recorded run of render commands (the recording
// stream of a GfxDeviceClient, ending with the end-of-list command) that is
// played many times at the cost of one call command. Shader values whose
// source changes between calls (the global sheet, the device's built-in
// values, defaults) are not frozen in the bytes: each is a patch, and every
// call sends their current values, which the player writes over the
// recorded ones before the list plays.
//
// A call while the client serializes writes the call command (10116), the
// list's address and at most five units of patch values (scalars, vectors,
// matrices, texture bindings, buffer values; a unit only for a kind with
// patches); the render thread applies them and plays the bytes. A call
// while the client does not serialize refreshes the bytes in place and
// plays them at once on the calling thread through the worker.
//
// References: the creator holds one. A call written into the main stream
// adds one that travels with the command and is given back at the list's
// end; a call recorded into another list adds one that the outer list
// holds until it is destroyed, and the player takes a playback reference
// around every call it reads from a list's bytes. So releasing a list right
// after calling it is safe, and an inner list lives as long as a list that
// can call it. A call recorded into another list also makes the inner
// list's patches patches of the outer list, so each outer call sends the
// inner list's current values.
//
// Allocated under the memory label GfxDevice; the client's thread calls
// Replay, the render thread (or the calling thread unthreaded) reads the
// patches and the bytes, one playback after another.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"

#include <cstdint>

class BuiltinShaderParamValues;
class GfxDeviceClient;
class RenderCommandWriter;
class ShaderPropertySheet;
struct RecordingContext;

// The size of one value of each patch kind: a float, a vector, a matrix, a
// texture binding, a buffer value.
extern const uint32_t kParamPatchValueSize[kParamPatchKindCount];

// The values of one patch, `kParamPatchValueSize[kind]` bytes per value
// (count values; one for textures and buffers), from the sheet (may be
// null) and the built-in values:
// - built-in names (tagged, not -1) read the built-in values: a float the x
//   of the built-in vector (the rest of its count 0), vectors and matrices
//   `count` consecutive ones, a texture its slot;
// - otherwise a float, vector or matrix is the property at that position of
//   its section (a negative index: found by name), at most its array size
//   copied; what is missing is 0 for floats and vectors and the identity
//   for matrices;
// - a texture at a non-negative index is the texture value at that offset of
//   the sheet's values; a negative index gives an all-zero binding;
// - a buffer is the property at that position of the buffer section (a
//   negative index: by name); not found, 0.
// A texture binding is {first value, second value, texture ID}, where a
// texture ID of 0 becomes the default texture of the value's dimension.
void ComputeParamPatchValues(ParamPatchKind kind, const ParamPatch& patch, const ShaderPropertySheet* sheet,
                             const BuiltinShaderParamValues& builtins, uint8_t* destination);

class ThreadedDisplayList final : public PlayableDisplayList
{
public:
    // A copy of `size` recorded bytes and the context's patches, stage
    // flags and stencil bits; takes over the references the context holds
    // to the lists it called. Reference count 1.
    ThreadedDisplayList(GfxDeviceClient& client, const void* bytes, int32_t size, RecordingContext& context);
    // Gives back the references to the lists it calls.
    ~ThreadedDisplayList() override;

    // Plays the list with the values of `sheet` (may be null) and the
    // client's built-in values; then the client's current context takes
    // the stage flags the recording set (when it set shaders) and the
    // recording's extra stencil reference bits.
    void Replay(const ShaderPropertySheet* sheet);

    const void* GetCommandData() const override { return m_Bytes.data(); }
    int32_t GetCommandSize() const override { return (int32_t)m_Bytes.size(); }
    bool ReadPatchValues(RenderCommandReader& reader) override;

    const ParamPatchLists& GetPatches() const { return m_Patches; }
    // The byte sizes of the five patch units a call carries (0 for a kind
    // without patches).
    void GetPatchUnitSizes(uint32_t outSizes[kParamPatchKindCount]) const override;
    int GetCalledListCount() const { return (int)m_CalledLists.size(); }
    bool SetsShaders() const { return m_ShadersSet; }

private:
    // The call command with the current values; while `recording` is not
    // null each value becomes a patch of the list being recorded.
    void WriteCall(RenderCommandWriter& writer, const ShaderPropertySheet* sheet, RecordingContext* recording);

    GfxDeviceClient& m_Client;
    dynamic_array<uint8_t> m_Bytes{kMemDynamicArray};
    ParamPatchLists m_Patches;
    dynamic_array<ThreadedDisplayList*> m_CalledLists{kMemGfxDevice};
    bool m_ShadersSet = false;
    bool m_StageFlags[6] = {};
    int32_t m_ExtraStencilRefBits = 0;
};
