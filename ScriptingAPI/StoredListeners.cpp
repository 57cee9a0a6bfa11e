// The stored side of serializable events: the records scene data keeps for
// each listener, and their resolution into listener calls at the first
// invocation after a read.
//
// Stored data chooses the method, so the lookup is bounded: instance
// methods of the target's class and its bases below System.Object, public or
// not, with exactly the stored parameter types; never a static method or a
// constructor. Type names resolve only among the assemblies already loaded;
// nothing is loaded and no code runs for a lookup. A listener that cannot be
// resolved is skipped without a message.
#include <string>

#include "Kits/BaseLib/Reflection.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedMetadata.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/SerializedEvents.h"

namespace QuarnEngine
{
namespace Events
{
namespace
{
const char* const kEngineAssemblyPart = ", QuarnEngine, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
// The starts of the version, culture and public-key-token parts of an
// assembly-qualified name.
const char* const kQualificationParts[] = {", Version=", ", Culture=", ", PublicKeyToken="};
// Instance, public and non-public.
const int32_t kListenerMethodFlags = 52;

template<class T>
ManagedArrayOf<T>* NewListenerArray(ManagedClass* elementClass, int32_t length)
{
    return static_cast<ManagedArrayOf<T>*>(mr::ArrayNew(elementClass, length));
}

ManagedArrayOf<System::Type*>* TypeList(ManagedClass* klass)
{
    ManagedArrayOf<System::Type*>* types = NewListenerArray<System::Type*>(mr::ClassOf<System::Type>(), klass != nullptr ? 1 : 0);
    if (klass != nullptr)
        types->Data()[0] = baselib::TypeOf(klass);
    return types;
}

bool IsNullOrEmpty(const ManagedString* text) { return text == nullptr || text->length == 0; }

void ArgumentBeforeSerialize(ManagedObject* self) { static_cast<StoredArgument*>(self)->TrimTypeName(); }
void ArgumentAfterDeserialize(ManagedObject* self) { static_cast<StoredArgument*>(self)->TrimTypeName(); }
const ISerializationCallbackReceiverVTable kArgumentCallbackTable = {&ArgumentBeforeSerialize, &ArgumentAfterDeserialize};

void StoredListenerConstructor(ManagedObject* self) { static_cast<StoredListener*>(self)->Construct(); }
void StoredListenerGroupConstructor(ManagedObject* self) { static_cast<StoredListenerGroup*>(self)->Construct(); }

template<class T>
ListenerCallBase* NewCachedCall(ManagedClass* klass, Object* target, MethodInfo* method, T value)
{
    CachedArgumentCall<T>* call = static_cast<CachedArgumentCall<T>*>(mr::ObjectNew(klass));
    call->Construct(target, method, value);
    return call;
}
}  // namespace

// ====================== Records ======================

ManagedString* StoredArgument::TrimmedTypeName(ManagedString* name)
{
    if (IsNullOrEmpty(name))
        return name;
    const std::string text = mr::StringToUtf8(name);
    size_t cut = std::string::npos;
    for (const char* part : kQualificationParts)
    {
        const size_t at = text.find(part);
        if (at < cut)
            cut = at;
    }
    if (cut == std::string::npos)
        return name;
    return mr::StringFromUtf8(text.c_str(), cut);
}

void StoredArgument::TrimTypeName() { m_ObjectArgumentTypeName = TrimmedTypeName(m_ObjectArgumentTypeName); }

void StoredListener::Construct()
{
    m_Arguments = mr::New<StoredArgument>();
    m_CallState = StoredListenerState::RuntimeOnly;
}

Bool StoredListener::IsUsable()
{
    return Bool::From(m_Target != nullptr && m_Target->m_CachedPtr != nullptr && !IsNullOrEmpty(m_MethodName));
}

ListenerCallBase* StoredListener::CreateRuntimeCall(SerializedEventBase* event)
{
    if (event == nullptr || m_CallState == StoredListenerState::Off)
        return nullptr;
    MethodInfo* method = event->ResolveMethod(this);
    if (method == nullptr)
        return nullptr;
    switch (m_Mode)
    {
        case StoredListenerMode::EventDefined:
            return event->CreateEventCall(m_Target, method);
        case StoredListenerMode::Void:
        {
            ListenerCall* call = mr::New<ListenerCall>();
            call->ConstructFromMethod(m_Target, method);
            return call;
        }
        case StoredListenerMode::Object:
            return SerializedEventBase::CreateObjectArgumentCall(m_Target, method, m_Arguments);
        case StoredListenerMode::Int:
            return NewCachedCall<int32_t>(mr::ClassOf<CachedArgumentCall<int32_t>>(), m_Target, method, mr::CheckNull(m_Arguments)->m_IntArgument);
        case StoredListenerMode::Float:
            return NewCachedCall<float>(mr::ClassOf<CachedArgumentCall<float>>(), m_Target, method, mr::CheckNull(m_Arguments)->m_FloatArgument);
        case StoredListenerMode::String:
        {
            ManagedString* text = mr::CheckNull(m_Arguments)->m_StringArgument;
            ManagedClass* stringClass = mr::ClassOf<ManagedString>();
            ManagedClass* klass = mr::ClassInflateGeneric(mr::ClassOf<CachedArgumentCall<ManagedObject*>>()->genericDefinition, &stringClass, 1);
            if (klass == nullptr)
                return nullptr;
            return NewCachedCall<ManagedObject*>(klass, m_Target, method, text);
        }
        case StoredListenerMode::Bool:
            return NewCachedCall<::Bool>(mr::ClassOf<CachedArgumentCall<::Bool>>(), m_Target, method, mr::CheckNull(m_Arguments)->m_BoolArgument);
        default:
            return nullptr;
    }
}

void StoredListenerGroup::Construct()
{
    m_Calls = mr::New<System::Collections::Generic::List<StoredListener*>>();
}

void StoredListenerGroup::AddCallsTo(ListenerCallList* calls, SerializedEventBase* event)
{
    mr::CheckNull(m_Calls);
    for (int32_t i = 0; i < m_Calls->size; ++i)
    {
        StoredListener* listener = m_Calls->get_Item(i);
        if (listener == nullptr || !listener->IsUsable().IsTrue())
            continue;
        if (ListenerCallBase* call = listener->CreateRuntimeCall(event))
            mr::CheckNull(calls)->AddStoredCall(call);
    }
}

// ====================== Resolution ======================

System::Type* SerializedEventBase::ResolveArgumentType(ManagedString* typeName)
{
    System::Type* fallback = baselib::TypeOf(mr::ClassOf<Object>());
    if (IsNullOrEmpty(typeName))
        return fallback;
    const std::string text = mr::StringToUtf8(typeName);
    const std::string inEngine = text.find(',') == std::string::npos ? text + kEngineAssemblyPart : text;
    if (System::Type* type = baselib::TypeGetType(mr::StringFromUtf8(inEngine.c_str()), false))
        return type;
    if (System::Type* type = baselib::TypeGetType(typeName, false))
        return type;
    return fallback;
}

MethodInfo* SerializedEventBase::ResolveMethod(StoredListener* listener)
{
    StoredArgument* arguments = mr::CheckNull(mr::CheckNull(listener)->m_Arguments);
    System::Type* type = ResolveArgumentType(arguments->m_ObjectArgumentTypeName);
    return ResolveMethod(listener->m_MethodName, listener->m_Target, listener->m_Mode, type);
}

MethodInfo* SerializedEventBase::ResolveMethod(ManagedString* name, Object* target, StoredListenerMode mode, System::Type* argumentType)
{
    switch (mode)
    {
        case StoredListenerMode::EventDefined:
            return FindEventMethod(name, target);
        case StoredListenerMode::Void:
            return FindCompatibleMethod(target, name, TypeList(nullptr));
        case StoredListenerMode::Object:
            return FindCompatibleMethod(target, name,
                                        TypeList(argumentType != nullptr ? baselib::TypeGetClass(argumentType) : mr::ClassOf<Object>()));
        case StoredListenerMode::Int:
            return FindCompatibleMethod(target, name, TypeList(mr::ClassOf<int32_t>()));
        case StoredListenerMode::Float:
            return FindCompatibleMethod(target, name, TypeList(mr::ClassOf<float>()));
        case StoredListenerMode::String:
            return FindCompatibleMethod(target, name, TypeList(mr::ClassOf<ManagedString>()));
        case StoredListenerMode::Bool:
            return FindCompatibleMethod(target, name, TypeList(mr::ClassOf<::Bool>()));
        default:
            return nullptr;
    }
}

MethodInfo* SerializedEventBase::FindCompatibleMethod(ManagedObject* target, ManagedString* name, ManagedArrayOf<System::Type*>* types)
{
    if (target == nullptr)
        mr::RaiseNullReference();
    // Constructors and class initialisers are never listeners.
    if (IsNullOrEmpty(name) || name->Chars()[0] == u'.')
        return nullptr;
    mr::CheckNull(types);
    ManagedClass* root = mr::ClassOf<ManagedObject>();
    for (ManagedClass* klass = target->klass; klass != nullptr && klass != root; klass = klass->parent)
    {
        MethodInfo* found = baselib::TypeGetMethod(baselib::TypeOf(klass), name, kListenerMethodFlags, nullptr, types, nullptr);
        if (found == nullptr)
            continue;
        ManagedMethod* method = baselib::MethodInfoGetMethod(found);
        if (method == nullptr || !mr::MethodIsInstance(method) || method->name[0] == '.' || method->klass == root)
            continue;
        bool agrees = method->parameterCount == types->length;
        for (int32_t i = 0; agrees && i < types->length; ++i)
        {
            const bool given = baselib::TypeIsPrimitive(types->Data()[i]);
            const bool declared = baselib::TypeIsPrimitive(baselib::TypeOf(method->parameterTypes[i]->klass));
            agrees = given == declared;
        }
        if (agrees)
            return found;
    }
    return nullptr;
}

ListenerCallBase* SerializedEventBase::CreateObjectArgumentCall(Object* target, MethodInfo* method, StoredArgument* arguments)
{
    mr::CheckNull(arguments);
    System::Type* type = ResolveArgumentType(arguments->m_ObjectArgumentTypeName);
    ManagedClass* argumentClass = baselib::TypeGetClass(type);
    // Only reference classes share the one implementation of the call.
    if (mr::ClassIsValueType(argumentClass))
        return nullptr;
    ManagedClass* callClass = mr::ClassInflateGeneric(mr::ClassOf<CachedArgumentCall<ManagedObject*>>()->genericDefinition, &argumentClass, 1);
    if (callClass == nullptr)
        return nullptr;
    ManagedArrayOf<System::Type*>* parameters = NewListenerArray<System::Type*>(mr::ClassOf<System::Type>(), 3);
    parameters->Data()[0] = baselib::TypeOf(mr::ClassOf<Object>());
    parameters->Data()[1] = baselib::TypeOf(mr::ClassOf<MethodInfo>());
    parameters->Data()[2] = type;
    System::Reflection::ConstructorInfo* constructor = baselib::TypeGetConstructor(baselib::TypeOf(callClass), parameters);
    if (constructor == nullptr)
        return nullptr;
    ManagedObject* value = arguments->m_ObjectArgument;
    if (value != nullptr && arguments->m_ObjectArgument->m_CachedPtr != nullptr &&
        !baselib::TypeIsAssignableFrom(type, baselib::TypeOf(value->klass)))
        value = nullptr;
    ArgumentArray* values = NewListenerArray<ManagedObject*>(mr::ClassOf<ManagedObject>(), 3);
    values->Data()[0] = target;
    values->Data()[1] = method;
    values->Data()[2] = value;
    return static_cast<ListenerCallBase*>(mr::IsInstance(constructor->Invoke(values), mr::ClassOf<ListenerCallBase>()));
}
}  // namespace Events
}  // namespace QuarnEngine

// ====================== Registration ======================

using namespace QuarnEngine;
using namespace QuarnEngine::Events;

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Events::StoredListenerMode)
{
    builder.Name("QuarnEngine.Events", "StoredListenerMode").Attributes(kTypeAttrPublic);
    builder.Value("EventDefined", StoredListenerMode::EventDefined).Value("Void", StoredListenerMode::Void);
    builder.Value("Object", StoredListenerMode::Object).Value("Int", StoredListenerMode::Int);
    builder.Value("Float", StoredListenerMode::Float).Value("String", StoredListenerMode::String);
    builder.Value("Bool", StoredListenerMode::Bool);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Events::StoredListenerState)
{
    builder.Name("QuarnEngine.Events", "StoredListenerState").Attributes(kTypeAttrPublic);
    builder.Value("Off", StoredListenerState::Off).Value("EditorAndRuntime", StoredListenerState::EditorAndRuntime);
    builder.Value("RuntimeOnly", StoredListenerState::RuntimeOnly);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Events::StoredArgument)
{
    typedef StoredArgument A;
    typedef Serialization::FormerlySerializedAsAttribute Former;
    builder.Name("QuarnEngine.Events", "StoredArgument").Attributes(kTypeAttrPublic | kTypeAttrSerializable);
    builder.Implements<ISerializationCallbackReceiver>(&kArgumentCallbackTable);
    builder.Field("m_ObjectArgument", &A::m_ObjectArgument).Attribute<SerializeField>().Attribute<Former>("objectArgument");
    builder.Field("m_ObjectArgumentTypeName", &A::m_ObjectArgumentTypeName)
        .Attribute<SerializeField>()
        .Attribute<Former>("objectArgumentAssemblyTypeName");
    builder.Field("m_IntArgument", &A::m_IntArgument).Attribute<SerializeField>().Attribute<Former>("intArgument");
    builder.Field("m_FloatArgument", &A::m_FloatArgument).Attribute<SerializeField>().Attribute<Former>("floatArgument");
    builder.Field("m_StringArgument", &A::m_StringArgument).Attribute<SerializeField>().Attribute<Former>("stringArgument");
    builder.Field("m_BoolArgument", &A::m_BoolArgument).Attribute<SerializeField>();
    builder.Method("TrimTypeName", &A::TrimTypeName, kMethodAttrPrivate);
    builder.Method("OnBeforeSerialize", &A::TrimTypeName, kMethodAttrPrivate);
    builder.Method("OnAfterDeserialize", &A::TrimTypeName, kMethodAttrPrivate);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Events::StoredListener)
{
    typedef StoredListener L;
    typedef Serialization::FormerlySerializedAsAttribute Former;
    builder.Name("QuarnEngine.Events", "StoredListener").Attributes(kTypeAttrPublic | kTypeAttrSerializable);
    builder.Constructor(&StoredListenerConstructor);
    builder.Field("m_Target", &L::m_Target).Attribute<SerializeField>().Attribute<Former>("instance");
    builder.Field("m_MethodName", &L::m_MethodName).Attribute<SerializeField>().Attribute<Former>("methodName");
    builder.Field("m_Mode", &L::m_Mode).Attribute<SerializeField>().Attribute<Former>("mode");
    builder.Field("m_Arguments", &L::m_Arguments).Attribute<SerializeField>().Attribute<Former>("arguments");
    builder.Field("m_CallState", &L::m_CallState)
        .Attribute<SerializeField>()
        .Attribute<Former>("enabled")
        .Attribute<Former>("m_Enabled");
    builder.Method(".ctor", &L::Construct, kMethodAttrPublic | kMethodAttrSpecialName);
    builder.Method("IsUsable", &L::IsUsable);
    builder.Method("CreateRuntimeCall", &L::CreateRuntimeCall);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Events::StoredListenerGroup)
{
    typedef StoredListenerGroup G;
    builder.Name("QuarnEngine.Events", "StoredListenerGroup").Attributes(kTypeAttrPublic | kTypeAttrSerializable);
    builder.Constructor(&StoredListenerGroupConstructor);
    builder.Field("m_Calls", &G::m_Calls)
        .Attribute<SerializeField>()
        .Attribute<Serialization::FormerlySerializedAsAttribute>("m_Listeners");
    builder.Method(".ctor", &G::Construct, kMethodAttrPublic | kMethodAttrSpecialName);
    builder.Method("AddCallsTo", &G::AddCallsTo);
}

namespace quarnapi
{
void AddStoredListenerClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<StoredListenerMode>();
    assembly.Add<StoredListenerState>();
    assembly.Add<StoredArgument>();
    assembly.Add<StoredListener>();
    assembly.Add<StoredListenerGroup>();
}
}
