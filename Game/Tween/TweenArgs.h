// The texts of the tween argument tables: every key, kind and sub-kind the
// tween engine and its callers write or look up, lower-case (the engine
// lower-cases every key of a table before it reads it). The receiver key of a
// callback is the callback's key followed by kTweenTargetSuffix, its argument
// key the callback's key followed by kTweenCallbackArgSuffix.
#pragma once

// Common keys.
extern const char* const kTweenKeyId;                // "id"
extern const char* const kTweenKeyTarget;            // "target"
extern const char* const kTweenKeyKind;              // "kind"
extern const char* const kTweenKeySubkind;           // "subkind"
extern const char* const kTweenKeyName;              // "name"
extern const char* const kTweenKeyDuration;          // "duration"
extern const char* const kTweenKeyDelay;             // "delay"
extern const char* const kTweenKeySpeed;             // "speed"
extern const char* const kTweenKeyEasing;            // "easing"
extern const char* const kTweenKeyLoop;              // "loop"
extern const char* const kTweenKeySpace;             // "space"
extern const char* const kTweenKeyColorProperty;     // "colorproperty"
extern const char* const kTweenKeyUseLocal;          // "uselocal"
extern const char* const kTweenKeyUnscaledTime;      // "unscaledtime"
extern const char* const kTweenKeyStartCallback;     // "startcallback"
extern const char* const kTweenKeyUpdateCallback;    // "updatecallback"
extern const char* const kTweenKeyCompleteCallback;  // "completecallback"
extern const char* const kTweenTargetSuffix;         // "target"
extern const char* const kTweenCallbackArgSuffix;    // "callbackarg"
extern const char* const kTweenKeyUpdateCallbackArg; // "updatecallbackcallbackarg"
extern const char* const kTweenKeyWithChildren;      // "withchildren"
extern const char* const kTweenKeyChildCopy;         // "childcopy"

// Value keys.
extern const char* const kTweenKeyFrom;       // "from"
extern const char* const kTweenKeyTo;         // "to"
extern const char* const kTweenKeyPosition;   // "position"
extern const char* const kTweenKeyRotation;   // "rotation"
extern const char* const kTweenKeyScale;      // "scale"
extern const char* const kTweenKeyAmount;     // "amount"
extern const char* const kTweenKeyX;          // "x"
extern const char* const kTweenKeyY;          // "y"
extern const char* const kTweenKeyZ;          // "z"
extern const char* const kTweenKeyColor;      // "color"
extern const char* const kTweenKeyFaceTarget; // "facetarget"
extern const char* const kTweenKeyFaceMotion; // "facemotion"
extern const char* const kTweenKeyWaypoints;  // "waypoints"

// Kinds (one text may serve as kind, key and sub-kind).
extern const char* const kTweenKindValue;        // "value"
extern const char* const kTweenKindColor;        // "color"
extern const char* const kTweenKindAudio;        // "audio"
extern const char* const kTweenKindMove;         // "move"
extern const char* const kTweenKindScale;        // "scale"
extern const char* const kTweenKindRotate;       // "rotate"
extern const char* const kTweenKindShake;        // "shake"
extern const char* const kTweenKindPunch;        // "punch"
extern const char* const kTweenKindLook;         // "look"
extern const char* const kTweenKindOneShotAudio; // "oneshotaudio"

// Sub-kinds.
extern const char* const kTweenSubkindTo;       // "to"
extern const char* const kTweenSubkindBy;       // "by"
extern const char* const kTweenSubkindAdd;      // "add"
extern const char* const kTweenSubkindFloat;    // "float"
extern const char* const kTweenSubkindVector2;  // "vector2"
extern const char* const kTweenSubkindVector3;  // "vector3"
extern const char* const kTweenSubkindColor;    // "color"
extern const char* const kTweenSubkindRect;     // "rect"
extern const char* const kTweenSubkindPosition; // "position"
extern const char* const kTweenSubkindRotation; // "rotation"
extern const char* const kTweenSubkindScale;    // "scale"
