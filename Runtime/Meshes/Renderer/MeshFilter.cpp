/*
 * Stores one mesh reference and pushes it to the MeshRenderer on the same game object, which is
 * looked up anew for each push. AssignMeshToRenderer pushes only when the two IDs differ, while
 * SetSharedMesh stores first and pushes regardless. GetMesh and SetMesh change the mesh through
 * SetSharedMesh, so filter and renderer stay in step.
 */
#include "Runtime/Meshes/Renderer/MeshFilter.h"

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/MessageIdentifiers.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderer/MeshRenderer.h"
#include "Runtime/Serialize/FieldConversion.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace Quarn
{
namespace
{
const TransferMetaFlags kMeshFieldMetaFlags = 0x800;

// The lookup matches the exact class, which is what makes the static_cast valid.
MeshRenderer* RendererOf(const Component& component)
{
    GameObject* gameObject = component.GetGameObjectPtr();
    return gameObject != nullptr ? static_cast<MeshRenderer*>(gameObject->GetComponentExactClass(CLASS_MeshRenderer))
                                 : nullptr;
}

// Registered for CLASS_MeshFilter, so the receiver can be cast without a check.
void HandleDidAddComponent(Object* receiver, int, MessageData&)
{
    static_cast<MeshFilter*>(receiver)->AssignMeshToRenderer();
}
}  // namespace

MeshFilter::MeshFilter(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}

MeshFilter::~MeshFilter() {}

void MeshFilter::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    AssignMeshToRenderer();
}

void MeshFilter::AssignMeshToRenderer()
{
    MeshRenderer* renderer = RendererOf(*this);
    // Equal IDs are left alone, so adding an unrelated component doesn't make the renderer resolve
    // its meshes again.
    if (renderer != nullptr && renderer->GetSharedMeshID() != m_Mesh.GetInstanceID())
        renderer->SetSharedMesh(m_Mesh.GetInstanceID());
}

void MeshFilter::SetSharedMesh(InstanceID mesh)
{
    m_Mesh.SetInstanceID(mesh);
    if (MeshRenderer* renderer = RendererOf(*this))
        renderer->SetSharedMesh(mesh);
}

Mesh* MeshFilter::GetMesh()
{
    // The call may return a different mesh from the stored one. Its ID is then stored, so that the
    // next GetMesh starts from that instance and the renderer shows it too.
    Mesh* mesh = Mesh::InstantiateForFilter(m_Mesh.Dereference(), *this);
    if (mesh != nullptr && mesh->GetInstanceID() != m_Mesh.GetInstanceID())
        SetSharedMesh(mesh->GetInstanceID());
    return mesh;
}

void MeshFilter::SetMesh(Mesh* mesh)
{
    SetSharedMesh(mesh != nullptr ? mesh->GetInstanceID() : kInstanceIDNone);
}

template<class TransferFunction>
void MeshFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Mesh, "m_Mesh", kMeshFieldMetaFlags);
}
QUARN_IMPLEMENT_OBJECT_SERIALIZE(MeshFilter)

void MeshFilter::RegisterClass()
{
    RegisterObjectClass<MeshFilter>(false);
    RegisterAllowedNameConversion("MeshFilter", "m_LodMesh", "m_Mesh");
}

void MeshFilter::InitializeClass()
{
    if (MessageHandler* handler = GetMessageHandlerPtr())
        handler->AddMessageHandler(CLASS_MeshFilter, kOnDidAddComponent, &HandleDidAddComponent,
                                   kOnDidAddComponent.parameterType);
}
}  // namespace Quarn
