// The classes of the engine's API assembly ("QuarnEngine.dll") that native
// code names by identity (the core managed class table), with the bases they
// need. Each is a C++ struct written to the rules of managed code
// (Kits/ManagedRuntime/ManagedClassBuilder.h): reference classes derive from
// their managed base, value types are plain structs, enums C++ enums.
//
// Only what native code relies on is here so far: the layouts it reads (the
// native pointer first in every QuarnEngine.Object and handle class, the
// fields of the math value types) and the methods it calls by name, whose
// bodies belong to the scripting API and raise MissingMethodException until
// it gives them (MissingMethodBody.h). The scripting API extends these
// structs and descriptions in place.
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/CoreLibrary.h"
#include "Kits/ManagedRuntime/ManagedDelegate.h"
#include "ScriptingAPI/ManagedPlayables.h"
#include "ScriptingAPI/MathValues.h"

namespace System::Collections::Generic
{
template<class T>
struct List;
}

namespace QuarnEngine
{
struct Mathf;
struct Random;

// --- Engine objects: the native pointer is the first field ---

struct Component;
struct Coroutine;
struct Transform;
struct TransformChildEnumerator;
struct Vector3;
struct Quaternion;
struct Matrix4x4;

// What a message sent by name expects of its receivers; the engine does not
// report a missing receiver, whichever is given.
enum class SendMessageOptions : int32_t
{
    RequireReceiver = 0,
    DontRequireReceiver = 1,
};

// The space a move or turn is given in.
enum class Space : int32_t
{
    World = 0,
    Self = 1,
};

// Bits that hide an object or keep it from being saved or unloaded (bits
// 14-19 of the engine object's packed word).
enum class HideFlags : int32_t
{
    None = 0,
};

// The managed face of every engine object. A wrapper whose native object was
// destroyed keeps its managed reference but counts as null for every rule of
// the engine (EngineObject.h).
struct Object : ManagedObject
{
    void* m_CachedPtr;

    // --- Identity and the engine's null rule ---

    // 0 for a destroyed object; else the ID read straight out of the native
    // object, at the offset fetched once.
    int32_t GetInstanceIdentifier();
    // The identity hash of the managed object, not the instance ID.
    int32_t GetHashCode();
    // CompareEngineObjects with the argument as an engine object (anything
    // else counts as null, so a destroyed object equals it).
    Bool Equals(ManagedObject* other);
    // Both null: equal. One null: equal when the other is destroyed. Both
    // present: the same managed object. No call into native code.
    static Bool CompareEngineObjects(Object* a, Object* b)
    {
        if (a == nullptr)
            return Bool::From(b == nullptr || b->m_CachedPtr == nullptr);
        if (b == nullptr)
            return Bool::From(a->m_CachedPtr == nullptr);
        return Bool::From(a == b);
    }
    // A null reference raises NullReferenceException.
    static Bool IsNativeObjectPresent(Object* object);
    void* GetNativePointer() { return m_CachedPtr; }
    // ==, != and the truth test of managed code.
    static Bool op_Equality(Object* a, Object* b) { return CompareEngineObjects(a, b); }
    static Bool op_Inequality(Object* a, Object* b) { return Bool::From(!CompareEngineObjects(a, b).IsTrue()); }
    static Bool op_Implicit(Object* object) { return Bool::From(object != nullptr && object->m_CachedPtr != nullptr); }
    // ArgumentException with the message for a null reference; a destroyed
    // object passes.
    static void RequireArgument(ManagedObject* argument, ManagedString* message);

    // --- Copies ---

    static Object* Instantiate(Object* source);
    static Object* Instantiate(Object* source, const Vector3& position, const Quaternion& rotation);
    static Object* Instantiate(Object* source, const Vector3& position, const Quaternion& rotation, Transform* parent);
    static Object* Instantiate(Object* source, Transform* parent);
    static Object* Instantiate(Object* source, Transform* parent, Bool keepWorldPose);
    // The copy cast to T (EngineObject.h).
    template<class T>
    static T* Instantiate(T* source);

    // --- Destruction ---

    static void Destroy(Object* object);
    static void DestroyObject(Object* object);
    static void DestroyNow(Object* object);

    // --- Finding objects ---

    // The first of FindObjectsOfType, null for none.
    static Object* FindFirstObjectOfType(System::Type* type);
    template<class T>
    static T* FindFirstObjectOfType();
    template<class T>
    static ManagedArrayOf<T*>* FindObjectsOfType();

    // --- Internal calls ---

    static Object* Internal_CloneSingle(Object* source);
    static Object* Internal_CloneSingleWithParent(Object* source, Transform* parent, Bool keepWorldPose);
    static Object* INTERNAL_CALL_Internal_InstantiateSingle(Object* source, Vector3& position, Quaternion& rotation);
    static Object* INTERNAL_CALL_Internal_InstantiateSingleWithParent(Object* source, Transform* parent, Vector3& position,
                                                                      Quaternion& rotation);
    static int32_t GetOffsetOfInstanceIDInCPlusPlusObject();
    static void EnsureRunningOnMainThread();
    static void Destroy(Object* object, float delay);
    static void DestroyObject(Object* object, float delay);
    static void DestroyImmediate(Object* object, Bool allowDestroyingAssets);
    static ManagedArrayOf<Object*>* FindObjectsOfType(System::Type* type);
    static ManagedArrayOf<Object*>* FindSceneObjectsOfType(System::Type* type);
    static ManagedArrayOf<Object*>* FindObjectsOfTypeIncludingAssets(System::Type* type);
    ManagedString* get_name();
    void set_name(ManagedString* name);
    static void DontDestroyOnLoad(Object* target);
    HideFlags get_hideFlags();
    void set_hideFlags(HideFlags flags);
    ManagedString* ToString();
    static Bool DoesObjectWithInstanceIDExist(int32_t instanceID);
};
// A node of the scene (ManagedGameObject.h): its components, layer, tag
// and active state, and the messages sent to its scripts by name.
struct GameObject : Object
{
    // --- Components ---

    // Internal_AddComponentWithType.
    Component* AddComponent(System::Type* componentType);
    // The typed forms (ManagedGameObject.h).
    template<class T>
    T* AddComponent();
    template<class T>
    T* GetComponent();
    template<class T>
    T* FindComponentInChildren();
    template<class T>
    T* FindComponentInChildren(Bool includeInactive);
    template<class T>
    ManagedArrayOf<T*>* GetComponents();
    template<class T>
    void GetComponents(System::Collections::Generic::List<T*>* results);
    template<class T>
    ManagedArrayOf<T*>* FindComponentsInChildren();
    template<class T>
    ManagedArrayOf<T*>* FindComponentsInChildren(Bool includeInactive);
    template<class T>
    void FindComponentsInChildren(System::Collections::Generic::List<T*>* results);
    template<class T>
    void FindComponentsInChildren(Bool includeInactive, System::Collections::Generic::List<T*>* results);
    template<class T>
    ManagedArrayOf<T*>* FindComponentsInParent();
    template<class T>
    ManagedArrayOf<T*>* FindComponentsInParent(Bool includeInactive);
    template<class T>
    void FindComponentsInParent(Bool includeInactive, System::Collections::Generic::List<T*>* results);

    // --- The script side's untyped forms ---

    // Object's constructor, then Internal_CreateGameObject (a null name
    // gives "New Game Object"); the last form then adds each type of the
    // array in order, a null array raising NullReferenceException once the
    // object exists.
    void Construct();
    void Construct(ManagedString* name);
    void Construct(ManagedString* name, ManagedArrayOf<System::Type*>* componentTypes);
    // GetComponentsInternal as a Component array: (type, false, false, true,
    // false, null); children (type, false, true, inactive, false, null);
    // parents the same upwards. Any other array raises InvalidCastException.
    ManagedArrayOf<Component*>* GetComponents(System::Type* type);
    ManagedArrayOf<Component*>* GetComponentsInChildren(System::Type* type, Bool includeInactive);
    ManagedArrayOf<Component*>* GetComponentsInParent(System::Type* type, Bool includeInactive);
    // RequireReceiver with a value; a null value with options.
    void SendMessage(ManagedString* methodName, ManagedObject* value);
    void SendMessage(ManagedString* methodName, SendMessageOptions options);
    GameObject* get_gameObject() { return this; }

    // --- Internal calls ---

    static void Internal_CreateGameObject(GameObject* self, ManagedString* name);
    Component* Internal_AddComponentWithType(System::Type* componentType);
    Component* GetComponent(System::Type* type);
    // Writes the component into the pointer-sized slot just before
    // oneFurtherThanResultValue.
    void GetComponentFastPath(System::Type* type, void* oneFurtherThanResultValue);
    Component* GetComponentInChildren(System::Type* type, Bool includeInactive);
    Component* GetComponentInParent(System::Type* type);
    ManagedArrayOf<Component*>* GetComponentsInternal(System::Type* type, Bool useSearchTypeAsArrayReturnType, Bool recursive,
                                                      Bool includeInactive, Bool reverse, ManagedObject* resultList);
    Transform* get_transform();
    int32_t get_layer();
    void set_layer(int32_t layer);
    void SetActive(Bool value);
    Bool get_activeSelf();
    Bool get_activeInHierarchy();
    ManagedString* get_tag();
    void set_tag(ManagedString* tag);
    static GameObject* FindGameObjectWithTag(ManagedString* tag);
    void SendMessage(ManagedString* methodName, ManagedObject* value, SendMessageOptions options);
    static GameObject* Find(ManagedString* name);
};

// What is attached to a game object (ManagedGameObject.h).
struct Component : Object
{
    // --- Components of the game object ---

    // The game object's internal calls; a component without a game object
    // raises NullReferenceException.
    Component* GetComponentInChildren(System::Type* type, Bool includeInactive);
    Component* GetComponentInParent(System::Type* type);
    // The typed forms (ManagedGameObject.h).
    template<class T>
    T* GetComponent();
    template<class T>
    T* FindComponentInChildren();
    template<class T>
    T* FindComponentInChildren(Bool includeInactive);
    template<class T>
    T* FindComponentInParent();
    template<class T>
    ManagedArrayOf<T*>* GetComponents();
    template<class T>
    void GetComponents(System::Collections::Generic::List<T*>* results);
    template<class T>
    ManagedArrayOf<T*>* FindComponentsInChildren();
    template<class T>
    ManagedArrayOf<T*>* FindComponentsInChildren(Bool includeInactive);
    template<class T>
    void FindComponentsInChildren(Bool includeInactive, System::Collections::Generic::List<T*>* results);
    template<class T>
    ManagedArrayOf<T*>* FindComponentsInParent();
    template<class T>
    ManagedArrayOf<T*>* FindComponentsInParent(Bool includeInactive);
    template<class T>
    void FindComponentsInParent(Bool includeInactive, System::Collections::Generic::List<T*>* results);

    // --- The script side's untyped forms, on the game object ---

    Component* GetComponent(System::Type* type);
    Component* GetComponentInChildren(System::Type* type);
    ManagedArrayOf<Component*>* GetComponentsInChildren(System::Type* type);
    ManagedArrayOf<Component*>* GetComponentsInChildren(System::Type* type, Bool includeInactive);
    ManagedArrayOf<Component*>* GetComponentsInParent(System::Type* type);
    ManagedArrayOf<Component*>* GetComponentsInParent(System::Type* type, Bool includeInactive);
    ManagedArrayOf<Component*>* GetComponents(System::Type* type);
    // Fills the list through GetComponentsForListInternal on this component.
    void GetComponents(System::Type* type, ManagedObject* results);
    ManagedString* get_tag();
    void set_tag(ManagedString* tag);
    // The short message forms: RequireReceiver, a null value.
    void SendMessage(ManagedString* methodName, ManagedObject* value);
    void SendMessage(ManagedString* methodName);
    void SendMessage(ManagedString* methodName, SendMessageOptions options);
    void SendMessageUpwards(ManagedString* methodName, ManagedObject* value);
    void SendMessageUpwards(ManagedString* methodName);
    void SendMessageUpwards(ManagedString* methodName, SendMessageOptions options);
    void BroadcastMessage(ManagedString* methodName, ManagedObject* value);
    void BroadcastMessage(ManagedString* methodName);
    void BroadcastMessage(ManagedString* methodName, SendMessageOptions options);

    // --- Internal calls ---

    Transform* get_transform();
    GameObject* get_gameObject();
    void GetComponentFastPath(System::Type* type, void* oneFurtherThanResultValue);
    Component* GetComponent(ManagedString* type);
    void GetComponentsForListInternal(System::Type* searchType, ManagedObject* resultList);
    Bool CompareTag(ManagedString* tag);
    void SendMessage(ManagedString* methodName, ManagedObject* value, SendMessageOptions options);
    void SendMessageUpwards(ManagedString* methodName, ManagedObject* value, SendMessageOptions options);
    void BroadcastMessage(ManagedString* methodName, ManagedObject* value, SendMessageOptions options);
};

// A component that can be switched on and off (ManagedBehaviour.h).
struct Behaviour : Component
{
    Bool get_enabled();
    void set_enabled(Bool value);
    Bool get_isActiveAndEnabled();
};

// The base of script components (ManagedBehaviour.h). The native script
// component exists before its managed instance and binds it.
struct MonoBehaviour : Behaviour
{
    void CancelAllInvokes();
    Bool IsInvokingAny();
    // The message at log level through the default script logger.
    static void Print(ManagedObject* message);
    // Coroutines (Coroutines.h).
    Coroutine* StartCoroutine(System::Collections::IEnumerator* routine);
    Coroutine* StartCoroutine(ManagedString* methodName);
    Coroutine* StartCoroutine(ManagedString* methodName, ManagedObject* value);
    void StopCoroutine(ManagedString* methodName);
    void StopCoroutine(System::Collections::IEnumerator* routine);
    void StopCoroutine(Coroutine* routine);
    void StopAllCoroutines();

    // --- Internal calls ---

    void Invoke(ManagedString* methodName, float time);
    void InvokeRepeating(ManagedString* methodName, float time, float repeatRate);
    void CancelInvoke(ManagedString* methodName);
    void Internal_CancelInvokeAll();
    Bool IsInvoking(ManagedString* methodName);
    Bool Internal_IsInvokingAll();
    Bool get_useGUILayout();
    void set_useGUILayout(Bool value);
};

// The base of script objects that live outside game objects
// (ManagedBehaviour.h). Its constructor (quarnapi::ScriptableObjectConstruct)
// makes the native object when the engine has not made it first.
struct ScriptableObject : Object
{
    static ScriptableObject* CreateInstance(System::Type* type);
    // The new instance cast to T.
    template<class T>
    static T* CreateInstance();

    // --- Internal calls ---

    static void Internal_CreateScriptableObject(ScriptableObject* self);
    static ScriptableObject* CreateInstance(ManagedString* className);
    static ScriptableObject* CreateInstanceFromType(System::Type* type);
};
struct StateMachineBehaviour : ScriptableObject {};

// Position, rotation and scale, and the place in the hierarchy
// (ManagedTransform.h). Each value property is one internal call through a
// local value.
struct Transform : Component
{
    // --- Values ---

    Vector3 get_position();
    void set_position(const Vector3& value);
    Vector3 get_localPosition();
    void set_localPosition(const Vector3& value);
    Quaternion get_rotation();
    void set_rotation(const Quaternion& value);
    Quaternion get_localRotation();
    void set_localRotation(const Quaternion& value);
    Vector3 get_localScale();
    void set_localScale(const Vector3& value);
    Matrix4x4 get_worldToLocalMatrix();
    // Degrees, world and local.
    Vector3 GetEulerAngles();
    void SetEulerAngles(const Vector3& value);
    Vector3 GetLocalEulerAngles();
    void SetLocalEulerAngles(const Vector3& value);
    // The world rotation applied to (1, 0, 0), (0, 1, 0) and (0, 0, 1).
    Vector3 GetRightAxis();
    Vector3 GetUpAxis();
    Vector3 GetForwardAxis();

    // --- Moving and turning ---

    void MoveBy(const Vector3& translation, Space relativeTo);
    void RotateBy(const Vector3& eulerAngles, Space relativeTo);
    void RotateBy(float xAngle, float yAngle, float zAngle);
    // Nothing for a target that compares equal to null.
    void LookAt(Transform* target, const Vector3& worldUp);
    void LookAt(const Vector3& worldPosition, const Vector3& worldUp);
    Vector3 TransformDirection(const Vector3& direction);
    Vector3 TransformDirection(float x, float y, float z);
    Vector3 InverseTransformDirection(const Vector3& direction);
    Vector3 InverseTransformDirection(float x, float y, float z);
    Vector3 TransformPoint(const Vector3& position);
    Vector3 TransformPoint(float x, float y, float z);
    Vector3 InverseTransformPoint(const Vector3& position);
    Vector3 InverseTransformPoint(float x, float y, float z);

    // --- Hierarchy ---

    Transform* GetParent();
    // A RectTransform first logs a warning recommending SetParent with the
    // world pose not kept; then set_parentInternal.
    void SetParentProperty(Transform* parent);
    void SetParent(Transform* parent);
    Transform* FindChild(ManagedString* name);
    // A new enumerator of the children, before the first.
    System::Collections::IEnumerator* GetEnumerator();

    // --- Internal calls ---

    void INTERNAL_get_position(Vector3& value);
    void INTERNAL_set_position(Vector3& value);
    void INTERNAL_get_localPosition(Vector3& value);
    void INTERNAL_set_localPosition(Vector3& value);
    void INTERNAL_get_rotation(Quaternion& value);
    void INTERNAL_set_rotation(Quaternion& value);
    void INTERNAL_get_localRotation(Quaternion& value);
    void INTERNAL_set_localRotation(Quaternion& value);
    void INTERNAL_get_localScale(Vector3& value);
    void INTERNAL_set_localScale(Vector3& value);
    Transform* get_parentInternal();
    void set_parentInternal(Transform* value);
    void SetParent(Transform* parent, Bool worldPositionStays);
    void INTERNAL_get_worldToLocalMatrix(Matrix4x4& value);
    static void INTERNAL_CALL_LookAt(Transform* self, Vector3& worldPosition, Vector3& worldUp);
    static void INTERNAL_CALL_TransformDirection(Transform* self, Vector3& direction, Vector3& value);
    static void INTERNAL_CALL_InverseTransformDirection(Transform* self, Vector3& direction, Vector3& value);
    static void INTERNAL_CALL_TransformPoint(Transform* self, Vector3& position, Vector3& value);
    static void INTERNAL_CALL_InverseTransformPoint(Transform* self, Vector3& position, Vector3& value);
    Transform* get_root();
    int32_t get_childCount();
    void SetAsFirstSibling();
    Transform* Find(ManagedString* name);
    Bool IsChildOf(Transform* parent);
    Transform* GetChild(int32_t index);
};
// Axis and edge numbers of the rect transform's layout helpers.
enum class RectAxis : int32_t
{
    Horizontal = 0,
    Vertical = 1,
};
enum class RectEdge : int32_t
{
    Left = 0,
    Right = 1,
    Top = 2,
    Bottom = 3,
};

// The transform of UI objects: anchors, pivot and size in the parent's
// rectangle (ManagedRectTransform.h). Every layout value is read and written
// through its own internal call, in the order the helpers name them; the
// native setters leave a nearly equal value alone.
struct RectTransform : Transform
{
    // The listeners the engine tells that a rect transform's driven
    // properties must be applied again.
    struct DrivenPropertiesHandler : mr::DelegateOf<void, RectTransform*> {};
    struct Statics
    {
        DrivenPropertiesHandler* drivenPropertyListeners;
    };

    Rect get_rect();
    Vector2 get_anchorMin();
    void set_anchorMin(Vector2 value);
    Vector2 get_anchorMax();
    void set_anchorMax(Vector2 value);
    Vector2 get_anchoredPosition();
    void set_anchoredPosition(Vector2 value);
    Vector2 get_sizeDelta();
    void set_sizeDelta(Vector2 value);
    Vector2 get_pivot();
    void set_pivot(Vector2 value);
    // Moves the lower-left (upper-right) corner to the value relative to its
    // anchor, keeping the opposite corner.
    void set_minCornerOffset(Vector2 value);
    void set_maxCornerOffset(Vector2 value);
    // The rectangle's corners (xMin, yMin), (xMin, yMax), (xMax, yMax),
    // (xMax, yMin) into elements 0-3, local or world; an array that is null
    // or shorter than 4 logs an error and is left alone.
    void FillLocalCornerPoints(ManagedArrayOf<Vector3>* corners);
    void FillWorldCornerPoints(ManagedArrayOf<Vector3>* corners);
    // Anchors the element to one edge of its parent at an inset and size;
    // an edge other than Right, Top and Bottom acts as Left.
    void PlaceAgainstParentEdge(RectEdge edge, float inset, float size);
    // The size along the axis under the current anchors.
    void SetSizeKeepingAnchors(RectAxis axis, float size);
    // The parent's rectangle size when the parent is exactly a RectTransform
    // and alive, else (0, 0).
    Vector2 GetParentRectSize();

    static void add_drivenPropertyListeners(DrivenPropertiesHandler* handler);
    static void remove_drivenPropertyListeners(DrivenPropertiesHandler* handler);
    // The engine's call (by name): tells the listeners, when there are any.
    static void SendReapplyDrivenProperties(RectTransform* driven);

    // --- Internal calls ---

    void INTERNAL_get_rect(Rect& value);
    void INTERNAL_get_anchorMin(Vector2& value);
    void INTERNAL_set_anchorMin(Vector2& value);
    void INTERNAL_get_anchorMax(Vector2& value);
    void INTERNAL_set_anchorMax(Vector2& value);
    void INTERNAL_get_anchoredPosition(Vector2& value);
    void INTERNAL_set_anchoredPosition(Vector2& value);
    void INTERNAL_get_sizeDelta(Vector2& value);
    void INTERNAL_set_sizeDelta(Vector2& value);
    void INTERNAL_get_pivot(Vector2& value);
    void INTERNAL_set_pivot(Vector2& value);
};
struct RenderTexture;
// Whether a 3D ray cast meets trigger colliders: as the physics settings say,
// never, or always.
enum class QueryTriggerInteraction : int32_t
{
    UseGlobal = 0,
    Ignore = 1,
    Collide = 2,
};
// The camera as scripts see it (members in ManagedCamera.cpp, its events in
// CameraEvents.h).
struct Camera : Behaviour
{
    Rect get_pixelRect();
    Vector3 WorldToScreenPoint(const Vector3& position);
    Vector3 ScreenToWorldPoint(const Vector3& position);
    Vector3 ScreenToViewportPoint(const Vector3& position);
    Ray ScreenPointToRay(const Vector3& position);
    // The game object hit by the ray within the distance (3D physics with
    // triggers as the physics settings say, or 2D physics), or null.
    GameObject* RaycastTry(const Ray& ray, float distance, int32_t layerMask);
    GameObject* RaycastTry2D(const Ray& ray, float distance, int32_t layerMask);

    // Internal calls.
    float get_fieldOfView();
    float get_nearClipPlane();
    float get_farClipPlane();
    float get_orthographicSize();
    void set_orthographicSize(float value);
    float get_depth();
    float get_aspect();
    int32_t get_cullingMask();
    int32_t get_eventMask();
    void INTERNAL_get_pixelRect(Rect& value);
    RenderTexture* get_targetTexture();
    void set_targetTexture(RenderTexture* value);
    int32_t get_clearFlags();
    static void INTERNAL_CALL_WorldToScreenPoint(Camera* self, Vector3& position, Vector3& value);
    static void INTERNAL_CALL_ScreenToWorldPoint(Camera* self, Vector3& position, Vector3& value);
    static void INTERNAL_CALL_ScreenToViewportPoint(Camera* self, Vector3& position, Vector3& value);
    static void INTERNAL_CALL_ScreenPointToRay(Camera* self, Vector3& position, Ray& value);
    static Camera* get_main();
    static int32_t get_allCamerasCount();
    // Raises NullReferenceException for a null array and ArgumentException
    // for one shorter than the camera count; the number written.
    static int32_t GetAllCameras(ManagedArrayOf<Camera*>* cameras);
    void Render();
    static GameObject* INTERNAL_CALL_RaycastTry(Camera* self, Ray& ray, float distance, int32_t layerMask,
                                                QueryTriggerInteraction queryTriggerInteraction);
    static GameObject* INTERNAL_CALL_RaycastTry2D(Camera* self, Ray& ray, float distance, int32_t layerMask);
};
struct AnimatorStateInfo;
struct AnimatorClipInfo;
struct RuntimeAnimatorController;
// The animator's members (ManagedAnimator.h).
struct Animator : Behaviour
{
    void SetBool(ManagedString* name, Bool value);
    void SetTrigger(ManagedString* name);
    void ResetTrigger(ManagedString* name);
    void Play(ManagedString* stateName);
    void Play(ManagedString* stateName, int32_t layer, float normalizedTime);
    void PlayInFixedTime(ManagedString* stateName, int32_t layer, float fixedTime);

    // Internal calls.
    void SetBoolString(ManagedString* name, Bool value);
    void SetTriggerString(ManagedString* name);
    void ResetTriggerString(ManagedString* name);
    int32_t get_layerCount();
    float GetLayerWeight(int32_t layerIndex);
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int32_t layerIndex);
    AnimatorStateInfo GetNextAnimatorStateInfo(int32_t layerIndex);
    ManagedArrayOf<AnimatorClipInfo>* GetCurrentAnimatorClipInfo(int32_t layerIndex);
    ManagedArrayOf<AnimatorClipInfo>* GetNextAnimatorClipInfo(int32_t layerIndex);
    static int32_t StringToHash(ManagedString* name);
    void PlayInFixedTime(int32_t stateNameHash, int32_t layer, float fixedTime);
    void Play(int32_t stateNameHash, int32_t layer, float normalizedTime);
    RuntimeAnimatorController* get_runtimeAnimatorController();
};
struct Color;
// Textures as scripts see them (ManagedTexture.cpp). The size is fixed at
// creation: the size setters raise. Pixel calls need a readable texture.
struct Texture : Object
{
    int32_t get_width();
    void set_width(int32_t value);
    int32_t get_height();
    void set_height(int32_t value);
    Vector2 get_texelSize();

    // Internal calls.
    static int32_t Internal_GetWidth(Texture* texture);
    static int32_t Internal_GetHeight(Texture* texture);
    void INTERNAL_get_texelSize(Vector2& value);
};
struct Texture2D : Texture
{
    // new Texture2D(width, height[, format, mipmap]): RGBA32 with mipmaps by
    // default.
    void Construct(int32_t width, int32_t height);
    void Construct(int32_t width, int32_t height, int32_t format, Bool mipmap);
    Color GetPixelBilinear(float u, float v);
    void SetPixels(ManagedArrayOf<Color>* colors);
    void SetPixels(ManagedArrayOf<Color>* colors, int32_t mipLevel);
    void SetPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, ManagedArrayOf<Color>* colors);
    ManagedArrayOf<Color>* GetPixels();
    ManagedArrayOf<Color>* GetPixels(int32_t mipLevel);
    ManagedArrayOf<Color>* GetPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight);
    void Apply();
    void Apply(Bool updateMipmaps);
    void ReadPixels(Rect source, int32_t destX, int32_t destY);
    void ReadPixels(Rect source, int32_t destX, int32_t destY, Bool recalculateMipMaps);

    // Internal calls.
    static void Internal_Create(Texture2D* self, int32_t width, int32_t height, int32_t format, Bool mipmap,
                                Bool linear, void* nativeTexture);
    static Texture2D* get_whiteTexture();
    static void INTERNAL_CALL_GetPixelBilinear(Texture2D* self, float u, float v, Color& value);
    void SetPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, ManagedArrayOf<Color>* colors,
                   int32_t mipLevel);
    ManagedArrayOf<Color>* GetPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, int32_t mipLevel);
    void Apply(Bool updateMipmaps, Bool makeNoLongerReadable);
    static void INTERNAL_CALL_ReadPixels(Texture2D* self, Rect& source, int32_t destX, int32_t destY,
                                         Bool recalculateMipMaps);
};
struct RenderTexture : Texture
{
    // new RenderTexture(width, height, depth): the device's default colour
    // format (7), sRGB when the active colour space is linear.
    void Construct(int32_t width, int32_t height, int32_t depth);
    int32_t get_width();
    void set_width(int32_t value);
    int32_t get_height();
    void set_height(int32_t value);

    // Internal calls.
    static void Internal_CreateRenderTexture(RenderTexture* self);
    static int32_t Internal_GetWidth(RenderTexture* texture);
    static int32_t Internal_GetHeight(RenderTexture* texture);
    static void Internal_SetWidth(RenderTexture* texture, int32_t width);
    static void Internal_SetHeight(RenderTexture* texture, int32_t height);
    void set_depth(int32_t bits);
    void set_format(int32_t format);
    static void Internal_SetSRGBReadWrite(RenderTexture* texture, Bool sRGB);
    static void set_active(RenderTexture* value);
};

// --- Classes holding a native record: its pointer is the first field ---

struct Keyframe;
struct AnimationCurve : ManagedObject
{
    void* m_Ptr;

    // The constructor taking keys (null allowed), as the parameterless one
    // with none (NativeHandles.h).
    void Construct(ManagedArrayOf<Keyframe>* keys);
};
struct Gradient : ManagedObject
{
    void* m_Ptr;
};
struct BitStream : ManagedObject
{
    void* m_Ptr;
};
struct GUIStyle;
// Members in ManagedGUIStyle.h.
struct RectOffset : ManagedObject
{
    void* m_Ptr;
    // The style whose record holds this offset; null for an offset of its
    // own.
    GUIStyle* m_SourceStyle;

    void Construct();
    int32_t get_left();
    void set_left(int32_t value);
    int32_t get_right();
    void set_right(int32_t value);
    int32_t get_top();
    void set_top(int32_t value);
    int32_t get_bottom();
    void set_bottom(int32_t value);
    int32_t get_horizontal();
    int32_t get_vertical();
    ManagedString* ToString();

    // Internal calls.
    void Init();
    void Cleanup();
};
struct CullingGroupStateChanged;
// Members in ManagedCullingGroup.h.
struct CullingGroup : ManagedObject
{
    void* m_Ptr;
    CullingGroupStateChanged* m_OnStateChanged;
};
struct Display : ManagedObject
{
    void* nativeDisplay;

    // The sizes of the display's surface (Screen.h).
    int32_t get_systemWidth();
    int32_t get_systemHeight();
    int32_t get_renderingWidth();
    int32_t get_renderingHeight();
    static Display* get_main();
    static ManagedArrayOf<Display*>* get_displays();
    // The engine replaces the list with one display per native handle; the
    // main display becomes the first (an empty list raises
    // IndexOutOfRangeException once replaced). And tells the listeners.
    static void RecreateDisplayList(ManagedArrayOf<void*>* nativeDisplays);
    static void FireDisplaysUpdated();
    // The display under input coordinates (x, y truncated): relative x,
    // relative y and the display's index, as floats.
    static Vector3 RelativeMouseAt(Vector3 inputMouseCoordinates);

    // Internal calls.
    static void GetSystemExtImpl(void* display, int32_t& width, int32_t& height);
    static void GetRenderingExtImpl(void* display, int32_t& width, int32_t& height);
    static int32_t RelativeMouseAtImpl(int32_t x, int32_t y, int32_t& rx, int32_t& ry);
};
// Members in ManagedWWW.h.
struct WWW : ManagedObject
{
    void* m_Ptr;
};
// HostData is ManagedNetwork.h's.

// --- Yield instructions and asynchronous operations ---

struct YieldInstruction : ManagedObject {};
struct AsyncOperation : YieldInstruction
{
    void* m_Ptr;

    // Internal calls (ManagedScenes.h).
    Bool get_isDone();
    float get_progress();
    int32_t get_priority();
    void set_priority(int32_t value);
    Bool get_allowSceneActivation();
    void set_allowSceneActivation(Bool value);
};
// The bundle requests' internal calls (ManagedScenes.h).
struct AssetBundleCreateRequest : AsyncOperation
{
    // Waits for the load; the bundle, or null.
    Object* get_assetBundle();
    int32_t get_compatibilityChecks();
    void set_compatibilityChecks(int32_t checks);
};
struct AssetBundleRequest : AsyncOperation
{
    Object* get_asset();
    ManagedArrayOf<Object*>* get_allAssets();
};
struct ResourceRequest : AsyncOperation
{
    ManagedString* m_Path;
    System::Type* m_Type;

    // Load (m_Path, m_Type), looked up again on every call.
    Object* get_asset();
};
struct Coroutine : YieldInstruction
{
    void* m_Ptr;
};
struct WaitForEndOfFrame : YieldInstruction {};
struct WaitForFixedUpdate : YieldInstruction {};
struct WaitForSeconds : YieldInstruction
{
    float m_Seconds;

    // Runs the base constructor, then keeps the seconds (Application.h).
    void Construct(float seconds);
};

// --- Attributes ---

struct AssemblyIsEditorAssembly : System::Attribute {};
struct HideInInspector : System::Attribute {};
struct ImageEffectOpaque : System::Attribute {};
struct ImageEffectTransformsToLDR : System::Attribute {};
struct RPC : System::Attribute {};
struct SerializeField : System::Attribute {};
struct SerializePrivateVariables : System::Attribute {};
struct SharedBetweenAnimatorsAttribute : System::Attribute {};
// On every managed method that stands for an internal call.
struct InternalCallMarkerAttribute : System::Attribute {};

// --- Values (the math values are in MathValues.h) ---

// The bounds and colour values (ColorValues.cpp). Equality: == is the
// vectors' tolerant ==, Equals is exact (NaN equal to NaN) and false for any
// other class. Every float-to-byte step turns NaN into 0.
struct Color
{
    float r;
    float g;
    float b;
    float a;

    Color() = default;
    constexpr Color(float inR, float inG, float inB, float inA) : r(inR), g(inG), b(inB), a(inA) {}
    constexpr Color(float inR, float inG, float inB) : r(inR), g(inG), b(inB), a(1.0f) {}

    // t clamped to [0, 1] first (a NaN stays NaN).
    static Color Lerp(Color a, Color b, float t);
    Vector4 ToVector4() const { return Vector4(r, g, b, a); }
    int32_t GetHashCode() const;
    Bool Equals(ManagedObject* other) const;
    // "RGBA(r, g, b, a)", three decimals.
    ManagedString* ToString() const;

    static constexpr Color Red() { return Color(1.0f, 0.0f, 0.0f, 1.0f); }
    static constexpr Color Blue() { return Color(0.0f, 0.0f, 1.0f, 1.0f); }
    static constexpr Color White() { return Color(1.0f, 1.0f, 1.0f, 1.0f); }
    static constexpr Color Black() { return Color(0.0f, 0.0f, 0.0f, 1.0f); }
    static constexpr Color Yellow() { return Color(1.0f, 0.92156863f, 0.015686275f, 1.0f); }
    static constexpr Color Magenta() { return Color(1.0f, 0.0f, 1.0f, 1.0f); }
    static constexpr Color Gray() { return Color(0.5f, 0.5f, 0.5f, 1.0f); }
    static constexpr Color Clear() { return Color(0.0f, 0.0f, 0.0f, 0.0f); }
};
// Read as one little-endian word, r is the lowest byte and a the highest.
struct Color32
{
    uint8_t r;
    uint8_t g;
    uint8_t b;
    uint8_t a;

    Color32() = default;
    constexpr Color32(uint8_t inR, uint8_t inG, uint8_t inB, uint8_t inA) : r(inR), g(inG), b(inB), a(inA) {}

    // Each channel clamped to [0, 1], times 255, truncated, low 8 bits.
    static Color32 FromColor(Color color);
    // Each byte divided by 255.
    static Color ToColor(Color32 color);
    // a + (b - a) * t per channel, t clamped to [0, 1], truncated.
    static Color32 Lerp(Color32 a, Color32 b, float t);
    // "RGBA(r, g, b, a)".
    ManagedString* ToString() const;
};
// Axis-aligned box: the centre and half the size.
struct Bounds
{
    Vector3 m_Center;
    Vector3 m_Extents;

    Bounds() = default;
    // The extents are half the size.
    Bounds(Vector3 center, Vector3 size);

    Vector3 GetCenter() const { return m_Center; }
    void SetCenter(Vector3 value) { m_Center = value; }
    Vector3 GetExtents() const { return m_Extents; }
    void SetExtents(Vector3 value) { m_Extents = value; }
    Vector3 GetSize() const;
    void SetSize(Vector3 value);
    Vector3 GetMin() const;
    Vector3 GetMax() const;
    // The extents first, then centre = min + extents.
    void SetMinMax(Vector3 min, Vector3 max);
    void Encapsulate(Vector3 point);
    int32_t GetHashCode() const;
    Bool Equals(ManagedObject* other) const;
    // "Center: (x, y, z), Extents: (x, y, z)".
    ManagedString* ToString() const;
};
Color operator*(Color color, float d);
bool operator==(Color a, Color b);
bool operator!=(Color a, Color b);
bool operator==(const Bounds& a, const Bounds& b);
bool operator!=(const Bounds& a, const Bounds& b);
struct LayerMask
{
    int32_t m_Mask;

    // Screen.h: the layer of a name (-1 unknown), and the mask of the named
    // layers (unknown names skipped; null raises ArgumentNullException).
    static int32_t NameToLayer(ManagedString* layerName);
    static int32_t GetMask(ManagedArrayOf<ManagedString*>* layerNames);
    static LayerMask FromInt(int32_t mask) { return LayerMask{mask}; }
    static int32_t ToInt(LayerMask mask) { return mask.m_Mask; }
};
// As the engine's curves store a key: time, value, in slope, out slope (16
// bytes, copied as they are both ways). The tangent mode is not kept: it
// reads 0 and writes change nothing.
struct Keyframe
{
    float m_Time;
    float m_Value;
    float m_InTangent;
    float m_OutTangent;

    Keyframe() = default;
    // Both tangents 0.
    constexpr Keyframe(float time, float value) : m_Time(time), m_Value(value), m_InTangent(0.0f), m_OutTangent(0.0f) {}
    constexpr Keyframe(float time, float value, float inTangent, float outTangent)
        : m_Time(time), m_Value(value), m_InTangent(inTangent), m_OutTangent(outTangent)
    {
    }
    // The managed constructors.
    void Construct(float time, float value) { *this = Keyframe(time, value); }
    void Construct(float time, float value, float inTangent, float outTangent)
    {
        *this = Keyframe(time, value, inTangent, outTangent);
    }

    float get_time() const { return m_Time; }
    void set_time(float value) { m_Time = value; }
    float get_value() const { return m_Value; }
    void set_value(float value) { m_Value = value; }
    float get_inTangent() const { return m_InTangent; }
    void set_inTangent(float value) { m_InTangent = value; }
    float get_outTangent() const { return m_OutTangent; }
    void set_outTangent(float value) { m_OutTangent = value; }
    int32_t get_tangentMode() const { return 0; }
    void set_tangentMode(int32_t) {}
};
static_assert(sizeof(Keyframe) == 16, "a key is four floats, as the engine's curves store it");
struct BoneWeight
{
    float m_Weight0;
    float m_Weight1;
    float m_Weight2;
    float m_Weight3;
    int32_t m_BoneIndex0;
    int32_t m_BoneIndex1;
    int32_t m_BoneIndex2;
    int32_t m_BoneIndex3;
};
struct Resolution
{
    int32_t m_Width;
    int32_t m_Height;
    int32_t m_RefreshRate;

    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    int32_t GetRefreshRate() const { return m_RefreshRate; }
    // Width, height and refresh rate through one composite format (Screen.h).
    ManagedString* ToString();
};
struct GradientColorKey
{
    Color color;
    float time;
};
struct GradientAlphaKey
{
    float alpha;
    float time;
};
struct CacheIndex
{
    ManagedString* name;
    int32_t bytesUsed;
    int32_t expires;
};
struct LOD
{
    float screenRelativeTransitionHeight;
    float fadeTransitionWidth;
};
// The multiplayer layer's records; their members are ManagedNetwork.cpp's.
struct NetworkView;
struct NetworkPlayer
{
    int32_t index;

    // Logs an error and makes the player with index 0 (a player is known by
    // its index only).
    void Construct(ManagedString* ip, int32_t port);
    // This peer's own index asks the local address probe, any other the
    // player list.
    ManagedString* get_ipAddress();
    int32_t get_port();
    ManagedString* get_guid();
    ManagedString* get_externalIP();
    int32_t get_externalPort();
    static NetworkPlayer get_unassigned();
    ManagedString* ToString();
    int32_t GetHashCode();
    Bool Equals(ManagedObject* other);

    // Internal calls.
    static ManagedString* Internal_GetIPAddress(int32_t index);
    static int32_t Internal_GetPort(int32_t index);
    static ManagedString* Internal_GetExternalIP();
    static int32_t Internal_GetExternalPort();
    static ManagedString* Internal_GetLocalIP();
    static int32_t Internal_GetLocalPort();
    static int32_t Internal_GetPlayerIndex();
    static ManagedString* Internal_GetGUID(int32_t index);
    static ManagedString* Internal_GetLocalGUID();
};
struct NetworkViewID
{
    int32_t a;
    int32_t b;
    int32_t c;

    static NetworkViewID get_unassigned();
    Bool get_isMine();
    NetworkPlayer get_owner();
    ManagedString* ToString();
    // The exclusive or of the three words.
    int32_t GetHashCode();
    Bool Equals(ManagedObject* other);

    // Internal calls.
    static void INTERNAL_get_unassigned(NetworkViewID& value);
    static Bool INTERNAL_CALL_Internal_IsMine(NetworkViewID& value);
    static void INTERNAL_CALL_Internal_GetOwner(NetworkViewID& value, NetworkPlayer& player);
    static ManagedString* INTERNAL_CALL_Internal_GetString(NetworkViewID& value);
    static Bool INTERNAL_CALL_Internal_Compare(NetworkViewID& lhs, NetworkViewID& rhs);
};
struct NetworkMessageInfo
{
    double m_TimeStamp;
    NetworkPlayer m_Sender;
    NetworkViewID m_ViewID;

    double get_timestamp() { return m_TimeStamp; }
    NetworkPlayer get_sender() { return m_Sender; }
    // Null, with an error, for an information without a view (an
    // instantiation's); else the view of the ID.
    NetworkView* get_networkView();

    // Internal calls.
    static NetworkView* NullNetworkView();
};

enum class LogType : int32_t
{
    Error = 0,
    Assert = 1,
    Warning = 2,
    Log = 3,
    Exception = 4,
};

// --- Classes whose static methods the engine calls ---

struct Application : ManagedObject
{
    // Internal calls (Application.h).
    static void Quit();
    static Bool CanStreamedLevelBeLoadedByName(ManagedString* levelName);
    static Bool get_isPlaying();
    static Bool get_isEditor();
    static int32_t get_platform();
    static ManagedString* get_streamingAssetsPath();
    static ManagedString* get_persistentDataPath();
    static ManagedString* get_version();
    static ManagedString* get_cloudProjectId();
    static void OpenURL(ManagedString* url);
    static void set_targetFrameRate(int32_t rate);
    static int32_t get_systemLanguage();

    static Bool CanStreamedLevelBeLoaded(ManagedString* levelName);

    // The log handlers (ApplicationLog.h).
    static Bool get_isShowingSplashScreen();
};
struct AttributeHelperEngine : ManagedObject {};
struct AudioSettings : ManagedObject {};
struct SendMouseEvents : ManagedObject {};
struct SetupCoroutine : ManagedObject {};
struct StackTraceUtility : ManagedObject {};
struct UnhandledExceptionHandler : ManagedObject {};

// The engine's own exception class, for misuse of the engine's state. Every
// constructor gives it the result code 0x80004003 (QuarnException.h).
struct QuarnException : System::Exception
{
    // The constructors taking a message, and a message and an inner
    // exception (the parameterless one is quarnapi::QuarnExceptionConstruct).
    void Construct(ManagedString* message);
    void Construct(ManagedString* message, System::Exception* inner);
};

// The base of classes that wrap a native pointer without being engine
// objects; equal when their pointers are (EngineObject.h).
struct TrackedHandle : ManagedObject
{
    void* m_Ptr;

    static Bool op_Equality(TrackedHandle* x, TrackedHandle* y);
    static Bool op_Inequality(TrackedHandle* x, TrackedHandle* y);
    Bool Equals(ManagedObject* other);
    int32_t GetHashCode();
};

// Only the array cast of the engine-object finders so far; the class's
// loading members come with the resources bindings.
struct Resources : ManagedObject
{
    // Loading and unloading (ManagedResources.h).
    static Object* Load(ManagedString* path);
    static Object* Load(ManagedString* path, System::Type* systemTypeInstance);
    template<class T>
    static T* Load(ManagedString* path);
    static Object* GetBuiltinResource(System::Type* type, ManagedString* path);
    template<class T>
    static T* GetBuiltinResource(ManagedString* path);
    static void UnloadAsset(Object* assetToUnload);
    static AsyncOperation* UnloadUnusedAssets();

    // Null gives null; else a new array of T holding each element cast to T
    // (null elements stay null, another class raises InvalidCastException).
    template<class T>
    static ManagedArrayOf<T*>* CastObjectArray(ManagedArrayOf<Object*>* objects);
};

// The string-format helper of the managed layer.
struct ScriptText : ManagedObject
{
    static ManagedString* Format(ManagedString* format, ManagedArrayOf<ManagedObject*>* arguments);
};

// Implemented by script classes that want to hear about their serialization.
struct ISerializationCallbackReceiver : ManagedObject {};
struct ISerializationCallbackReceiverVTable
{
    void (*OnBeforeSerialize)(ManagedObject* self);
    void (*OnAfterDeserialize)(ManagedObject* self);
};

namespace iOS
{
struct ADBannerView : ManagedObject
{
    void* _bannerView;
};
struct ADInterstitialAd : ManagedObject
{
    void* interstitialView;
};
struct LocalNotification : ManagedObject
{
    void* notificationWrapper;
};
struct RemoteNotification : ManagedObject
{
    void* notificationWrapper;
};
}

namespace Rendering
{
struct CommandBuffer : ManagedObject
{
    void* m_Ptr;
};
// The values belong to the graphics bindings.
enum class GraphicsDeviceType : int32_t
{
};
struct ReflectionProbeBlendInfo
{
    ManagedObject* probe;
    float weight;
};
struct SphericalHarmonicsL2
{
    float shr0, shr1, shr2, shr3, shr4, shr5, shr6, shr7, shr8;
    float shg0, shg1, shg2, shg3, shg4, shg5, shg6, shg7, shg8;
    float shb0, shb1, shb2, shb3, shb4, shb5, shb6, shb7, shb8;
};
}

namespace SceneManagement
{
struct Scene
{
    int32_t m_Handle;

    // ManagedScenes.h.
    ManagedString* GetName();
    int32_t GetBuildIndex();
    int32_t GetHandle() { return m_Handle; }
    Bool Equals(ManagedObject* other);
    int32_t GetHashCode() { return m_Handle; }

    // --- Internal calls ---

    static ManagedString* GetNameInternal(int32_t sceneHandle);
    static int32_t GetBuildIndexInternal(int32_t sceneHandle);
};
enum class LoadSceneMode : int32_t
{
    Single = 0,
    Additive = 1,
};
struct SceneManager : ManagedObject
{
    // ManagedScenes.h.
    static Scene GetActiveScene();
    static void LoadScene(ManagedString* sceneName);
    static void LoadScene(ManagedString* sceneName, LoadSceneMode mode);
    static AsyncOperation* LoadSceneAsync(ManagedString* sceneName);
    static AsyncOperation* LoadSceneAsync(ManagedString* sceneName, LoadSceneMode mode);

    // --- Internal calls ---

    static void INTERNAL_CALL_GetActiveScene(Scene& value);
    static AsyncOperation* LoadSceneAsyncNameIndexInternal(ManagedString* sceneName, int32_t sceneBuildIndex, Bool isAdditive,
                                                           Bool mustCompleteNextFrame);
};
}

namespace Serialization
{
struct FormerlySerializedAsAttribute : System::Attribute
{
    ManagedString* m_oldName;
};
}

namespace SocialPlatforms
{
namespace GameCenter
{
struct GcAchievementData
{
    ManagedString* m_Identifier;
    double m_PercentCompleted;
    int32_t m_Completed;
    int32_t m_Hidden;
    int32_t m_LastReportedDate;
};
struct GcAchievementDescriptionData
{
    ManagedString* m_Identifier;
    ManagedString* m_Title;
    Texture2D* m_Image;
    ManagedString* m_AchievedDescription;
    ManagedString* m_UnachievedDescription;
    int32_t m_Hidden;
    int32_t m_Points;
};
struct GcScoreData
{
    ManagedString* m_Category;
    int32_t m_ValueLow;
    int32_t m_ValueHigh;
    int32_t m_Date;
    ManagedString* m_FormattedValue;
    ManagedString* m_PlayerID;
    int32_t m_Rank;
};
struct GcUserProfileData
{
    ManagedString* userName;
    ManagedString* userID;
    int32_t isFriend;
    Texture2D* image;
};
struct GameCenterPlatform : ManagedObject {};
}
}
}

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Object);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::GameObject);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Component);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Behaviour);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::MonoBehaviour);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::ScriptableObject);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::StateMachineBehaviour);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Transform);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::RectTransform);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::RectTransform::DrivenPropertiesHandler);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::RectAxis);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::RectEdge);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Camera);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::QueryTriggerInteraction);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Animator);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Texture);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Texture2D);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::RenderTexture);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::AnimationCurve);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Gradient);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::BitStream);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::RectOffset);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::CullingGroup);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Display);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::WWW);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::YieldInstruction);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::AsyncOperation);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::AssetBundleCreateRequest);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::AssetBundleRequest);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::ResourceRequest);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Coroutine);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::WaitForEndOfFrame);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::WaitForFixedUpdate);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::WaitForSeconds);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::AssemblyIsEditorAssembly);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::HideInInspector);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::ImageEffectOpaque);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::ImageEffectTransformsToLDR);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::RPC);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::SerializeField);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::SerializePrivateVariables);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::SharedBetweenAnimatorsAttribute);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::InternalCallMarkerAttribute);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::HideFlags);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::SendMessageOptions);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Space);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Vector2);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Vector3);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Vector4);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Quaternion);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Color);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Color32);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Rect);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Bounds);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Matrix4x4);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Ray);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Hash128);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Mathf);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Random);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::LayerMask);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Keyframe);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::BoneWeight);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Resolution);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::GradientColorKey);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::GradientAlphaKey);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::CacheIndex);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::LOD);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::NetworkPlayer);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::NetworkViewID);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::NetworkMessageInfo);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::LogType);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Application);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::AttributeHelperEngine);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::AudioSettings);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::SendMouseEvents);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::SetupCoroutine);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::StackTraceUtility);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UnhandledExceptionHandler);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::QuarnException);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::TrackedHandle);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::ScriptText);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Resources);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::ISerializationCallbackReceiver);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::iOS::ADBannerView);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::iOS::ADInterstitialAd);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::iOS::LocalNotification);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::iOS::RemoteNotification);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Rendering::CommandBuffer);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Rendering::GraphicsDeviceType);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Rendering::ReflectionProbeBlendInfo);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Rendering::SphericalHarmonicsL2);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::SceneManagement::Scene);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::SceneManagement::LoadSceneMode);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::SceneManagement::SceneManager);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Serialization::FormerlySerializedAsAttribute);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::SocialPlatforms::GameCenter::GcAchievementData);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::SocialPlatforms::GameCenter::GcAchievementDescriptionData);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::SocialPlatforms::GameCenter::GcScoreData);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::SocialPlatforms::GameCenter::GcUserProfileData);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::SocialPlatforms::GameCenter::GameCenterPlatform);

namespace quarnapi
{
// Adds every class above to the assembly being built.
void AddCoreClasses(mr::AssemblyBuilder& assembly);
// Adds the math classes: the values of MathValues.h, Mathf and Random.
void AddMathClasses(mr::AssemblyBuilder& assembly);
}
