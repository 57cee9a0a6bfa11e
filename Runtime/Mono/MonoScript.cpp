/*
 * Binds a script asset's stored names to a managed class and keeps a counted reference on that
 * class's cache record. Reading fills the names and PostReadData then looks the class up, while a
 * script made at run time takes its names from Init and its class when it wakes. Both ways end in
 * RebuildScriptCache, and the getters for the class and the script type report whatever record is
 * held at the time. The reference is given back when the script is unregistered, or by the
 * destructor if it is still held then.
 */
#include "Runtime/Mono/MonoScript.h"

#include <cstring>
#include <type_traits>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
// Stored fields other than the flag carry meta flag 16.
constexpr TransferMetaFlags kScriptFieldMetaFlags = 16;

const char* const kHashByteNames[16] = {
    "bytes[0]", "bytes[1]", "bytes[2]",  "bytes[3]",  "bytes[4]",  "bytes[5]",  "bytes[6]",  "bytes[7]",
    "bytes[8]", "bytes[9]", "bytes[10]", "bytes[11]", "bytes[12]", "bytes[13]", "bytes[14]", "bytes[15]",
};

// m_PropertiesHash as it is stored: sixteen single bytes.
struct StoredPropertiesHash
{
    static constexpr bool kMightContainPPtr = false;
    static const char* GetTypeString() { return "Hash128"; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        for (int i = 0; i < 16; ++i)
            transfer.Transfer(hash.bytes[i], kHashByteNames[i]);
    }

    Hash128 hash;
};

// The assembly named by an identifier of old data.
void ConvertAssemblyIdentifier(const SmallString& identifier, SmallString& assemblyName, SmallString& nameSpace)
{
    if (identifier.view() == "Quarn Engine Special")
    {
        assemblyName = "QuarnEngine.dll";
        nameSpace = "QuarnEngine";
    }
    else if (identifier.view() == "Quarn Editor Special")
    {
        assemblyName = "QuarnEditor.dll";
        nameSpace = "QuarnEditor";
    }
    else
    {
        // The identifier "CSharp" gives "Assembly - CSharp.dll". The namespace stays as it was
        // read, unlike in the two special cases.
        assemblyName = "Assembly - ";
        assemblyName += identifier;
        assemblyName += ".dll";
    }
}
}  // namespace

MonoScript::MonoScript(MemoryLabel label, ObjectCreationMode mode)
    : TextAsset(label, mode), m_ExecutionOrder(0), m_ScriptCache(nullptr), m_ClassName(label), m_Namespace(label),
      m_AssemblyName(label), m_IsEditorScript(false)
{
}

MonoScript::~MonoScript()
{
    // Normally released when the script was unregistered.
    SetScriptCache(nullptr);
}

template<class TransferFunction>
void MonoScript::Transfer(TransferFunction& transfer)
{
    // The text asset's own fields are not part of a script's data.
    NamedObject::Transfer(transfer);
    transfer.SetVersion(4);
    transfer.Transfer(m_ExecutionOrder, "m_ExecutionOrder", kScriptFieldMetaFlags);
    // The bytes pass through a local copy, so a read has to store them back, while a write leaves
    // the member alone.
    StoredPropertiesHash hash{m_PropertiesHash};
    transfer.Transfer(hash, "m_PropertiesHash", kScriptFieldMetaFlags);
    if (transfer.IsReading())
        m_PropertiesHash = hash.hash;
    transfer.Transfer(m_ClassName, "m_ClassName", kScriptFieldMetaFlags);
    transfer.Transfer(m_Namespace, "m_Namespace", kScriptFieldMetaFlags);
    transfer.Transfer(m_AssemblyName, "m_AssemblyName", kScriptFieldMetaFlags);
    transfer.Transfer(m_IsEditorScript, "m_IsEditorScript", kHideInEditorMask);

    // Other transfer types are compiled without this block and so never ask for the old field.
    if constexpr (std::is_same_v<TransferFunction, TypeTreeReadTransfer>)
    {
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            // The identifier counts only if the data held it. Otherwise the assembly name and
            // namespace read above stay as they are.
            SmallString identifier(kMemTempAlloc);
            transfer.Transfer(identifier, "m_AssemblyIdentifier");
            if (transfer.DidReadLastField())
                ConvertAssemblyIdentifier(identifier, m_AssemblyName, m_Namespace);
        }
    }
}

QUARN_IMPLEMENT_OBJECT_SERIALIZE(MonoScript)

void MonoScript::WillUnregister()
{
    // This leaves the destructor nothing to release, because SetScriptCache returns early when the
    // pointer does not change.
    SetScriptCache(nullptr);
    Super::WillUnregister();
}

void MonoScript::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if ((mode & 2) == 0)
        RebuildScriptCache();
}

void MonoScript::PostReadData()
{
    Super::PostReadData();
    RebuildScriptCache();
}

const char* MonoScript::GetScriptClassName() const
{
    return m_ClassName.c_str();
}

// Nothing in this body rebinds m_ScriptCache, so after a change of names the script must be woken
// or rebuilt before GetManagedClass can be relied on. Null strings are stored as empty ones.
void MonoScript::Init(const char* text, const char* className, const char* nameSpace, const char* assemblyName,
                      bool isEditorScript)
{
    SetScriptText(text, text != nullptr ? std::strlen(text) : 0);
    m_ClassName = className != nullptr ? className : "";
    m_Namespace = nameSpace != nullptr ? nameSpace : "";
    m_AssemblyName = assemblyName != nullptr ? assemblyName : "";
    m_IsEditorScript = isEditorScript;
    m_PropertiesHash = Hash128();
    if (ScriptingManager* manager = GetScriptingManagerPtr())
        manager->RegisterScript(*this);
}

void MonoScript::InitFromClass(ManagedClass* klass)
{
    if (klass == nullptr)
        return;
    const char* assembly = ManagedClassGetImageName(klass);
    Init("", ManagedClassGetName(klass), ManagedClassGetNamespace(klass), assembly != nullptr ? assembly : "", false);
}

void MonoScript::RebuildScriptCache()
{
    ManagedClass* klass = ManagedClassFromName(m_AssemblyName.c_str(), m_Namespace.c_str(), m_ClassName.c_str());
    // The new record is taken before the old one goes, so that a rebuild for
    // the same class keeps its record instead of building (and reporting)
    // it again.
    MonoScriptCache* cache = GetOrBuildScriptCache(klass, this);
    // GetOrBuildScriptCache does not count its caller, so this reference is the script's own. For
    // an unchanged class held by the map and this script the count goes 2, 3, 2. Releasing first
    // would bring it to 1, where the map may drop the record.
    RetainScriptCache(cache);
    MonoScriptCache* previous = m_ScriptCache;
    m_ScriptCache = cache;
    ReleaseScriptCache(previous);
}

bool MonoScript::FindClassIfMissing()
{
    if (GetManagedClass() != nullptr)
        return true;
    // Looking first avoids building another record for a class that is still missing.
    if (ManagedClassFromName(m_AssemblyName.c_str(), m_Namespace.c_str(), m_ClassName.c_str()) == nullptr)
        return false;
    RebuildScriptCache();
    // A class that was found can still be unfit as a script, for example an abstract one.
    // GetScriptType tells the two apart.
    return GetManagedClass() != nullptr;
}

void MonoScript::SetScriptCache(MonoScriptCache* cache)
{
    if (cache == m_ScriptCache)
        return;
    RetainScriptCache(cache);
    MonoScriptCache* previous = m_ScriptCache;
    m_ScriptCache = cache;
    ReleaseScriptCache(previous);
}

ManagedClass* MonoScript::GetManagedClass() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->klass : nullptr;
}

int32_t MonoScript::GetScriptType() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->scriptType : kScriptTypeNotInitialized;
}

std::string MonoScript::GetScriptFullClassName() const
{
    // Namespace "Game" and class "Player" give "Game.Player". An empty namespace adds no leading
    // dot.
    if (m_Namespace.empty())
        return std::string(m_ClassName.view());
    std::string name(m_Namespace.view());
    name += '.';
    name += m_ClassName.view();
    return name;
}

void MonoScript::RegisterClass()
{
    ClassRegistry::EnsureClassRegistered(CLASS_TextAsset);
    RegisterObjectClass<MonoScript>(false);
}

MonoScript* CreateMonoScriptForClass(ManagedClass* klass)
{
    if (klass == nullptr)
        return nullptr;
    Object* created =
        ClassRegistry::CreateObject(CLASS_MonoScript, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault);
    if (created == nullptr)
        return nullptr;
    MonoScript* script = static_cast<MonoScript*>(created);
    script->Reset();
    // The names must be set before waking, since AwakeFromLoad finds the class through them. The
    // clone mode is 4, which lacks bit value 2, so the cache is rebuilt there.
    script->InitFromClass(klass);
    script->AwakeFromLoad(kAwakeFromLoadClone);
    return script;
}
