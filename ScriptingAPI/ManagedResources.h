// The managed members of QuarnEngine.Resources, QuarnEngine.ResourceRequest
// and QuarnEngine.TextAsset over their internal calls.
//
//   Resources::Load (path)            Load (path, typeof(QuarnEngine.Object))
//   Resources::Load<T> (path)         Load (path, typeof(T)) cast to T
//   Resources::GetBuiltinResource<T> (path)
//                                     GetBuiltinResource (typeof(T), path) cast
//                                     to T: another class raises
//                                     InvalidCastException "Unable to cast
//                                     object of type '<its class>' to type
//                                     '<T>'."
//   ResourceRequest::get_asset        Load (m_Path, m_Type) each time it is
//                                     asked; the request keeps only those two
//   TextAsset::get_text, get_bytes    the internal calls; ToString is the text
//
// The request has sequential layout, but its type field cannot cross into
// native code: its marshalling (Kits/ManagedRuntime/ManagedMarshal.h) raises
// MarshalDirectiveException "Cannot marshal field 'm_Type' of type
// 'ResourceRequest': Reference type field marshaling is not supported.".
#pragma once

#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/EngineObject.h"

namespace QuarnEngine
{
struct TextAsset : Object
{
    ManagedString* get_text();
    ManagedArrayOf<uint8_t>* get_bytes();
    ManagedString* GetText() { return get_text(); }
    ManagedArrayOf<uint8_t>* GetBytes() { return get_bytes(); }
    ManagedString* ToString() { return get_text(); }
};

template<class T>
T* Resources::Load(ManagedString* path)
{
    return quarnapi::CastEngineObject<T>(Load(path, quarnapi::TypeOf<T>()));
}

template<class T>
T* Resources::GetBuiltinResource(ManagedString* path)
{
    return quarnapi::CastEngineObject<T>(GetBuiltinResource(quarnapi::TypeOf<T>(), path));
}
}

namespace quarnapi
{
// Gives Resources and ResourceRequest their members and adds TextAsset
// (after AddCoreClasses).
void AddResourceClasses(mr::AssemblyBuilder& assembly);
}

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::TextAsset);
