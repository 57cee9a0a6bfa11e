// The sample level's UI button on the overlay "SampleHud" of "level0": a
// pointer-click receiver beside the button's Image. Each click prints
// "Sample UI: SampleButton clicked (<n>)" with the pointer record's
// consecutive clicks and gives the image its pressed colour.
#include <cstdio>

#include "Game/Sample/SampleGameAssembly.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "UI/EventSystem/EventReceivers.h"
#include "UI/Graphics/Image.h"

const char* const kSampleUiButtonClassName = "SampleUiButton";

namespace
{
namespace qe = QuarnEngine;

void SampleButtonClicked(ManagedObject* self, qe::UI::PointerEventRecord* record)
{
    SampleUiButton* button = static_cast<SampleUiButton*>(self);
    ++button->clicks;
    std::printf("Sample UI: %s clicked (%d)\n", mr::StringToUtf8(button->get_gameObject()->get_name()).c_str(),
                static_cast<int>(record->consecutiveClicks));
    std::fflush(stdout);
    if (qe::UI::Image* image = button->GetComponent<qe::UI::Image>())
        image->SetColour(button->pressedColour);
}
const qe::UI::PointerClickReceiverVTable kSampleButtonClickTable = {&SampleButtonClicked};

void ConstructSampleButton(ManagedObject* self)
{
    static_cast<SampleUiButton*>(self)->pressedColour = qe::Color(1.0f, 1.0f, 1.0f, 1.0f);
}
}  // namespace

QUARN_DEFINE_MANAGED_TYPE(SampleUiButton)
{
    builder.Name("", kSampleUiButtonClassName).Base<qe::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Constructor(&ConstructSampleButton);
    qe::UI::ImplementReceiverMarker(builder);
    qe::UI::ImplementReceiver<qe::UI::UIEventKind::PointerClick>(builder, &kSampleButtonClickTable);
    builder.Field("pressedColour", &SampleUiButton::pressedColour, kFieldAttrPublic);
    builder.Field("clicks", &SampleUiButton::clicks);
}

void AddSampleUiButtonClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<SampleUiButton>();
}
