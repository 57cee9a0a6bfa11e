// Kept apart from BuiltinTextures.cpp: the shader property sheet header and
// the texture headers each name the texture dimensions.
#include "Runtime/Textures/BuiltinTextures.h"

#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

void SetBuiltinShaderTextureSlots(const GfxTextureId ids[20], const int dimensions[20])
{
    BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
    for (int slot = 0; slot < 20; ++slot)
    {
        SetTexturePropertyChecked(values.GetWritableTextureParam(static_cast<BuiltinTextureParam>(slot)), ids[slot],
                                  dimensions[slot],
                                  FastPropertyName(static_cast<int32_t>(FastPropertyName::kBuiltinTextureBits | slot)));
    }
}
