// GlslShaderSource: shader assets written from short GLSL sources, as the
// data builder writes the built-in shaders and projects write their own.
// Each pass names its programs by index ("GpuProgramIndex"); its program is
// written once and expanded for both language levels: OpenGL ES 3 (type 4,
// subprogram "gles3 ", "#version 300 es", attributes "in_POSITION0",
// "in_NORMAL0", "in_COLOR0", "in_TEXCOORD0") and ES 2 (type 5, subprogram
// "gles ", "_glesVertex", "_glesNormal", "_glesColor",
// "_glesMultiTexCoord0"). Each text is a common part, then "#ifdef VERTEX
// ... #endif" and "#ifdef FRAGMENT ... #endif"; both the "vp" and the "fp"
// program of a pass name the same entry, unless the pass gives its fragment
// program a body of its own.
#pragma once

#include <string>
#include <vector>

struct ShaderAssetDesc;

// A further variant of a pass for a set of keywords: its programs are
// compiled with each keyword defined (#define KEYWORD 1) and its fragment
// program has this body.
struct GlslKeywordVariant
{
    std::vector<std::string> keywords;
    std::string fragmentBody;
};

struct GlslVarying
{
    const char* type;  // with precision
    const char* name;
};

// One pass: its state commands and its program. The vertex body reads
// a_position (vec4) and, when it names them, a_normal (vec3), a_color (vec4)
// and a_uv (vec2) or a_uv3 (the same coordinate as a vec3), and sets
// gl_Position; the fragment body samples with TEX2D (and cubes at a level
// with TEXCUBELOD(sampler, direction, level), 2D textures at a level with
// TEX2DLOD(sampler, uv, level)) and writes FRAG_COLOR. A point light's
// cube shadow map is written with CUBE_SHADOW_WRITE(distance over range)
// and read with CUBE_SHADOW_DISTANCE(cube, light-to-fragment direction)
// (a float channel on ES 3, packed 8-bit colour on ES 2).
struct GlslPassSource
{
    std::string state;
    std::vector<GlslVarying> varyings;
    std::string vertexUniforms;
    std::string vertexBody;
    std::string fragmentUniforms;
    std::string fragmentBody;
    // When set, the "fp" program names entries of its own: the same program
    // with this fragment body in place of fragmentBody.
    std::string separateFragmentBody;
    // When set (a pass without a separate fragment program), both programs
    // name a second variant compiled for this keyword: the same program with
    // keywordFragmentBody as its fragment body.
    std::string keyword;
    std::string keywordFragmentBody;
    // More variants (a pass without a separate fragment program), after the
    // keyword's.
    std::vector<GlslKeywordVariant> variants;
};

// A subshader after the first: its state commands (tags among them) and
// its passes.
struct GlslSubShaderSource
{
    std::string state;
    std::vector<GlslPassSource> passes;
};

struct GlslShaderSource
{
    std::string name;  // as declared in the text
    std::string properties;
    std::string subShaderState;
    std::vector<GlslPassSource> passes;
    std::vector<GlslSubShaderSource> moreSubShaders;
};

// The GLSL text of one pass at one language level (with the keywords
// given defined).
std::string MakeGlslProgram(const GlslPassSource& pass, bool es3, const std::vector<std::string>& keywords = {});
// The pass's variants after its plain one: the keyword's, then the others.
std::vector<GlslKeywordVariant> GetGlslPassVariants(const GlslPassSource& pass);
// The pass's Metal programs (types 23 and 24, subprogram "metal "), as the
// offline translation writes them: the vertex and the fragment text, each
// with its entry "xlatMtlMain" and one constant buffer "$Globals" at buffer
// index 0 (the vertex one starts with glstate_matrix_mvp), the vertex
// inputs at attributes 0 on (slots 12 on: position, then normal, colour and
// texture coordinates as the vertex body reads them), textures and samplers
// at 0 on.
std::vector<std::string> MakeMetalPrograms(const GlslPassSource& pass);
// The shader text: properties, the subshader of the passes and the further
// ones, programs by index.
std::string MakeGlslShaderText(const GlslShaderSource& source);
// The asset: the text and two blob entries per pass (ES 2, then ES 3), two
// more for a separate fragment program, two more per keyword variant (the
// keywords in their records); then, after all of those, the Metal entries:
// per pass its vertex and fragment program, and two more per keyword
// variant. The passes of further subshaders follow those of the first.
ShaderAssetDesc MakeGlslShaderAsset(const GlslShaderSource& source, const std::string& assetName);
