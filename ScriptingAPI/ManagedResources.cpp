#include "ScriptingAPI/ManagedResources.h"

#include "Kits/ManagedRuntime/ManagedObjectMethods.h"
#include "ScriptingAPI/InternalCall.h"

using namespace QuarnEngine;

namespace
{
// The native functions' shapes, as the engine declares them.
typedef Object* LoadCall(ManagedString* path, System::Type* systemTypeInstance);
typedef Object* BuiltinCall(System::Type* type, ManagedString* path);
typedef void UnloadCall(Object* assetToUnload);
typedef AsyncOperation* UnloadUnusedCall();
typedef ManagedString* TextCall(TextAsset* self);
typedef ManagedArrayOf<uint8_t>* BytesCall(TextAsset* self);

const uint32_t kAccessor = kMethodAttrPublic | kMethodAttrSpecialName;

ManagedString* TextAssetToStringEntry(ManagedObject* self)
{
    return static_cast<TextAsset*>(self)->ToString();
}
// Equality and hashing stay the engine object's.
const mr::ObjectVTable kTextAssetTable = {nullptr, nullptr, &TextAssetToStringEntry};
}  // namespace

// --- Resources ---

Object* Resources::Load(ManagedString* path)
{
    return Load(path, quarnapi::TypeOf<Object>());
}

Object* Resources::Load(ManagedString* path, System::Type* systemTypeInstance)
{
    return quarnapi::InternalCall<"QuarnEngine.Resources::Load(System.String,System.Type)", LoadCall>()(path, systemTypeInstance);
}

Object* Resources::GetBuiltinResource(System::Type* type, ManagedString* path)
{
    return quarnapi::InternalCall<"QuarnEngine.Resources::GetBuiltinResource(System.Type,System.String)", BuiltinCall>()(type, path);
}

void Resources::UnloadAsset(Object* assetToUnload)
{
    quarnapi::InternalCall<"QuarnEngine.Resources::UnloadAsset(QuarnEngine.Object)", UnloadCall>()(assetToUnload);
}

AsyncOperation* Resources::UnloadUnusedAssets()
{
    return quarnapi::InternalCall<"QuarnEngine.Resources::UnloadUnusedAssets()", UnloadUnusedCall>()();
}

// --- ResourceRequest ---

Object* ResourceRequest::get_asset()
{
    return Resources::Load(m_Path, m_Type);
}

// --- TextAsset ---

ManagedString* TextAsset::get_text()
{
    return quarnapi::InternalCall<"QuarnEngine.TextAsset::get_text()", TextCall>()(this);
}

ManagedArrayOf<uint8_t>* TextAsset::get_bytes()
{
    return quarnapi::InternalCall<"QuarnEngine.TextAsset::get_bytes()", BytesCall>()(this);
}

namespace quarnapi
{
void AddResourceClasses(mr::AssemblyBuilder& assembly)
{
    {
        auto builder = assembly.Extend<Resources>();
        builder.Method("Load", static_cast<Object* (*)(ManagedString*)>(&Resources::Load));
        QUARN_INTERNAL_CALL_METHOD("Load", static_cast<Object* (*)(ManagedString*, System::Type*)>(&Resources::Load), kMethodAttrPublic);
        QUARN_INTERNAL_CALL_METHOD("GetBuiltinResource", static_cast<Object* (*)(System::Type*, ManagedString*)>(&Resources::GetBuiltinResource),
                                   kMethodAttrPublic);
        QUARN_INTERNAL_CALL_METHOD("UnloadAsset", &Resources::UnloadAsset, kMethodAttrPublic);
        QUARN_INTERNAL_CALL_METHOD("UnloadUnusedAssets", &Resources::UnloadUnusedAssets, kMethodAttrPublic);
    }
    assembly.Extend<ResourceRequest>().Method("get_asset", &ResourceRequest::get_asset, kAccessor);
    assembly.Add<TextAsset>();
}
}  // namespace quarnapi

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::TextAsset)
{
    builder.Name("QuarnEngine", "TextAsset").Base<QuarnEngine::Object>().Attributes(kTypeAttrPublic | kTypeAttrSealed);
    builder.VTable(&kTextAssetTable);
    QUARN_INTERNAL_CALL_METHOD("get_text", &TextAsset::get_text, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_bytes", &TextAsset::get_bytes, kAccessor);
    builder.Method("GetText", &TextAsset::GetText, kMethodAttrPrivate);
    builder.Method("GetBytes", &TextAsset::GetBytes, kMethodAttrPrivate);
    builder.Method("ToString", &TextAsset::ToString);
}
