/*
 * Gathers the null checks and text conversions that reaction components would otherwise repeat
 * around the event hub, the sound player and the two service tables. A call through a table first
 * tests the table and then its function pointer, so a missing service turns into a false result or
 * no action. Nothing here keeps state between calls.
 */
#include "Game/Visuals/ReactionSupport.h"

#include <cstring>

#include "Game/Audio/SoundPlayer.h"
#include "Game/Core/EventHub.h"
#include "Game/Core/GameFlow.h"
#include "Game/Core/GameServices.h"
#include "Game/Tween/TweenSupport.h"
#include "Kits/ManagedRuntime/ManagedString.h"

namespace reactions
{
const char* const kActorFlagMessage = "ActorFlagChanged";
const char* const kRequirementsMessage = "RequirementsChanged";
const char* const kHintZoneMessage = "OnTimedEnablerToggled";

bool SceneSettled() { return GameFlow::Settings()->IsFirstScene().IsTrue(); }

ManagedString* Text(const char* text) { return mr::StringFromUtf8(text); }

bool Alive(QuarnEngine::Object* object) { return tweensupport::IsAlive(object); }

// Compares in place, without building a managed string for each test. The text must be plain
// ASCII, since one byte is matched against one UTF-16 unit.
bool EventIs(GameEvent* event, const char* type)
{
    if (event == nullptr || event->type == nullptr)
        return false;
    const size_t length = std::strlen(type);
    if (static_cast<size_t>(event->type->length) != length)
        return false;
    const char16_t* units = event->type->Chars();
    for (size_t i = 0; i < length; ++i)
    {
        // The cast stops a byte above 127 from being sign-extended before the comparison.
        if (units[i] != static_cast<unsigned char>(type[i]))
            return false;
    }
    return true;
}

void Post(const char* type, ManagedObject* data)
{
    // A null payload selects the hub's call without data, so a listener cannot be sent an explicit
    // null through SendWithData from here.
    if (data == nullptr)
        EventHub::Instance()->Send(Text(type));
    else
        EventHub::Instance()->SendWithData(Text(type), data);
}

void PlaySfx(ManagedString* name)
{
    SoundPlayer* sounds = SoundPlayer::Instance();
    if (Alive(sounds))
        sounds->PlaySfx(name);
}

void PlaySfx(const char* name) { PlaySfx(Text(name)); }

const GameWorldServices* World() { return GetGameWorldServices(); }
const GameUiServices* Ui() { return GetGameUiServices(); }

bool ReadActorFlag(ManagedObject* sender, bool* isSet)
{
    const GameWorldServices* world = World();
    // The tests stop at the first failure, which leaves isSet unwritten; callers set it to false
    // beforehand.
    return sender != nullptr && world != nullptr && world->readActorFlag != nullptr && world->readActorFlag(sender, isSet);
}

bool ReadHintZone(ManagedObject* sender, bool* active)
{
    const GameWorldServices* world = World();
    return sender != nullptr && world != nullptr && world->readHintZoneFlag != nullptr &&
           world->readHintZoneFlag(sender, active);
}

void ShowHintBubble(ManagedString* text, bool localize, float x, float y)
{
    const GameUiServices* ui = Ui();
    if (ui != nullptr && ui->showHintBubble != nullptr)
        ui->showHintBubble(text, localize, x, y);
}

void HideHintBubble()
{
    const GameUiServices* ui = Ui();
    if (ui != nullptr && ui->hideHintBubble != nullptr)
        ui->hideHintBubble();
}
}  // namespace reactions
