// The sample level's UI button on the overlay "SampleHud" of "level0": the
// UI layer's Button beside the button's Image calls Click through its
// stored click listener. Each click prints "Sample UI: SampleButton clicked
// (<n>)", n counting this button's clicks, and gives the image its pressed
// colour.
#include <cstdio>

#include "Game/Sample/SampleGameAssembly.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "UI/Graphics/Image.h"

const char* const kSampleUiButtonClassName = "SampleUiButton";

namespace
{
namespace qe = QuarnEngine;

void ConstructSampleButton(ManagedObject* self)
{
    static_cast<SampleUiButton*>(self)->pressedColour = qe::Color(1.0f, 1.0f, 1.0f, 1.0f);
}
}  // namespace

void SampleUiButton::Click()
{
    ++clicks;
    std::printf("Sample UI: %s clicked (%d)\n", mr::StringToUtf8(get_gameObject()->get_name()).c_str(), static_cast<int>(clicks));
    std::fflush(stdout);
    if (qe::UI::Image* image = GetComponent<qe::UI::Image>())
        image->SetColour(pressedColour);
}

QUARN_DEFINE_MANAGED_TYPE(SampleUiButton)
{
    builder.Name("", kSampleUiButtonClassName).Base<qe::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Constructor(&ConstructSampleButton);
    builder.Field("pressedColour", &SampleUiButton::pressedColour, kFieldAttrPublic);
    builder.Field("clicks", &SampleUiButton::clicks);
    builder.Method("Click", &SampleUiButton::Click);
}

void AddSampleUiButtonClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<SampleUiButton>();
}
