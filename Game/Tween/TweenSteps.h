// The apply steps of the tween kinds: each turns the tween's progress into
// the current value and writes it where it belongs, from the start and end
// values the preparation (TweenEngine::PrepareValues) left in the slots. A
// tween holds the one step of its kind in applyStep and runs it every
// step and once more at the end of a cycle, with the progress exactly 1 (or
// 0 at the end of a backwards ping-pong cycle).
//
// Slots: [0] start, [1] end, [2] current, then per kind: [3] the value
// applied so far (move by and add, rotate by and add, punch position and
// rotation) or the world Euler angles at the start (shake position), [4]
// the world Euler angles at the start (move by and add, punch position).
// The eased steps ease each component in its own curve call (x, y, z; r, g,
// b, a; x, y, width, height). An "end write" repeats the write with the end
// value when the progress is exactly 1. Shake and punch use the raw
// progress: shake draws offsets in [-amount (1 - progress), +amount (1 -
// progress)] for x, then y, then z; punch offsets follow PunchCurve.
// Position and rotation steps of an object with a 3D rigid body put the
// transform back and move the body (TweenRigidBody.h).
//
// Missing slots, path, audio source, curve or transform raise
// NullReferenceException; short slot arrays IndexOutOfRangeException.
// Main thread only.
#pragma once

struct TweenEngine;

namespace tweensteps
{
// Value kinds: the current value goes to the table under the update
// callback's argument key; the end write stores the exact end value.
void ApplyValueFloat(TweenEngine* tween);
void ApplyValueVector2(TweenEngine* tween);
void ApplyValueVector3(TweenEngine* tween);
void ApplyValueColor(TweenEngine* tween);
void ApplyValueRect(TweenEngine* tween);
// Every colour row eased; the holder (TweenColorHolders.h) takes row 0, a
// renderer row j on its material j. End write.
void ApplyColor(TweenEngine* tween);
// Volume, then pitch of the tween's audio source. End write.
void ApplyAudio(TweenEngine* tween);
// Nothing: the clip started when the tween began.
void ApplyOneShotAudio(TweenEngine* tween);
// The path point at the eased, clamped progress; with "facemotion" the
// point a little ahead goes to "facetarget". No end write.
void ApplyPathMove(TweenEngine* tween);
void ApplyMoveTo(TweenEngine* tween);
// A relative move in the tween's space, in the start orientation while a
// look turns the object. No end write.
void ApplyMoveBy(TweenEngine* tween);
void ApplyScale(TweenEngine* tween);
void ApplyLook(TweenEngine* tween);
void ApplyRotateTo(TweenEngine* tween);
// A relative turn in the tween's space. No end write.
void ApplyRotateBy(TweenEngine* tween);
void ApplyShakePosition(TweenEngine* tween);
void ApplyShakeScale(TweenEngine* tween);
void ApplyShakeRotation(TweenEngine* tween);
void ApplyPunchPosition(TweenEngine* tween);
void ApplyPunchRotation(TweenEngine* tween);
void ApplyPunchScale(TweenEngine* tween);
}  // namespace tweensteps
