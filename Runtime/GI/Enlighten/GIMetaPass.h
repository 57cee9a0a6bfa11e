#pragma once

// The GI meta pass: a system's albedo and emission rendered through each of
// its renderers' materials' meta pass into a temporary target in the
// system's lightmap layout, read back, dilated into empty texels and reduced
// to the system's output size; and the hashes by which the GI runtime sees
// that a material changed. Main thread.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Core/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Utilities/Hash128.h"

class Material;

// One renderer of a system: its real-time lightmap scale and offset within
// the system (x scale, y scale, x offset, y offset) and a texture scale and
// offset (not read here).
struct GIMetaRendererRecord
{
    InstanceID renderer = kInstanceIDNone;
    Vector4f lightmapST{1.0f, 1.0f, 0.0f, 0.0f};
    Vector4f textureST{1.0f, 1.0f, 0.0f, 0.0f};
};

// The meta flags.
enum GIMetaFlags : uint32_t
{
    kGIMetaAlbedo = 1,
    // In emission mode: materials with lightmap flag 1 set and 4 clear.
    kGIMetaBakedEmission = 2,
    // In emission mode: materials with lightmap flag 2 set and 4 clear.
    kGIMetaRealtimeEmission = 4,
    // The vertex control selects x (else y).
    kGIMetaVertexControlX = 8,
};

enum GIMetaMode
{
    kGIMetaModeAlbedo = 0,
    kGIMetaModeEmission = 1,
};

// Renders the system's albedo (mode 0) or emission (mode 1) at width x
// height into destination (RGBA bytes): with the post-process flag dilated
// `dilationPasses` times and downsampled `downsampleSteps` times (the
// destination then holds the reduced size), otherwise copied as rendered.
// The texel identifiers, when given, hold one per rendered texel. Albedo
// needs a graphics device ("Error: Global Illumination requires a graphics
// device to render albedo."); false when no target could be had.
bool RenderSystemAlbedo(int width, int height, const GIMetaRendererRecord* records, size_t count, uint8_t* destination,
                        int downsampleSteps, int dilationPasses, uint32_t flags, bool postProcess,
                        const uint32_t* texelIds);
bool RenderSystemEmission(int width, int height, const GIMetaRendererRecord* records, size_t count, uint8_t* destination,
                          int downsampleSteps, int dilationPasses, uint32_t flags, bool postProcess,
                          const uint32_t* texelIds);
// One image rendered and read back (RGBA bytes, width x height).
bool RenderMetaPassImage(int mode, int width, int height, const GIMetaRendererRecord* records, size_t count,
                         uint32_t flags, std::vector<uint8_t>& image);
// Draws every record once with its materials' meta passes (the global meta
// properties written first).
void DrawMetaPass(uint32_t flags, const GIMetaRendererRecord* records, size_t count, int mode);
// The meta properties' values as DrawMetaPass writes them.
Vector4f GetMetaVertexControl(uint32_t flags);
Vector4f GetMetaFragmentControl(uint32_t flags, int mode);
float GetMetaOneOverOutputBoost();

// Dilation (an empty texel, alpha 0, takes the alpha-weighted average of
// its 3 x 3 neighbourhood; with identifiers only of the neighbours that
// share its identifier), then 2 x 2 box downsampling; the final image goes
// to destination.
void PostProcessGIImage(const uint8_t* image, int width, int height, int downsampleSteps, int dilationPasses,
                        uint8_t* destination, const uint32_t* texelIds);
// Read-back texels (A, R, G, B) become (R, G, B, A).
void ReorderReadBackTexels(uint8_t* texels, size_t count);

// Kind 0: lightmap flag 1 set and 4 clear; kind 1: flag 2 set and 4 clear.
bool MaterialHasGIEmission(const Material& material, int kind);
// The hash of what the meta pass reads of a material: every texture's scale
// and offset (not the texture), float and colour by name, in a stable order,
// then the lightmap flags and the keywords.
Hash128 HashMaterialGIProperties(const Material& material);
