// Test support for meshes: a fixture with a class registry of its own that
// knows Mesh and a user class, the message handler with that class's mesh
// messages resolved, meshes made through the registry and destroyed at the
// end, and small builders of vertex and index arrays. Included by tests only.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/InstanceIDMap.h"
#include "Runtime/Core/BaseClasses/Object.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/MessageIdentifiers.h"
#include "Runtime/Core/Process/RuntimeInitCleanup.h"
#include "Runtime/Meshes/Mesh.h"

namespace meshtest
{
constexpr int32_t kMeshUserClassID = 1180;

// An object that uses meshes and writes down the mesh messages it gets.
class MeshUser : public Object
{
    QUARN_DECLARE_OBJECT_CLASS(MeshUser, Object, kMeshUserClassID)

public:
    // The node is given this object as its owner, which is how a walk over a mesh's users list
    // gets from the node back to the user.
    MeshUser(MemoryLabel label, ObjectCreationMode mode) : Object(label, mode), node(this) {}

    static void RegisterClass() { RegisterObjectClass<MeshUser>(false); }

    // The cast is unchecked; it holds because SetUp registers this handler for kMeshUserClassID
    // alone.
    static void OnMessage(Object* receiver, int messageIndex, MessageData& data)
    {
        MeshUser* user = static_cast<MeshUser*>(receiver);
        // The three vectors grow together, so entry i of each belongs to the same message.
        user->received.push_back(GetMessageHandler().GetMessageName(messageIndex));
        user->dataTypes.push_back(data.type);
        user->dataObjects.push_back(data.GetObject());
    }

    IntrusiveListNode<Object> node;
    std::vector<std::string> received;
    std::vector<int32_t> dataTypes;
    std::vector<Object*> dataObjects;
};

// Counts listener call-backs.
struct ListenerCounts
{
    // The callbacks get the counts object through the untyped self pointer, so a listener must be
    // registered with the address of a ListenerCounts that outlives it.
    int deleted = 0;
    int modified = 0;

    static void OnDeleted(void* self, Mesh&) { ++static_cast<ListenerCounts*>(self)->deleted; }
    static void OnModified(void* self, Mesh&) { ++static_cast<ListenerCounts*>(self)->modified; }
};

class MeshTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Runtime initialization is run only when no instance ID map exists yet, so later tests in
        // the same process do not repeat it.
        if (Object::GetInstanceIDMap() == nullptr)
            ExecuteRuntimeInitializations();
        // The fixture works on its own tables and keeps the previous ones, so classes registered
        // here do not end up in the registry that was active before.
        m_Tables = ClassRegistry::CreateTables();
        m_PreviousTables = ClassRegistry::ExchangeTables(m_Tables);
        Mesh::RegisterClass();
        MeshUser::RegisterClass();
        // Comes after both registrations, since the ranges are built from the classes known at
        // this point.
        ClassRegistry::BuildDerivedRanges();

        // Has to be read before Create, after which a handler exists either way and its origin
        // could no longer be told.
        m_OwnHandler = GetMessageHandlerPtr() == nullptr;
        MessageHandler::Create();
        MessageHandler& handler = GetMessageHandler();
        for (const MessageIdentifier* message : {&kOnDidModifyMesh, &kOnDidModifyMeshBounds, &kOnDidModifyMeshDelete})
            handler.AddMessageHandler(kMeshUserClassID, *message, &MeshUser::OnMessage, message->parameterType);
        // Handlers are added first and resolved once at the end.
        handler.ResolveAll();
    }

    void TearDown() override
    {
        // Newest first, so a user made after its mesh goes before it. This runs while the message
        // handler and the class tables are still in place.
        for (auto it = m_Created.rbegin(); it != m_Created.rend(); ++it)
        {
            // Objects are kept by ID, not by pointer: one that a test has already destroyed is no
            // longer found and is skipped instead of being deleted twice.
            if (Object* object = Object::IDToPointer(*it))
                DeleteObject(object);
        }
        m_Created.clear();
        // A handler that existed before SetUp is left for whoever made it.
        if (m_OwnHandler)
            MessageHandler::Destroy();
        // The previous tables go back in before the fixture's own are destroyed, so the registry
        // never points at freed tables.
        ClassRegistry::ExchangeTables(m_PreviousTables);
        ClassRegistry::DestroyTables(m_Tables);
    }

    template<class T>
    T* Make()
    {
        T* object = static_cast<T*>(
            ClassRegistry::CreateObject(T::kClassID, kInstanceIDNone, kMemBaseObject, ObjectCreationMode::CreateDefault));
        // A failed creation is returned as null and not recorded; MakeUser and other callers do
        // not expect that case.
        if (object != nullptr)
            m_Created.push_back(object->GetInstanceID());
        return object;
    }

    Mesh* MakeMesh() { return Make<Mesh>(); }

    // A user linked into the mesh's users list.
    MeshUser* MakeUser(Mesh& mesh)
    {
        MeshUser* user = Make<MeshUser>();
        mesh.AddObjectUser(user->node);
        return user;
    }

private:
    ClassRegistryTables* m_Tables = nullptr;
    ClassRegistryTables* m_PreviousTables = nullptr;
    std::vector<InstanceID> m_Created;
    bool m_OwnHandler = false;
};

// n positions (i, 2i, 3i).
inline std::vector<Vector3f> Positions(uint32_t n)
{
    std::vector<Vector3f> positions;
    for (uint32_t i = 0; i < n; ++i)
        positions.push_back(Vector3f(static_cast<float>(i), static_cast<float>(2 * i), static_cast<float>(3 * i)));
    return positions;
}

inline std::vector<uint32_t> Indices(const Mesh& mesh, int submesh)
{
    // Mesh fills a dynamic_array; the copy into a std::vector lets tests compare it with a braced
    // list and have differences printed.
    dynamic_array<uint32_t> out(kMemTempAlloc);
    mesh.GetIndices(out, submesh);
    return std::vector<uint32_t>(out.begin(), out.end());
}

inline std::vector<uint32_t> Triangles(const Mesh& mesh)
{
    dynamic_array<uint32_t> out(kMemTempAlloc);
    mesh.GetTriangles(out);
    return std::vector<uint32_t>(out.begin(), out.end());
}

inline std::vector<Vector3f> ReadPositions(const Mesh& mesh)
{
    // The vector is sized first because ExtractVertexArray writes through a bare pointer.
    std::vector<Vector3f> out(mesh.GetVertexCount());
    mesh.ExtractVertexArray(out.data());
    return out;
}
}  // namespace meshtest
