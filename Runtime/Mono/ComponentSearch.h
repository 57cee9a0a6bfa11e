// Finding a game object's components by a managed type: a native engine
// class (Transform, Camera, or the engine's own bases Component and
// MonoBehaviour), a script class, or an interface that script classes or
// engine classes implement. One routine serves every request of the
// scripting API: one component, one in children or parents, all into a new
// array or into a caller's list, and loading a resource by type.
//
// Main thread only (called from managed code).
#pragma once

#include <cstdint>

class GameObject;
struct ManagedClass;
struct ManagedObject;

struct ComponentSearchQuery
{
    GameObject* gameObject;
    // The managed type object asked for; null is refused.
    ManagedObject* type;
    // A managed List`1 to fill, or null.
    ManagedObject* resultList;
    // Also beyond the game object: its children or parents by direction.
    bool recursive;
    // Stop at the first match and return it.
    bool single;
    bool includeInactive;
    // 0 children, 1 parents.
    int32_t direction;
    // A new result array has the searched class as element class; otherwise
    // the engine's Component class.
    bool typedArray;
};

enum ComponentSearchKind
{
    // The class maps to a registered native class ID.
    kSearchNativeClass = 0,
    // A script class (not an interface).
    kSearchScriptClass = 2,
    kSearchInterface = 3,
};

// The kind of a managed class, and for kind 0 its native class ID.
ComponentSearchKind ClassifySearchType(ManagedClass* klass, int32_t* classID);

// Single mode: the first match's wrapper or null. All mode: a new managed
// array of the matches' wrappers, or, with a list, null after filling the
// list. A null type raises ArgumentException "Type cannot be null.".
//
// The game object itself (also when inactive), then its parents to the root
// (skipping game objects not active in the hierarchy unless include
// inactive), or its children depth first, descending into a child only when
// its own active flag is set or include inactive is.
ManagedObject* FindComponentsByType(const ComponentSearchQuery& query);

// The common single request: for a native class the first component of that
// class or a derived one (whatever the activity), else the general search.
ManagedObject* FindComponentByTypeFast(GameObject& gameObject, ManagedObject* type);
