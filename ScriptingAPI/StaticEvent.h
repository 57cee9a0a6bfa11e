// Static events of the scripting API's classes: a static field holding the
// subscribers as one callable object (a delegate, combined when there are
// several), null while nobody subscribes. Adding combines the new handler
// after the stored one, removing takes its last occurrence out (the
// runtime's combine and remove, ManagedDelegate.h); the result must be of the
// event's callable class, else InvalidCastException "Specified cast is not
// valid." is raised and the field keeps its value. A raiser invokes the field
// when it is not null, every part in the order of combination.
//
//   void CameraAddPreCullHandlers(CameraCallback* handler) { quarnapi::AddToEvent(Statics().preCullHandlers, handler); }
//
// The field is read and written without a lock, as the events' own threads
// (the main thread) need no more.
#pragma once

#include "Kits/ManagedRuntime/ManagedDelegate.h"

namespace quarnapi
{
// The result of a combination or removal, checked to be of the class.
System::Delegate* CheckedEventValue(System::Delegate* value, const ManagedClass* eventClass);

template<class D>
inline void AddToEvent(D*& field, D* handler)
{
    field = static_cast<D*>(CheckedEventValue(mr::DelegateCombine(field, handler), mr::ClassOf<D>()));
}

template<class D>
inline void RemoveFromEvent(D*& field, D* handler)
{
    field = static_cast<D*>(CheckedEventValue(mr::DelegateRemove(field, handler), mr::ClassOf<D>()));
}
}
