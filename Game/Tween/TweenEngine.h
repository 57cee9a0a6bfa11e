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

namespace QuarnEngine
{
struct AudioClip;
}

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
    static void StartMoveTween(QuarnEngine::GameObject* target, QuarnEngine::Vector3 position, float duration);

    // The other starters (TweenStarters.cpp). The table forms clean the
    // table (the cleaned copy is the one launched), do their kind's work,
    // add easing 21 to colour and audio tweens that name none, write the
    // kind and sub-kind over the caller's and launch; the punch starters then
    // force easing 32. A table value of the wrong type raises
    // InvalidCastException before anything is launched. The plain forms
    // build a table of their values and call the table form. From-starters
    // put the object into the described state at once and launch a to-tween
    // back to the state it had. Colour starters act on the children first
    // (shallow copies marked "childcopy") unless "withchildren" is false.
    static void StartColorFromTween(QuarnEngine::GameObject* target, System::Collections::Hashtable* table);
    static void StartColorFromTween(QuarnEngine::GameObject* target, QuarnEngine::Color color, float duration);
    static void StartColorToTween(QuarnEngine::GameObject* target, System::Collections::Hashtable* table);
    static void StartColorToTween(QuarnEngine::GameObject* target, QuarnEngine::Color color, float duration);
    static void StartFadeFromTween(QuarnEngine::GameObject* target, System::Collections::Hashtable* table);
    static void StartFadeFromTween(QuarnEngine::GameObject* target, float alpha, float duration);
    static void StartFadeToTween(QuarnEngine::GameObject* target, System::Collections::Hashtable* table);
    static void StartFadeToTween(QuarnEngine::GameObject* target, float alpha, float duration);
    // Colour tweens of the screen-fade object; without one an error is
    // logged and nothing is launched.
    static void StartScreenFadeFrom(System::Collections::Hashtable* table);
    static void StartScreenFadeFrom(float amount, float duration);
    static void StartScreenFadeTo(System::Collections::Hashtable* table);
    static void StartScreenFadeTo(float amount, float duration);
    static void StartAudioFromTween(QuarnEngine::GameObject* target, System::Collections::Hashtable* table);
    static void StartAudioFromTween(QuarnEngine::GameObject* target, float volume, float pitch, float duration);
    static void StartAudioToTween(QuarnEngine::GameObject* target, System::Collections::Hashtable* table);
    static void StartAudioToTween(QuarnEngine::GameObject* target, float volume, float pitch, float duration);
    static void StartOneShotAudio(QuarnEngine::GameObject* target, System::Collections::Hashtable* table);
    static void StartOneShotAudio(QuarnEngine::GameObject* target, QuarnEngine::AudioClip* clip, float delay);
    static void StartLookFromTween(QuarnEngine::GameObject* target, System::Collections::Hashtable* table);
    static void StartLookFromTween(QuarnEngine::GameObject* target, QuarnEngine::Vector3 faceTarget, float duration);
    static void StartLookToTween(QuarnEngine::GameObject* target, System::Collections::Hashtable* table);
    static void StartLookToTween(QuarnEngine::GameObject* target, QuarnEngine::Vector3 faceTarget, float duration);
    static void StartMoveFromTween(QuarnEngine::GameObject* target, System::Collections::Hashtable* table);
    static void StartMoveFromTween(QuarnEngine::GameObject* target, QuarnEngine::Vector3 position, float duration);
    static void StartMoveAddTween(QuarnEngine::GameObject* target, System::Collections::Hashtable* table);
    static void StartMoveAddTween(QuarnEngine::GameObject* target, QuarnEngine::Vector3 amount, float duration);
    static void StartScaleToTween(QuarnEngine::GameObject* target, System::Collections::Hashtable* table);
    static void StartScaleToTween(QuarnEngine::GameObject* target, QuarnEngine::Vector3 scale, float duration);
    static void StartScaleFromTween(QuarnEngine::GameObject* target, System::Collections::Hashtable* table);
    static void StartScaleFromTween(QuarnEngine::GameObject* target, QuarnEngine::Vector3 scale, float duration);
    static void StartScaleAddTween(QuarnEngine::GameObject* target, System::Collections::Hashtable* table);
    static void StartScaleAddTween(QuarnEngine::GameObject* target, QuarnEngine::Vector3 amount, float duration);
    static void StartScaleByTween(QuarnEngine::GameObject* target, System::Collections::Hashtable* table);
    static void StartScaleByTween(QuarnEngine::GameObject* target, QuarnEngine::Vector3 amount, float duration);
    static void StartRotateToTween(QuarnEngine::GameObject* target, System::Collections::Hashtable* table);
    static void StartRotateToTween(QuarnEngine::GameObject* target, QuarnEngine::Vector3 rotation, float duration);
    static void StartRotateFromTween(QuarnEngine::GameObject* target, System::Collections::Hashtable* table);
    static void StartRotateFromTween(QuarnEngine::GameObject* target, QuarnEngine::Vector3 rotation, float duration);
    static void StartRotateAddTween(QuarnEngine::GameObject* target, System::Collections::Hashtable* table);
    static void StartRotateAddTween(QuarnEngine::GameObject* target, QuarnEngine::Vector3 amount, float duration);
    static void StartRotateByTween(QuarnEngine::GameObject* target, System::Collections::Hashtable* table);
    static void StartRotateByTween(QuarnEngine::GameObject* target, QuarnEngine::Vector3 amount, float duration);
    static void StartShakePositionTween(QuarnEngine::GameObject* target, System::Collections::Hashtable* table);
    static void StartShakePositionTween(QuarnEngine::GameObject* target, QuarnEngine::Vector3 amount, float duration);
    static void StartShakeScaleTween(QuarnEngine::GameObject* target, System::Collections::Hashtable* table);
    static void StartShakeScaleTween(QuarnEngine::GameObject* target, QuarnEngine::Vector3 amount, float duration);
    static void StartShakeRotationTween(QuarnEngine::GameObject* target, System::Collections::Hashtable* table);
    static void StartShakeRotationTween(QuarnEngine::GameObject* target, QuarnEngine::Vector3 amount, float duration);
    static void StartPunchPositionTween(QuarnEngine::GameObject* target, System::Collections::Hashtable* table);
    static void StartPunchPositionTween(QuarnEngine::GameObject* target, QuarnEngine::Vector3 amount, float duration);
    static void StartPunchRotationTween(QuarnEngine::GameObject* target, System::Collections::Hashtable* table);
    static void StartPunchRotationTween(QuarnEngine::GameObject* target, QuarnEngine::Vector3 amount, float duration);
    static void StartPunchScaleTween(QuarnEngine::GameObject* target, System::Collections::Hashtable* table);
    static void StartPunchScaleTween(QuarnEngine::GameObject* target, QuarnEngine::Vector3 amount, float duration);

    // --- Follow helpers (TweenFollow.cpp) ---

    // current + (target - current) * speed * deltaTime per component,
    // unclamped.
    static float FollowFloat(float current, float target, float speed);
    static QuarnEngine::Vector2 FollowVector2(QuarnEngine::Vector2 current, QuarnEngine::Vector2 target, float speed);
    static QuarnEngine::Vector3 FollowVector3(QuarnEngine::Vector3 current, QuarnEngine::Vector3 target, float speed);
    static QuarnEngine::Rect FollowRect(QuarnEngine::Rect current, QuarnEngine::Rect target, float speed);
    // One spring step of a property toward the table's value, from zero
    // velocity on every call; smoothing time "duration" * 0.05, else 0.05.
    // The table forms clean the table for its number conversions but read
    // the given table itself, so its keys must already be lower-case.
    static void FollowColor(QuarnEngine::GameObject* target, System::Collections::Hashtable* table);
    static void FollowColor(QuarnEngine::GameObject* target, QuarnEngine::Color color, float duration);
    static void FollowFade(QuarnEngine::GameObject* target, System::Collections::Hashtable* table);
    static void FollowFade(QuarnEngine::GameObject* target, float alpha, float duration);
    static void FollowAudio(QuarnEngine::GameObject* target, System::Collections::Hashtable* table);
    static void FollowAudio(QuarnEngine::GameObject* target, float volume, float pitch, float duration);
    static void FollowRotation(QuarnEngine::GameObject* target, System::Collections::Hashtable* table);
    static void FollowRotation(QuarnEngine::GameObject* target, QuarnEngine::Vector3 rotation, float duration);
    static void FollowScale(QuarnEngine::GameObject* target, System::Collections::Hashtable* table);
    static void FollowScale(QuarnEngine::GameObject* target, QuarnEngine::Vector3 scale, float duration);
    static void FollowPosition(QuarnEngine::GameObject* target, System::Collections::Hashtable* table);
    static void FollowPosition(QuarnEngine::GameObject* target, QuarnEngine::Vector3 position, float duration);
    static void FollowLook(QuarnEngine::GameObject* target, System::Collections::Hashtable* table);
    static void FollowLook(QuarnEngine::GameObject* target, QuarnEngine::Vector3 faceTarget, float duration);

    // --- The screen fade (TweenScreenFade.cpp) ---

    // One full-screen GUI texture object at (0.5, 0.5, depth), colour
    // (0.5, 0.5, 0.5, 0); while it is alive further adds return null and
    // change nothing. The forms without a depth use 999999; the form
    // without a texture makes an opaque black screen texture.
    static QuarnEngine::GameObject* AddScreenFade(QuarnEngine::Texture* texture, int32_t depth);
    static QuarnEngine::GameObject* AddScreenFade(QuarnEngine::Texture* texture);
    static QuarnEngine::GameObject* AddScreenFade();
    static void SetScreenFadeDepth(int32_t depth);
    static void SwapScreenFadeTexture(QuarnEngine::Texture* texture);
    // Destroys the fade object (the engine's destruction without delay).
    static void DestroyScreenFade();
    // A readable screen-sized texture (format 5, no mipmaps) of one colour.
    static QuarnEngine::Texture2D* MakeSolidScreenTexture(QuarnEngine::Color color);
    // The fade object reference (possibly a destroyed object) and its slot.
    static QuarnEngine::GameObject* ScreenFadeObject();
    static void SetScreenFadeObject(QuarnEngine::GameObject* object);

    // --- Component messages and the lifecycle ---

    void Awake();
    System::Collections::IEnumerator* Start();
    void Update();
    void FixedUpdate();
    // Running move, shake and punch tweens with a "facetarget" keep facing
    // it (FollowLook over their table).
    void LateUpdate();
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
// The starters', follow helpers' and screen fade's registration.
void RegisterTweenStarterMethods(mr::ClassBuilderOf<TweenEngine>& builder);
void RegisterTweenFollowMethods(mr::ClassBuilderOf<TweenEngine>& builder);
// The path class and the path helpers' registration (TweenPath.cpp).
void AddTweenPathClasses(mr::AssemblyBuilder& assembly);
void RegisterTweenPathMethods(mr::ClassBuilderOf<TweenEngine>& builder);
