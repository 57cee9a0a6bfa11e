// The sample script's serializable event: "onReady", a float event whose
// stored listeners the sample data writes (four calls on the script itself:
// the event's own value, a stored float, a stored text and the hero's game
// object). Start adds a runtime listener and invokes the event with 1.5;
// every listener prints a line, stored ones first.
#include <cstdio>

#include "Game/Sample/SampleGameAssembly.h"
#include "Kits/ManagedRuntime/ManagedString.h"

namespace
{
void ReadyEventLine(const char* method, const std::string& value)
{
    std::printf("SampleScript: the ready event called %s with %s\n", method, value.c_str());
    std::fflush(stdout);
}

std::string ReadyFloatText(float value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%g", static_cast<double>(value));
    return text;
}

void OnReadyAtRuntime(SampleScript*, float value) { ReadyEventLine("its runtime listener", ReadyFloatText(value)); }
void ConstructReadyEvent(ManagedObject* self) { static_cast<SampleReadyEvent*>(self)->Construct(); }
}  // namespace

void SampleScript::ShowReadyEvent()
{
    if (onReady == nullptr)
    {
        std::printf("SampleScript: no ready event\n");
        std::fflush(stdout);
        return;
    }
    onReady->AddListener(mr::DelegateFromFunction<QuarnEngine::Events::EventActionOf<float>>(this, &OnReadyAtRuntime));
    onReady->Invoke(1.5f);
}

void SampleScript::OnReadyValue(float value) { ReadyEventLine("OnReadyValue", ReadyFloatText(value)); }
void SampleScript::OnReadyStored(float value) { ReadyEventLine("OnReadyStored", ReadyFloatText(value)); }
void SampleScript::OnReadyNamed(ManagedString* text) { ReadyEventLine("OnReadyNamed", text != nullptr ? mr::StringToUtf8(text) : "null"); }
void SampleScript::OnReadyObject(QuarnEngine::GameObject* gameObject)
{
    ReadyEventLine("OnReadyObject", gameObject != nullptr ? mr::StringToUtf8(gameObject->get_name()) : "null");
}

QUARN_DEFINE_MANAGED_TYPE(SampleReadyEvent)
{
    builder.Name("", "SampleReadyEvent").Base<QuarnEngine::Events::SerializedEventOf<float>>();
    builder.Attributes(kTypeAttrPublic | kTypeAttrSerializable).Constructor(&ConstructReadyEvent);
}
