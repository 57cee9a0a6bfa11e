/*
 * Skins meshes on the GPU by drawing their vertices as points and capturing the vertex shader's
 * outputs in another vertex buffer. A request is turned into a variant key, the key finds or
 * builds a program, and the resulting job waits in a queue until a request asks for a run. The
 * program cache, the failed keys, the queue and one fragment shader are process-wide statics
 * shared by the functions here. Jobs point into the program cache, so the cache and the queue are
 * cleared together. The generated shader text, the attribute setup and the captured outputs must
 * agree on locations, order and sizes.
 */
#include "Runtime/GfxDevice/opengles/TransformFeedbackSkinningGLES.h"

#include <map>
#include <set>
#include <vector>

#include "Runtime/Core/Logging/Console.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/DrawBuffersGLES.h"
#include "Runtime/GfxDevice/opengles/GLInterfaceGLES.h"
#include "Runtime/GfxDevice/opengles/SkinPoseBufferGLES.h"

namespace
{
struct SkinningProgramGLES
{
    GLuint program = 0;
    GLuint vertexShader = 0;
    // For the uniform-buffer method this holds a block index, for the other methods the location
    // of "bones". The pose buffer's method receives it when it binds.
    GLint boneDataLocation = -1;
};

// Holds plain pointers, so the buffers, the pose buffer and the program entry must stay alive
// until the queue has run. The pose buffer's method is fetched at draw time, not when the job is
// queued.
struct SkinningJobGLES
{
    // Low 32 bits of the program key, used for queue order alone. Capacities 128 apart give equal
    // values here, because 128 x 0x2000000 is 2^32; the draw is unaffected, since it takes its
    // program from the pointer.
    uint32_t key;
    SkinningSourceGLES source;
    const SkinningProgramGLES* program;
    GfxBuffer* destination;
    TransformFeedbackSkinPoseBuffer* poseBuffer;
    GfxBuffer* boneInfluences;
    int32_t vertexCount;
    int32_t bonesPerVertex;
    uint32_t flags;
};

// Queued jobs keep pointers to these entries. A std::map leaves its nodes in place when others are
// inserted, so the pointers hold until the map is cleared; a container that relocates its elements
// would break them.
std::map<uint64_t, SkinningProgramGLES>& Programs()
{
    static std::map<uint64_t, SkinningProgramGLES> programs;
    return programs;
}

// Ordering by key puts jobs of one variant side by side, so consecutive draws can share a program.
std::multimap<uint32_t, SkinningJobGLES>& Queue()
{
    static std::multimap<uint32_t, SkinningJobGLES> queue;
    return queue;
}

// Keys whose program failed: logged once.
std::set<uint64_t>& FailedKeys()
{
    static std::set<uint64_t> keys;
    return keys;
}

// One object serves all variants, because its text depends on the es switch and not on the key.
// Rasterization is off during the draws, so its colour is never written; OpenGL ES still links a
// program only when it has both a vertex and a fragment shader.
GLuint s_FragmentShader = 0;

const char kVertexCompileError[] = "ERROR: Unable to compile Transform Feedback vertex shader!\n";
const char kFragmentCompileError[] = "ERROR: Unable to compile Transform Feedback fragment shader!\n";
const char kLinkError[] = "ERROR: Unable to link Transform Feedback shader!\n";

const int kVertexStage = 0;
const int kFragmentStage = 4;

bool Compiled(GLInterfaceGLES& gl, GLuint shader)
{
    GLint status = 0;
    gl.gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    return status != 0;
}

bool BuildFragmentShader(GLInterfaceGLES& gl, bool es)
{
    if (s_FragmentShader != 0)
        return true;
    const std::string text = SkinningFragmentShaderSourceGLES(es);
    GLuint shader = gl.CompileShader(kFragmentStage, text.c_str());
    if (!Compiled(gl, shader))
    {
        PrintConsole("%s", kFragmentCompileError);
        // Not kept: the next request compiles it again.
        gl.DeleteShader(shader);
        return false;
    }
    s_FragmentShader = shader;
    return true;
}

// Returns the new cache entry, or null after logging the failure and deleting the objects made for
// this variant. The shared fragment shader survives a failed vertex compile or link, so the next
// variant can reuse it. Recording the failed key is left to the caller.
const SkinningProgramGLES* BuildProgram(GLInterfaceGLES& gl, bool es, uint64_t key, uint32_t capacity, int32_t kind,
                                        uint32_t bones, uint32_t flags)
{
    if (!BuildFragmentShader(gl, es))
        return nullptr;
    // 1.
    const std::string text = SkinningVertexShaderSourceGLES(es, capacity, kind, bones, flags);
    GLuint vertex = gl.CompileShader(kVertexStage, text.c_str());
    if (!Compiled(gl, vertex))
    {
        PrintConsole("%s", kVertexCompileError);
        gl.DeleteShader(vertex);
        return nullptr;
    }
    // 2.
    GLuint program = gl.CreateProgramWithStages(vertex, 0, 0, 0, s_FragmentShader);
    // 3.
    const char* names[3];
    GLsizei count = 0;
    // The order of the names fixes the interleaved layout. With positions and normals, count ends
    // at 2 and a captured vertex takes 24 bytes, the stride DrawRequest computes from the same
    // flags.
    if (flags & kSkinWritePositions)
        names[count++] = "out_pos";
    if (flags & kSkinWriteNormals)
        names[count++] = "out_normal";
    if (flags & kSkinWriteTangents)
        names[count++] = "out_tangent";
    // The list of captured outputs takes effect at the next link, so this has to come before
    // LinkProgram.
    gl.gl.glTransformFeedbackVaryings(program, count, names, GL_INTERLEAVED_ATTRIBS);
    // 4.
    gl.LinkProgram(program);
    GLint linked = 0;
    gl.gl.glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked)
    {
        PrintConsole("%s", kLinkError);
        gl.DeleteProgram(program);
        gl.DeleteShader(vertex);
        return nullptr;
    }
    // 5.
    SkinningProgramGLES entry;
    entry.program = program;
    entry.vertexShader = vertex;
    if (kind == kTFMethodUniformBuffer)
    {
        const GLuint index = gl.gl.glGetUniformBlockIndex(program, "MtxBlock");
        // The block binding is stored in the program, so setting it once after the link is enough.
        // RunGpuSkinningGLES clears the same binding point, 0, after a run.
        gl.gl.glUniformBlockBinding(program, index, 0);
        entry.boneDataLocation = static_cast<GLint>(index);
    }
    else if (kind == kTFMethodTexture)
    {
        entry.boneDataLocation = gl.gl.glGetUniformLocation(program, "bones");
        // glUniform1i writes to the current program, hence the switch first. The sampler value is
        // program state, so it keeps unit 0 without being set again for each draw.
        gl.MakeProgramCurrent(program, false, 0);
        gl.gl.glUniform1i(entry.boneDataLocation, 0);
    }
    else
    {
        entry.boneDataLocation = gl.gl.glGetUniformLocation(program, "bones");
    }
    // 6.
    return &(Programs()[key] = entry);
}

// Vertex attribute locations of the skinning programs.
enum
{
    // The same numbers stand as literals in the layout qualifiers of the generated vertex shader,
    // so both places have to change together.
    kLocationVertex = 0,
    kLocationNormal = 2,
    kLocationTangent = 3,
    kLocationBoneIndices = 4,
    kLocationBoneWeights = 5,
};
// Channel formats of SetVertexAttribute: 0 float, 4 32-bit integer.
const int kFormatFloat = 0;
const int kFormatInt = 4;

// Expects rasterizer discard to be on already: the caller switches it once for the whole queue and
// detaches the capture buffer afterwards. One point is drawn per vertex, so output vertex i is the
// skinned input vertex i.
void DrawRequest(GLInterfaceGLES& gl, const GfxDeviceCaps& caps, const SkinningJobGLES& job)
{
    DrawBufferStorageGLES& destination = DrawBufferStorageOf(job.destination);
    // a.
    const uint32_t outputStride = 12 + ((job.flags & kSkinWriteNormals) ? 12 : 0) +
                                  ((job.flags & kSkinWriteTangents) ? 16 : 0);
    // Widened before multiplying, so a large mesh does not wrap at 32 bits. For 2,000 vertices
    // with positions and normals this gives 24 x 2,000 = 48,000 bytes.
    const uint64_t outputSize = static_cast<uint64_t>(outputStride) * static_cast<uint64_t>(job.vertexCount);
    // Storage is requested when it is absent or too small, and a larger buffer is never asked to
    // shrink. This comes before the bind so that the capture target already has room for all the
    // vertices.
    if (destination.GetStorage() == nullptr || destination.GetSize() < outputSize)
        destination.EnsureStorage(std::max<uint64_t>(outputSize, destination.GetSize()));
    gl.BindTransformFeedbackBufferBase(0, destination.GetName());
    // b.
    gl.MakeProgramCurrent(job.program->program, false, 0);
    // c.
    TFMethod* method = job.poseBuffer->GetMethod();
    // The location belongs to this job's program, which therefore has to be current before the
    // method binds.
    method->Bind(job.program->boneDataLocation);
    // d. - e.
    const GLuint source = DrawBufferStorageOf(job.source.buffer).GetName();
    const GLuint influences = DrawBufferStorageOf(job.boneInfluences).GetName();
    uint32_t used = 0;
    gl.SetVertexAttribute(kLocationVertex, source, 0, 3, kFormatFloat, job.source.stride, 0);
    used |= 1u << kLocationVertex;
    // Walks the packed source channels that follow the 12-byte position. Tangents start at 24 when
    // normals are written and at 12 when they are not, so the flags must describe the source
    // layout as well as the output.
    uint32_t offset = 12;
    if (job.flags & kSkinWriteNormals)
    {
        gl.SetVertexAttribute(kLocationNormal, source, 0, 3, kFormatFloat, job.source.stride, offset);
        used |= 1u << kLocationNormal;
        offset += 12;
    }
    if (job.flags & kSkinWriteTangents)
    {
        gl.SetVertexAttribute(kLocationTangent, source, 0, 4, kFormatFloat, job.source.stride, offset);
        used |= 1u << kLocationTangent;
    }
    switch (job.bonesPerVertex)
    {
        case 4:
            gl.SetVertexAttribute(kLocationBoneWeights, influences, 0, 4, kFormatFloat, 32, 0);
            gl.SetVertexAttribute(kLocationBoneIndices, influences, 2, 4, kFormatInt, 32, 16);
            used |= (1u << kLocationBoneWeights) | (1u << kLocationBoneIndices);
            break;
        case 2:
            gl.SetVertexAttribute(kLocationBoneWeights, influences, 0, 2, kFormatFloat, 16, 0);
            gl.SetVertexAttribute(kLocationBoneIndices, influences, 2, 2, kFormatInt, 16, 8);
            used |= (1u << kLocationBoneWeights) | (1u << kLocationBoneIndices);
            break;
        // Counts other than 4 and 2 are read as a single index, matching the else branch of the
        // shader generator. No weights are bound here, so location 5 is left to the loop below.
        default:
            gl.SetVertexAttribute(kLocationBoneIndices, influences, 2, 1, kFormatInt, 4, 0);
            used |= 1u << kLocationBoneIndices;
            break;
    }
    // Nothing else may feed the program.
    const int attributeCount = std::min<int>(caps.gles.maxVertexAttributes, GLInterfaceGLES::kMaxVertexAttributes);
    const uint32_t enabled = gl.GetEnabledVertexAttributes();
    // With a valid cache, just the leftovers recorded as enabled are turned off; otherwise the
    // recorded mask cannot be relied on and all unused locations are disabled. For positions,
    // normals and four bones, used is 0x35 (bits 0, 2, 4 and 5), so a location 3 left enabled by
    // an earlier draw is turned off.
    for (int attribute = 0; attribute < attributeCount; ++attribute)
        if ((used & (1u << attribute)) == 0 && (!gl.IsCacheValid() || (enabled & (1u << attribute)) != 0))
            gl.DisableVertexAttribute(attribute);
    // f.
    gl.DrawWithTransformFeedback(kPrimitivePoints, job.vertexCount);
    // g.
    method->Unbind();
    destination.MarkUsed();
    DrawBufferStorageOf(job.source.buffer).MarkUsed();
    DrawBufferStorageOf(job.boneInfluences).MarkUsed();
}
}  // namespace

// The factors give the parts separate bit ranges: flags below bit 16, bone count from 16, method
// kind from 19, capacity from 25. Keys stay distinct while the bone count is below 8 and the kind
// below 64. Four bones, flags 3, kind 1 and capacity 32 give 0x40000 + 0x3 + 0x80000 + 0x40000000
// = 0x400C0003.
uint64_t SkinningProgramKeyGLES(uint32_t bonesPerVertex, uint32_t flags, int32_t methodKind, uint32_t capacity)
{
    return static_cast<uint64_t>(bonesPerVertex) * 0x10000u + flags + static_cast<uint64_t>(methodKind) * 0x80000u +
           static_cast<uint64_t>(capacity) * 0x2000000u;
}

std::string SkinningFragmentShaderSourceGLES(bool es)
{
    std::string s = "#version ";
    s += es ? "300 es" : "150";
    s += "\n";
    s += "\n";
    // GLSL ES defines no default float precision for fragment shaders, so the output declaration
    // would not compile without this line.
    if (es)
        s += "precision lowp float;\n";
    s += "out vec4 outcol;\n";
    s += "void main(void) { outcol = vec4(1.0, 1.0, 1.0, 1.0); }\n";
    return s;
}

// Apart from es, the text depends on the same values that form the program key. Anything new that
// changes the text must also enter the key, or the cache would return a program built for another
// variant.
std::string SkinningVertexShaderSourceGLES(bool es, uint32_t capacity, int32_t kind, uint32_t bones, uint32_t flags)
{
    // The spaces separate tokens: the pieces join to "const highp float" on ES and "const float"
    // on desktop.
    const char* precision = es ? " highp " : " ";
    std::string s = "#version ";
    // 1.
    s += es ? "300 es\n" : "150\n";
    s += "\n";
    // GLSL 1.50 has no location qualifier for vertex inputs of its own. The extension line must
    // stay ahead of the declarations.
    if (!es)
        s += "#extension GL_ARB_explicit_attrib_location : enable\n";
    // 2.
    s += "const int max_bone_count = " + std::to_string(capacity) + ";\nconst";
    s += precision;
    s += "float max_bone_count_inv = 1.0 / float(max_bone_count); \nconst";
    s += precision;
    // Half a texel moves a sample from a row's edge to its centre. With capacity 32, bone 5 is
    // read at 5/32 + 1/64 = 0.171875.
    s += "float half_texel = 0.5 * max_bone_count_inv; \nlayout(location=0) in vec3 in_vertex;\n";
    // 3.
    if (flags & kSkinWriteNormals)
        s += "layout(location=2) in vec3 in_normal;\n";
    if (flags & kSkinWriteTangents)
        s += "layout(location=3) in vec4 in_tangent;\n";
    // 4.
    if (bones == 2)
        s += "layout(location=4) in ivec2 in_boneIndices;\nlayout(location=5) in vec2  in_boneWeights;\n";
    else if (bones == 4)
        s += "layout(location=4) in ivec4 in_boneIndices;\nlayout(location=5) in vec4  in_boneWeights;\n";
    else
        s += "layout(location=4) in int in_boneIndices;\n";
    // 5.
    s += "out vec3 out_pos;\n";
    if (flags & kSkinWriteNormals)
        s += "out vec3 out_normal;\n";
    if (flags & kSkinWriteTangents)
        s += "out vec4 out_tangent;\n";
    s += "\n";
    // 6. - 7.
    s += kind == kTFMethodUniformBuffer ? "uniform MtxBlock { vec4 bones[max_bone_count*3]; } Matrices;\n"
         : kind == kTFMethodTexture     ? (es ? "uniform highp sampler2D bones;\n" : "uniform sampler2D bones;\n")
                                        : "uniform vec4 bones[max_bone_count*3];\n";
    // The three vec4 of a bone are the rows of an affine matrix, but mat4 takes them as columns.
    // The shader therefore multiplies vector by matrix: the new x is the dot product of the
    // position with the first vec4, whose w is the x translation. Swapping the factors would apply
    // the transpose.
    s += "#define GET_MATRIX(idx) ";
    if (kind == kTFMethodUniformBuffer)
        s += "mat4( Matrices.bones[int(idx)*3 + 0], Matrices.bones[int(idx)*3 + 1], Matrices.bones[int(idx)*3 + 2]";
    else if (kind == kTFMethodTexture)
        s += "mat4("
             "textureLod(bones, vec2(0.166, (float(idx) * max_bone_count_inv) + half_texel), 0.0), "
             "textureLod(bones, vec2(0.5, (float(idx) * max_bone_count_inv) + half_texel), 0.0), "
             "textureLod(bones, vec2(0.833, (float(idx) * max_bone_count_inv) + half_texel), 0.0) ";
    else
        s += "mat4( bones[int(idx)*3 + 0], bones[int(idx)*3 + 1], bones[int(idx)*3 + 2]";
    // 8.
    s += ", vec4(0.0, 0.0, 0.0, 1.0))\n\nvoid main(void)\n{\n\tvec4 inpos = vec4(in_vertex.xyz, 1.0);\n";
    // 9.
    if (bones == 2 || bones == 4)
    {
        // The first influence is applied unconditionally, the others when their weight is above
        // zero, which skips the matrix reads of empty slots. Nothing renormalizes the weights:
        // with a sum of 0.5 the position would come out at half its size.
        s += " mat4 localToWorldMatrix = GET_MATRIX(in_boneIndices.x) * in_boneWeights[0];\n";
        s += "\tif(in_boneWeights[1] > 0.0)\n";
        s += "\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.y) * in_boneWeights[1] ;\n ";
        if (bones == 4)
        {
            s += "\tif(in_boneWeights[2] > 0.0)\n";
            s += "\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.z) * in_boneWeights[2] ;\n ";
            s += "\tif(in_boneWeights[3] > 0.0)\n";
            s += "\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.w) * in_boneWeights[3] ;\n ";
        }
    }
    else
    {
        s += " mat4 localToWorldMatrix = GET_MATRIX(in_boneIndices);\n";
    }
    // 10.
    s += "\tout_pos = (inpos * localToWorldMatrix).xyz;\n\tgl_Position = vec4(out_pos.xyz, 1.0);\n";
    // A w of 0 drops the translation. The constant fourth column then yields 0 as well, so
    // normalizing the vec4 divides by the length of xyz alone.
    if (flags & kSkinWriteNormals)
        s += "\tout_normal = normalize( ( vec4(in_normal.xyz, 0.0) * localToWorldMatrix)).xyz;\n";
    if (flags & kSkinWriteTangents)
        s += "\tout_tangent = vec4( normalize( ( vec4(in_tangent.xyz, 0.0) * localToWorldMatrix)).xyz, in_tangent.w);\n";
    s += "}\n";
    return s;
}

// The result tells whether this request was queued, not whether the queue ran. A dropped request
// with runNow set still runs the jobs queued earlier.
bool RunGpuSkinningGLES(GLInterfaceGLES& gl, GfxDeviceCaps& caps, const SkinningSourceGLES& source,
                        GfxBuffer* boneInfluences, TransformFeedbackSkinPoseBuffer* poseBuffer, GfxBuffer* destination,
                        int32_t vertexCount, int32_t bonesPerVertex, uint32_t flags, bool runNow)
{
    bool queued = false;
    if (source.buffer != nullptr && boneInfluences != nullptr && poseBuffer != nullptr &&
        poseBuffer->GetMethod() != nullptr && destination != nullptr && vertexCount > 0)
    {
        // 1.
        const int32_t kind = poseBuffer->GetMethod()->GetKind();
        const uint64_t key = SkinningProgramKeyGLES(static_cast<uint32_t>(bonesPerVertex), flags, kind,
                                                    poseBuffer->GetCapacity());
        const SkinningProgramGLES* program = nullptr;
        // A build is tried when the key is neither cached nor marked as failed, so a failed
        // variant costs two lookups per request instead of a new compile.
        auto found = Programs().find(key);
        if (found != Programs().end())
            program = &found->second;
        else if (FailedKeys().count(key) == 0)
        {
            program = BuildProgram(gl, caps.isESLevel, key, poseBuffer->GetCapacity(), kind,
                                   static_cast<uint32_t>(bonesPerVertex), flags);
            if (program == nullptr)
            {
                // Skinned renderers go back to the CPU from the next frame.
                FailedKeys().insert(key);
                // Jobs already queued with other programs are unaffected and still run.
                caps.hasGPUSkinning = false;
            }
        }
        // 2.
        if (program != nullptr)
        {
            SkinningJobGLES job{static_cast<uint32_t>(key), source,        program,      destination, poseBuffer,
                                boneInfluences,             vertexCount,   bonesPerVertex, flags};
            Queue().emplace(job.key, job);
            queued = true;
        }
    }
    // 3.
    if (!runNow || Queue().empty())
        return queued;
    // 4.
    gl.Enable(kGLCapRasterizerDiscard);
    // 5.
    for (const auto& entry : Queue())
        DrawRequest(gl, caps, entry.second);
    // 6.
    Queue().clear();
    // Left on, rasterizer discard would keep later draws from producing any pixels.
    gl.Disable(kGLCapRasterizerDiscard);
    if (caps.gles.hasUniformBuffers)
        gl.BindUniformBufferBase(0, 0);
    // Detaches the last destination, so that a later draw can read it as a vertex buffer while it
    // is no longer a capture target.
    gl.BindTransformFeedbackBufferBase(0, 0);
    return queued;
}

// With a null gl the object names are forgotten without any GL call. The queue must go along with
// the programs its jobs point to. The hasGPUSkinning capability is not restored here.
void FreeSkinningProgramsGLES(GLInterfaceGLES* gl)
{
    if (gl != nullptr)
    {
        if (s_FragmentShader != 0)
            gl->DeleteShader(s_FragmentShader);
        for (auto& [key, entry] : Programs())
        {
            gl->DeleteProgram(entry.program);
            gl->DeleteShader(entry.vertexShader);
        }
    }
    s_FragmentShader = 0;
    Programs().clear();
    FailedKeys().clear();
    Queue().clear();
}

size_t GetSkinningProgramCountGLES()
{
    return Programs().size();
}

size_t GetQueuedSkinningCountGLES()
{
    return Queue().size();
}
