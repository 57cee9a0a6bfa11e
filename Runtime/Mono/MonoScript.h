// MonoScript (class 115): the script asset. A script component does not hold
// its managed class directly; it references a MonoScript, which names the
// class by assembly, namespace and class name, and holds a reference on the
// class's script cache (MonoScriptCache.h) once the class has been found.
//
// The cache is (re)bound when the script's data has been read (on the
// loading thread, before any script component that uses it is read), when it
// wakes without having been read (created at run time) and on request; it is
// released when the script is unregistered.
//
// Stored after the named-object part, class version 4: m_ExecutionOrder,
// m_PropertiesHash (sixteen "UInt8"), m_ClassName, m_Namespace,
// m_AssemblyName, m_IsEditorScript. The text asset's own fields are not
// stored. Data of version 1 or older (type-tree reader) carries
// "m_AssemblyIdentifier" instead of an assembly name.
#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Core/BaseClasses/TextAsset.h"
#include "Runtime/Core/Utilities/Hash128.h"

struct ManagedClass;
struct MonoScriptCache;

class MonoScript : public TextAsset
{
    QUARN_DECLARE_OBJECT_CLASS(MonoScript, TextAsset, CLASS_MonoScript)
    QUARN_DECLARE_OBJECT_SERIALIZE()

public:
    MonoScript(MemoryLabel label, ObjectCreationMode mode);
    ~MonoScript() override;

    // Releases the script cache.
    void WillUnregister() override;
    // Rebuilds the script cache unless the mode has bit value 2 (the cache
    // was rebuilt when the data was read).
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Rebuilds the script cache.
    void PostReadData() override;
    // The unused-asset collection keeps scripts without following them.
    bool ClassQueryFlag() const override { return true; }
    // m_ClassName.
    const char* GetScriptClassName() const override;

    // Sets the text, the three names and the flag, clears the properties
    // hash and registers the script with the scripting manager.
    void Init(const char* text, const char* className, const char* nameSpace, const char* assemblyName, bool isEditorScript);
    // Init with an empty text, the class's name, namespace and assembly name.
    void InitFromClass(ManagedClass* klass);

    // Finds the class by namespace and class name (the core library first,
    // then the loaded assemblies in order; the assembly name is not used),
    // takes its script cache and lets go of the one held before.
    void RebuildScriptCache();
    // A script read before the scripting manager loaded its assemblies (one
    // among the global managers' assets) found no class then: looks again,
    // and takes the class's cache when it is found now. True when the
    // script has a class.
    bool FindClassIfMissing();

    // The class of the script cache; null without one.
    ManagedClass* GetManagedClass() const;
    // The script type of the script cache; -1 without one.
    int32_t GetScriptType() const;
    MonoScriptCache* GetScriptCache() const { return m_ScriptCache; }
    // m_Namespace + "." + m_ClassName, or m_ClassName alone without a
    // namespace.
    std::string GetScriptFullClassName() const;

    int32_t GetExecutionOrder() const { return m_ExecutionOrder; }
    void SetExecutionOrder(int32_t order) { m_ExecutionOrder = order; }
    const Hash128& GetPropertiesHash() const { return m_PropertiesHash; }
    void SetPropertiesHash(const Hash128& hash) { m_PropertiesHash = hash; }
    const SmallString& GetClassNameText() const { return m_ClassName; }
    const SmallString& GetNamespace() const { return m_Namespace; }
    const SmallString& GetAssemblyName() const { return m_AssemblyName; }
    bool IsEditorScript() const { return m_IsEditorScript; }

    static void RegisterClass();

private:
    void SetScriptCache(MonoScriptCache* cache);

    int32_t m_ExecutionOrder;
    Hash128 m_PropertiesHash;
    MonoScriptCache* m_ScriptCache;
    SmallString m_ClassName;
    SmallString m_Namespace;
    SmallString m_AssemblyName;
    bool m_IsEditorScript;
};

// A script asset made at run time for a script class that has none (a
// component added from script code): a new object, reset, initialised from
// the class and woken with mode 4. Null for a null class.
MonoScript* CreateMonoScriptForClass(ManagedClass* klass);
