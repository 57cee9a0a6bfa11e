// The native side of QuarnEngine.CullingGroup: its two internal calls and
// the culling groups' scripting services (CullingGroup.h).
//
//   "QuarnEngine.CullingGroup::Dispose"           destroys the native group
//                                                 and clears the object's
//                                                 pointer; nothing when it
//                                                 has none
//   "QuarnEngine.CullingGroup::FinalizerFailure"  logs "Culling group was not
//                                                 disposed. ..." as an error,
//                                                 clears the pointer and
//                                                 destroys the group on the
//                                                 main thread (off it, the
//                                                 destruction is posted to
//                                                 the main-thread call queue,
//                                                 so a culling job never
//                                                 reads freed spheres)
//
// The services hand change records to the managed static
// CullingGroup.SendEvents (group object, record address, count) through a
// weak handle to the object; an exception a callback raises is logged and
// the next group still gets its events. Scripts cannot create groups in
// this system: CreateManagedCullingGroup makes one for a managed object
// (engine code and tests).
#pragma once

struct ManagedObject;
class CullingGroup;

void CullingGroupBindingDispose(ManagedObject* self);
void CullingGroupBindingFinalizerFailure(ManagedObject* self);

// A registered native group for the managed object (its pointer set), with
// a weak handle to the object as the event target.
CullingGroup* CreateManagedCullingGroup(ManagedObject* managed);

void InstallCullingGroupScripting();
void UninstallCullingGroupScripting();
