#pragma once

// Shader (class 48, a TextAsset): the shader asset. Its text (m_Script) is
// Tintwork shader source; its compiled GPU programs come packed in one
// LZ4-compressed program blob; m_Dependencies lists the shaders it names.
// Awakening parses the text (ShaderBuild.h) into the Tintwork::RuntimeShader
// the renderers draw with, which the asset owns. A shader that cannot run on
// the device is pointed at the shared default runtime shader, the runtime
// form of the built-in error shader, so that what is drawn with it still
// draws (nothing owns the default but the module: UnloadDefaultShader frees
// it).
//
// Program blob, decompressed (little-endian 32-bit words, offsets from the
// blob's first byte): entry count N, then N {offset, size} pairs; entry i is
// one binary subprogram (BinarySubProgram.h). The blob is held from the read
// to the end of the next parse. Blobs come from downloaded bundles: the
// decompressed size is bounded by what the stored bytes can decode to, a
// failed or short decode leaves no blob (with a warning), and an entry whose
// table slot or range lies outside the blob counts as missing.
//
// Stored form (type tree version 2), after the TextAsset part:
// "decompressedSize" (unsigned int), "m_SubProgramBlob" (vector of UInt8,
// aligned), "m_Dependencies" (vector of PPtr<Shader>), "m_ShaderIsBaked"
// (bool, aligned). Writing stores no blob (decompressedSize 0, empty vector)
// and m_ShaderIsBaked true.
//
// Besides the asset, the module keeps the built-in error and clear shaders
// (found in the built-in resources by file name) and two lists of shaders
// whose passes met programs the device cannot run while drawing; they are
// repaired in ProcessPendingShaderFixups, never during the draw.
//
// Main thread, except PostReadData (the reading thread, own fields only).
// Allocations under the memory label Shader.

#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/BaseClasses/TextAsset.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Shaders/ShaderMemory.h"

#include <cstdint>

class ShaderPropertySheet;

namespace Tintwork
{
class Pass;
class RuntimeShader;
}

class Shader : public TextAsset
{
    QUARN_DECLARE_OBJECT_CLASS(Shader, TextAsset, CLASS_Shader)
    QUARN_DECLARE_OBJECT_SERIALIZE()

public:
    enum : int32_t
    {
        kStoredVersion = 2,
    };
    // A declared decompressed blob size above this is refused.
    enum : uint32_t
    {
        kMaxSubProgramBlobSize = 64u * 1024u * 1024u,
    };

    Shader(MemoryLabel label, ObjectCreationMode mode);
    // Frees a runtime shader it still owns (one never unregistered). The
    // runtime shader is freed by MainThreadCleanup (run before destruction,
    // on unregistering, which also clears the error-shader cache when this
    // is the error shader): the destructor may run on the batch-delete
    // thread.
    ~Shader() override;

    // --- Loading and parsing ---

    // After the fields were read: a shader on the default runtime shader is
    // detached from it and marked for parsing.
    void PostReadData() override;
    // Parses when needed.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void WillUnregister() override;
    // Stores the text and parses it; true when the shader runs on the
    // device afterwards.
    bool SetText(const char* text, size_t length) override;
    bool SetScript(const char* text, size_t length) { return SetText(text, length); }
    // Parses (then finishes the runtime shader) when marked or without a
    // runtime shader. A shader being parsed is not parsed again from inside
    // its own build (a UsePass or fallback naming itself).
    void ParseIfNeeded();
    bool NeedsParse() const { return m_NeedsParse; }
    bool IsBeingParsed() const { return m_BeingParsed; }
    // Frees an owned runtime shader.
    void MainThreadCleanup();

    // --- Queries ---

    // The name declared in the text (after the last parse); before any
    // parse, the object's name.
    const char* GetName() const override;
    const ShaderString& GetParsedName() const { return m_ShaderName; }
    Tintwork::RuntimeShader* GetRuntimeShader() const { return m_RuntimeShader; }
    // Takes ownership of an owned runtime shader; the previous one is freed
    // unless it is the default. Clears the shadow-caster pass.
    void SetRuntimeShader(Tintwork::RuntimeShader* runtimeShader);
    // The runtime shader is neither null nor the default one.
    bool IsSupported() const;
    int32_t GetChosenSubShaderIndex() const;
    // The shadow-caster pass for a subshader (passIndex gets its index in its
    // subshader), or null when the subshader casts no shadows.
    Tintwork::Pass* GetShadowCasterPass(int subShaderIndex, int& passIndex) const;
    Tintwork::Pass* GetShaderShadowCasterPass() const { return m_ShadowCasterPass; }
    // The first subshader whose tag tagID has the value valueID; -1.
    int32_t FindSubShaderWithTag(int32_t tagID, int32_t valueID) const;
    bool IsBatchingDisabled(float lodFade) const;
    // A new sheet (allocated under Shader) copied under `label` from the
    // defaults; null without a runtime shader.
    ShaderPropertySheet* CreatePropertySheet(MemoryLabel label) const;

    // --- Program blob and dependencies ---

    // Entry `index` of the blob: false with null and 0 when it is missing.
    bool GetSubProgramBlobEntry(int32_t index, const uint8_t*& outData, uint32_t& outSize) const;
    const dynamic_array<uint8_t>& GetSubProgramBlob() const { return m_SubProgramBlob; }
    // Replaces the blob (tools and tests; a read fills it from the stored
    // bytes).
    void SetSubProgramBlob(const uint8_t* data, size_t size);
    const dynamic_array<PPtr<Shader>>& GetDependencies() const { return m_Dependencies; }
    void SetDependencies(const dynamic_array<PPtr<Shader>>& dependencies);
    bool GetShaderIsBaked() const { return m_ShaderIsBaked; }
    void SetShaderIsBaked(bool baked) { m_ShaderIsBaked = baked; }

    // --- Built-in shaders and the default runtime shader ---

    // The built-in "Internal-ErrorShader.shader" (looked up until found; its
    // runtime shader becomes the default one), or the shader set with
    // SetErrorShader.
    static Shader* GetErrorShader();
    // Names the error shader (tools and tests; the default runtime shader is
    // not changed). Null forgets it.
    static void SetErrorShader(Shader* shader);
    // The built-in "Internal-Clear.shader" (looked up until found).
    static Shader* GetClearShader();
    // Names the clear shader (its active subshader has eight passes, pass i
    // clearing the buffers of clear flags i). Null forgets it.
    static void SetClearShader(Shader* shader);
    // Graphics start-up: GetErrorShader once.
    static void LoadErrorShader();
    static Tintwork::RuntimeShader* GetDefaultRuntimeShader();
    // Frees the default runtime shader; the error shader is left without one.
    static void UnloadDefaultShader();
    // Graphics shut-down: UnloadDefaultShader, then the runtime globals.
    static void ShutdownShaders();
    static int32_t GetGlobalMaximumLOD();

    // --- Shaders whose programs failed while drawing ---

    // Lists the shader (its instance ID; 0 for null) once for the pass
    // clean-up (remove the subshaders that cannot run) or for the
    // replacement by the default runtime shader.
    static void QueueForPassCleanup(Shader* shader);
    static void QueueForDefaultReplacement(Shader* shader);
    static const dynamic_array<InstanceID>& GetPassCleanupQueue();
    static const dynamic_array<InstanceID>& GetDefaultReplacementQueue();
    static void ClearReportQueues();
    // Works off both lists: pass clean-up first (a shader left without
    // subshaders joins the replacements), then the replacements. Once per
    // player loop and after each camera's rendering.
    static void ProcessPendingShaderFixups();
    // Shaders read before a graphics device existed were parsed for the
    // null renderer, which keeps every platform's programs (and the device
    // would then take the first that fits, an older language level's among
    // them). They keep their program blob until this parses them again for
    // the device that now exists; nothing without a device.
    static void ParseAgainForDevice();
    // The renderer the runtime shader was built for (-1 before a parse).
    int32_t GetParsedRenderer() const { return m_ParsedRenderer; }

    static void RegisterClass();

private:
    void Parse();
    void SetupRuntimeShader();
    void FindShadowCasterPass();
    void ClearShadowCasterPass();
    void FreeOwnedRuntimeShader();

    Tintwork::RuntimeShader* m_RuntimeShader;
    Tintwork::Pass* m_ShadowCasterPass;
    int32_t m_ShadowCasterPassIndex;
    ShaderString m_ShaderName;
    dynamic_array<uint8_t> m_SubProgramBlob;
    dynamic_array<PPtr<Shader>> m_Dependencies;
    bool m_ShaderIsBaked;
    bool m_NeedsParse;
    bool m_BeingParsed;
    int32_t m_ParsedRenderer;
};
