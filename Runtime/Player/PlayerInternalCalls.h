// The internal calls the player itself answers for managed code, registered
// before the managed runtime starts (the runtime's internal-call
// registration function, installed by EngineStartNoGraphics):
//   "QuarnEngine.Application::Quit()"            asks the player to quit
//                                                after the frame
//   "QuarnEngine.Application::CancelQuit()"      from OnApplicationQuit: a
//                                                quit that is not forced is
//                                                called off
//   "QuarnEngine.Application::get_persistentDataPath"
//                                                the persistent data folder
//                                                (made when missing; "" when
//                                                there is none)
//   "QuarnEngine.PlayerPrefs::TrySetInt",
//   "QuarnEngine.PlayerPrefs::TrySetFloat"
//                                                store a number under the
//                                                key; true
//   "QuarnEngine.PlayerPrefs::GetInt",
//   "QuarnEngine.PlayerPrefs::GetFloat"
//                                                the stored number of that
//                                                kind, else the default
//   "QuarnEngine.PlayerPrefs::Save"            writes the preferences
// and the scripting bridge's handle and log calls.
#pragma once

void RegisterPlayerInternalCalls();
