// The hero's parts that the visuals build (Game/Visuals), as the hero
// drives them (Game/World/Hero/HeroParts.h): its sprite form
// (RendererBlinkOnEvent), its skeleton form (RigAnimationDriver) and its
// handover carrier (AnimatorStateFollower); and the world's table entries
// through which that carrier makes and keeps the level item a handover
// leaves (GameServices.h: setCreatedAtRunTime, startRise, stopRise,
// fadeOutAndExpire, nextObjectId, registerLevelObject).
//
// The hero's poses map onto the forms' operations:
//   pose              skeleton form            sprite form
//   walk, idle        PlayWalk, PlayIdle       PlayWalk, PlayIdle
//   turn              PlayOnce                 PlayOnce
//   action start/end  BeginPoseA, EndPoseA     PlayPoseA, -
//   neutral           -                        PlayPoseEnd
//   handover start    BeginPoseB               PlayPoseB
//   handover end      EndPoseB                 -
//   pose A, pose B    BeginPoseC, EndPoseC     PlayPoseC, PlayPoseCEnd
//   pose C, pose D    BeginPoseD, EndPoseD     -
// The carrier's take hands it the hero's completion as its drop callback.
// Objects of other classes are left alone. Main thread only.
#pragma once

struct GameWorldServices;
struct HeroFormServices;

// The hero's form table over the visuals' forms and carrier; it stays valid
// for the process (InstallGameWorldServices installs it).
const HeroFormServices& VisualHeroFormServices();
// The carrier's entries of the world's table.
void InstallCarrierEntries(GameWorldServices& table);
