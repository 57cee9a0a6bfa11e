// The sample script's use of the game's core services in "Game.dll": the
// preferences loaded as the game loads them at its start, and the event
// hub delivering an event to the script, which listens for it while it
// sends it.
#include <cstdio>
#include <string>

#include "Game/Core/EventHub.h"
#include "Game/Core/GameCoreAssembly.h"
#include "Game/Core/GameUtil.h"
#include "Game/Core/Preferences.h"
#include "Game/Sample/SampleGameAssembly.h"
#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedString.h"

using System::Collections::Generic::List;

namespace
{
const char* const kSampleEventType = "SampleStarted";

void SampleHandleEvent(ManagedObject*, GameEvent* event)
{
    std::printf("SampleScript: the event hub delivered %s (%s) to the script\n", mr::StringToUtf8(event->GetEventType()).c_str(),
                mr::StringToUtf8(event->GetArgument()).c_str());
    std::fflush(stdout);
}

List<ManagedString*>* SampleEventTypes(ManagedObject*)
{
    List<ManagedString*>* types = mr::New<List<ManagedString*>>();
    types->Add(mr::StringFromUtf8(kSampleEventType));
    return types;
}
}  // namespace

const EventListenerVTable kSampleScriptAsListener = {&SampleHandleEvent, &SampleEventTypes};

void SampleScript::ShowGameCore()
{
    // The hub needs nothing of the engine: the script listens, sends with
    // itself as the data, and stops listening.
    EventHub* hub = EventHub::Instance();
    EventListener* self = reinterpret_cast<EventListener*>(this);
    hub->AddListener(self);
    hub->SendFrom(mr::StringFromUtf8(kSampleEventType), this, mr::StringFromUtf8("1"));
    hub->RemoveListener(self);
    hub->SendFrom(mr::StringFromUtf8(kSampleEventType), this, mr::StringFromUtf8("2"));

    // The save cipher round trip needs no engine either.
    ManagedString* sealed = GameUtil::EncryptText(mr::StringFromUtf8("{\"level\":1}"));
    std::printf("SampleScript: a save text of 11 characters enciphers to %d and reads back %s\n", static_cast<int>(sealed->Length()),
                mr::StringToUtf8(GameUtil::DecryptText(sealed)).c_str());

    // A host without preferences (a test of the script alone) skips them.
    if (mr::LookupInternalCall("QuarnEngine.PlayerPrefs::GetInt") == nullptr)
    {
        std::fflush(stdout);
        return;
    }
    Preferences* preferences = Preferences::Instance();
    std::printf("SampleScript: preferences music %.1f, sound %.1f, language %d, window row %d, full screen %s\n",
                static_cast<double>(preferences->GetMusicVolume()), static_cast<double>(preferences->GetSoundVolume()),
                static_cast<int>(preferences->GetLanguage()), static_cast<int>(preferences->GetWindowSizeRow()),
                preferences->GetFullScreen().IsTrue() ? "True" : "False");
    std::fflush(stdout);
    ShowGameDocuments();
    ShowGameSave();
    ShowGameBehaviours();
    ShowGameAudio();
}
