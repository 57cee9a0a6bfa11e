/*
 * Turns a shader's text and stored program data into the runtime shader used for drawing, and
 * falls back to a shared default when that fails. Reading fills the text, the blob and the
 * dependencies and marks a parse as pending; waking up, new text or a request from another
 * shader's build then parses, finishes the result and caches the first shadow caster pass. Many
 * shaders may point to the default runtime shader, so a shader compares against it before deleting
 * its own. Failures met while drawing are queued by instance ID and handled later in one go.
 */
#include "Runtime/Shaders/Shader.h"

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Process/RuntimeInitCleanup.h"
#include "Runtime/Files/Archive/Compression.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Serialize/Loading/BuiltinResourceManager.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderBuild.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderParserTree.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderTags.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace
{
// Kept as IDs and not as pointers, so a built-in shader that has been destroyed resolves to null
// and is looked up again.
InstanceID s_ErrorShader = kInstanceIDNone;
InstanceID s_ClearShader = kInstanceIDNone;
// Shared by each shader that fell back to it and owned by none of them. GetErrorShader takes it
// from the error shader, and UnloadDefaultShader is the one place that deletes it.
Tintwork::RuntimeShader* s_DefaultRuntimeShader = nullptr;

dynamic_array<InstanceID>* s_Queues[2] = {nullptr, nullptr};  // pass clean-up, default replacement

// Creates the queue at first use. ForgetShaderGlobals sets the slot back to null, so a later call
// simply makes a new one.
dynamic_array<InstanceID>& Queue(int which)
{
    if (s_Queues[which] == nullptr)
        s_Queues[which] = QUARN_NEW(dynamic_array<InstanceID>, kMemShader)(kMemShader);
    return *s_Queues[which];
}

dynamic_array<InstanceID>& PassCleanupQueue()
{
    return Queue(0);
}

dynamic_array<InstanceID>& DefaultReplacementQueue()
{
    return Queue(1);
}

// Keeps an ID once however often it is reported, since a shader that fails may do so at each draw.
// A null shader goes in as kInstanceIDNone, which ResolveShader later turns back into null.
void AddOnce(dynamic_array<InstanceID>& queue, Shader* shader)
{
    const InstanceID id = shader != nullptr ? shader->GetInstanceID() : kInstanceIDNone;
    if (std::find(queue.begin(), queue.end(), id) == queue.end())
        queue.push_back(id);
}

void ReleaseQueue(dynamic_array<InstanceID>& queue)
{
    queue.clear();
    queue.shrink_to_fit();
}

// The class is checked before the cast because an ID alone does not tell what kind of object it
// names.
Shader* ResolveShader(InstanceID id)
{
    if (id == kInstanceIDNone)
        return nullptr;
    Object* object = Object::IDToPointer(id);
    return object != nullptr && object->GetClassID() == CLASS_Shader ? static_cast<Shader*>(object) : nullptr;
}

// Resolves a cached built-in shader, else looks it up in the built-in
// resources (nothing while the catalog is not filled).
Shader* FindBuiltinShader(InstanceID& cache, const char* fileName, bool& outFoundNow)
{
    outFoundNow = false;
    if (Shader* cached = ResolveShader(cache))
        return cached;
    cache = kInstanceIDNone;
    if (!GetBuiltinResourceCatalog().IsAvailable())
        return nullptr;
    Shader* shader = GetBuiltinResource<Shader>(fileName);
    if (shader == nullptr)
        return nullptr;
    cache = shader->GetInstanceID();
    // True only on the call that fills the cache. GetErrorShader relies on this to adopt the
    // default runtime shader at the first find.
    outFoundNow = true;
    return shader;
}

// Shaders parsed while no graphics device existed (Shader::ParseAgainForDevice).
dynamic_array<InstanceID>* s_ParsedWithoutDevice = nullptr;

// Duplicates are not filtered: ParseAgainForDevice passes over a repeated ID, because the first
// parse for the device has emptied that shader's blob.
void NoteParsedWithoutDevice(InstanceID id)
{
    if (s_ParsedWithoutDevice == nullptr)
        s_ParsedWithoutDevice = QUARN_NEW(dynamic_array<InstanceID>, kMemShader)(kMemShader);
    s_ParsedWithoutDevice->push_back(id);
}

// Drops the cached IDs and the lists but not the default runtime shader, whose release belongs to
// UnloadDefaultShader.
void ForgetShaderGlobals(void*)
{
    QUARN_DELETE(s_ParsedWithoutDevice, kMemShader);
    s_ParsedWithoutDevice = nullptr;
    s_ErrorShader = kInstanceIDNone;
    s_ClearShader = kInstanceIDNone;
    for (dynamic_array<InstanceID>*& queue : s_Queues)
    {
        QUARN_DELETE(queue, kMemShader);
        queue = nullptr;
    }
}

// Initializing this constant is what registers the clean-up; its value is never read.
[[maybe_unused]] const int s_ShaderGlobalsRegistered =
    RegisterRuntimeInitCleanupStatic(0, nullptr, &ForgetShaderGlobals, 0, nullptr);

// Reads the stored blob: a table of N {offset, size} pairs at the front,
// then the entries. An entry outside the blob counts as missing.
bool FindBlobEntry(const dynamic_array<uint8_t>& blob, int32_t index, uint32_t& outOffset, uint32_t& outSize)
{
    const uint64_t blobSize = blob.size();
    if (index < 0 || blobSize < 4)
        return false;
    uint32_t count;
    std::memcpy(&count, blob.data(), 4);
    // Sums are done in 64 bits. A table of 2 entries needs 4 + 8 * 2 = 20 bytes; with a stored
    // count of 0x20000000, 8 * count would wrap to 0 in 32 bits and pass the test.
    if ((uint32_t)index >= count || 4 + 8 * (uint64_t)count > blobSize)
        return false;
    uint32_t offset, size;
    // Entry 1 has its offset at byte 12 and its size at byte 16. Copying with memcpy avoids
    // relying on the alignment of the blob.
    std::memcpy(&offset, blob.data() + 4 + 8 * (uint64_t)index, 4);
    std::memcpy(&size, blob.data() + 8 + 8 * (uint64_t)index, 4);
    if ((uint64_t)offset + size > blobSize)
        return false;
    outOffset = offset;
    outSize = size;
    return true;
}
}  // namespace

// Starts on the default runtime shader, which may still be null, and with -1 as the parsed
// renderer, meaning no parse so far. PostReadData later recognizes a shader without a runtime
// shader of its own by this pointer.
Shader::Shader(MemoryLabel label, ObjectCreationMode mode)
    : TextAsset(label, mode), m_RuntimeShader(nullptr), m_ShadowCasterPass(nullptr), m_ShadowCasterPassIndex(0),
      m_SubProgramBlob(kMemDynamicArray), m_Dependencies(label), m_ShaderIsBaked(false), m_NeedsParse(false),
      m_BeingParsed(false), m_ParsedRenderer(-1)
{
    if (s_DefaultRuntimeShader == nullptr)
        InitGlobalMaximumShaderLOD();
    m_RuntimeShader = s_DefaultRuntimeShader;
    // A shader made on the loading thread skips this step and gets it from AwakeFromLoad, since
    // finishing would touch the runtime shader it shares with others.
    if (mode != ObjectCreationMode::CreateFromLoadingThread)
        SetupRuntimeShader();
}

Shader::~Shader()
{
    // A shader destroyed without unregistering (never registered) still
    // frees what it owns.
    FreeOwnedRuntimeShader();
}

void Shader::WillUnregister()
{
    // The ID is still this shader's here (it is 0 by destruction).
    if (s_ErrorShader == GetInstanceID() && s_ErrorShader != kInstanceIDNone)
        s_ErrorShader = kInstanceIDNone;
    MainThreadCleanup();
    Super::WillUnregister();
}

// Leaves the pointer null in either case, so running it after MainThreadCleanup deletes nothing
// twice.
void Shader::FreeOwnedRuntimeShader()
{
    if (m_RuntimeShader != nullptr && m_RuntimeShader != s_DefaultRuntimeShader)
        QUARN_DELETE(m_RuntimeShader, kMemShader);
    m_RuntimeShader = nullptr;
}

void Shader::MainThreadCleanup()
{
    // The cached pass points into the runtime shader deleted next, so it is dropped first.
    ClearShadowCasterPass();
    if (m_RuntimeShader != nullptr && m_RuntimeShader != s_DefaultRuntimeShader)
    {
        QUARN_DELETE(m_RuntimeShader, kMemShader);
        m_RuntimeShader = nullptr;
    }
}

// ---------------------------------------------------------------------------
// Stored form

template<class TransferFunction>
void Shader::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kStoredVersion);
    // The dependencies are the only references added here, so a remap visits nothing else of the
    // shader's own fields.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_Dependencies, "m_Dependencies");
    }
    else if constexpr (TransferFunction::IsReading())
    {
        uint32_t decompressedSize = 0;
        transfer.Transfer(decompressedSize, "decompressedSize");
        dynamic_array<uint8_t> compressed(kMemTempAlloc);
        transfer.Transfer(compressed, "m_SubProgramBlob");
        transfer.Align();

        m_SubProgramBlob.clear();
        // An empty array or a size of 0 means that there is no program data; this is no failure
        // and gives no warning.
        if (!compressed.empty() && decompressedSize != 0)
        {
            const uint64_t bound = GetMaxDecompressedSize(kCompressionLz4HC, compressed.size());
            IDecompressor* decompressor = nullptr;
            bool decoded = false;
            // The stored size is checked before memory is allocated for it: it may exceed neither
            // what the compressed bytes could expand to nor the fixed limit. A refused size leaves
            // the decompressor null and ends in the warning below.
            if (decompressedSize <= bound && decompressedSize <= kMaxSubProgramBlobSize)
                decompressor = CreateDecompressor(kCompressionLz4HC, kMemTempAlloc);
            if (decompressor != nullptr)
            {
                m_SubProgramBlob.resize_uninitialized(decompressedSize);
                uint32_t inputSize = (uint32_t)compressed.size();
                uint32_t outputSize = decompressedSize;
                // outputSize goes in as the capacity and comes back as the bytes produced, so data
                // that decodes to fewer bytes than announced is rejected too.
                decoded = decompressor->Decompress(compressed.data(), inputSize, m_SubProgramBlob.data(), outputSize) &&
                          outputSize == decompressedSize;
                QUARN_DELETE(decompressor, kMemTempAlloc);
            }
            if (!decoded)
            {
                m_SubProgramBlob.clear();
                m_SubProgramBlob.shrink_to_fit();
                LogFormat(kLogModeWarning, GetInstanceID(),
                          "Shader '%s': the compiled program data (%u bytes from %u stored) could not be "
                          "decompressed and is ignored.",
                          Super::GetName(), decompressedSize, (uint32_t)compressed.size());
            }
        }
        compressed.clear();
        compressed.shrink_to_fit();

        transfer.Transfer(m_Dependencies, "m_Dependencies");
        transfer.Transfer(m_ShaderIsBaked, "m_ShaderIsBaked");
        transfer.Align();
    }
    else
    {
        // The compiled programs are written by the data builder's own shader
        // writer; a written shader carries its text and dependencies only.
        uint32_t decompressedSize = 0;
        // Fields follow the order of the reading branch. A size of 0 with an empty array makes a
        // later read take its path without a blob.
        transfer.Transfer(decompressedSize, "decompressedSize");
        dynamic_array<uint8_t> noBlob(kMemTempAlloc);
        transfer.Transfer(noBlob, "m_SubProgramBlob");
        transfer.Align();
        transfer.Transfer(m_Dependencies, "m_Dependencies");
        // Written as true so that, once read back, Parse keeps the stored dependencies and does
        // not replace them.
        bool baked = true;
        transfer.Transfer(baked, "m_ShaderIsBaked");
        transfer.Align();
    }
}

QUARN_IMPLEMENT_OBJECT_SERIALIZE(Shader)

void Shader::RegisterClass()
{
    RegisterObjectClass<Shader>(false);
}

// ---------------------------------------------------------------------------
// Loading and parsing

void Shader::PostReadData()
{
    Super::PostReadData();
    // Also holds when there is no default yet, as both pointers are then null. A shader with a
    // runtime shader of its own keeps it and is not marked.
    if (m_RuntimeShader == s_DefaultRuntimeShader)
    {
        // Only let go of, not deleted, because other shaders may share it.
        m_RuntimeShader = nullptr;
        ClearShadowCasterPass();
        m_NeedsParse = true;
    }
}

void Shader::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Does nothing if another shader's build needed this one earlier and had it parsed already.
    ParseIfNeeded();
}

// The result is false when the text could not be built, because Parse then leaves the default in
// place.
bool Shader::SetText(const char* text, size_t length)
{
    SetScriptText(text, length);
    m_NeedsParse = true;
    ClearShadowCasterPass();
    ParseIfNeeded();
    return m_RuntimeShader != s_DefaultRuntimeShader;
}

void Shader::ParseIfNeeded()
{
    // Building can look up other shaders by name and so come back to this one; a nested parse
    // would replace members that the outer one is still working on.
    if (m_BeingParsed)
        return;
    // A missing runtime shader is reason enough to parse even without the mark, for instance after
    // UnloadDefaultShader has taken it from the error shader.
    if (!m_NeedsParse && m_RuntimeShader != nullptr)
        return;
    Parse();
    SetupRuntimeShader();
}

void Shader::Parse()
{
    // Cleared before building, so a text that fails is not parsed again at each request; it takes
    // new text or another mark.
    m_NeedsParse = false;
    m_BeingParsed = true;
    if (m_RuntimeShader != nullptr && m_RuntimeShader != s_DefaultRuntimeShader)
        QUARN_DELETE(m_RuntimeShader, kMemShader);
    m_RuntimeShader = nullptr;

    dynamic_array<InstanceID> dependencies(kMemShader);
    dependencies.reserve(m_Dependencies.size());
    for (const PPtr<Shader>& dependency : m_Dependencies)
        dependencies.push_back(dependency.GetInstanceID());

    ShaderErrors errors;
    Tintwork::ParserShader* parsed = nullptr;
    // Without a device the parse runs for the null renderer. ParseAgainForDevice compares this
    // number to see whether the result fits the device that came later.
    const int32_t renderer = HasGfxDevice() ? (int32_t)GetGfxDevice().GetRenderer() : (int32_t)kGfxRendererNull;
    Tintwork::RuntimeShader* built = Tintwork::ParseAndBuildShader(
        m_Script.data(), m_Script.size(), dependencies, m_ShaderIsBaked, parsed, errors, renderer, this);
    // The parser's tree is needed only for building and is released here whether or not a runtime
    // shader came out.
    Tintwork::DestroyParserShader(parsed);
    m_ParsedRenderer = renderer;

    // An unbaked shader takes over the list as the builder left it, while a baked one keeps what
    // was stored.
    if (!m_ShaderIsBaked)
    {
        m_Dependencies.clear();
        for (InstanceID id : dependencies)
            m_Dependencies.push_back(PPtr<Shader>::FromInstanceID(id));
    }

    // Without a device the blob stays for the parse for the device.
    if (HasGfxDevice())
    {
        m_SubProgramBlob.clear();
        m_SubProgramBlob.shrink_to_fit();
    }
    else if (!m_SubProgramBlob.empty())
    {
        NoteParsedWithoutDevice(GetInstanceID());
    }
    ClearShadowCasterPass();
    // The builder leaves the name found in the text in this global, so it has to be copied before
    // another parse changes it. The messages below use it as well.
    m_ShaderName = GetCurrentShaderName();
    m_RuntimeShader = built;
    m_BeingParsed = false;

    if (built == nullptr)
    {
        PrintConsole("WARNING: Shader ");
        PrintConsole("Unsupported: '%s' - Setting to default shader.\n", m_ShaderName.c_str());
        m_RuntimeShader = s_DefaultRuntimeShader;
    }
    else if (built->GetSubShaderCount() == 0)
    {
        PrintConsole("ERROR: Shader ");
        PrintConsole("%s - Has No SubShaders - Setting to default shader.\n", m_ShaderName.c_str());
        char message[255];
        std::snprintf(message, sizeof(message), "No valid subshaders in '%s'.shader", m_ShaderName.c_str());
        // Passed through "%s" because the message contains the shader's name, in which a percent
        // sign would otherwise be read as a format.
        LogFormat(kLogModeError, GetInstanceID(), "%s", message);
        // m_RuntimeShader still points at the deleted object here; the next line replaces it
        // before anything reads it.
        QUARN_DELETE(built, kMemShader);
        m_RuntimeShader = s_DefaultRuntimeShader;
    }
}

void Shader::SetupRuntimeShader()
{
    if (m_RuntimeShader == nullptr)
    {
        ClearShadowCasterPass();
        return;
    }
    // Reached with the shared default as well, so FinishAfterLoad may run many times on the same
    // runtime shader.
    m_RuntimeShader->FinishAfterLoad();
    FindShadowCasterPass();
}

// Takes the first match, by sub-shader and then by pass. The stored index counts within the
// sub-shader of that pass, not across the whole shader.
void Shader::FindShadowCasterPass()
{
    ClearShadowCasterPass();
    if (m_RuntimeShader == nullptr)
        return;
    for (const Tintwork::SubShader* subShader : m_RuntimeShader->subShaders)
    {
        for (int i = 0; i < subShader->GetPassCount(); ++i)
        {
            Tintwork::Pass* pass = subShader->GetPass(i);
            const int32_t value = pass->GetTag(kShaderTagLightMode);
            // -1 means that the pass has no such tag, so it is excluded before the name is looked
            // up. The comparison ignores case: "ShadowCaster" matches.
            if (value != -1 && strcasecmp(GetShaderTagName(value), "SHADOWCASTER") == 0)
            {
                m_ShadowCasterPass = pass;
                m_ShadowCasterPassIndex = i;
                return;
            }
        }
    }
}

void Shader::ClearShadowCasterPass()
{
    m_ShadowCasterPass = nullptr;
    m_ShadowCasterPassIndex = 0;
}

// Takes ownership: the object is later deleted under kMemShader and so must have been allocated
// there.
void Shader::SetRuntimeShader(Tintwork::RuntimeShader* runtimeShader)
{
    ClearShadowCasterPass();
    // Without this test, setting the current runtime shader again would delete the very object
    // that is to be kept.
    if (m_RuntimeShader == runtimeShader)
        return;
    if (m_RuntimeShader != nullptr && m_RuntimeShader != s_DefaultRuntimeShader)
        QUARN_DELETE(m_RuntimeShader, kMemShader);
    m_RuntimeShader = runtimeShader;
}

// ---------------------------------------------------------------------------
// Queries

const char* Shader::GetName() const
{
    // The name in the text wins over the object's own name, which answers only until a parse has
    // set m_ShaderName.
    if (!m_ShaderName.empty())
        return m_ShaderName.c_str();
    return Super::GetName();
}

bool Shader::IsSupported() const
{
    // False for the error shader too once its runtime shader has become the default.
    return m_RuntimeShader != nullptr && m_RuntimeShader != s_DefaultRuntimeShader;
}

int32_t Shader::GetChosenSubShaderIndex() const
{
    return m_RuntimeShader != nullptr ? m_RuntimeShader->activeSubShader : 0;
}

// Prefers the sub-shader's own caster: with shadowCasterPass 2 of 3 passes, pass 2 is returned.
// With -1 the cached pass of the whole shader answers, which may lie in another sub-shader, and
// passIndex then counts within that one.
Tintwork::Pass* Shader::GetShadowCasterPass(int subShaderIndex, int& passIndex) const
{
    passIndex = 0;
    if (m_RuntimeShader == nullptr || subShaderIndex < 0 || subShaderIndex >= m_RuntimeShader->GetSubShaderCount())
        return nullptr;
    const Tintwork::SubShader* subShader = m_RuntimeShader->GetSubShader(subShaderIndex);
    if (!subShader->castsShadows)
        return nullptr;
    if (subShader->shadowCasterPass >= 0 && subShader->shadowCasterPass < subShader->GetPassCount())
    {
        passIndex = subShader->shadowCasterPass;
        return subShader->GetPass(passIndex);
    }
    passIndex = m_ShadowCasterPassIndex;
    return m_ShadowCasterPass;
}

// Answers the lowest index whose tag has exactly this value, or -1 when no sub-shader does or
// there is no runtime shader.
int32_t Shader::FindSubShaderWithTag(int32_t tagID, int32_t valueID) const
{
    if (m_RuntimeShader == nullptr)
        return -1;
    for (int i = 0; i < m_RuntimeShader->GetSubShaderCount(); ++i)
    {
        const Tintwork::ShaderTagMap& tags = m_RuntimeShader->GetSubShader(i)->tags;
        const auto found = tags.find(tagID);
        if (found != tags.end() && found->second == valueID)
            return i;
    }
    return -1;
}

bool Shader::IsBatchingDisabled(float lodFade) const
{
    if (m_RuntimeShader == nullptr)
        return false;
    switch (m_RuntimeShader->batchingMode)
    {
        case Tintwork::kBatchingDisabled:
            return true;
        case Tintwork::kBatchingDisabledWhileLodFading:
            // A fade of 0.5 disables batching in this mode, while exactly 0 leaves it on.
            return lodFade != 0.0f;
        default:
            return false;
    }
}

ShaderPropertySheet* Shader::CreatePropertySheet(MemoryLabel label) const
{
    if (m_RuntimeShader == nullptr)
        return nullptr;
    return m_RuntimeShader->CreateDefaultPropertySheet(label);
}

// ---------------------------------------------------------------------------
// Program blob and dependencies

bool Shader::GetSubProgramBlobEntry(int32_t index, const uint8_t*& outData, uint32_t& outSize) const
{
    outData = nullptr;
    outSize = 0;
    uint32_t offset = 0, size = 0;
    if (!FindBlobEntry(m_SubProgramBlob, index, offset, size))
        return false;
    // Points into the blob itself and copies nothing, so it holds only until the blob changes; a
    // parse with a device present empties it.
    outData = m_SubProgramBlob.data() + offset;
    outSize = size;
    return true;
}

// Expects data that is already decompressed, and empties the blob on null or zero size. No parse
// is marked, so the bytes count from the next one.
void Shader::SetSubProgramBlob(const uint8_t* data, size_t size)
{
    m_SubProgramBlob.clear();
    if (data != nullptr && size > 0)
        m_SubProgramBlob.assign(data, data + size);
}

void Shader::SetDependencies(const dynamic_array<PPtr<Shader>>& dependencies)
{
    m_Dependencies.assign(dependencies.begin(), dependencies.end());
}

// ---------------------------------------------------------------------------
// Built-in shaders

Shader* Shader::GetErrorShader()
{
    bool foundNow = false;
    // Loaded here, the error shader is parsed without building its programs:
    // the first draw that falls back to it builds them.
    Tintwork::ScopedGpuProgramsAtFirstUse atFirstUse;
    Shader* shader = FindBuiltinShader(s_ErrorShader, "Internal-ErrorShader.shader", foundNow);
    // foundNow implies a shader that is not null. Only the first find sets the default; from then
    // on the error shader shares its runtime shader with those that fall back.
    if (foundNow && s_DefaultRuntimeShader == nullptr)
        s_DefaultRuntimeShader = shader->GetRuntimeShader();
    return shader;
}

// Changes which shader is returned but not the default runtime shader. As the ID is then cached,
// GetErrorShader does not adopt the new shader's runtime shader either.
void Shader::SetErrorShader(Shader* shader)
{
    s_ErrorShader = shader != nullptr ? shader->GetInstanceID() : kInstanceIDNone;
}

Shader* Shader::GetClearShader()
{
    bool foundNow = false;
    return FindBuiltinShader(s_ClearShader, "Internal-Clear.shader", foundNow);
}

void Shader::SetClearShader(Shader* shader)
{
    s_ClearShader = shader != nullptr ? shader->GetInstanceID() : kInstanceIDNone;
}

void Shader::ParseAgainForDevice()
{
    if (!HasGfxDevice() || s_ParsedWithoutDevice == nullptr)
        return;
    const int32_t renderer = static_cast<int32_t>(GetGfxDevice().GetRenderer());
    dynamic_array<InstanceID> waiting(kMemShader);
    // Swapping empties the static list, so each noted shader is considered once and a second call
    // finds nothing to do.
    waiting.swap(*s_ParsedWithoutDevice);
    for (InstanceID id : waiting)
    {
        Shader* shader = PPtr<Shader>::FromInstanceID(id).Dereference();
        // Skips shaders that are gone, those already parsed for this renderer, and those whose
        // blob has been used up in the meantime.
        if (shader == nullptr || shader->m_ParsedRenderer == renderer || shader->m_SubProgramBlob.empty())
            continue;
        // The shader has a runtime shader from the first parse, so without this mark ParseIfNeeded
        // would return at once.
        shader->m_NeedsParse = true;
        shader->ParseIfNeeded();
    }
}

void Shader::LoadErrorShader()
{
    GetErrorShader();
}

Tintwork::RuntimeShader* Shader::GetDefaultRuntimeShader()
{
    return s_DefaultRuntimeShader;
}

void Shader::UnloadDefaultShader()
{
    if (s_DefaultRuntimeShader == nullptr)
        return;
    Tintwork::RuntimeShader* unloaded = s_DefaultRuntimeShader;
    s_DefaultRuntimeShader = nullptr;
    if (Shader* errorShader = ResolveShader(s_ErrorShader))
    {
        // The error shader must let go of the pointer: with the default now null, its own clean-up
        // would take the object for its property and delete it a second time.
        if (errorShader->m_RuntimeShader == unloaded)
        {
            errorShader->m_RuntimeShader = nullptr;
            errorShader->ClearShadowCasterPass();
        }
    }
    QUARN_DELETE(unloaded, kMemShader);
}

void Shader::ShutdownShaders()
{
    UnloadDefaultShader();
    ResetShaderRuntimeGlobals();
}

int32_t Shader::GetGlobalMaximumLOD()
{
    return GetGlobalMaximumShaderLOD();
}

// ---------------------------------------------------------------------------
// Shaders whose programs failed while drawing

void Shader::QueueForPassCleanup(Shader* shader)
{
    // Only recorded here; ProcessPendingShaderFixups does the work later, because deleting
    // sub-shaders in the middle of a draw could remove what is being drawn.
    AddOnce(PassCleanupQueue(), shader);
}

void Shader::QueueForDefaultReplacement(Shader* shader)
{
    AddOnce(DefaultReplacementQueue(), shader);
}

const dynamic_array<InstanceID>& Shader::GetPassCleanupQueue()
{
    return PassCleanupQueue();
}

const dynamic_array<InstanceID>& Shader::GetDefaultReplacementQueue()
{
    return DefaultReplacementQueue();
}

void Shader::ClearReportQueues()
{
    ReleaseQueue(PassCleanupQueue());
    ReleaseQueue(DefaultReplacementQueue());
}

void Shader::ProcessPendingShaderFixups()
{
    dynamic_array<InstanceID>& cleanup = PassCleanupQueue();
    dynamic_array<InstanceID>& replace = DefaultReplacementQueue();
    if (cleanup.empty() && replace.empty())
        return;

    const size_t cleanupCount = cleanup.size();
    for (size_t i = 0; i < cleanupCount; ++i)
    {
        Shader* shader = ResolveShader(cleanup[i]);
        // A shader already on the default has nothing of its own to repair, and removing
        // sub-shaders there would change the one shared by others.
        if (shader == nullptr || shader->m_RuntimeShader == s_DefaultRuntimeShader ||
            shader->m_RuntimeShader == nullptr)
            continue;
        shader->m_RuntimeShader->RemoveUnusableSubShaders();
        // The cached pass may have belonged to a sub-shader just removed, so it is searched again
        // among those left.
        if (shader->m_ShadowCasterPass != nullptr)
            shader->FindShadowCasterPass();
        // With two sub-shaders, both unusable, the count drops to 0 and the shader joins the
        // second queue, which the loop below handles in this same call.
        if (shader->m_RuntimeShader->GetSubShaderCount() == 0)
            AddOnce(replace, shader);
    }
    ReleaseQueue(cleanup);

    for (size_t i = 0; i < replace.size(); ++i)
    {
        Shader* shader = ResolveShader(replace[i]);
        if (shader == nullptr || shader->m_RuntimeShader == s_DefaultRuntimeShader)
            continue;
        if (shader->m_RuntimeShader != nullptr)
            QUARN_DELETE(shader->m_RuntimeShader, kMemShader);
        // If no default exists, this is null, and the next ParseIfNeeded parses the shader's text
        // again.
        shader->m_RuntimeShader = s_DefaultRuntimeShader;
        shader->ClearShadowCasterPass();
    }
    ReleaseQueue(replace);
}
