// BuiltinShaders: the engine's built-in shaders as shader assets. Each
// shader is written as Tintwork text whose passes name compiled programs by
// index ("GpuProgramIndex"), plus the blob of those programs: per pass one
// GLSL text for OpenGL ES 3 (type 4, subprogram "gles3 ", "#version 300 es"
// first, attributes "in_POSITION0", "in_COLOR0", "in_TEXCOORD0") and one for
// ES 2 (type 5, subprogram "gles ", "_glesVertex", "_glesColor",
// "_glesMultiTexCoord0"). Each text is a common part, then "#ifdef VERTEX
// ... #endif" and "#ifdef FRAGMENT ... #endif"; both the "vp" and the "fp"
// program of a pass name the same entry.
//
// The four of the built-in resource file ("Internal-ErrorShader.shader" 17,
// "Internal-Clear.shader" 68, "Internal-Colored.shader" 69, "Font.shader"
// 10101) are written into "quarn default resources" by
// WriteDefaultResourcesFile, with the light-volume meshes
// (LightVolumeMeshWriter.h); the others are found by their shader name
// through the script mapper.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Tools/DataBuilder/ShaderAssetWriter.h"

class SerializedFileBuilder;

struct BuiltinShaderInfo
{
    const char* shaderName;  // as declared in the text
    const char* fileName;    // the built-in resource's name; null for the others
    int64_t localIdentifier; // in the built-in resource file; 0 for the others
};

// Every built-in shader, the resource-file ones first.
const std::vector<BuiltinShaderInfo>& GetBuiltinShaders();
// The asset of the shader with that shader name or file name; false when
// there is none.
bool MakeBuiltinShader(const std::string& name, ShaderAssetDesc& out);
// The GLSL text of every program of a shader's passes (a pass's keyword
// variant after its program), for tests
// that compile them.
std::vector<std::string> GetBuiltinShaderPrograms(const std::string& name, bool es3);

// Adds the four resource-file shaders at their identifiers.
void AddDefaultResourceShaders(SerializedFileBuilder& builder);
// Writes "quarn default resources" (the four shaders and the three
// light-volume meshes) to the path.
bool WriteDefaultResourcesFile(const std::string& path);
