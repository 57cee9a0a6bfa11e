/*
 * Scene queries, scene loads and the state of asynchronous operations and bundle requests pass
 * from scripts to the engine here. A member either finds its native function by a signature string
 * and calls it with a matching C++ function type, or shapes the arguments for another member that
 * does. The four load overloads differ only in the flags they hand to
 * LoadSceneAsyncNameIndexInternal. AddSceneClasses then binds these members to their managed
 * classes, and Scene, as a value type, goes through small entry functions that take the value's
 * address.
 */
#include "ScriptingAPI/ManagedScenes.h"

#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "ScriptingAPI/InternalCall.h"

using namespace QuarnEngine;
using namespace QuarnEngine::SceneManagement;

namespace
{
// The native functions' shapes, as the engine declares them.
typedef ManagedString* NameByHandleCall(int32_t sceneHandle);
typedef int32_t IndexByHandleCall(int32_t sceneHandle);
// The Scene goes by reference because the native function writes its answer into the caller's
// storage; by value the answer would be lost.
typedef void ActiveSceneCall(Scene& value);
// The two Bools stand side by side, so swapping them would still compile: isAdditive comes first,
// mustCompleteNextFrame second.
typedef AsyncOperation* LoadCall(ManagedString* sceneName, int32_t sceneBuildIndex, Bool isAdditive, Bool mustCompleteNextFrame);
// In the shapes for instance members the object is an explicit first parameter, which is where the
// members pass this.
typedef Bool GetBoolCall(AsyncOperation* self);
typedef void SetBoolCall(AsyncOperation* self, Bool value);
typedef float GetFloatCall(AsyncOperation* self);
typedef int32_t GetIntCall(AsyncOperation* self);
typedef void SetIntCall(AsyncOperation* self, int32_t value);

const uint32_t kPublic = kMethodAttrPublic;
// The special-name attribute is how .NET metadata marks property accessors, so the get_ and set_
// methods carry it and ordinary methods use kPublic.
const uint32_t kAccessor = kMethodAttrPublic | kMethodAttrSpecialName;

// Scene's members for the registration (value type: the value's address
// first).
ManagedString* SceneGetNameEntry(Scene* self)
{
    return self->GetName();
}
int32_t SceneGetBuildIndexEntry(Scene* self)
{
    return self->GetBuildIndex();
}
int32_t SceneGetHandleEntry(Scene* self)
{
    return self->GetHandle();
}
Bool SceneEqualsEntry(Scene* self, ManagedObject* other)
{
    // Only self is a bare value here. The other operand is still an object reference, and
    // Scene::Equals does the unboxing.
    return self->Equals(other);
}
int32_t SceneGetHashCodeEntry(Scene* self)
{
    return self->GetHashCode();
}
}  // namespace

// --- Scene ---

ManagedString* Scene::GetName()
{
    return GetNameInternal(m_Handle);
}

int32_t Scene::GetBuildIndex()
{
    return GetBuildIndexInternal(m_Handle);
}

Bool Scene::Equals(ManagedObject* other)
{
    // The null test must come first, since klass is read through the pointer. The class has to
    // match exactly, which is also what makes the cast below valid.
    if (other == nullptr || other->klass != mr::ClassOf<Scene>())
        return Bool::From(false);
    // A boxed value's fields follow the object header, so the pointer is moved on by
    // kManagedBoxedValueOffset bytes; without that step m_Handle would be read at the wrong place.
    const Scene* boxed = reinterpret_cast<const Scene*>(reinterpret_cast<const char*>(other) + kManagedBoxedValueOffset);
    // Only handles count: two Scene values obtained separately, both with handle 7, are equal.
    return Bool::From(boxed->m_Handle == m_Handle);
}

ManagedString* Scene::GetNameInternal(int32_t sceneHandle)
{
    // The string names the function with its managed parameter types, and NameByHandleCall gives
    // the C++ types used for the call. A change to one needs the matching change to the other.
    return quarnapi::InternalCall<"QuarnEngine.SceneManagement.Scene::GetNameInternal(System.Int32)", NameByHandleCall>()(sceneHandle);
}

int32_t Scene::GetBuildIndexInternal(int32_t sceneHandle)
{
    return quarnapi::InternalCall<"QuarnEngine.SceneManagement.Scene::GetBuildIndexInternal(System.Int32)", IndexByHandleCall>()(
        sceneHandle);
}

// --- SceneManager ---

Scene SceneManager::GetActiveScene()
{
    // Zeroed first, so the value is defined before its address is handed out.
    Scene scene = {};
    INTERNAL_CALL_GetActiveScene(scene);
    return scene;
}

void SceneManager::LoadScene(ManagedString* sceneName)
{
    // Passes the same flags as the overload below does for a mode other than Additive.
    LoadSceneAsyncNameIndexInternal(sceneName, -1, Bool::From(false), Bool::From(true));
}

void SceneManager::LoadScene(ManagedString* sceneName, LoadSceneMode mode)
{
    // Only Additive sets the flag; whatever else mode holds gives a load that is not additive.
    // LoadScene(name, Additive) thus becomes (name, -1, true, true).
    LoadSceneAsyncNameIndexInternal(sceneName, -1, Bool::From(mode == LoadSceneMode::Additive), Bool::From(true));
}

AsyncOperation* SceneManager::LoadSceneAsync(ManagedString* sceneName)
{
    return LoadSceneAsyncNameIndexInternal(sceneName, -1, Bool::From(false), Bool::From(false));
}

AsyncOperation* SceneManager::LoadSceneAsync(ManagedString* sceneName, LoadSceneMode mode)
{
    // The operation is returned untested, so a null one reaches the script as null. With Additive
    // the arguments are (name, -1, true, false).
    return LoadSceneAsyncNameIndexInternal(sceneName, -1, Bool::From(mode == LoadSceneMode::Additive), Bool::From(false));
}

void SceneManager::INTERNAL_CALL_GetActiveScene(Scene& value)
{
    quarnapi::InternalCall<"QuarnEngine.SceneManagement.SceneManager::INTERNAL_CALL_GetActiveScene(QuarnEngine.SceneManagement.Scene&)",
                           ActiveSceneCall>()(value);
}

AsyncOperation* SceneManager::LoadSceneAsyncNameIndexInternal(ManagedString* sceneName, int32_t sceneBuildIndex, Bool isAdditive,
                                                              Bool mustCompleteNextFrame)
{
    // The two literals join into one lookup key with no space after the commas. An added space or
    // a lost comma would name a different function.
    return quarnapi::InternalCall<"QuarnEngine.SceneManagement.SceneManager::LoadSceneAsyncNameIndexInternal(System.String,"
                                  "System.Int32,System.Boolean,System.Boolean)",
                                  LoadCall>()(sceneName, sceneBuildIndex, isAdditive, mustCompleteNextFrame);
}

// --- AsyncOperation ---

Bool AsyncOperation::get_isDone()
{
    // get_allowSceneActivation uses the same function type, so the key string alone tells the two
    // calls apart.
    return quarnapi::InternalCall<"QuarnEngine.AsyncOperation::get_isDone()", GetBoolCall>()(this);
}

float AsyncOperation::get_progress()
{
    return quarnapi::InternalCall<"QuarnEngine.AsyncOperation::get_progress()", GetFloatCall>()(this);
}

int32_t AsyncOperation::get_priority()
{
    return quarnapi::InternalCall<"QuarnEngine.AsyncOperation::get_priority()", GetIntCall>()(this);
}

void AsyncOperation::set_priority(int32_t value)
{
    quarnapi::InternalCall<"QuarnEngine.AsyncOperation::set_priority(System.Int32)", SetIntCall>()(this, value);
}

Bool AsyncOperation::get_allowSceneActivation()
{
    return quarnapi::InternalCall<"QuarnEngine.AsyncOperation::get_allowSceneActivation()", GetBoolCall>()(this);
}

void AsyncOperation::set_allowSceneActivation(Bool value)
{
    quarnapi::InternalCall<"QuarnEngine.AsyncOperation::set_allowSceneActivation(System.Boolean)", SetBoolCall>()(this, value);
}

// --- Bundle requests ---

namespace
{
// These shapes name the request's own class as self, so those written for AsyncOperation are not
// reused.
typedef Object* BundleCall(AssetBundleCreateRequest* self);
typedef int32_t GetChecksCall(AssetBundleCreateRequest* self);
typedef void SetChecksCall(AssetBundleCreateRequest* self, int32_t checks);
typedef Object* AssetCall(AssetBundleRequest* self);
typedef ManagedArrayOf<Object*>* AllAssetsCall(AssetBundleRequest* self);
}  // namespace

Object* AssetBundleCreateRequest::get_assetBundle()
{
    return quarnapi::InternalCall<"QuarnEngine.AssetBundleCreateRequest::get_assetBundle()", BundleCall>()(this);
}

int32_t AssetBundleCreateRequest::get_compatibilityChecks()
{
    return quarnapi::InternalCall<"QuarnEngine.AssetBundleCreateRequest::get_compatibilityChecks()", GetChecksCall>()(this);
}

void AssetBundleCreateRequest::set_compatibilityChecks(int32_t checks)
{
    // The key spells the parameter as an enumeration nested in the class, with a slash, while the
    // C++ side passes it as a plain int32_t.
    quarnapi::InternalCall<"QuarnEngine.AssetBundleCreateRequest::set_compatibilityChecks(QuarnEngine.AssetBundleCreateRequest/"
                           "CompatibilityCheck)",
                           SetChecksCall>()(this, checks);
}

Object* AssetBundleRequest::get_asset()
{
    return quarnapi::InternalCall<"QuarnEngine.AssetBundleRequest::get_asset()", AssetCall>()(this);
}

ManagedArrayOf<Object*>* AssetBundleRequest::get_allAssets()
{
    return quarnapi::InternalCall<"QuarnEngine.AssetBundleRequest::get_allAssets()", AllAssetsCall>()(this);
}

namespace quarnapi
{
void AddSceneClasses(mr::AssemblyBuilder& assembly)
{
    {
        // Each block has its own local named builder. QUARN_INTERNAL_CALL_METHOD is not given one
        // as an argument and relies on that name being in scope.
        auto builder = assembly.Extend<Scene>();
        builder.InstanceMethod("GetName", &SceneGetNameEntry, kMethodAttrPrivate)
            .InstanceMethod("GetBuildIndex", &SceneGetBuildIndexEntry, kMethodAttrPrivate)
            .InstanceMethod("GetHandle", &SceneGetHandleEntry, kMethodAttrPrivate)
            .InstanceMethod("Equals", &SceneEqualsEntry, kPublic)
            .InstanceMethod("GetHashCode", &SceneGetHashCodeEntry, kPublic);
        // These two are static and take the handle itself, so they are bound directly, without an
        // entry function.
        QUARN_INTERNAL_CALL_METHOD("GetNameInternal", &Scene::GetNameInternal, kMethodAttrPrivate);
        QUARN_INTERNAL_CALL_METHOD("GetBuildIndexInternal", &Scene::GetBuildIndexInternal, kMethodAttrPrivate);
    }
    {
        auto builder = assembly.Extend<SceneManager>();
        // The casts pick one overload each; the bare address of LoadScene or LoadSceneAsync would
        // be ambiguous.
        builder.Method("GetActiveScene", &SceneManager::GetActiveScene)
            .Method("LoadScene", static_cast<void (*)(ManagedString*)>(&SceneManager::LoadScene))
            .Method("LoadScene", static_cast<void (*)(ManagedString*, LoadSceneMode)>(&SceneManager::LoadScene))
            .Method("LoadSceneAsync", static_cast<AsyncOperation* (*)(ManagedString*)>(&SceneManager::LoadSceneAsync))
            .Method("LoadSceneAsync", static_cast<AsyncOperation* (*)(ManagedString*, LoadSceneMode)>(&SceneManager::LoadSceneAsync));
        // Registered as private: the public way in for scripts is GetActiveScene.
        QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_GetActiveScene", &SceneManager::INTERNAL_CALL_GetActiveScene, kMethodAttrPrivate);
        QUARN_INTERNAL_CALL_METHOD("LoadSceneAsyncNameIndexInternal", &SceneManager::LoadSceneAsyncNameIndexInternal, kMethodAttrPrivate);
    }
    {
        auto builder = assembly.Extend<AsyncOperation>();
        QUARN_INTERNAL_CALL_METHOD("get_isDone", &AsyncOperation::get_isDone, kAccessor);
        QUARN_INTERNAL_CALL_METHOD("get_progress", &AsyncOperation::get_progress, kAccessor);
        QUARN_INTERNAL_CALL_METHOD("get_priority", &AsyncOperation::get_priority, kAccessor);
        QUARN_INTERNAL_CALL_METHOD("set_priority", &AsyncOperation::set_priority, kAccessor);
        QUARN_INTERNAL_CALL_METHOD("get_allowSceneActivation", &AsyncOperation::get_allowSceneActivation, kAccessor);
        QUARN_INTERNAL_CALL_METHOD("set_allowSceneActivation", &AsyncOperation::set_allowSceneActivation, kAccessor);
    }
    {
        auto builder = assembly.Extend<AssetBundleCreateRequest>();
        QUARN_INTERNAL_CALL_METHOD("get_assetBundle", &AssetBundleCreateRequest::get_assetBundle, kAccessor);
        QUARN_INTERNAL_CALL_METHOD("get_compatibilityChecks", &AssetBundleCreateRequest::get_compatibilityChecks, kAccessor);
        QUARN_INTERNAL_CALL_METHOD("set_compatibilityChecks", &AssetBundleCreateRequest::set_compatibilityChecks, kAccessor);
    }
    {
        auto builder = assembly.Extend<AssetBundleRequest>();
        QUARN_INTERNAL_CALL_METHOD("get_asset", &AssetBundleRequest::get_asset, kAccessor);
        QUARN_INTERNAL_CALL_METHOD("get_allAssets", &AssetBundleRequest::get_allAssets, kAccessor);
    }
}
}  // namespace quarnapi
