// Native bodies of the internal calls of QuarnEngine.Application:
//
//   "QuarnEngine.Application::Quit"        asks the player to quit after the
//                                          frame (the input manager's quit
//                                          request); the frame finishes
//   "QuarnEngine.Application::CanStreamedLevelBeLoadedByName"
//                                          the build list's scene of that
//                                          name, else a loaded bundle's scene
//                                          whose file the persistent manager
//                                          knows
//   "QuarnEngine.Application::get_isPlaying"  the world-is-playing flag
//   "QuarnEngine.Application::get_isEditor"   false
//   "QuarnEngine.Application::get_platform"   8
//   "QuarnEngine.Application::get_streamingAssetsPath"
//                                          the contents folder joined with
//                                          "Data" and "Raw"
//   "QuarnEngine.Application::get_persistentDataPath"
//                                          the persistent data folder (made
//                                          when missing; "" when there is
//                                          none)
//   "QuarnEngine.Application::get_version" the bundle's version text
//   "QuarnEngine.Application::get_cloudProjectId"
//                                          the player settings' cloud project
//                                          identifier ("" without settings)
//   "QuarnEngine.Application::OpenURL"     hands the text to the shell's
//                                          open-URL request (a text that is
//                                          not a URL opens nothing)
//   "QuarnEngine.Application::set_targetFrameRate"
//                                          stores the target frame rate and
//                                          tells the shell
//   "QuarnEngine.Application::get_systemLanguage"
//                                          the platform's language number (42
//                                          when unknown)
//   "QuarnEngine.Application::CancelQuit"  withdraws the request; scripts call
//                                          it from OnApplicationQuit to keep a
//                                          quit that is not forced from
//                                          happening (a call of this player's
//                                          own, outside the API's table: the
//                                          player registers it)
//
// Main thread.
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/ManagedTypes.h"

void ApplicationQuit();
Bool ApplicationCanStreamedLevelBeLoadedByName(ManagedString* levelName);
Bool ApplicationGetIsPlaying();
Bool ApplicationGetIsEditor();
int32_t ApplicationGetPlatform();
// Tests only, never set by the player: the platform get_platform reports
// (a platform without an on-screen keyboard lets the UI's input field edit
// in place); a negative value goes back to the real one.
void ApplicationSetReportedPlatformForTests(int32_t platform);
ManagedString* ApplicationGetStreamingAssetsPath();
ManagedString* ApplicationGetPersistentDataPath();
ManagedString* ApplicationGetVersion();
ManagedString* ApplicationGetCloudProjectId();
void ApplicationOpenURL(ManagedString* url);
void ApplicationSetTargetFrameRate(int32_t rate);
int32_t ApplicationGetSystemLanguage();
// False: the player shows no splash screen of the engine's own.
Bool ApplicationGetIsShowingSplashScreen();
void ApplicationCancelQuit();
