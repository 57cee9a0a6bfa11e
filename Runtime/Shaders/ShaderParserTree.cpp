/*
 * Fills in the default values of the parse tree's records and frees the tree from the top down. A
 * root state starts from literal defaults and then has its fog values tied to named properties;
 * nested states are heap copies of the stack's top record, freed again on pop. Deleting a shader
 * deletes its subshaders, which delete their passes, which free their programs and the subprograms
 * listed in them, so one call to DestroyParserShader releases the whole tree.
 */
#include "Runtime/Shaders/ShaderParserTree.h"

#include "Runtime/Shaders/BinarySubProgram.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderErrors.h"

namespace Tintwork
{
namespace
{
// A handle of -1 marks the value as a plain number with no property behind it.
StateValue Literal(float value)
{
    return StateValue{value, -1};
}

ParserColor MakeColor(float r, float g, float b, float a)
{
    return ParserColor{Literal(r), Literal(g), Literal(b), Literal(a), -1};
}

int32_t PropertyHandle(const char* name)
{
    FastPropertyName property;
    property.SetName(name);
    return property.index;
}
}  // namespace

ParserChannelBindings::ParserChannelBindings() : targetMask(0), sourceMask(0)
{
    for (int i = 0; i < kParserChannelTargetCount; ++i)
        sourceMap[i] = -1;
}

ParserState::ParserState()
    : zTest(Literal(4)), zWrite(Literal(1)), alphaTestFunc(0), alphaTestRef(Literal(0)), shininess(Literal(0)),
      cull(Literal(2)), offsetFactor(Literal(0)), offsetUnits(Literal(0)), lighting(0), alphaToMask(Literal(0)),
      blendSrc(Literal(1)), blendDst(Literal(0)), blendSrcAlpha(Literal(1)), blendDstAlpha(Literal(0)),
      blendOpColor(Literal(0)), blendOpAlpha(Literal(0)), colorMask(Literal(15)), color(MakeColor(0, 0, 0, 1.1f)),
      diffuse(MakeColor(0, 0, 0, 1)), ambient(MakeColor(0, 0, 0, 1)), specular(MakeColor(0, 0, 0, 1)),
      emission(MakeColor(0, 0, 0, 1)), separateSpecular(0), stencilPass(Literal(0)), stencilFail(Literal(0)),
      stencilZFail(Literal(0)), stencilComp(Literal(8)), stencilPassFront(Literal(0)), stencilFailFront(Literal(0)),
      stencilZFailFront(Literal(0)), stencilCompFront(Literal(8)), stencilPassBack(Literal(0)),
      stencilFailBack(Literal(0)), stencilZFailBack(Literal(0)), stencilCompBack(Literal(8)),
      stencilReadMask(Literal(255)), stencilWriteMask(Literal(255)), stencilRef(Literal(0)), fogStart(Literal(0)),
      fogEnd(Literal(0)), fogDensity(Literal(0)), fogColor(MakeColor(0, 0, 0, 0)), fogMode(-1), gpuProgramID(-1),
      colorMaterial(0), lod(0)
{
}

void InitRootShaderState(ParserShaderState& state)
{
    // Assigning a fresh record also drops the old name, tags and channel bindings. It has to come
    // first, as it would wipe the fog handles set below.
    state = ParserShaderState();
    state.fogStart = StateValue{0.0f, PropertyHandle("quarn_FogStart")};
    state.fogEnd = StateValue{0.0f, PropertyHandle("quarn_FogEnd")};
    state.fogDensity = StateValue{0.0f, PropertyHandle("quarn_FogDensity")};
    // Only the whole-colour handle is set; the four components stay literal zeros with handle -1.
    state.fogColor.propertyHandle = PropertyHandle("quarn_FogColor");
}

ParserShaderState* PushShaderStateCopy()
{
    ParserStateStack* stack = GetParserStateStack();
    // The top record is dereferenced before the push, and the copy is separate, so changes to it
    // leave the enclosing record as it was.
    ParserShaderState* copy = QUARN_NEW(ParserShaderState, kMemShader)(*stack->Top());
    stack->Push(copy);
    return copy;
}

void PopAndFreeShaderState()
{
    // The pointer handed out by PushShaderStateCopy dies here, so whatever must outlive the pop
    // has to be copied out first, as into the by-value state of a ParserPass.
    ParserShaderState* state = GetParserStateStack()->Pop();
    if (state != nullptr)
        QUARN_DELETE(state, kMemShader);
}

ParserTextureStage::ParserTextureStage()
    : textureProperty(-1), colorCombiner(0x01010000u), alphaCombiner(0x01050004u),
      constantColor(MakeColor(0, 0, 0, 0)), hasConstantColor(0), usesLightmapMatrix(0)
{
    constantColor.r.propertyHandle = -1;
}

void DestroyParserProgram(ParserProgram* program)
{
    if (program == nullptr)
        return;
    // The list stores bare pointers, so its entries are destroyed before the list itself.
    for (ParsedSubProgram* subProgram : *program)
        DestroyParsedSubProgram(subProgram);
    QUARN_DELETE(program, kMemShader);
}

ParserPass::~ParserPass()
{
    // Unused slots are null, which DestroyParserProgram accepts.
    for (ParserProgram*& program : programs)
    {
        DestroyParserProgram(program);
        program = nullptr;
    }
}

ParserSubShader::~ParserSubShader()
{
    // Passes are deleted through the base pointer; the virtual destructor of ParserBasePass is
    // what makes a normal pass free its programs.
    for (ParserBasePass* pass : passes)
        QUARN_DELETE(pass, kMemShader);
}

ParserShader::~ParserShader()
{
    for (ParserSubShader* subShader : subShaders)
        QUARN_DELETE(subShader, kMemShader);
}

void DestroyParserShader(ParserShader* shader)
{
    if (shader != nullptr)
        QUARN_DELETE(shader, kMemShader);
}
}  // namespace Tintwork
