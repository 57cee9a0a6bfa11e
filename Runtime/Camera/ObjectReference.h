#pragma once

// ObjectReference: a persistent reference to an object of a class that the
// camera layer does not define (render textures, shaders, materials, shader
// variant collections belong to the layers above or to work still to come).
// It is held as an instance ID and stored exactly like a PPtr of that class:
// type "PPtr<Name>" with "m_FileID" and "m_PathID". What the object is and
// does is asked through the installable services that own the class
// (CameraServices.h, GraphicsSettings.h).

#include "Runtime/Core/BaseClasses/ObjectDefines.h"

template<class Tag>
struct ObjectReference
{
    InstanceID instanceID = kInstanceIDNone;

    ObjectReference() = default;
    explicit ObjectReference(InstanceID id) : instanceID(id) {}

    static const char* GetTypeString() { return Tag::kTypeString; }
    static constexpr bool kMightContainPPtr = true;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferPPtr(instanceID);
    }

    bool IsNull() const { return instanceID == kInstanceIDNone; }
    bool operator==(const ObjectReference& other) const { return instanceID == other.instanceID; }
    bool operator!=(const ObjectReference& other) const { return instanceID != other.instanceID; }
};

struct RenderTextureReferenceTag { static constexpr const char* kTypeString = "PPtr<RenderTexture>"; };
struct ShaderReferenceTag { static constexpr const char* kTypeString = "PPtr<Shader>"; };
struct MaterialReferenceTag { static constexpr const char* kTypeString = "PPtr<Material>"; };
struct ShaderVariantCollectionReferenceTag { static constexpr const char* kTypeString = "PPtr<ShaderVariantCollection>"; };

typedef ObjectReference<RenderTextureReferenceTag> RenderTextureReference;
typedef ObjectReference<ShaderReferenceTag> ShaderReference;
typedef ObjectReference<MaterialReferenceTag> MaterialReference;
typedef ObjectReference<ShaderVariantCollectionReferenceTag> ShaderVariantCollectionReference;
