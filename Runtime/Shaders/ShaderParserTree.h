#pragma once

// The parse tree of a Tintwork shader text: the shader with its properties,
// subshaders and passes, each normal pass holding a full copy of the render
// state that was current when it was read, its texture stages and up to five
// programs (lists of subprogram variants). Also the render-state record with
// its defaults and the two stack operations the parser builds on it.
//
// Main thread. Everything is allocated under the memory label Shader.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Shaders/PassState.h"
#include "Runtime/Shaders/ShaderMemory.h"

#include <cstdint>
#include <map>

namespace Tintwork
{
struct ParsedSubProgram;

typedef std::map<int32_t, int32_t, std::less<int32_t>, ShaderStlAllocator<std::pair<const int32_t, int32_t>>>
    ParserTagMap;

// A colour of four values and a whole-colour property handle (-1 none).
struct ParserColor
{
    StateValue r, g, b, a;
    int32_t propertyHandle;
};

enum { kParserChannelTargetCount = 28 };

struct ParserChannelBindings
{
    ParserChannelBindings();
    int32_t sourceMap[kParserChannelTargetCount];  // -1: no binding
    uint32_t targetMask;
    uint32_t sourceMask;
};

// One render-state record (the parser's state stack holds these).
struct ParserState
{
    // Every field at its root default, except that the fog values carry no
    // property (InitRootShaderState adds them).
    ParserState();

    ShaderString name;
    StateValue zTest;
    StateValue zWrite;
    int32_t alphaTestFunc;
    StateValue alphaTestRef;
    StateValue shininess;
    StateValue cull;
    StateValue offsetFactor;
    StateValue offsetUnits;
    uint8_t lighting;
    StateValue alphaToMask;
    StateValue blendSrc, blendDst, blendSrcAlpha, blendDstAlpha;
    StateValue blendOpColor, blendOpAlpha;
    StateValue colorMask;
    ParserColor color;
    ParserColor diffuse;
    ParserColor ambient;
    ParserColor specular;
    ParserColor emission;
    uint8_t separateSpecular;
    StateValue stencilPass, stencilFail, stencilZFail, stencilComp;
    StateValue stencilPassFront, stencilFailFront, stencilZFailFront, stencilCompFront;
    StateValue stencilPassBack, stencilFailBack, stencilZFailBack, stencilCompBack;
    StateValue stencilReadMask;
    StateValue stencilWriteMask;
    StateValue stencilRef;
    StateValue fogStart;
    StateValue fogEnd;
    StateValue fogDensity;
    ParserColor fogColor;
    int32_t fogMode;
    int32_t gpuProgramID;
    int32_t colorMaterial;
    ParserChannelBindings channelBindings;
    ParserTagMap tags;
    int32_t lod;
};
typedef ParserState ParserShaderState;

// Applies the root defaults, the fog property handles ("quarn_FogStart",
// "quarn_FogEnd", "quarn_FogDensity", "quarn_FogColor") included.
void InitRootShaderState(ParserShaderState& state);

// Pushes a new record equal to the top of the global stack (which must not
// be empty) and returns it.
ParserShaderState* PushShaderStateCopy();
// Pops the top record and destroys it.
void PopAndFreeShaderState();

enum PropertyType : int32_t
{
    kPropertyColor = 0,
    kPropertyVector = 1,
    kPropertyFloat = 2,
    kPropertyRange = 3,
    kPropertyTexture = 4,
};

enum PropertyFlags : uint32_t
{
    kPropertyHideInInspector = 1u << 0,
    kPropertyPerRendererData = 1u << 1,
    kPropertyNoScaleOffset = 1u << 2,
    kPropertyNormal = 1u << 3,
    kPropertyHDR = 1u << 4,
    kPropertyGamma = 1u << 5,
};

struct ParserProperty
{
    ShaderString name;
    ShaderString description;
    dynamic_array<ShaderString> attributes{kMemShader};
    int32_t type = kPropertyFloat;
    uint32_t flags = 0;
    float defaultValue[4] = {0, 0, 0, 0};
    ShaderString defaultTexture;
    int32_t textureDimension = 6;
};

enum ParserPassType : int32_t
{
    kParserPassNormal = 0,
    kParserPassUse = 1,
    kParserPassGrab = 2,
};

class ParserBasePass
{
public:
    explicit ParserBasePass(int32_t passType) : type(passType) {}
    virtual ~ParserBasePass() {}
    ParserBasePass(const ParserBasePass&) = delete;
    ParserBasePass& operator=(const ParserBasePass&) = delete;

    int32_t type;
};

class ParserUsePass : public ParserBasePass
{
public:
    ParserUsePass() : ParserBasePass(kParserPassUse) {}
    ShaderString passName;
};

class ParserGrabPass : public ParserBasePass
{
public:
    ParserGrabPass() : ParserBasePass(kParserPassGrab) {}
    ShaderString name;
    ShaderString textureName;
    ParserTagMap tags;
};

struct ParserTextureStage
{
    ParserTextureStage();
    int32_t textureProperty;
    uint32_t colorCombiner;
    uint32_t alphaCombiner;
    ParserColor constantColor;
    uint8_t hasConstantColor;
    uint8_t usesLightmapMatrix;
};

// The kept subprograms of one program, in order (owned).
typedef dynamic_array<ParsedSubProgram*> ParserProgram;
void DestroyParserProgram(ParserProgram* program);

enum { kParserProgramSlotCount = 6 };

class ParserPass : public ParserBasePass
{
public:
    ParserPass() : ParserBasePass(kParserPassNormal) {}
    ~ParserPass() override;

    ParserShaderState state;
    dynamic_array<ParserTextureStage> textureStages{kMemShader};
    // Indexed by stage: 1 vertex, 2 fragment, 3 geometry, 4 hull, 5 domain.
    ParserProgram* programs[kParserProgramSlotCount] = {};
};

struct ParserSubShader
{
    ParserSubShader() = default;
    ~ParserSubShader();
    ParserSubShader(const ParserSubShader&) = delete;
    ParserSubShader& operator=(const ParserSubShader&) = delete;

    dynamic_array<ParserBasePass*> passes{kMemShader};
    ParserTagMap tags;
    int32_t lod = 0;
};

struct ParserShader
{
    ParserShader() = default;
    ~ParserShader();
    ParserShader(const ParserShader&) = delete;
    ParserShader& operator=(const ParserShader&) = delete;

    dynamic_array<ParserProperty> properties{kMemShader};
    dynamic_array<ParserSubShader*> subShaders{kMemShader};
    ShaderString name;
    ShaderString customEditor;
    ShaderString fallback;
    dynamic_array<std::pair<ShaderString, ShaderString>> dependencies{kMemShader};
    uint8_t fallbackOff = 0;
};

void DestroyParserShader(ParserShader* shader);
}  // namespace Tintwork
