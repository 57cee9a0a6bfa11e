#pragma once

// The fixed-function render state of a pass (blending, depth, culling and
// bias, stencil) as 27 values, each a literal or a reference to a shader
// property, so that materials and global properties can drive it; the
// pass's stage programs; and the device state objects built from the
// values.
//
// The device works with immutable state objects, so a pass keeps a few sets
// of them keyed by a hash of the property values its state reads
// (ComputeStateKey). A pass whose state reads a property the shader does not
// declare as a float cannot know the values in advance: its state objects
// are built at every bind (the device returns the same object for the same
// description, so that stays cheap).
//
// Values are read as floats (material sheet, then global sheet, then the
// device's built-in values; 0 when none holds the name), clamped to their
// range as floats and only then made integers, truncated towards zero (NaN
// counts as 0).
//
// Sets are appended on the main thread (parser, material updates) and read
// while rendering on the same thread. The pass's failed keyword list has a
// readers-writer spin lock of its own. Allocations under the memory label
// Shader.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ReadWriteSpinLock.h"
#include "Runtime/Shaders/ShaderKeywords.h"

#include <cstdint>

class GfxDevice;
class ShaderPropertySheet;
struct ShaderPassContext;

namespace Tintwork
{
class Program;
class SubProgram;

// A literal (handle -1) or a property reference.
struct StateValue
{
    float value;
    int32_t propertyHandle;
};

// The 27 state values in order.
enum PassStateValueIndex
{
    kStateBlendSrc = 0,          // clamp 0-10
    kStateBlendDst = 1,
    kStateBlendSrcAlpha = 2,
    kStateBlendDstAlpha = 3,
    kStateBlendOp = 4,           // clamp 0-35
    kStateBlendOpAlpha = 5,
    kStateColorMask = 6,         // clamp 0-15
    kStateAlphaToMask = 7,       // non-zero: on
    kStateZWrite = 8,            // non-zero: on
    kStateZTest = 9,             // clamp 0-8
    kStateCull = 10,             // clamp 0-2: off, front, back
    kStateDepthBias = 11,        // integer
    kStateSlopeDepthBias = 12,   // float
    kStateStencilReadMask = 13,  // low 8 bits
    kStateStencilWriteMask = 14,
    // Groups of four: compare (clamp 0-8), pass, fail, depth-fail (0-7).
    kStateStencilBoth = 15,
    kStateStencilFront = 19,
    kStateStencilBack = 23,
    kPassStateValueCount = 27,
};

struct StateObjectSet
{
    int32_t key;
    const DeviceBlendState* blend;
    const DeviceDepthState* depth;
    const DeviceRasterState* raster;
    const DeviceStencilState* stencil;
};

// The four descriptions of a state.
struct PassStateDescriptions
{
    GfxBlendStateDesc blend;
    GfxDepthStateDesc depth;
    GfxRasterStateDesc raster;
    GfxStencilStateDesc stencil;
};

class PassState
{
public:
    // The start values: everything 0 but the stencil masks (255) and the
    // three stencil compare functions (8); stencil reference 0; no programs.
    PassState();
    // Releases the stage programs.
    ~PassState();

    PassState(const PassState&) = delete;
    PassState& operator=(const PassState&) = delete;

    StateValue values[kPassStateValueCount];
    StateValue stencilRef;

    void SetLiteral(int index, float value) { values[index] = StateValue{value, -1}; }
    void SetProperty(int index, FastPropertyName name) { values[index] = StateValue{0.0f, name.index}; }

    // Rebuilds the list of (non-built-in) properties the values refer to and
    // the dynamic flag (some referenced property is not a float of the
    // shader's defaults), adding new handles to the shader's list too.
    void CollectReferencedProperties(const ShaderPropertySheet* shaderDefaults,
                                     dynamic_array<FastPropertyName>& shaderStateProperties);
    const dynamic_array<FastPropertyName>& GetReferencedProperties() const { return m_ReferencedProperties; }
    bool HasDynamicState() const { return m_DynamicState; }

    // The descriptions of the current values.
    void BuildDescriptions(const ShaderPropertySheet* material, const ShaderPropertySheet* global,
                           PassStateDescriptions& out) const;
    // The device's four objects for the current values.
    void BuildStateObjects(GfxDevice& device, const ShaderPropertySheet* material, const ShaderPropertySheet* global,
                           StateObjectSet& out) const;
    // False when a set with the key exists; else appends one built on the
    // global device and answers true.
    bool EnsureStateObjects(int32_t key, const ShaderPropertySheet* material, const ShaderPropertySheet* global);
    int GetStateObjectSetCount() const { return (int)m_Sets.size(); }
    const StateObjectSet& GetStateObjectSet(int index) const { return m_Sets[index]; }

    // Binds blend, depth and raster state, then the stencil state with the
    // reference (when the context's stencil flag is set) or only the
    // reference (SetExtraStencilRefBits). The set: built now for a dynamic
    // state, else the one with the key, else the first.
    void BindStates(GfxDevice& device, const ShaderPassContext& context, const ShaderPropertySheet* material,
                    int32_t key);

    // --- Stage programs ---

    // Stores a program for a stage (a ProgramKind): null is ignored; a
    // program without usable variants is not stored and marks the pass;
    // otherwise the program's failed masks join the pass's list, the program
    // gains a reference and its shadow flag is refreshed.
    void SetStageProgram(int stage, Program* program);
    Program* GetStageProgram(int stage) const;
    bool HasUnusableProgram() const { return m_UnusableProgram; }
    // When some stage program holds a variant whose mask is in the pass's
    // failed list, every stage program removes those variants; a program
    // left without variants marks the pass.
    void RemoveFailedVariants();
    void CopyFailedMasks(dynamic_array<ShaderKeywordMask>& out) const;

    // How a selection ended.
    enum SelectionOutcome : int32_t
    {
        kSelectionFine = 0,
        // Variants the device cannot run were met: draw with the error
        // shader; the shader goes to the pass clean-up.
        kSelectionErrorShaderAfterFailure = 1,
        // A fragment program of the OpenGL ES kind without a vertex program:
        // draw with the error shader; the shader is to be replaced.
        kSelectionErrorShader = 2,
    };
    struct Selection
    {
        SelectionOutcome outcome;
        int retries;  // restarts made, at most kMaxSelectionRetries
    };
    enum { kMaxSelectionRetries = 10 };

    // Picks each stage program's variant for the context's keywords into
    // out (six entries, null where a stage has none). A variant that cannot
    // run makes every stage program record the requested and the chosen
    // keywords as failed and restarts the stages (at most ten times); the
    // failures then join the pass's list and, unless jobified rendering is
    // on (which logs a warning instead), the failed variants are removed and
    // the stages asked once more. Such a selection ends on the error shader.
    Selection SelectSubPrograms(const ShaderPassContext& context, SubProgram** out);

private:
    dynamic_array<StateObjectSet> m_Sets;
    Program* m_Programs[6];
    dynamic_array<FastPropertyName> m_ReferencedProperties;
    dynamic_array<ShaderKeywordMask> m_FailedMasks;
    mutable ReadWriteSpinLock m_FailedLock;
    bool m_UnusableProgram;
    bool m_DynamicState;
};

// 0 when the shader's state-property list is empty; otherwise the
// MurmurHash2A (seed 0x9747B28C) of the bit patterns of the listed
// properties' float values, in list order.
uint32_t ComputeStateKey(const dynamic_array<FastPropertyName>& stateProperties, const ShaderPropertySheet* material,
                         const ShaderPropertySheet* global);

// The MurmurHash2A (seed 0x9747B28C) of: the pass's identity (8 bytes), the
// requested keywords (16 bytes), then for each stage program with a
// supported matching variant that variant's prepared values (material sheet,
// then the context's global sheet). Equal hashes: the two draws would set
// the same parameters.
uint32_t ComputePassParameterHash(const PassState& pass, const ShaderKeywordMask& requested,
                                  const ShaderPropertySheet* material, const ShaderPassContext& context);
}  // namespace Tintwork
