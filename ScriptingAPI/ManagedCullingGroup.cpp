/*
 * Connects the script-side CullingGroup to the engine in both directions. State changes come in
 * through CullingGroupSendEvents, which hands each record to the group's callback; disposal goes
 * out through internal calls, with the finalizer as fallback while the native pointer is still
 * set. The remaining code unpacks the state bytes for scripts and describes the types to the
 * managed runtime.
 */
#include "ScriptingAPI/ManagedCullingGroup.h"

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/InternalCall.h"

using namespace QuarnEngine;

namespace
{
typedef void CullingGroupCall(CullingGroup* self);

const uint32_t kCullingAccessor = kMethodAttrPublic | kMethodAttrSpecialName;

CullingGroupStateChanged* GetOnStateChanged(CullingGroup* self) { return self->m_OnStateChanged; }
void SetOnStateChanged(CullingGroup* self, CullingGroupStateChanged* value) { self->m_OnStateChanged = value; }
int32_t EventIndex(CullingGroupEvent* self) { return self->m_Index; }
// A state byte holds visibility in its top bit and the distance band, 0 to 127, in the lower
// seven. For example, 0x83 reads as visible in band 3, and 0x03 as not visible in band 3.
Bool EventIsVisible(CullingGroupEvent* self) { return Bool::From((self->m_ThisState & 0x80) != 0); }
Bool EventWasVisible(CullingGroupEvent* self) { return Bool::From((self->m_PrevState & 0x80) != 0); }
int32_t EventCurrentDistance(CullingGroupEvent* self) { return self->m_ThisState & 0x7f; }
int32_t EventPreviousDistance(CullingGroupEvent* self) { return self->m_PrevState & 0x7f; }
}  // namespace

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::CullingGroupEvent)
{
    typedef CullingGroupEvent E;
    builder.Name("QuarnEngine", "CullingGroupEvent").Attributes(kTypeAttrPublic | kTypeAttrSealed | kTypeAttrSequentialLayout);
    // The padding is not described as a field; it only brings the C++ struct to the engine's
    // 8-byte spacing.
    builder.Field("m_Index", &E::m_Index).Field("m_PrevState", &E::m_PrevState).Field("m_ThisState", &E::m_ThisState);
    builder.InstanceMethod("get_index", &EventIndex, kCullingAccessor);
    builder.InstanceMethod("get_isVisible", &EventIsVisible, kCullingAccessor);
    builder.InstanceMethod("get_wasVisible", &EventWasVisible, kCullingAccessor);
    builder.InstanceMethod("get_currentDistance", &EventCurrentDistance, kCullingAccessor);
    builder.InstanceMethod("get_previousDistance", &EventPreviousDistance, kCullingAccessor);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::CullingGroupStateChanged)
{
    mr::DescribeDelegate(builder, "QuarnEngine", "StateChanged");
}

namespace quarnapi
{
void CullingGroupSendEvents(CullingGroup* group, void* records, int32_t count)
{
    if (group == nullptr)
        mr::RaiseNullReference();
    if (group->m_OnStateChanged == nullptr || count <= 0)
        return;
    // The untyped pointer is read as a packed array, so this step depends on the struct's size
    // matching the engine's records.
    const CullingGroupEvent* events = static_cast<const CullingGroupEvent*>(records);
    for (int32_t i = 0; i < count; ++i)
    {
        // Read again for every record: a listener may replace or clear it.
        CullingGroupStateChanged* callback = group->m_OnStateChanged;
        if (callback == nullptr)
            mr::RaiseNullReference();
        // Nothing here catches an exception from the call; one that gets out ends the loop and
        // leaves the later records undelivered.
        callback->Invoke(events[i]);
    }
}

void CullingGroupDispose(CullingGroup* self)
{
    InternalCall<"QuarnEngine.CullingGroup::Dispose()", CullingGroupCall>()(self);
}

void CullingGroupFinalizerFailure(CullingGroup* self)
{
    InternalCall<"QuarnEngine.CullingGroup::FinalizerFailure()", CullingGroupCall>()(self);
}

void CullingGroupFinalize(ManagedObject* self)
{
    // The exception is held back so that the base finalizer still runs when the internal call
    // raises. Only managed exceptions are held; a C++ exception of another type would leave at
    // once.
    ManagedObject* raised = nullptr;
    try
    {
        if (static_cast<CullingGroup*>(self)->m_Ptr != nullptr)
            CullingGroupFinalizerFailure(static_cast<CullingGroup*>(self));
    }
    catch (const mr::RaisedException& exception)
    {
        raised = exception.Exception();
    }
    if (ManagedClass* base = mr::ClassOf<ManagedObject>(); base != nullptr && base->finalizer != nullptr)
        base->finalizer(self);
    if (raised != nullptr)
        mr::Raise(raised);
}

void DescribeCullingGroup(mr::ClassBuilderOf<CullingGroup>& builder)
{
    builder.Field("m_Ptr", &CullingGroup::m_Ptr).Field("m_OnStateChanged", &CullingGroup::m_OnStateChanged);
    builder.Finalizer(&CullingGroupFinalize);
    // Method registers the function as static, with the group as an ordinary parameter, whereas
    // InstanceMethod makes the first parameter the object itself. The engine finds this one by
    // name, so the string must not change.
    builder.Method("SendEvents", &CullingGroupSendEvents, kMethodAttrPrivate);
    builder.InstanceMethod("Dispose", &CullingGroupDispose, kMethodAttrPublic).Attribute<InternalCallMarkerAttribute>();
    builder.InstanceMethod("FinalizerFailure", &CullingGroupFinalizerFailure, kMethodAttrPrivate).Attribute<InternalCallMarkerAttribute>();
    builder.InstanceMethod("get_onStateChanged", &GetOnStateChanged, kCullingAccessor);
    builder.InstanceMethod("set_onStateChanged", &SetOnStateChanged, kCullingAccessor);
}

// CullingGroup itself is not added here, since it is a core class that gets its members from
// DescribeCullingGroup.
void AddCullingGroupClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<CullingGroupEvent>();
    assembly.Add<CullingGroupStateChanged>();
}
}
