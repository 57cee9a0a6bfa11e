// Test support for tests and benchmarks that load files written by the data
// builder: class tables of their own, the game-object classes with the real
// Transform, a fresh manager context, a persistent manager of their own over
// the file system, a fresh folder for the files, and the tear-down of what
// was authored or loaded. Each piece is set up and taken down by the caller,
// in the caller's order. Free of GoogleTest so that benchmarks can use it.
// Included by tests and benchmarks only.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/BaseClasses/PersistentManagerInterface.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/GameObjects/Component.h"
#include "Runtime/Core/GameObjects/EditorExtension.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/TransformHierarchyInterface.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Core/Transform/RectTransform.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Serialize/Loading/AsyncReadManager.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"

namespace sceneloadtest
{
// Class tables of the caller's own, in place from Install to Restore, so that
// the caller's stand-in classes never reach the engine's tables.
class OwnClassTables
{
public:
    void Install()
    {
        m_Tables = ClassRegistry::CreateTables();
        m_PreviousTables = ClassRegistry::ExchangeTables(m_Tables);
    }
    void Restore()
    {
        ClassRegistry::ExchangeTables(m_PreviousTables);
        ClassRegistry::DestroyTables(m_Tables);
        m_Tables = m_PreviousTables = nullptr;
    }

private:
    ClassRegistryTables* m_Tables = nullptr;
    ClassRegistryTables* m_PreviousTables = nullptr;
};

// The rest of the player's class tree from the engine's description; classes
// the caller registered before under the player's IDs keep their place.
inline void RegisterPlayerClassTree()
{
    size_t count = 0;
    const PlayerClassInfo* classes = GetPlayerClassTable(count);
    for (size_t i = 0; i < count; ++i)
        RegisterClassFromPlayerTable(classes[i].classID);
}

// The game-object classes with the real Transform and RectTransform.
// Register before the caller's own classes and the derived ranges; Initialize
// after them (the active lists, the message handler and RectTransform's
// handler; the caller adds its own handlers, then resolves them); Cleanup
// puts the transform hierarchy back as it was.
class GameObjectClasses
{
public:
    void Register()
    {
        m_PreviousHierarchy = GetTransformHierarchyInterface();
        EditorExtension::RegisterClass();
        Component::RegisterClass();
        GameObject::RegisterClass();
        Transform::RegisterClass();
        RectTransform::RegisterClass();
    }
    void Initialize()
    {
        GameObject::InitializeClass();
        MessageHandler::Create();
        RectTransform::InitializeClass();
    }
    void Cleanup()
    {
        RectTransform::CleanupClass();
        GameObject::CleanupClass();
        SetTransformHierarchyInterface(m_PreviousHierarchy);
        m_PreviousHierarchy = nullptr;
    }

private:
    TransformHierarchyInterface* m_PreviousHierarchy = nullptr;
};

// An empty manager context from Install to Restore; the one before is kept.
class FreshManagerContext
{
public:
    void Install()
    {
        m_Saved = GetManagerContext();
        GetManagerContext() = ManagerContext();
        GetManagerContext().Initialize();
    }
    void Restore() { GetManagerContext() = m_Saved; }

private:
    ManagerContext m_Saved;
};

// A persistent manager of the caller's own (with its read manager) over the
// file system, which is made when there is none. Destroy puts back the
// persistent manager that was installed before.
class OwnPersistentManager
{
public:
    void Create()
    {
        if (GetFileSystemPointer() == nullptr)
        {
            CreateFileSystem();
            m_OwnsFileSystem = true;
        }
        m_PreviousPersistentManager = SetPersistentManagerInterface(nullptr);
        // Destroying the persistent manager destroys the read manager too.
        CreateAsyncReadManager();
        CreatePersistentManager();
    }
    void Destroy()
    {
        DestroyPersistentManager();
        SetPersistentManagerInterface(m_PreviousPersistentManager);
        m_PreviousPersistentManager = nullptr;
        if (m_OwnsFileSystem)
            DestroyFileSystem();
        m_OwnsFileSystem = false;
    }

private:
    PersistentManagerInterface* m_PreviousPersistentManager = nullptr;
    bool m_OwnsFileSystem = false;
};

// A new empty folder in the temporary directory whose name starts with the
// prefix; empty when none could be made.
inline std::string MakeFreshFolder(const char* prefix)
{
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr)
        return std::string();
    return pattern;
}

// Removes the folder with what is in it; a folder already gone is no error.
inline void RemoveFolder(const std::string& folder)
{
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

// An object of the class made as authoring code makes one, to be written.
template<class T>
T* CreateDefaultObject()
{
    return static_cast<T*>(
        ClassRegistry::CreateObject(T::kClassID, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
}

// Destroys the objects still alive among the IDs: game objects first, which
// take their components along, then the rest. Empties the list.
inline void DestroyAuthoredObjects(std::vector<InstanceID>& authored)
{
    for (InstanceID id : authored)
    {
        Object* object = Object::IDToPointer(id);
        if (object != nullptr && object->GetClassID() == CLASS_GameObject)
            DestroyObjectWithChecks(object);
    }
    for (InstanceID id : authored)
    {
        if (Object* object = Object::IDToPointer(id))
            DeleteObject(object);
    }
    authored.clear();
}

// Destroys every object with a positive instance ID: game objects with their
// components first, then whatever else was loaded. Each is looked up again,
// as destroying one may take others.
inline void DestroyAllLoadedObjects()
{
    dynamic_array<InstanceID> live(kMemTempAlloc);
    FindInstanceIDsOfClass(CLASS_GameObject, live, false);
    for (InstanceID id : live)
    {
        if (id > 0)
            DestroyObjectWithChecks(Object::IDToPointer(id));
    }
    live.clear();
    FindInstanceIDsOfClass(CLASS_Object, live, false);
    for (InstanceID id : live)
    {
        Object* object = id > 0 ? Object::IDToPointer(id) : nullptr;
        if (object != nullptr)
            DeleteObject(object);
    }
}

// The errors a capture saw, in order.
inline std::vector<std::string> LoggedErrors(const LogCapture& capture)
{
    std::vector<std::string> errors;
    for (const LogCapture::Entry& entry : capture.Entries())
    {
        if (entry.type == LogType_Error)
            errors.push_back(entry.message);
    }
    return errors;
}
}  // namespace sceneloadtest
