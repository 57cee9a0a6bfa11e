// The sample script's look at the game's data through the scripting API: the
// text asset the data ships in its resources ("Texts/Greeting"), the
// animation clip and the audio clip of its resources, the active
// scene, and a coroutine that runs over the next frames.
#include <cstdio>
#include <string>

#include "Game/Sample/SampleGameAssembly.h"
#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedIterator.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/Coroutines.h"
#include "ScriptingAPI/ManagedResources.h"
#include "ScriptingAPI/ManagedScenes.h"

namespace
{
// The coroutine: a line now and after each of the next two frames.
struct SampleCountdown : mr::Iterator
{
    static Bool Step(mr::Iterator* self);
};
const mr::IteratorVTable kSampleCountdownTable = {{}, &SampleCountdown::Step};

Bool SampleCountdown::Step(mr::Iterator* self)
{
    if (self->state >= 2)
    {
        std::printf("SampleScript: coroutine done\n");
        std::fflush(stdout);
        self->state = -1;
        self->current = nullptr;
        return Bool::From(false);
    }
    std::printf("SampleScript: coroutine step %d\n", static_cast<int>(self->state) + 1);
    std::fflush(stdout);
    ++self->state;
    self->current = nullptr;
    return Bool::From(true);
}
}  // namespace

QUARN_DECLARE_MANAGED_TYPE(SampleCountdown);
QUARN_DEFINE_MANAGED_TYPE(SampleCountdown)
{
    builder.Name("", "<Countdown>c__Iterator0").Base<mr::Iterator>().VTable(&kSampleCountdownTable);
    builder.Virtual("MoveNext", &mr::IteratorVTable::MoveNext);
}

System::Collections::IEnumerator* SampleScript::Countdown()
{
    return reinterpret_cast<System::Collections::IEnumerator*>(mr::New<SampleCountdown>());
}

void SampleScript::ShowDataAndStartCountdown()
{
    // A test of the script alone has no internal calls.
    if (mr::LookupInternalCall("QuarnEngine.Resources::Load") == nullptr)
        return;
    if (QuarnEngine::TextAsset* greeting = QuarnEngine::Resources::Load<QuarnEngine::TextAsset>(mr::StringFromUtf8("Texts/Greeting")))
    {
        std::printf("SampleScript: text asset says \"%s\" (%d bytes)\n", mr::StringToUtf8(greeting->get_text()).c_str(),
                    static_cast<int>(greeting->get_bytes()->length));
    }
    if (QuarnEngine::Object* hop = QuarnEngine::Resources::Load(mr::StringFromUtf8("Animations/Hop")))
        std::printf("SampleScript: resource Animations/Hop is %s\n", mr::StringToUtf8(hop->get_name()).c_str());
    // The hero's animator controller: loading it merges its clips' bindings
    // into the controller's value layout.
    if (QuarnEngine::Object* hero = QuarnEngine::Resources::Load(mr::StringFromUtf8("Animations/Hero")))
        std::printf("SampleScript: resource Animations/Hero is %s\n", mr::StringToUtf8(hero->get_name()).c_str());
    // An audio clip whose sound the player made from the sample bank in the
    // resource file while it loaded the clip.
    if (QuarnEngine::Object* chime = QuarnEngine::Resources::Load(mr::StringFromUtf8("Audio/Chime")))
        std::printf("SampleScript: resource Audio/Chime is %s\n", mr::StringToUtf8(chime->get_name()).c_str());
    QuarnEngine::SceneManagement::Scene active = QuarnEngine::SceneManagement::SceneManager::GetActiveScene();
    ManagedString* name = active.GetName();
    std::printf("SampleScript: active scene %s (%d)\n", name != nullptr ? mr::StringToUtf8(name).c_str() : "none",
                static_cast<int>(active.GetBuildIndex()));
    std::fflush(stdout);
    StartCoroutine(mr::StringFromUtf8("Countdown"));
}

void AddSampleAssetClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<SampleCountdown>();
}
