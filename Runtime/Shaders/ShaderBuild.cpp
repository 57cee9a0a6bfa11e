/*
 * Turns shader text into the runtime shader that is drawn with. ParseAndBuildShader parses the
 * text into a tree, and BuildRuntimeShader walks that tree down through subshaders, passes, stage
 * programs and program variants, converting each level into its runtime object. Variants come
 * either from the text or from an entry in the shader's program blob. A level that cannot be used
 * is reported to its caller as null and left out, so one bad variant does not end the build. The
 * dependency list and the error list are passed along the whole way, and the fallback is resolved
 * only after the shader's own subshaders are in place.
 */
#include "Runtime/Shaders/ShaderBuild.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Shaders/BinarySubProgram.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderParser.h"
#include "Runtime/Shaders/ShaderParserTree.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/SubProgramLayout.h"

#include <cstring>

namespace Tintwork
{
namespace
{
// Declared (not built-in) property handles lie below this.
const int32_t kFirstBuiltinHandle = 0x40000000;
// The shader-name part of a UsePass text is looked up from a buffer of this
// size; a longer part cannot be a shader name.
const size_t kUsePassShaderNameBuffer = 256;

// A state value is either a literal or a property reference, and handle -1 marks the literal. A
// literal 2 stays {2, -1}; a value bound to handle 7 becomes {0, 7}, dropping whatever number was
// parsed beside it.
StateValue ConvertValue(const StateValue& parsed)
{
    if (parsed.propertyHandle == -1)
        return StateValue{parsed.value, -1};
    return StateValue{0.0f, parsed.propertyHandle};
}

const char* MessageShaderName(Shader* shader)
{
    if (shader == nullptr)
        return "<unknown shader>";
    // While building, the name is the one the parser just read; the shader
    // object takes it over when the build is done.
    const ShaderString& current = GetCurrentShaderName();
    if (!current.empty())
        return current.c_str();
    return shader->GetName();
}

// A value bound to a property never matches, because its number is not known until drawing. The
// comparison is exact.
bool IsLiteral(const StateValue& value, float literal)
{
    return value.propertyHandle == -1 && value.value == literal;
}

// Tags already in the target under the same key are overwritten; its other tags stay.
void CopyTags(const ParserTagMap& from, ShaderTagMap& to)
{
    for (const auto& tag : from)
        to[tag.first] = tag.second;
}

// Fills the sheet with the declared defaults. Colors are marked as colors in every case, while
// floats, ranges and vectors are marked only when they carry the gamma flag. A property of another
// type is skipped.
void FillDefaultProperties(const ParserShader& parsed, ShaderPropertySheet& sheet)
{
    for (const ParserProperty& property : parsed.properties)
    {
        FastPropertyName name;
        name.SetName(property.name.c_str());
        const bool gamma = (property.flags & kPropertyGamma) != 0;
        const Vector4f value(property.defaultValue[0], property.defaultValue[1], property.defaultValue[2],
                             property.defaultValue[3]);
        switch (property.type)
        {
            case kPropertyFloat:
            case kPropertyRange:
                sheet.SetFloat(name, property.defaultValue[0], gamma ? kPropertySetColor : kPropertySetNone);
                break;
            case kPropertyTexture:
            {
                // The texture name points into the parsed property, so the descriptor is valid
                // only while the parse tree lives. A property without a default texture passes
                // null.
                ShaderTexturePropertyDesc desc;
                desc.dimension = property.textureDimension;
                desc.defaultTextureName = property.defaultTexture.empty() ? nullptr : property.defaultTexture.c_str();
                sheet.AddTexture(name, &desc);
                break;
            }
            case kPropertyColor:
                sheet.SetVector(name, value, kPropertySetColor);
                break;
            case kPropertyVector:
                sheet.SetVector(name, value, gamma ? kPropertySetColor : kPropertySetNone);
                break;
            default:
                break;
        }
    }
}

// Appends the passes a UsePass text names; false when it names none (the
// subshader is then dropped).
bool AppendUsedPasses(const ShaderString& text, SubShader& subShader, dynamic_array<InstanceID>& dependencies,
                      bool isBaked, ShaderErrors& errors)
{
    // The last slash separates the parts, since shader names contain slashes themselves:
    // "UI/Default/FORWARD" gives the shader "UI/Default" (10 characters) and the pass "FORWARD".
    // Text without a slash, or with its only slash in front, is reported as an error.
    const char* slash = std::strrchr(text.c_str(), '/');
    const size_t shaderPartLength = slash != nullptr ? (size_t)(slash - text.c_str()) : 0;
    if (slash == nullptr || shaderPartLength == 0 || shaderPartLength >= kUsePassShaderNameBuffer)
    {
        ShaderString message("UsePass: unable to separate shader/passname part in '");
        message += text;
        message += "'";
        errors.AddParserError(message.c_str(), -1, false, false);
        return false;
    }
    char shaderName[kUsePassShaderNameBuffer];
    // The length check above leaves room for the terminator: the longest accepted name is 255
    // characters.
    std::memcpy(shaderName, text.c_str(), shaderPartLength);
    shaderName[shaderPartLength] = '\0';

    // Passes are appended straight to the subshader, so the count taken here is what shows whether
    // anything was found. An unknown shader, one without a runtime shader and an unknown pass name
    // all end the same way: false, with no message from here.
    const int before = subShader.GetPassCount();
    Shader* target = FindShaderForParser(shaderName, dependencies, isBaked);
    if (target != nullptr)
    {
        const RuntimeShader* runtime = target->GetRuntimeShader();
        // Only the target's first subshader is searched; a pass found only in a later one counts
        // as missing.
        if (runtime != nullptr && runtime->GetSubShaderCount() > 0)
            FindPassesByName(runtime->GetSubShader(0)->passes, slash + 1, subShader.passes);
    }
    return subShader.GetPassCount() > before;
}
}  // namespace

// Returns null when the text has errors or when no subshader is left. outParsed is set in either
// case and is not freed here, so the caller has to deal with the tree even after a null result.
RuntimeShader* ParseAndBuildShader(const char* text, size_t length, dynamic_array<InstanceID>& dependencies,
                                   bool isBaked, ParserShader*& outParsed, ShaderErrors& errors, int32_t rendererKind,
                                   Shader* shader)
{
    errors.RemoveNonProgramErrors();
    outParsed = ParseShaderText(text != nullptr ? text : "", text != nullptr ? length : 0, rendererKind, errors);
    if (outParsed == nullptr || errors.HasErrors())
        return nullptr;

    // The build itself does not return null; failure shows as a runtime shader with zero
    // subshaders, counted after the fallback was applied.
    RuntimeShader* runtime = BuildRuntimeShader(*outParsed, dependencies, isBaked, errors, shader);
    if (runtime->GetSubShaderCount() > 0)
        return runtime;

    // A shader that switched its fallback off gets no warning here, though the result is still
    // null.
    if (!outParsed->fallbackOff)
    {
        const char* warning = shader != nullptr && !shader->IsPersistent()
                                  ? "Shader is not supported. Are you creating a fixed function shader using "
                                    "Material(string) constructor?"
                                  : "Shader is not supported on this GPU (none of subshaders/fallbacks are suitable)";
        errors.AddParserError(warning, -1, true, false);
    }
    QUARN_DELETE(runtime, kMemShader);
    return nullptr;
}

RuntimeShader* BuildRuntimeShader(const ParserShader& parsed, dynamic_array<InstanceID>& dependencies, bool isBaked,
                                  ShaderErrors& errors, Shader* shader)
{
    // Must happen before the subshaders are built, because UsePass lookups, the fallback and the
    // dependency check all work with this list. A baked shader keeps the list it came with.
    if (!isBaked)
        dependencies.clear();

    RuntimeShader* runtime = QUARN_NEW(RuntimeShader, kMemShader)();
    // A shader naming itself as fallback gets a message and no fallback name; the build goes on
    // with its own subshaders.
    if (!parsed.fallback.empty() && parsed.fallback == parsed.name)
    {
        ShaderString message("can't fallback to the same shader name '");
        message += parsed.name;
        message += "'";
        errors.AddParserError(message.c_str(), 0, true, false);
    }
    else
    {
        runtime->fallbackName = parsed.fallback;
    }
    runtime->customEditorName = parsed.customEditor;
    for (const auto& dependency : parsed.dependencies)
        runtime->dependencies.push_back(RuntimeShader::Dependency{dependency.first, dependency.second});

    ShaderPropertySheet* defaults = QUARN_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
    FillDefaultProperties(parsed, *defaults);
    runtime->SetDefaultProperties(defaults);

    for (const ParserSubShader* parsedSubShader : parsed.subShaders)
    {
        if (SubShader* subShader = BuildSubShader(*parsedSubShader, dependencies, isBaked, errors, shader))
            runtime->AddSubShader(subShader);
    }

    // Runs after the loop so that the shader's own subshaders come first, and before the caller
    // counts them.
    runtime->SetFallback(dependencies, isBaked);
    runtime->CheckDependencies(dependencies, isBaked);
    return runtime;
}

// Returns null only when a UsePass finds nothing, which gives up the whole subshader including
// passes already built. A normal pass that yields null is merely left out, so a subshader may end
// up with fewer passes than were parsed, or none.
SubShader* BuildSubShader(const ParserSubShader& parsed, dynamic_array<InstanceID>& dependencies, bool isBaked,
                          ShaderErrors& errors, Shader* shader)
{
    SubShader* subShader = QUARN_NEW(SubShader, kMemShader)();
    subShader->passes.reserve(parsed.passes.size());
    for (const ParserBasePass* parsedPass : parsed.passes)
    {
        switch (parsedPass->type)
        {
            case kParserPassNormal:
                if (Pass* pass = BuildPass(*static_cast<const ParserPass*>(parsedPass), shader))
                    subShader->AddPass(pass);
                break;
            case kParserPassUse:
                if (!AppendUsedPasses(static_cast<const ParserUsePass*>(parsedPass)->passName, *subShader,
                                      dependencies, isBaked, errors))
                {
                    QUARN_DELETE(subShader, kMemShader);
                    return nullptr;
                }
                break;
            case kParserPassGrab:
                subShader->AddPass(BuildGrabPass(*static_cast<const ParserGrabPass*>(parsedPass)));
                break;
            default:
                break;
        }
    }
    CopyTags(parsed.tags, subShader->tags);
    subShader->lod = parsed.lod;
    return subShader;
}

// Returns null for a pass tagged LightMode Deferred when the device has no deferred shading. The
// check comes before the allocation, so nothing has to be freed.
Pass* BuildPass(const ParserPass& parsed, Shader* shader)
{
    if (!GetGraphicsCapabilities().hasDeferredShading)
    {
        const auto lightMode = parsed.state.tags.find(GetShaderTagID("LightMode"));
        if (lightMode != parsed.state.tags.end() && lightMode->second == GetShaderTagID("Deferred"))
            return nullptr;
    }

    Pass* pass = QUARN_NEW(Pass, kMemShader)();
    pass->type = kPassTypeNormal;
    ConvertPassState(pass->state, parsed.state, pass->usedProperties);
    CopyTags(parsed.state.tags, pass->tags);
    // A pass with fixed-function lighting but no LightMode is treated as a Vertex pass. The tags
    // must be copied first, or an explicit LightMode would not be seen here.
    if (parsed.state.lighting != 0 && pass->tags.find(kShaderTagLightMode) == pass->tags.end())
        pass->tags[kShaderTagLightMode] = kShaderTagVertex;
    pass->name = parsed.state.name;

    for (int stage = 0; stage < kParserProgramSlotCount; ++stage)
    {
        if (parsed.programs[stage] == nullptr)
            continue;
        Program* program =
            BuildProgram(*parsed.programs[stage], stage, parsed.state.gpuProgramID, &pass->usedProperties, shader);
        // The state must take its reference before Release gives up the one BuildProgram returned;
        // in the other order the program could be gone before the pass holds it.
        pass->state.SetStageProgram(stage, program);
        program->Release();
    }
    // Done once all stages are set, so that it sees every program of the pass.
    pass->state.RemoveFailedVariants();
    return pass;
}

Pass* BuildGrabPass(const ParserGrabPass& parsed)
{
    Pass* pass = QUARN_NEW(Pass, kMemShader)();
    pass->type = kPassTypeGrab;
    pass->name = parsed.name;
    CopyTags(parsed.tags, pass->tags);
    if (!parsed.textureName.empty())
        pass->grabTextureName.SetName(parsed.textureName.c_str());
    return pass;
}

// Fills the state table, makes the shadow caster exception, then creates the state objects. That
// order matters: the objects are made from the table, so later changes to it would not be in them.
void ConvertPassState(PassState& passState, const ParserState& parsed, dynamic_array<int32_t>& usedProperties)
{
    StateValue* values = passState.values;
    values[kStateBlendSrc] = ConvertValue(parsed.blendSrc);
    values[kStateBlendDst] = ConvertValue(parsed.blendDst);
    values[kStateBlendSrcAlpha] = ConvertValue(parsed.blendSrcAlpha);
    values[kStateBlendDstAlpha] = ConvertValue(parsed.blendDstAlpha);
    values[kStateBlendOp] = ConvertValue(parsed.blendOpColor);
    values[kStateBlendOpAlpha] = ConvertValue(parsed.blendOpAlpha);
    values[kStateColorMask] = ConvertValue(parsed.colorMask);
    values[kStateAlphaToMask] = ConvertValue(parsed.alphaToMask);
    values[kStateZWrite] = ConvertValue(parsed.zWrite);
    values[kStateZTest] = ConvertValue(parsed.zTest);
    values[kStateCull] = ConvertValue(parsed.cull);
    values[kStateDepthBias] = ConvertValue(parsed.offsetUnits);
    values[kStateSlopeDepthBias] = ConvertValue(parsed.offsetFactor);
    values[kStateStencilReadMask] = ConvertValue(parsed.stencilReadMask);
    values[kStateStencilWriteMask] = ConvertValue(parsed.stencilWriteMask);
    const StateValue* groups[3][4] = {
        {&parsed.stencilComp, &parsed.stencilPass, &parsed.stencilFail, &parsed.stencilZFail},
        {&parsed.stencilCompFront, &parsed.stencilPassFront, &parsed.stencilFailFront, &parsed.stencilZFailFront},
        {&parsed.stencilCompBack, &parsed.stencilPassBack, &parsed.stencilFailBack, &parsed.stencilZFailBack},
    };
    // Each group fills four neighbouring slots in the order comparison, pass, fail, depth fail.
    // Group 1 with i = 2 writes stencilFailFront to kStateStencilFront + 2, so the state indices
    // have to keep this order.
    const int groupStarts[3] = {kStateStencilBoth, kStateStencilFront, kStateStencilBack};
    for (int group = 0; group < 3; ++group)
    {
        for (int i = 0; i < 4; ++i)
            values[groupStarts[group] + i] = ConvertValue(*groups[group][i]);
    }
    passState.stencilRef = ConvertValue(parsed.stencilRef);

    // A shadow caster's Offset 1, 1 (the usual bias of shadow casters) is
    // left to the shadow rendering, which sets its own bias.
    if (IsLiteral(parsed.offsetFactor, 1.0f) && IsLiteral(parsed.offsetUnits, 1.0f) && !parsed.tags.empty())
    {
        const auto lightMode = parsed.tags.find(kShaderTagLightMode);
        if (lightMode != parsed.tags.end() && lightMode->second == kShaderTagShadowCaster)
        {
            // Overwrites the values stored above. Offset 1, 1 on a shadow caster becomes 0, 0;
            // Offset 2, 2, or an offset bound to a property, is kept.
            values[kStateDepthBias] = StateValue{0.0f, -1};
            values[kStateSlopeDepthBias] = StateValue{0.0f, -1};
        }
    }

    // Only declared properties are recorded: -1 means a literal, and handles from 0x40000000 up
    // are built-in.
    if (parsed.stencilRef.propertyHandle != -1 && parsed.stencilRef.propertyHandle < kFirstBuiltinHandle)
        usedProperties.push_back(parsed.stencilRef.propertyHandle);

    // The device makes the state objects; without one (tools, tests) they
    // are made when the pass is first bound.
    if (HasGfxDevice())
    {
        // Without a global context the state objects are made with no property values to look up.
        ShaderPassContext* global = GetGlobalShaderPassContext();
        passState.EnsureStateObjects(0, nullptr, global != nullptr ? &global->properties : nullptr);
    }
}

namespace
{
// A count rather than a flag, so scopes can nest: with two open it is 2, and after the inner one
// closes it is 1 and still active. Being per thread, a scope affects only builds on its own
// thread.
thread_local int t_GpuProgramsAtFirstUse = 0;
}

// While such a scope is open, BuildProgram creates no GPU program up front.
ScopedGpuProgramsAtFirstUse::ScopedGpuProgramsAtFirstUse() { ++t_GpuProgramsAtFirstUse; }
ScopedGpuProgramsAtFirstUse::~ScopedGpuProgramsAtFirstUse() { --t_GpuProgramsAtFirstUse; }
bool ScopedGpuProgramsAtFirstUse::IsActive() { return t_GpuProgramsAtFirstUse > 0; }

// Builds one stage's variants in parsed order. Only the variant at parsed index 0 gets its GPU
// program here; if that one is left out, the next does not take its place. The caller receives a
// reference it must release.
Program* BuildProgram(const ParserProgram& program, int32_t stage, int32_t gpuProgramID,
                      dynamic_array<int32_t>* usedProperties, Shader* shader)
{
    Program* built = QUARN_NEW(Program, kMemShader)((int)program.size(), stage, gpuProgramID);
    for (size_t i = 0; i < program.size(); ++i)
    {
        SubProgram* subProgram = BuildSubProgram(*program[i], usedProperties, shader);
        // Null means the device cannot run this variant. It is skipped, so the program can hold
        // fewer variants than were parsed and indices may differ from the parsed ones.
        if (subProgram == nullptr)
            continue;
        built->AddSubProgram(subProgram);
        // Text-only variants (type 0) hold no program a device could run.
        if (i == 0 && subProgram->GetProgramType() != 0 && !ScopedGpuProgramsAtFirstUse::IsActive())
            subProgram->EnsureGpuProgram();
    }
    return built;
}

// Prefers the blob entry the variant names. An unsupported entry yields null without a warning,
// while a missing or unreadable one logs a warning and falls through to the parsed record itself.
SubProgram* BuildSubProgram(const ParsedSubProgram& parsed, dynamic_array<int32_t>* usedProperties, Shader* shader)
{
    if (parsed.blobIndex != -1)
    {
        const uint8_t* data = nullptr;
        uint32_t size = 0;
        const bool found = shader != nullptr && shader->GetSubProgramBlobEntry(parsed.blobIndex, data, size);
        if (!found)
        {
            LogFormat(kLogModeWarning, shader != nullptr ? shader->GetInstanceID() : 0,
                      "Failed to find expected binary shader data in '%s'.", MessageShaderName(shader));
        }
        else
        {
            // The type is looked at before the entry is decoded, so variants for other devices
            // cost little. Type 0 is let through, as it holds no device program to reject.
            const int32_t type = PeekBinarySubProgramType(data, data + size);
            if (type != 0 && IsGpuProgramTypeUnsupported(type))
                return nullptr;
            if (ParsedSubProgram* record = ReadBinarySubProgram(data, data + size))
            {
                // The entry's record names no blob entry itself.
                record->blobIndex = -1;
                // Recurses once only: with blobIndex at -1 the inner call goes straight to the
                // creation at the end. The record is destroyed after that, since the inner call
                // reads from it.
                SubProgram* built = BuildSubProgram(*record, usedProperties, shader);
                DestroyParsedSubProgram(record);
                return built;
            }
            // The shader cannot be null here, because an entry is found only through one.
            LogFormat(kLogModeWarning, shader->GetInstanceID(), "Failed to load GpuProgram from binary shader data in '%s'.",
                      MessageShaderName(shader));
        }
    }
    // Reached for variants without a blob entry and after either warning above.
    return CreateSubProgramFromParsed(parsed, usedProperties, MessageShaderName(shader));
}
}  // namespace Tintwork
