#pragma once

// Small draw utilities every render loop uses on the nodes of a
// RenderNodeQueue: the node's world matrix on the device, the subshader a
// replacement shader picks, the lightmap keywords and textures of a node and
// the lightmap HDR decode values, and the soft-vegetation quality switch.
// The checked texture assignment (SetTexturePropertyChecked) lives with the
// property sheets (ShaderPropertySheet.h). Main thread.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector4.h"

class GfxDevice;
class SharedLightmapSettingsData;
class BuiltinShaderParamValues;
struct RenderNode;
struct ShaderPassContext;
namespace Tintwork
{
class RuntimeShader;
}

// GfxDevice::SetModelMatrixAndFlags with the node's world matrix and the
// transform type (bit 2 mirrors the winding).
void SetDeviceWorldMatrix(GfxDevice& device, const RenderNode& node, uint32_t transformType);

// The tag values shaders give a replacement tag, remembered for one render
// (tag value -1: the shader has no value for the tag).
class ReplacementTagCache
{
public:
    ReplacementTagCache();
    // False when the shader is not remembered.
    bool Find(const Tintwork::RuntimeShader* shader, int32_t& outValue) const;
    void Insert(const Tintwork::RuntimeShader* shader, int32_t value);

private:
    struct Entry
    {
        const Tintwork::RuntimeShader* shader;
        int32_t value;
    };
    dynamic_array<Entry> m_Entries;
};

enum { kNoReplacementTagValue = -2 };

// Without a replacement shader: the shader's chosen subshader. A negative
// tag: 0. Otherwise the first subshader of the replacement whose value for
// the tag equals the shader's (valueIndex, or the shader's own value when
// kNoReplacementTagValue); -1 when the shader has no value or no subshader
// matches.
int GetReplacementSubShaderIndex(const Tintwork::RuntimeShader& shader, const Tintwork::RuntimeShader* replacement,
                                 int32_t tag, int32_t valueIndex);
// The same through a cache of the shaders' tag values (may be null).
int GetSubShaderIndexForReplacement(const Tintwork::RuntimeShader& shader, const Tintwork::RuntimeShader* replacement,
                                    int32_t tag, ReplacementTagCache* cache);

// The lightmap keywords of a node with static lightmap s and dynamic
// lightmap d (0xFFFE and above: none), and the device's built-in lightmap
// textures: "quarn_Lightmap" / "quarn_LightmapInd" from lightmap s,
// "quarn_DynamicLightmap" (and "quarn_DynamicDirectionality" when the
// lightmaps mode is not 0, "quarn_DynamicNormal" when it is 2) from dynamic
// lightmap d; a lightmap past the lists gives texture 0. Exactly one
// keyword of each on/off pair ends on. Null data reads as mode 1, legacy
// mode 1 and no lightmaps.
void SetupLightmapKeywordsAndTextures(const SharedLightmapSettingsData* data, uint32_t staticIndex,
                                      uint32_t dynamicIndex, ShaderPassContext& state,
                                      BuiltinShaderParamValues& builtins);
// "quarn_Lightmap_HDR" and "quarn_DynamicLightmap_HDR" of the state's
// property sheet.
void SetLightmapHDRDecodeValues(const Vector4f& staticDecode, const Vector4f& dynamicDecode, ShaderPassContext& state);

// The current quality level's softVegetation (false without quality
// settings).
bool GetSoftVegetationQuality();
