// Native bodies of the internal calls of QuarnEngine.Application built so far:
//
//   "QuarnEngine.Application::Quit"        asks the player to quit after the
//                                          frame (the input manager's quit
//                                          request)
//   "QuarnEngine.Application::get_persistentDataPath"
//                                          the persistent data folder (made
//                                          when missing; "" when there is
//                                          none)
//   "QuarnEngine.Application::CancelQuit"  withdraws the request; scripts call
//                                          it from OnApplicationQuit to keep a
//                                          quit that is not forced from
//                                          happening (a call of this player's
//                                          own, outside the API's table: the
//                                          player registers it)
#pragma once

#include "Kits/ManagedRuntime/ManagedTypes.h"

void ApplicationQuit();
ManagedString* ApplicationGetPersistentDataPath();
void ApplicationCancelQuit();
