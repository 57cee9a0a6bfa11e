// QuarnEngine.SendMouseEvents: the mouse messages of script objects. Once a
// frame the engine calls DoSendMouseEvents (by name, with 1: cameras that
// draw into render textures are skipped). It asks every camera that contains
// the mouse position, in camera order (screen cameras by depth, then
// render-texture cameras), for three kinds of hit: 0 the front-most GUI
// element of its GUI layer (even with an event mask of 0), 1 the nearest 3D
// collider and 2 the nearest 2D collider along the camera's ray through the
// mouse (culling mask AND event mask; cast to infinity when the ray runs
// nearly parallel to the screen, else as far as the clip planes reach). A
// later camera wins; one that clears colour (clear flags 1 or 2) and hits
// nothing empties kinds 1 and 2.
//
// Per kind, in that order, the target game object gets (SendMessage with
// DontRequireReceiver, no argument):
//   OnMousePress    button 0 went down over it this frame
//   OnMouseClick    button 0 came up over the object it went down on (the
//                   same object through the same camera), then
//   OnMouseRelease  to the pressed object wherever the mouse is
//   OnMouseDrag     to the pressed object every frame the button is held
//   OnMouseEnter    the mouse reached it this frame, then OnMouseHover
//   OnMouseHover    it stays under the mouse
//   OnMouseLeave    it is no longer the hit of its kind
// so a press on an object reached this frame comes before its enter. A
// destroyed target or camera makes its record invalid, which ends presses
// and hovers through these rules. SetMouseMoved (called by the GUI after an
// event it used) makes the next dispatch find no hit at all.
//
// The three hit arrays, the seven names and (while the camera count holds)
// the camera buffer are made once: a dispatch allocates nothing. Main
// thread only.
#pragma once

#include "Kits/ManagedRuntime/ManagedArray.h"
#include "ScriptingAPI/CoreClasses.h"

namespace QuarnEngine
{
// A hit of one kind: the game object and the camera that produced it.
struct SendMouseEventsHitInfo
{
    GameObject* target;
    Camera* camera;
};

struct SendMouseEventsStatics
{
    Bool mouseUsedByGui;
    ManagedArrayOf<SendMouseEventsHitInfo>* lastHits;
    ManagedArrayOf<SendMouseEventsHitInfo>* pressedHits;
    ManagedArrayOf<SendMouseEventsHitInfo>* currentHits;
    ManagedArrayOf<Camera*>* cameraBuffer;
    ManagedString* pressMessage;
    ManagedString* clickMessage;
    ManagedString* releaseMessage;
    ManagedString* dragMessage;
    ManagedString* enterMessage;
    ManagedString* hoverMessage;
    ManagedString* leaveMessage;
};
}

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::SendMouseEventsHitInfo);

namespace quarnapi
{
// The engine's entry points.
void SendMouseEventsDoSend(int32_t skipRTCameras);
void SendMouseEventsSetMouseMoved();
// The class's description (CoreClasses.cpp) and its hit record's class.
void DescribeSendMouseEvents(mr::ClassBuilderOf<QuarnEngine::SendMouseEvents>& builder);
void AddSendMouseEventsClasses(mr::AssemblyBuilder& assembly);
}
