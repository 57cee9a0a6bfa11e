%{
// The Tintwork grammar (LALR(1), no error recovery) and its parse actions,
// which build the parse tree. Generated into the build tree by bison.

#include "Runtime/Shaders/ShaderParserContext.h"
#include "Runtime/Shaders/BinarySubProgram.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderParser.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
%}

%code requires {
#include "Runtime/Shaders/PassState.h"
#include "Runtime/Shaders/ShaderParserTree.h"
struct TintworkVector { float v[4]; };
}

%code {
namespace Tintwork
{
extern std::jmp_buf* g_ScannerFatalJump;
}

namespace
{
using namespace Tintwork;

void* GrammarStackAlloc(size_t size)
{
    return MallocLabeled(size, 16, kMemShader, kAllocateOptionReturnNullIfOutOfMemory);
}

void GrammarStackFree(void* p)
{
    if (p != nullptr)
        FreeLabeled(p, kMemShader);
}

int tintwork_yylex()
{
    return ScannerNextToken();
}

void tintwork_yyerror(const char* report)
{
    ReportParseError(report);
}

ParseContext& Ctx()
{
    return GetParseContext();
}

ParserShaderState& Top()
{
    return *GetParserStateStack()->Top();
}

int32_t Handle(char* name)
{
    FastPropertyName property;
    property.SetName(name);
    FreeTempString(name);
    return property.index;
}

StateValue Literal(float value)
{
    return StateValue{value, -1};
}

ParserColor ColorOf(StateValue r, StateValue g, StateValue b, StateValue a)
{
    return ParserColor{r, g, b, a, -1};
}

ShaderString TakeText(char* text)
{
    ShaderString result(text);
    FreeTempString(text);
    return result;
}

ShaderString UpperCase(char* text)
{
    ShaderString result = TakeText(text);
    for (char& c : result)
        if (c >= 'a' && c <= 'z')
            c = (char)(c - 'a' + 'A');
    return result;
}

void AddTag(char* name, char* value)
{
    ParserTagMap* tags = Ctx().tags;
    int32_t nameID = GetShaderTagID(name);
    int32_t valueID = GetShaderTagID(value);
    FreeTempString(name);
    FreeTempString(value);
    if (tags != nullptr)
        (*tags)[nameID] = valueID;
}

void BeginTags()
{
    if (Ctx().tags == nullptr)
        Ctx().tags = QUARN_NEW(ParserTagMap, kMemShader)();
    else
        Ctx().tags->clear();
}

void MergeTags(ParserTagMap& into)
{
    if (Ctx().tags != nullptr)
    {
        for (const auto& entry : *Ctx().tags)
            into.insert(entry);
        QUARN_DELETE(Ctx().tags, kMemShader);
        Ctx().tags = nullptr;
    }
}

int32_t SourceChannel(const char* name)
{
    static const char* const kNames[] = {"VERTEX", "NORMAL", "COLOR", "TEXCOORD", "TEXCOORD1", "TEXCOORD2",
                                         "TEXCOORD3", "TANGENT"};
    for (int i = 0; i < 8; ++i)
        if (strcasecmp(name, kNames[i]) == 0)
            return i;
    return -1;
}

void BindChannel(char* sourceName, int32_t target)
{
    const int32_t source = SourceChannel(sourceName);
    FreeTempString(sourceName);
    const bool valid = (source == 0 && target == 0) || (target >= 12 && target <= 27) || (source == 1 && target == 2) ||
                       (source == 2 && target == 1) || (source >= 3 && source <= 7 && target >= 3 && target <= 11);
    if (!valid)
    {
        char message[96];
        std::snprintf(message, sizeof(message), "Invalid channel binding (%d to %d)", source, target);
        AddParseMessage(message, 0, false);
        return;
    }
    ParserChannelBindings& bindings = Top().channelBindings;
    bindings.sourceMap[target] = source;
    bindings.targetMask |= 1u << target;
    bindings.sourceMask |= 1u << source;
}

void AddWarning(const char* message)
{
    AddParseMessage(message, ScannerLine(), true);
}

void ApplyAttribute(ParserProperty& property, char* text)
{
    static const struct { const char* name; uint32_t flag; } kFlags[] = {
        {"HideInInspector", kPropertyHideInInspector}, {"PerRendererData", kPropertyPerRendererData},
        {"NoScaleOffset", kPropertyNoScaleOffset}, {"Normal", kPropertyNormal}, {"HDR", kPropertyHDR},
        {"Gamma", kPropertyGamma}, {"sRGB", kPropertyGamma}};
    for (const auto& entry : kFlags)
    {
        if (strcasecmp(text, entry.name) == 0)
        {
            property.flags |= entry.flag;
            FreeTempString(text);
            return;
        }
    }
    property.attributes.push_back(TakeText(text));
}

void FinishProperty(int32_t type, const float* values)
{
    ParserProperty* property = Ctx().property;
    if (property == nullptr)
        return;
    property->type = type;
    for (int i = 0; i < 4; ++i)
        property->defaultValue[i] = values[i];
    Ctx().shader->properties.push_back(*property);
    QUARN_DELETE(property, kMemShader);
    Ctx().property = nullptr;
}

void StoreProgram(char* typeText)
{
    ParserProgram* program = Ctx().program;
    Ctx().program = nullptr;
    static const char* const kTypes[] = {"vp", "fp", "gp", "hp", "dp"};
    int slot = 0;
    for (int i = 0; i < 5; ++i)
        if (std::strcmp(typeText, kTypes[i]) == 0)
            slot = i + 1;
    if (slot == 0)
    {
        AddParseMessage("Shader program had errors", ScannerLine(), false);
        DestroyParserProgram(program);
    }
    else
    {
        if (Ctx().programs[slot] != nullptr)
        {
            char message[256];
            std::snprintf(message, sizeof(message), "Shader program of type '%s' already exists", typeText);
            AddParseMessage(message, ScannerLine(), false);
            DestroyParserProgram(Ctx().programs[slot]);
        }
        Ctx().programs[slot] = program;
    }
    FreeTempString(typeText);
}

void BeginSubProgram(bool skip)
{
    Ctx().skipSubProgram = skip;
    Ctx().subProgram = skip ? nullptr : QUARN_NEW(ParsedSubProgram, kMemShader)();
}

void EndSubProgram()
{
    if (Ctx().subProgram != nullptr)
    {
        if (Ctx().program != nullptr)
            Ctx().program->push_back(Ctx().subProgram);
        else
            DestroyParsedSubProgram(Ctx().subProgram);
    }
    Ctx().subProgram = nullptr;
    Ctx().skipSubProgram = false;
}

void AddValueParameter(bool matrix, float index, char* name, int32_t type, int32_t dimension, int32_t arraySize)
{
    ParsedSubProgram* sub = Ctx().subProgram;
    if (sub == nullptr)
    {
        FreeTempString(name);
        return;
    }
    ParsedValueParameter parameter;
    parameter.name = TakeText(name);
    parameter.index = ClampedInt(index);
    parameter.arraySize = arraySize;
    parameter.type = type;
    parameter.dimension = dimension;
    dynamic_array<ParsedValueParameter>* list;
    if (!sub->constantBuffers.empty())
        list = matrix ? &sub->constantBuffers.back().matrixParameters : &sub->constantBuffers.back().vectorParameters;
    else
        list = matrix ? &sub->matrixParameters : &sub->vectorParameters;
    list->push_back(parameter);
}

void AddTextureParameter(int32_t index, char* name, int32_t dimension, int32_t sampler)
{
    ParsedSubProgram* sub = Ctx().subProgram;
    if (sub == nullptr)
    {
        FreeTempString(name);
        return;
    }
    ParsedTextureParameter parameter;
    parameter.name = TakeText(name);
    parameter.index = index;
    parameter.samplerIndex = sampler;
    parameter.dimension = dimension;
    sub->textureParameters.push_back(parameter);
}

uint32_t CombinerWord(int32_t first, int32_t operation, int32_t second, int32_t scale)
{
    return ((uint32_t)scale << 24) | (((uint32_t)first & 0xFF) << 16) | (((uint32_t)operation & 0xFF) << 8) |
           ((uint32_t)second & 0xFF);
}
}  // namespace

#define YYMALLOC GrammarStackAlloc
#define YYFREE GrammarStackFree
}

%define api.prefix {tintwork_yy}
%define api.token.prefix {TOK_}
%token-table

%union {
    int32_t ival;
    float fval;
    char* text;
    Tintwork::StateValue sval;
    Tintwork::ParserColor color;
    TintworkVector vec;
    uint32_t word;
}

%token <text> IDENTIFIER STRING PROPERTY_REF
%token <fval> NUMBER
%token <ival> CULL_MODE BLEND_FACTOR BLEND_OP COMPARE_FUNC COLOR_MASK BIND_TARGET FOG_MODE STENCIL_OP
%token <ival> COMBINER_SOURCE TEXTURE_DIMENSION TEXGEN_MODE COLORMATERIAL_MODE
%token PROPERTIES RANGE BIND BINDCHANNELS TAGS LOD SHADER SUBSHADER CATEGORY FALLBACK DEPENDENCY CUSTOMEDITOR
%token ON OFF SEPARATESPECULAR OFFSET NAME ZWRITE ZTEST ALPHATEST FOG STENCIL COLORMASK ALPHATOMASK CULL
%token MATERIAL AMBIENT DIFFUSE SPECULAR EMISSION SHININESS BLEND BLENDOP COLORMATERIAL LIGHTING
%token PASS GRABPASS USEPASS PROGRAM SUBPROGRAM GPUPROGRAMID COLOR SETTEXTURE MODE DENSITY
%token REF READMASK WRITEMASK COMP COMPFRONT COMPBACK STENCIL_PASS STENCIL_FAIL STENCIL_ZFAIL
%token PASSFRONT FAILFRONT ZFAILFRONT PASSBACK FAILBACK ZFAILBACK
%token FLOAT VECTOR MATRIX MATRIXHALF KEYWORDS CONSTBUFFER BINDCB SETBUFFER GPUPROGRAMINDEX
%token VECTORINT SCALARINT VECTORBOOL SCALARBOOL VECTORHALF SCALARHALF VECTORSHORT SCALARSHORT
%token CONSTANTCOLOR COMBINE ONE QUAD DOUBLE LERP DOT3 DOT3RGBA LIGHTMAPMODE TEXGEN

%type <sval> value toggle compare blend_factor blend_op cull mask stencil_op
%type <ival> switch combiner_src combiner_op combiner_scale scalar_kind vector_kind matrix_kind
%type <color> colour
%type <vec> vector
%type <word> combiner

%%

shader
    : SHADER STRING {
          SetCurrentShaderName($2);
          Ctx().shader->name = TakeText($2);
      } '{' properties_opt body '}'
    ;

properties_opt
    : %empty
    | PROPERTIES '{' property_list '}'
    ;

property_list
    : %empty
    | property_list property
    ;

attributes
    : %empty {
          if (Ctx().property == nullptr)
              Ctx().property = QUARN_NEW(ParserProperty, kMemShader)();
      }
    | attributes PROPERTY_REF { ApplyAttribute(*Ctx().property, $2); }
    ;

property_head
    : attributes IDENTIFIER '(' STRING ',' {
          Ctx().property->name = TakeText($2);
          Ctx().property->description = TakeText($4);
      }
    ;

property
    : property_head COLOR ')' '=' vector { FinishProperty(kPropertyColor, $5.v); }
    | property_head VECTOR ')' '=' vector { FinishProperty(kPropertyVector, $5.v); }
    | property_head FLOAT ')' '=' vector { FinishProperty(kPropertyVector, $5.v); }
    | property_head FLOAT ')' '=' NUMBER {
          const float values[4] = {$5, 0, 0, 0};
          FinishProperty(kPropertyFloat, values);
      }
    | property_head RANGE '(' NUMBER ',' NUMBER ')' ')' '=' NUMBER {
          const float values[4] = {$10, $4, $6, 0};
          FinishProperty(kPropertyRange, values);
      }
    | property_head TEXTURE_DIMENSION ')' '=' STRING {
          Ctx().property->defaultTexture = TakeText($5);
          Ctx().property->textureDimension = $2;
          const float values[4] = {0, 0, 0, 0};
          FinishProperty(kPropertyTexture, values);
      } texture_options_opt
    ;

texture_options_opt
    : %empty
    | '{' texture_options '}'
    ;

texture_options
    : %empty
    | texture_options TEXTURE_DIMENSION
    | texture_options TEXGEN TEXGEN_MODE { AddWarning("Fixed function TexGen used; it doesn't do anything now"); }
    | texture_options MATRIX PROPERTY_REF {
          char message[512];
          std::snprintf(message, sizeof(message), "Fixed function texture matrix '%s' used; they don't do anything now", $3);
          FreeTempString($3);
          AddWarning(message);
      }
    | texture_options LIGHTMAPMODE
    ;

vector
    : '(' NUMBER ',' NUMBER ',' NUMBER ',' NUMBER ')' { $$ = TintworkVector{{$2, $4, $6, $8}}; }
    | '(' NUMBER ',' NUMBER ',' NUMBER ')' { $$ = TintworkVector{{$2, $4, $6, 1.0f}}; }
    ;

body
    : %empty
    | body body_item
    ;

body_item
    : CATEGORY '{' { PushShaderStateCopy(); } state_commands body '}' { PopAndFreeShaderState(); }
    | subshader
    | FALLBACK STRING { Ctx().shader->fallback = TakeText($2); }
    | FALLBACK STRING ',' NUMBER { Ctx().shader->fallback = TakeText($2); }
    | FALLBACK OFF { Ctx().shader->fallbackOff = 1; }
    | DEPENDENCY STRING '=' STRING {
          Ctx().shader->dependencies.push_back(std::make_pair(TakeText($2), TakeText($4)));
      }
    | CUSTOMEDITOR STRING { Ctx().shader->customEditor = TakeText($2); }
    ;

subshader
    : SUBSHADER '{' {
          PushShaderStateCopy();
          Ctx().subShader = QUARN_NEW(ParserSubShader, kMemShader)();
      } subshader_items '}' {
          ParserSubShader* subShader = Ctx().subShader;
          Ctx().subShader = nullptr;
          subShader->tags = Top().tags;
          subShader->lod = Top().lod;
          Ctx().shader->subShaders.push_back(subShader);
          PopAndFreeShaderState();
      }
    ;

subshader_items
    : state_commands pass
    | subshader_items state_commands pass
    ;

state_commands
    : %empty
    | state_commands state_command
    ;

pass
    : PASS '{' {
          PushShaderStateCopy();
          for (ParserProgram*& program : Ctx().programs)
          {
              DestroyParserProgram(program);
              program = nullptr;
          }
          Ctx().pass = QUARN_NEW(ParserPass, kMemShader)();
      } state_commands texture_stages '}' {
          ParserPass* pass = Ctx().pass;
          Ctx().pass = nullptr;
          pass->state = Top();
          for (int i = 0; i < kParserProgramSlotCount; ++i)
          {
              pass->programs[i] = Ctx().programs[i];
              Ctx().programs[i] = nullptr;
          }
          Ctx().subShader->passes.push_back(pass);
          PopAndFreeShaderState();
      }
    | GRABPASS '{' { Ctx().grabPass = QUARN_NEW(ParserGrabPass, kMemShader)(); } grab_items '}' {
          Ctx().subShader->passes.push_back(Ctx().grabPass);
          Ctx().grabPass = nullptr;
      }
    | USEPASS STRING {
          ParserUsePass* pass = QUARN_NEW(ParserUsePass, kMemShader)();
          pass->passName = TakeText($2);
          Ctx().subShader->passes.push_back(pass);
      }
    ;

grab_items
    : %empty
    | grab_items TAGS '{' { BeginTags(); } tag_list '}' { MergeTags(Ctx().grabPass->tags); }
    | grab_items NAME STRING { Ctx().grabPass->name = UpperCase($3); }
    | grab_items STRING { Ctx().grabPass->textureName = TakeText($2); }
    ;

tag_list
    : %empty
    | tag_list IDENTIFIER '=' IDENTIFIER { AddTag($2, $4); }
    | tag_list STRING '=' STRING { AddTag($2, $4); }
    ;

value
    : NUMBER { $$ = Literal($1); }
    | PROPERTY_REF { $$ = StateValue{0.0f, Handle($1)}; }
    ;

toggle
    : PROPERTY_REF { $$ = StateValue{0.0f, Handle($1)}; }
    | ON { $$ = Literal(1); }
    | OFF { $$ = Literal(0); }
    ;

switch
    : ON { $$ = 1; }
    | OFF { $$ = 0; }
    ;

compare
    : PROPERTY_REF { $$ = StateValue{0.0f, Handle($1)}; }
    | COMPARE_FUNC { $$ = Literal((float)$1); }
    ;

blend_factor
    : PROPERTY_REF { $$ = StateValue{0.0f, Handle($1)}; }
    | BLEND_FACTOR { $$ = Literal((float)$1); }
    ;

blend_op
    : PROPERTY_REF { $$ = StateValue{0.0f, Handle($1)}; }
    | BLEND_OP { $$ = Literal((float)$1); }
    ;

cull
    : PROPERTY_REF { $$ = StateValue{0.0f, Handle($1)}; }
    | CULL_MODE { $$ = Literal((float)$1); }
    ;

mask
    : PROPERTY_REF { $$ = StateValue{0.0f, Handle($1)}; }
    | COLOR_MASK { $$ = Literal((float)$1); }
    | OFF { $$ = Literal(0); }
    ;

stencil_op
    : PROPERTY_REF { $$ = StateValue{0.0f, Handle($1)}; }
    | STENCIL_OP { $$ = Literal((float)$1); }
    ;

colour
    : '(' value ',' value ',' value ',' value ')' { $$ = ColorOf($2, $4, $6, $8); }
    | '(' value ',' value ',' value ')' { $$ = ColorOf($2, $4, $6, Literal(1)); }
    | PROPERTY_REF {
          $$ = ColorOf(Literal(0), Literal(0), Literal(0), Literal(0));
          $$.propertyHandle = Handle($1);
      }
    ;

state_command
    : LOD NUMBER { Top().lod = ClampedInt($2); }
    | NAME STRING { Top().name = UpperCase($2); }
    | TAGS '{' { BeginTags(); } tag_list '}' { MergeTags(Top().tags); }
    | BINDCHANNELS '{' bindings '}'
    | MATERIAL '{' material_items '}'
    | FOG '{' fog_items '}'
    | STENCIL '{' stencil_items '}'
    | COLOR colour { Top().color = $2; }
    | LIGHTING switch { Top().lighting = (uint8_t)$2; }
    | SEPARATESPECULAR switch { Top().separateSpecular = (uint8_t)$2; }
    | ALPHATOMASK toggle { Top().alphaToMask = $2; }
    | ZTEST compare { Top().zTest = $2; }
    | ZTEST ON { Top().zTest = Literal(4); }
    | ZTEST OFF { Top().zTest = Literal(0); }
    | ZWRITE toggle { Top().zWrite = $2; }
    | COLORMATERIAL COLORMATERIAL_MODE { Top().colorMaterial = $2; }
    | COLORMASK mask { Top().colorMask = $2; }
    | ALPHATEST compare value {
          Top().alphaTestFunc = ClampedInt($2.value);
          Top().alphaTestRef = $3;
      }
    | ALPHATEST ON value {
          Top().alphaTestFunc = 4;
          Top().alphaTestRef = $3;
      }
    | ALPHATEST OFF { Top().alphaTestFunc = 0; }
    | CULL cull { Top().cull = $2; }
    | CULL OFF { Top().cull = Literal(0); }
    | BLEND blend_factor blend_factor {
          Top().blendSrc = Top().blendSrcAlpha = $2;
          Top().blendDst = Top().blendDstAlpha = $3;
      }
    | BLEND blend_factor blend_factor ',' blend_factor blend_factor {
          Top().blendSrc = $2;
          Top().blendDst = $3;
          Top().blendSrcAlpha = $5;
          Top().blendDstAlpha = $6;
      }
    | BLEND OFF {
          Top().blendSrc = Top().blendSrcAlpha = Literal(1);
          Top().blendDst = Top().blendDstAlpha = Literal(0);
      }
    | BLENDOP blend_op { Top().blendOpColor = Top().blendOpAlpha = $2; }
    | BLENDOP blend_op ',' blend_op {
          Top().blendOpColor = $2;
          Top().blendOpAlpha = $4;
      }
    | OFFSET value ',' value {
          Top().offsetFactor = $2;
          Top().offsetUnits = $4;
      }
    | GPUPROGRAMID NUMBER { Top().gpuProgramID = ClampedInt($2); }
    | PROGRAM STRING '{' {
          DestroyParserProgram(Ctx().program);
          Ctx().program = QUARN_NEW(ParserProgram, kMemShader)(kMemShader);
      } subprograms '}' { StoreProgram($2); }
    ;

bindings
    : binding
    | bindings binding
    ;

binding
    : BIND STRING ',' BIND_TARGET { BindChannel($2, $4); }
    ;

material_items
    : %empty
    | material_items AMBIENT colour { Top().ambient = $3; }
    | material_items DIFFUSE colour { Top().diffuse = $3; }
    | material_items SPECULAR colour { Top().specular = $3; }
    | material_items EMISSION colour { Top().emission = $3; }
    | material_items SHININESS value { Top().shininess = $3; }
    ;

fog_items
    : %empty
    | fog_items COLOR colour { Top().fogColor = $3; }
    | fog_items MODE FOG_MODE { Top().fogMode = $3; }
    | fog_items DENSITY value { Top().fogDensity = $3; }
    | fog_items RANGE value ',' value {
          Top().fogStart = $3;
          Top().fogEnd = $5;
      }
    ;

stencil_items
    : %empty
    | stencil_items REF value { Top().stencilRef = $3; }
    | stencil_items READMASK value { Top().stencilReadMask = $3; }
    | stencil_items WRITEMASK value { Top().stencilWriteMask = $3; }
    | stencil_items COMP compare { Top().stencilComp = $3; }
    | stencil_items STENCIL_PASS stencil_op { Top().stencilPass = $3; }
    | stencil_items STENCIL_FAIL stencil_op { Top().stencilFail = $3; }
    | stencil_items STENCIL_ZFAIL stencil_op { Top().stencilZFail = $3; }
    | stencil_items COMPFRONT compare { Top().stencilCompFront = $3; }
    | stencil_items PASSFRONT stencil_op { Top().stencilPassFront = $3; }
    | stencil_items FAILFRONT stencil_op { Top().stencilFailFront = $3; }
    | stencil_items ZFAILFRONT stencil_op { Top().stencilZFailFront = $3; }
    | stencil_items COMPBACK compare { Top().stencilCompBack = $3; }
    | stencil_items PASSBACK stencil_op { Top().stencilPassBack = $3; }
    | stencil_items FAILBACK stencil_op { Top().stencilFailBack = $3; }
    | stencil_items ZFAILBACK stencil_op { Top().stencilZFailBack = $3; }
    ;

texture_stages
    : %empty
    | texture_stages texture_stage
    ;

texture_stage
    : SETTEXTURE PROPERTY_REF {
          if (Ctx().stage == nullptr)
              Ctx().stage = QUARN_NEW(ParserTextureStage, kMemShader)();
          *Ctx().stage = ParserTextureStage();
          Ctx().stage->textureProperty = Handle($2);
      } stage_body_opt {
          Ctx().pass->textureStages.push_back(*Ctx().stage);
          QUARN_DELETE(Ctx().stage, kMemShader);
          Ctx().stage = nullptr;
      }
    ;

stage_body_opt
    : %empty
    | '{' stage_commands '}'
    ;

stage_commands
    : %empty
    | stage_commands stage_command
    ;

stage_command
    : CONSTANTCOLOR colour {
          Ctx().stage->constantColor = $2;
          Ctx().stage->hasConstantColor = 1;
      }
    | COMBINE combiner {
          Ctx().stage->colorCombiner = $2;
          Ctx().stage->alphaCombiner = $2;
      }
    | COMBINE combiner ',' combiner {
          Ctx().stage->colorCombiner = $2;
          Ctx().stage->alphaCombiner = $4 | 0x40004u;
      }
    | MATRIX PROPERTY_REF {
          if (std::strcmp($2, "quarn_LightmapMatrix") == 0)
          {
              Ctx().stage->usesLightmapMatrix = 1;
          }
          else
          {
              char message[512];
              std::snprintf(message, sizeof(message),
                            "Fixed function texture matrix '%s' used; they don't do anything now", $2);
              AddWarning(message);
          }
          FreeTempString($2);
      }
    ;

combiner_src
    : COMBINER_SOURCE { $$ = $1; }
    | ONE '-' COMBINER_SOURCE { $$ = $3 + 8; }
    ;

combiner_scale
    : %empty { $$ = 1; }
    | DOUBLE { $$ = 2; }
    | QUAD { $$ = 4; }
    ;

combiner_op
    : '+' { $$ = 2; }
    | '-' { $$ = 4; }
    | '+' '-' {
          AddWarning("Support for SetTexture combiner +- has been removed");
          $$ = 2;
      }
    | DOT3 {
          AddWarning("Support for SetTexture combiner dot3 has been removed");
          $$ = 2;
      }
    | DOT3RGBA {
          AddWarning("Support for SetTexture combiner dot3rgba has been removed");
          $$ = 2;
      }
    | LERP '(' COMBINER_SOURCE ')' { $$ = 0x80 + $3; }
    ;

combiner
    : combiner_src combiner_scale { $$ = CombinerWord($1, 0, 0, $2); }
    | combiner_src combiner_op combiner_src combiner_scale { $$ = CombinerWord($1, $2, $3, $4); }
    | combiner_src '*' combiner_src combiner_scale { $$ = CombinerWord($1, 1, $3, $4); }
    | combiner_src '*' combiner_src '+' combiner_src combiner_scale { $$ = CombinerWord($1, 0xA0 + $3, $5, $6); }
    | combiner_src '*' combiner_src '+' '-' combiner_src combiner_scale {
          AddWarning("Support for SetTexture combiner *+- has been removed");
          $$ = CombinerWord($1, 0xA0 + $3, $6, $7);
      }
    | combiner_src '*' combiner_src '-' combiner_src combiner_scale {
          AddWarning("Support for SetTexture combiner *- has been removed");
          $$ = CombinerWord($1, 0xA0 + $3, $5, $6);
      }
    ;

subprograms
    : %empty
    | subprograms subprogram
    ;

subprogram
    : SUBPROGRAM STRING '{' {
          BeginSubProgram(IsSubProgramSkipped(Ctx().rendererKind, $2));
          FreeTempString($2);
      } program_body '}' { EndSubProgram(); }
    | SUBPROGRAM '{' { BeginSubProgram(false); } program_body '}' { EndSubProgram(); }
    ;

program_body
    : %empty
    | program_body program_statement
    ;

scalar_kind
    : FLOAT { $$ = 0; }
    | SCALARINT { $$ = 1; }
    | SCALARBOOL { $$ = 2; }
    | SCALARHALF { $$ = 3; }
    | SCALARSHORT { $$ = 4; }
    ;

vector_kind
    : VECTOR { $$ = 0; }
    | VECTORINT { $$ = 1; }
    | VECTORBOOL { $$ = 2; }
    | VECTORHALF { $$ = 3; }
    | VECTORSHORT { $$ = 4; }
    ;

matrix_kind
    : MATRIX { $$ = 0; }
    | MATRIXHALF { $$ = 3; }
    ;

program_statement
    : STRING {
          ParsedSubProgram* sub = Ctx().subProgram;
          if (sub != nullptr)
          {
              const size_t length = std::strlen($1);
              sub->code.resize_uninitialized(length);
              if (length > 0)
                  std::memcpy(sub->code.data(), $1, length);
          }
          FreeTempString($1);
      }
    | GPUPROGRAMINDEX NUMBER {
          if (Ctx().subProgram != nullptr)
          {
              const double number = $2;
              uint32_t index = 0;
              if (number >= 4294967295.0)
                  index = 0xFFFFFFFFu;
              else if (number > 0)
                  index = (uint32_t)number;
              Ctx().subProgram->blobIndex = (int32_t)index;
          }
      }
    | BIND STRING BIND_TARGET {
          const int32_t source = SourceChannel($2);
          FreeTempString($2);
          if (Ctx().subProgram != nullptr && source >= 0)
              Ctx().subProgram->Bind(source, $3);
      }
    | scalar_kind NUMBER PROPERTY_REF { AddValueParameter(false, $2, $3, $1, 1, 0); }
    | vector_kind NUMBER PROPERTY_REF {
          if ($1 != 0)
          {
              FreeTempString($3);
              tintwork_yyerror("syntax error");
              YYABORT;
          }
          AddValueParameter(false, $2, $3, 0, 4, 0);
      }
    | vector_kind NUMBER PROPERTY_REF NUMBER { AddValueParameter(false, $2, $3, $1, ClampedInt($4), 0); }
    | vector_kind NUMBER PROPERTY_REF NUMBER NUMBER {
          AddValueParameter(false, $2, $3, $1, ClampedInt($4), ClampedInt($5));
      }
    | matrix_kind NUMBER PROPERTY_REF { AddValueParameter(true, $2, $3, $1, 4, 0); }
    | matrix_kind NUMBER PROPERTY_REF NUMBER { AddValueParameter(true, $2, $3, $1, ClampedInt($4), 0); }
    | matrix_kind NUMBER PROPERTY_REF NUMBER NUMBER {
          AddValueParameter(true, $2, $3, $1, ClampedInt($4), ClampedInt($5));
      }
    | SETTEXTURE NUMBER PROPERTY_REF TEXTURE_DIMENSION NUMBER {
          AddTextureParameter(ClampedInt($2), $3, $4, ClampedInt($5));
      }
    | SETTEXTURE NUMBER PROPERTY_REF TEXTURE_DIMENSION {
          AddTextureParameter(ClampedInt($2), $3, $4, ClampedInt($2));
      }
    | SETTEXTURE PROPERTY_REF TEXTURE_DIMENSION {
          const int32_t count = Ctx().subProgram != nullptr ? (int32_t)Ctx().subProgram->textureParameters.size() : 0;
          AddTextureParameter(count, $2, $3, count);
      }
    | KEYWORDS '{' {
          if (Ctx().subProgram != nullptr)
              Ctx().subProgram->keywords.Reset();
      } keyword_list '}'
    | CONSTBUFFER STRING NUMBER {
          if (Ctx().subProgram != nullptr)
          {
              ParsedConstantBuffer buffer;
              buffer.name = TakeText($2);
              buffer.sizeBytes = ClampedInt($3);
              Ctx().subProgram->constantBuffers.push_back(buffer);
          }
          else
              FreeTempString($2);
      }
    | BINDCB STRING NUMBER {
          if (Ctx().subProgram != nullptr)
          {
              ParsedConstantBufferBinding binding;
              binding.name = TakeText($2);
              binding.bindIndex = ClampedInt($3);
              Ctx().subProgram->constantBufferBindings.push_back(binding);
          }
          else
              FreeTempString($2);
      }
    | SETBUFFER NUMBER PROPERTY_REF {
          if (Ctx().subProgram != nullptr)
          {
              ParsedBufferParameter buffer;
              buffer.name = TakeText($3);
              buffer.index = ClampedInt($2);
              Ctx().subProgram->bufferParameters.push_back(buffer);
          }
          else
              FreeTempString($3);
      }
    ;

keyword_list
    : %empty
    | keyword_list STRING {
          if (Ctx().subProgram != nullptr)
              Ctx().subProgram->keywords.Enable(GetShaderKeywordIndex($2));
          FreeTempString($2);
      }
    ;

%%

namespace Tintwork
{
const char* GrammarTokenName(int kind)
{
    if (kind == 0)
        return "END";
    if (kind > 0 && kind < 256)
        return nullptr;
    const int symbol = YYTRANSLATE(kind);
    return yytname[symbol];
}

int ParseTokens()
{
    std::jmp_buf jump;
    std::jmp_buf* previous = g_ScannerFatalJump;
    g_ScannerFatalJump = &jump;
    int result = 1;
    if (setjmp(jump) == 0)
        result = tintwork_yyparse();
    g_ScannerFatalJump = previous;
    return result;
}
}  // namespace Tintwork
