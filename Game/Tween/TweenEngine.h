// The tween engine's component. A tween is one TweenEngine on the game
// object it acts on, described by an argument table (a Hashtable from
// lower-case key texts, TweenArgs.h, to boxed values) that a starter cleans
// (NormalizeArgs), marks with its kind and sub-kind and launches
// (AttachTween): the table goes to the front of the registry of live tables
// and the component, added to the target, reads it in Awake. Start waits the
// delay (a coroutine started by name), then BeginCycle checks conflicts,
// prepares the start and end values and sets running; Update (FixedUpdate
// for objects with a 3D rigid body, TweenRigidBody.h) applies the progress
// of the previous step, sends the update callback and advances; a cycle ends
// by snapping the progress to 0 or 1, applying it, then looping or ending,
// and the complete callback comes last. Callbacks are messages sent by name
// to a receiver object.
//
// Stopping, pausing, resuming and counting act on one object's tweens
// (optionally its children's) or on every registered target; a kind prefix
// selects tweens whose kind followed by sub-kind starts with it, case
// ignored. A table leaves the registry when its tween ends or its component
// is destroyed, and registry-wide operations skip targets that are gone.
//
// When a tween begins (not at a loop's restart) PrepareValues chooses by
// the exact kind and sub-kind texts one preparation (TweenTargets.cpp) and
// the matching apply step (TweenSteps.h): the preparation reads the table
// and the object as it is now and leaves the start, end and working values
// in the slots; a kind or sub-kind it does not know leaves the apply step
// unset, and every step of such a tween raises NullReferenceException. The
// path helpers (BuildControlPoints, SplinePoint, MeasurePath, PathPointAt,
// PlaceOnPath and the drawing helpers) are in TweenPath.cpp.
// Main thread only.
#pragma once

#include <cstdint>

#include "Game/Tween/TweenEasing.h"
#include "Game/Tween/TweenPath.h"
#include "ScriptingAPI/CoreClasses.h"

enum class LoopKind : int32_t
{
    None = 0,
    Loop = 1,
    PingPong = 2,
};

// The shader colour property colour tweens drive; the member names are the
// property names.
enum class MaterialColorSlot : int32_t
{
    _Color = 0,
    _SpecColor = 1,
    _Emission = 2,
    _ReflectColor = 3,
};

struct TweenEngine;
typedef void (*TweenApplyStep)(TweenEngine* tween);

struct TweenEngine : QuarnEngine::MonoBehaviour
{
    ManagedString* id;
    ManagedString* kind;
    ManagedString* subkind;
    EasingKind easing;
    float duration;
    float delay;
    LoopKind loop;
    Bool running;
    Bool paused;
    ManagedString* name;
    float elapsed;
    float progress;
    float waitBegan;
    Bool useLocal;
    Bool restarting;
    Bool backwards;
    Bool resumeStarts;
    Bool viaRigidBody;
    System::Collections::Hashtable* args;
    QuarnEngine::Space space;
    // The bound curve (TweenCurve) and apply step (TweenApplyStep); null
    // while unset.
    void* easingFunction;
    void* applyStep;
    ManagedObject* soundSource;
    ManagedArrayOf<QuarnEngine::Vector3>* vecSlots;
    ManagedArrayOf<QuarnEngine::Vector2>* pairSlots;
    // Rows of three (start, end, current), row-major.
    ManagedArrayOf<QuarnEngine::Color>* colorTable;
    ManagedArrayOf<float>* floatSlots;
    ManagedArrayOf<QuarnEngine::Rect>* rectSlots;
    TweenPath* splinePath;
    QuarnEngine::Vector3 stepBefore;
    QuarnEngine::Vector3 stepAfter;
    MaterialColorSlot colorProperty;
    float realClockMark;
    Bool unscaledTime;
    QuarnEngine::Transform* cachedTransform;

    // --- Argument tables ---

    // Key, value, key, value, ...: an odd count logs an error and gives
    // null; a repeated key raises ArgumentException.
    static System::Collections::Hashtable* MakeArgTable(ManagedArrayOf<ManagedObject*>* pairs);
    // A copy with lower-cased keys; 32-bit integers and doubles become floats
    // (in the given table too). A null value raises NullReferenceException,
    // two keys equal but for case ArgumentException; a null table
    // NullReferenceException.
    static System::Collections::Hashtable* NormalizeArgs(System::Collections::Hashtable* table);
    // Registers the table (a new id and the target when absent) and adds the
    // component, which reads the table before this returns.
    static TweenEngine* AttachTween(QuarnEngine::GameObject* target, System::Collections::Hashtable* table);
    // A random version-4 UUID, 36 lower-case characters.
    static ManagedString* NewTweenId();

    // --- Starters ---

    static void StartMoveTween(QuarnEngine::GameObject* target, System::Collections::Hashtable* table);
    static void StartMoveByTween(QuarnEngine::GameObject* target, System::Collections::Hashtable* table);
    static void StartMoveByTween(QuarnEngine::GameObject* target, QuarnEngine::Vector3 amount, float duration);
    static void StartMoveByTween(QuarnEngine::GameObject* target);
    // Needs updatecallback, from and to; the sub-kind follows the type of
    // from; easing 21 when the table names none. Errors log and launch
    // nothing.
    static void StartValueTween(QuarnEngine::GameObject* target, System::Collections::Hashtable* table);

    // --- Component messages and the lifecycle ---

    void Awake();
    System::Collections::IEnumerator* Start();
    void Update();
    void FixedUpdate();
    void OnEnable();
    void OnDisable();
    void OnDestroy();
    void ReadArgs();
    void SelectEasingFunction();
    void ResolveConflicts();
    // The target generation: false when the preparation found the tween
    // unusable (an error was logged and the tween ended), so it must not
    // start running.
    bool PrepareValues();
    void BeginCycle();
    void StepOnce();
    void AdvanceProgress();
    void FinishCycle();
    void PrepareNextCycle();
    void EndTween();
    void SendCallback(const char* key);
    void RestartWait();
    // The coroutines started by name.
    System::Collections::IEnumerator* TweenDelay();
    System::Collections::IEnumerator* TweenCycle();

    TweenCurve Curve() const { return reinterpret_cast<TweenCurve>(easingFunction); }
    // The curve at the current progress.
    float Ease(float start, float end) const;

    // --- Stopping, pausing, resuming, counting ---

    static void StopTweensOn(QuarnEngine::GameObject* target);
    static void StopTweensOn(QuarnEngine::GameObject* target, Bool withChildren);
    static void StopTweensOn(QuarnEngine::GameObject* target, ManagedString* kindPrefix);
    static void StopTweensOn(QuarnEngine::GameObject* target, ManagedString* kindPrefix, Bool withChildren);
    static void StopTweensOnByName(QuarnEngine::GameObject* target, ManagedString* name);
    static void StopTweensOnByName(QuarnEngine::GameObject* target, ManagedString* name, Bool withChildren);
    static void StopTweens();
    static void StopTweens(ManagedString* kindPrefix);
    static void StopTweensByName(ManagedString* name);
    static void PauseTweensOn(QuarnEngine::GameObject* target);
    static void PauseTweensOn(QuarnEngine::GameObject* target, Bool withChildren);
    static void PauseTweensOn(QuarnEngine::GameObject* target, ManagedString* kindPrefix);
    static void PauseTweensOn(QuarnEngine::GameObject* target, ManagedString* kindPrefix, Bool withChildren);
    static void PauseTweens();
    static void PauseTweens(ManagedString* kindPrefix);
    static void ResumeTweensOn(QuarnEngine::GameObject* target);
    static void ResumeTweensOn(QuarnEngine::GameObject* target, Bool withChildren);
    static void ResumeTweensOn(QuarnEngine::GameObject* target, ManagedString* kindPrefix);
    static void ResumeTweensOn(QuarnEngine::GameObject* target, ManagedString* kindPrefix, Bool withChildren);
    static void ResumeTweens();
    static void ResumeTweens(ManagedString* kindPrefix);
    static int32_t CountTweensOn(QuarnEngine::GameObject* target);
    static int32_t CountTweensOn(QuarnEngine::GameObject* target, ManagedString* kindPrefix);
    static int32_t CountTweens();
    static int32_t CountTweens(ManagedString* kindPrefix);

    // --- Spline paths (TweenPath.cpp) ---

    // The path's points with a lead-in point (the second point mirrored
    // through the first) and a lead-out point (the second-last mirrored
    // through the last); when the first and last points are equal (Vector3
    // equality) the path is closed and the ends wrap: the lead-in is the
    // point before the last, the lead-out the second point. No points raise
    // IndexOutOfRangeException.
    static ManagedArrayOf<QuarnEngine::Vector3>* BuildControlPoints(ManagedArrayOf<QuarnEngine::Vector3>* points);
    // The curve over the control points at t (TweenPath::PointAt).
    static QuarnEngine::Vector3 SplinePoint(ManagedArrayOf<QuarnEngine::Vector3>* controlPoints, float t);
    // The length of the curve through the points as 20 chords per point.
    static float MeasurePath(ManagedArrayOf<QuarnEngine::Vector3>* points);
    static float MeasurePath(ManagedArrayOf<QuarnEngine::Transform*>* points);
    static QuarnEngine::Vector3 PathPointAt(ManagedArrayOf<QuarnEngine::Vector3>* points, float percent);
    static QuarnEngine::Vector3 PathPointAt(ManagedArrayOf<QuarnEngine::Transform*>* points, float percent);
    // Sets the target's world position to the path point at percent.
    static void PlaceOnPath(QuarnEngine::GameObject* target, ManagedArrayOf<QuarnEngine::Vector3>* points, float percent);
    static void PlaceOnPath(QuarnEngine::GameObject* target, ManagedArrayOf<QuarnEngine::Transform*>* points, float percent);
    static void PlaceOnPath(QuarnEngine::Transform* target, ManagedArrayOf<QuarnEngine::Vector3>* points, float percent);
    static void PlaceOnPath(QuarnEngine::Transform* target, ManagedArrayOf<QuarnEngine::Transform*>* points, float percent);
    // Straight segments between consecutive points, and the curve through
    // them in 20 segments per point. The plain and Gizmos forms draw gizmo
    // lines; the Handles forms log one error per segment (handles do not
    // draw in the player). Without a colour the path colour (white) is used;
    // no points draw nothing and leave the gizmo colour as it was.
    static void DrawPolylineWith(ManagedArrayOf<QuarnEngine::Vector3>* points, QuarnEngine::Color color, TweenDrawMethod method);
    static void DrawSmoothPathWith(ManagedArrayOf<QuarnEngine::Vector3>* points, QuarnEngine::Color color, TweenDrawMethod method);
    static void DrawPolyline(ManagedArrayOf<QuarnEngine::Vector3>* points);
    static void DrawPolyline(ManagedArrayOf<QuarnEngine::Vector3>* points, QuarnEngine::Color color);
    static void DrawPolyline(ManagedArrayOf<QuarnEngine::Transform*>* points);
    static void DrawPolyline(ManagedArrayOf<QuarnEngine::Transform*>* points, QuarnEngine::Color color);
    static void DrawPolylineGizmos(ManagedArrayOf<QuarnEngine::Vector3>* points);
    static void DrawPolylineGizmos(ManagedArrayOf<QuarnEngine::Vector3>* points, QuarnEngine::Color color);
    static void DrawPolylineGizmos(ManagedArrayOf<QuarnEngine::Transform*>* points);
    static void DrawPolylineGizmos(ManagedArrayOf<QuarnEngine::Transform*>* points, QuarnEngine::Color color);
    static void DrawPolylineHandles(ManagedArrayOf<QuarnEngine::Vector3>* points);
    static void DrawPolylineHandles(ManagedArrayOf<QuarnEngine::Vector3>* points, QuarnEngine::Color color);
    static void DrawPolylineHandles(ManagedArrayOf<QuarnEngine::Transform*>* points);
    static void DrawPolylineHandles(ManagedArrayOf<QuarnEngine::Transform*>* points, QuarnEngine::Color color);
    static void DrawSmoothPath(ManagedArrayOf<QuarnEngine::Vector3>* points);
    static void DrawSmoothPath(ManagedArrayOf<QuarnEngine::Vector3>* points, QuarnEngine::Color color);
    static void DrawSmoothPath(ManagedArrayOf<QuarnEngine::Transform*>* points);
    static void DrawSmoothPath(ManagedArrayOf<QuarnEngine::Transform*>* points, QuarnEngine::Color color);
    static void DrawSmoothPathGizmos(ManagedArrayOf<QuarnEngine::Vector3>* points);
    static void DrawSmoothPathGizmos(ManagedArrayOf<QuarnEngine::Vector3>* points, QuarnEngine::Color color);
    static void DrawSmoothPathGizmos(ManagedArrayOf<QuarnEngine::Transform*>* points);
    static void DrawSmoothPathGizmos(ManagedArrayOf<QuarnEngine::Transform*>* points, QuarnEngine::Color color);
    static void DrawSmoothPathHandles(ManagedArrayOf<QuarnEngine::Vector3>* points);
    static void DrawSmoothPathHandles(ManagedArrayOf<QuarnEngine::Vector3>* points, QuarnEngine::Color color);
    static void DrawSmoothPathHandles(ManagedArrayOf<QuarnEngine::Transform*>* points);
    static void DrawSmoothPathHandles(ManagedArrayOf<QuarnEngine::Transform*>* points, QuarnEngine::Color color);

    // The decaying swing of punch tweens: 0 at exactly 0 and 1, else
    // 2^(-10 value) * amplitude * sin(value * 2 pi / 0.3).
    static float PunchCurve(float amplitude, float value);

    // Whether kind + sub-kind, cut to the prefix's length, equals the prefix
    // (case ignored); a shorter text never matches.
    static bool KindMatches(ManagedString* kind, ManagedString* subkind, ManagedString* prefix);
    // The registry: live tables, newest first.
    static System::Collections::Generic::List<System::Collections::Hashtable*>* Registry();
};

QUARN_DECLARE_MANAGED_TYPE(TweenEngine);
QUARN_DECLARE_MANAGED_TYPE(EasingKind);
QUARN_DECLARE_MANAGED_TYPE(LoopKind);
QUARN_DECLARE_MANAGED_TYPE(MaterialColorSlot);

// The tween engine's classes in "Game.dll".
void AddTweenClasses(mr::AssemblyBuilder& assembly);
// The path class and the path helpers' registration (TweenPath.cpp).
void AddTweenPathClasses(mr::AssemblyBuilder& assembly);
void RegisterTweenPathMethods(mr::ClassBuilderOf<TweenEngine>& builder);
