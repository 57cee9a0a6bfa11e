// Changing what a game object consists of: adding components with
// everything they require (in dependency order, with a precise message for
// every refusal), deciding whether a component may be removed, destroying an
// object or a whole game-object hierarchy immediately, and creating game
// objects with a list of components. Also the game-object queries shared by
// the scripting API and other subsystems. Main thread only.
//
// Every refusal leaves the game object unchanged: the whole chain of
// requirements is checked before anything is created. Error texts are built
// only when the caller passes a string to receive them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Scripting/ScriptingTypes.h"

class Object;
class GameObject;
namespace Quarn
{
class Component;
}
using Quarn::Component;
struct MessageIdentifier;
struct MessageData;

struct ComponentToAdd
{
    int32_t classID;
    ScriptingClassPtr managedClass;  // script components only
};

// Adding.
bool CollectComponentsToAdd(GameObject& gameObject, int32_t classID, ScriptingClassPtr managedClass,
                            dynamic_array<ComponentToAdd>& result, dynamic_array<ComponentToAdd>& pending,
                            std::string* error);
// Returns the component asked for (created last), or null.
Component* AddComponent(GameObject& gameObject, int32_t classID, ScriptingClassPtr managedClass = nullptr,
                        std::string* error = nullptr);
// By engine class name (a leading "QuarnEngine." is ignored), else by the
// name of a script class.
Component* AddComponent(GameObject& gameObject, const char* className, std::string* error);
// Class names terminated by null; each failure is logged as an error.
void AddComponents(GameObject& gameObject, const char* firstClassName, ...);
Component* AddComponentUnchecked(GameObject& gameObject, int32_t classID, ScriptingClassPtr managedClass,
                                 Object* scriptAsset, std::string* error);

// The scripting API's AddComponent with a managed type object: a script
// class or the managed class of an engine component class. Refusals are
// logged with the game object's instance ID. Returns the new component's
// managed wrapper, or null.
ScriptingObjectPtr AddComponentForScript(GameObject& gameObject, ScriptingObjectPtr typeObject);

// Creating. Class names terminated by null.
GameObject* CreateGameObject(const char* name, const char* firstClassName, ...);
GameObject* CreateGameObjectWithHideFlags(const char* name, bool activate, uint32_t hideFlags,
                                          const char* firstClassName, ...);
// "New Game Object" for a null name; one Transform.
GameObject* CreateGameObjectForScript(const char* name);

// Removing and destroying.
bool CanRemoveComponent(Component& component, std::string* error);
void DestroyObjectWithChecks(Object* object, bool force = false);
void DestroyGameObjectHierarchy(GameObject& gameObject);

// Told the root of every hierarchy DestroyGameObjectHierarchy is about to
// take apart, before anything in it is deactivated, while its hierarchy may
// still change. A listener may hand objects out of it (a new parent outside
// it, or none): those are neither deactivated nor destroyed with it; the
// root itself always goes. Called in registration order, main thread only.
// A listener that destroys the root ends the destruction there.
typedef void (*HierarchyDestroyListener)(GameObject& root);
// A listener already listed stays listed once. False for null, and (with an
// error logged) when the list is full.
bool AddHierarchyDestroyListener(HierarchyDestroyListener listener);
void RemoveHierarchyDestroyListener(HierarchyDestroyListener listener);

// Queries.
// The component's managed class (its script's class for script components)
// is the class or derives from it.
bool IsComponentOfManagedType(Component& component, ScriptingClassPtr managedClass);
Component* GetTransformOf(Object* object);
GameObject* FindGameObjectWithTag(uint16_t tag);
Component* FindMainCamera();
void GetComponentsInChildren(GameObject& gameObject, bool includeInactive, int32_t classID,
                             dynamic_array<Component*>& outComponents);
// The first component derived from the class; for script components (114)
// the first whose managed object's class is the script's class or derives
// from it (null without a script asset).
Component* GetComponentForScript(GameObject& gameObject, int32_t classID, Object* scriptAsset);
// The tag value of a name given by script code. A null name raises a
// NullReferenceException, an unknown one a QuarnException (through the
// bridge; without one the result is then 0).
int32_t TagValueForScript(ScriptingStringPtr tagName);
void SendMessageToAllActiveGameObjects(const MessageIdentifier& message, MessageData& data);
// "Player (QuarnEngine.GameObject)"; "null" for none.
std::string GetObjectDescription(Object* object);
// "A/B/C" from the root down; empty for objects outside a hierarchy.
std::string GetHierarchyPath(Object* object);
std::string FormatHierarchyPath(Object* object);
