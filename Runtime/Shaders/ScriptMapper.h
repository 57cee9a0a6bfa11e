#pragma once

// ScriptMapper (class 94): the global manager (manager-context slot 4) that
// finds shaders by name. Everything that needs a shader by its name asks it:
// scripts, the default and internal shaders of the engine, and the shader
// builder resolving a fallback, a used pass or a dependency.
//
// It keeps the project's shaders as a two-way map (NameToObjectMap, stored
// as "m_Shaders" in the global managers file): references to names (the
// stored half, one name per reference) and names to references (rebuilt
// after every read; equal names keep ascending instance-ID order). A name
// answers the best loaded shader of that name; a retired name (one of 78,
// compared exactly) is retried under its current name.
//
// Main thread; no lock of its own.

#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Managers/GameManager.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Serialize/SerializeMacros.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Shaders/Shader.h"

#include <map>
#include <string>

// A transfer option: while it is set and shaders are not preloaded, the
// script mapper's shader map is neither read nor written.
enum : TransferOptions { kTransferSkipShaderMap = 0x2000000 };

class NameToObjectMap
{
public:
    typedef std::map<PPtr<Shader>, std::string> ObjectToName;
    typedef std::multimap<std::string, PPtr<Shader>> NameToObject;

    explicit NameToObjectMap(Object* owner) : m_Owner(owner) {}

    static const char* GetTypeString() { return "NameToObjectMap"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The shader of that name: among several, the last that is not hidden
    // with every bit of the hide flags 61, else the first that resolves;
    // null when none resolves.
    Shader* FindShader(const char* name) const;
    // Rebuilds names -> references from references -> names.
    void RebuildNameIndex();

    // Adds (or renames) a reference and keeps the name index in step.
    void Add(PPtr<Shader> shader, const char* name);
    void Clear();

    const ObjectToName& GetObjectToName() const { return m_ObjectToName; }
    const NameToObject& GetNameToObject() const { return m_NameToObject; }
    Object* GetOwner() const { return m_Owner; }

private:
    ObjectToName m_ObjectToName;
    NameToObject m_NameToObject;
    Object* m_Owner;
};

class ScriptMapper : public GlobalGameManager
{
    QUARN_DECLARE_OBJECT_CLASS(ScriptMapper, GlobalGameManager, CLASS_ScriptMapper)
    QUARN_DECLARE_OBJECT_SERIALIZE()

public:
    ScriptMapper(MemoryLabel label, ObjectCreationMode mode);
    ~ScriptMapper() override;

    // The shader of that name, else of the current name of a retired one.
    Shader* LookupShaderByName(const char* name) const;

    NameToObjectMap& GetShaders() { return m_Shaders; }
    const NameToObjectMap& GetShaders() const { return m_Shaders; }
    bool GetPreloadShaders() const { return m_PreloadShaders; }
    void SetPreloadShaders(bool preload) { m_PreloadShaders = preload; }

    static void RegisterClass();

private:
    bool m_PreloadShaders;
    NameToObjectMap m_Shaders;
};

QUARN_DECLARE_MANAGER_GETTERS(ScriptMapper)

// The current name of a retired shader name (exact, case-sensitive), or
// null.
const char* GetLegacyShaderName(const char* name);

// Parses a shader whose text is still pending (loaded, not parsed yet; not
// one being parsed right now), keeping CurrentShaderName (the name of the
// shader being built) unchanged around it.
void EnsureShaderParsed(Shader* shader);

// How the shader builder resolves a name. With useList: the first shader of
// the list (instance IDs, in order) whose name is the name, or the current
// name of the retired name it is. Without: the script mapper's answer, whose
// instance ID is appended to the list unless listed already. The shader
// found is parsed when needed; CurrentShaderName is kept.
Shader* FindShaderForParser(const char* name, dynamic_array<InstanceID>& shaders, bool useList);
