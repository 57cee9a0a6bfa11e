// The level scene's overlay graphics: maskable graphics of the UI layer on
// "SampleOverlayPanel" and "SampleClippedPanel" under the overlay canvas
// "SampleOverlay". Each draws the graphic base's default quad over its
// rectangle in its stored colour with the default UI material; the UI
// layer's rebuild queue rebuilds it in the canvas step, the shadow beside the
// panel on its object adds its copy, and the rect mask above the clipped
// panel clips it. A tap's click on one prints "SampleOverlay: PointerClick on
// <object> (<clicks>)". The panel selects the overlay's input field at start
// and tells once that the field edits with its keyboard open; the overlay's
// scroll view is scrolled to its bottom at start by the scroller beside it.
#include <cstdio>

#include "Game/Core/Preferences.h"
#include "Game/Sample/SampleGameAssembly.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/ManagedCanvas.h"
#include "ScriptingAPI/ManagedMaterial.h"
#include "ScriptingAPI/ScriptingAttributes.h"
#include "ScriptingAPI/TouchScreenKeyboard.h"
#include "UI/Controls/Dropdown.h"
#include "UI/Controls/InputField.h"
#include "UI/Controls/ScrollRect.h"
#include "UI/Controls/Slider.h"
#include "UI/EventSystem/EventReceivers.h"
#include "UI/EventSystem/EventSystem.h"

// Drives the overlay's controls and prints what they do, from four script classes. The graphic
// replaces two entries of its base's function table and receives clicks; its start also selects
// the input field and leaves a handler on the canvases' event, which reports the field and then
// removes itself. The other three are plain behaviours that look up a control on their own object
// and report from Start, Update or a listener. Flags kept in the instances hold the repeated calls
// to one report each. The last function adds all four classes to the assembly.
const char* const kSampleOverlayGraphicClassName = "SampleOverlayGraphic";
const char* const kSampleOverlayScrollerClassName = "SampleOverlayScroller";
const char* const kSampleVolumeWatcherClassName = "SampleVolumeWatcher";
const char* const kSampleOverlayDropdownWatcherClassName = "SampleOverlayDropdownWatcher";

namespace
{
namespace qe = QuarnEngine;

// Once the field edits: its text and whether its keyboard is active.
void ReportField(SampleOverlayGraphic* graphic)
{
    qe::UI::InputField* field = graphic->field;
    // Either object failing the engine's truth test counts as gone; the field's focus is then not
    // asked for.
    const bool gone = !qe::Object::op_Implicit(graphic).IsTrue() || !qe::Object::op_Implicit(field).IsTrue();
    // A null watch means the report is already done. While both objects live and the field lacks
    // focus, the handler stays subscribed and tries again at the next event.
    if (graphic->fieldWatch == nullptr || (!gone && !field->IsFocused().IsTrue()))
        return;
    // Removal comes before the report and also covers the gone case, so the canvases' event does
    // not keep calling for a graphic that has nothing left to tell. It needs the very delegate
    // that was added, which is why the graphic stores it.
    qe::Canvas::remove_willRenderCanvases(graphic->fieldWatch);
    graphic->fieldWatch = nullptr;
    if (gone)
        return;
    // The field may have no keyboard; that prints as "False", the same as one that is not active.
    qe::TouchScreenKeyboard* keyboard = field->GetKeyboard();
    std::printf("SampleOverlay: field %s, keyboard active %s\n", mr::StringToUtf8(field->GetText()).c_str(),
                keyboard != nullptr && keyboard->get_active().IsTrue() ? "True" : "False");
    std::fflush(stdout);
}

void OverlayStart(qe::UI::UIComponent* self)
{
    // The cast holds because this function is entered only in the table registered for
    // SampleOverlayGraphic.
    SampleOverlayGraphic* graphic = static_cast<SampleOverlayGraphic*>(self);
    std::printf("SampleOverlay: event system current %s\n",
                qe::Object::op_Implicit(qe::UI::EventSystem::get_current()).IsTrue() ? "True" : "False");
    const qe::Rect area = graphic->GetRectTransform()->get_rect();
    qe::Material* material = graphic->GetMaterial();
    std::printf("SampleOverlay: %s draws a %g x %g quad with the material %s\n",
                mr::StringToUtf8(graphic->get_gameObject()->get_name()).c_str(), static_cast<double>(area.GetWidth()),
                static_cast<double>(area.GetHeight()),
                qe::Object::op_Implicit(material).IsTrue() ? mr::StringToUtf8(material->get_name()).c_str() : "none");
    std::fflush(stdout);
    if (graphic->field != nullptr && qe::Object::op_Implicit(graphic->field).IsTrue())
    {
        // The field opens its keyboard in its next late update; the canvases'
        // will-render event comes after every late update of that frame.
        graphic->fieldWatch = mr::DelegateFromFunction<qe::Canvas::WillRenderCanvases>(graphic, &ReportField);
        // The delegate is stored before it is added, since ReportField takes a null watch as done
        // and would never remove itself. Selecting comes last, with the handler already listening.
        qe::Canvas::add_willRenderCanvases(graphic->fieldWatch);
        graphic->field->Select();
    }
}

void OverlayRebuild(qe::UI::CanvasGraphic* self, qe::UI::RebuildStage stage)
{
    SampleOverlayGraphic* graphic = static_cast<SampleOverlayGraphic*>(self);
    // The dirty flag is read before the base stage runs, because the base does the rebuilding and
    // the flag afterwards need not tell whether there was work to do.
    const bool rebuilds = stage == qe::UI::RebuildStage::RenderPrepare && graphic->geometryDirty.IsTrue();
    // The base runs for every stage, whether or not anything is printed: this override only adds a
    // report to the real rebuild.
    qe::UI::CanvasGraphic::RunRebuildStageBase(self, stage);
    if (rebuilds && !graphic->reportedRebuild.IsTrue())
    {
        graphic->reportedRebuild = ::Bool::From(true);
        std::printf("SampleOverlay: rebuilt in stage %d\n", static_cast<int>(stage));
        std::fflush(stdout);
    }
}

// A tap's click: "SampleOverlay: PointerClick on <object> (<clicks>)".
void OverlayClicked(ManagedObject* self, qe::UI::PointerEventRecord* record)
{
    SampleOverlayGraphic* graphic = static_cast<SampleOverlayGraphic*>(self);
    std::printf("SampleOverlay: PointerClick on %s (%d)\n", mr::StringToUtf8(graphic->get_gameObject()->get_name()).c_str(),
                static_cast<int>(record->consecutiveClicks));
    std::fflush(stdout);
}
// The receiver table is registered by address, so it has to live as long as the class; the same
// goes for the graphic's table below.
const qe::UI::PointerClickReceiverVTable kOverlayClickTable = {&OverlayClicked};

const qe::UI::MaskableCanvasGraphicVTable kSampleOverlayGraphicTable = [] {
    // Starting from the base's filled table keeps the inherited behaviour in every entry that is
    // not replaced here.
    qe::UI::MaskableCanvasGraphicVTable table = qe::UI::MaskableCanvasGraphic::MakeTable();
    table.Start = &OverlayStart;
    table.RunRebuildStage = &OverlayRebuild;
    return table;
}();
}  // namespace

QUARN_DEFINE_MANAGED_TYPE(SampleOverlayGraphic)
{
    builder.Name("", kSampleOverlayGraphicClassName).Base<qe::UI::MaskableCanvasGraphic>().Attributes(kTypeAttrPublic);
    builder.VTable(&kSampleOverlayGraphicTable);
    // The base's constructor serves unchanged and knows nothing of the fields added below, so
    // reportedRebuild must come from the allocation as false for the first rebuild to be reported.
    builder.Constructor(&qe::UI::MaskableCanvasGraphic::Construct);
    qe::UI::ImplementReceiverMarker(builder);
    qe::UI::ImplementReceiver<qe::UI::UIEventKind::PointerClick>(builder, &kOverlayClickTable);
    builder.Field("reportedRebuild", &SampleOverlayGraphic::reportedRebuild);
    // Of the three fields only this one is serialized: its value comes with the scene's data, and
    // no code here assigns it. A graphic without a field simply skips the selection in its start.
    builder.Field("field", &SampleOverlayGraphic::field).Attribute<qe::SerializeField>();
    builder.Field("fieldWatch", &SampleOverlayGraphic::fieldWatch);
}

void SampleOverlayScroller::Start()
{
    qe::UI::ScrollRect* view = GetComponent<qe::UI::ScrollRect>();
    if (view == nullptr)
        return;
    // Zero is the bottom of the normalised range and one the top. The position is read back for
    // the message, so the line shows what the view took on and not merely what was asked.
    view->SetVerticalNormalizedPosition(0.0f);
    std::printf("SampleOverlay: %s scrolled to its bottom, vertical position %.2f\n",
                mr::StringToUtf8(get_gameObject()->get_name()).c_str(), static_cast<double>(view->GetVerticalNormalizedPosition()));
    std::fflush(stdout);
}

void SampleVolumeWatcher::Update()
{
    qe::UI::Slider* slider = GetComponent<qe::UI::Slider>();
    // The flag is set only once a slider is found, so an object without one looks again in every
    // Update.
    if (reported.IsTrue() || slider == nullptr)
        return;
    reported = Bool::From(true);
    Preferences* preferences = Preferences::Instance();
    // Nothing here multiplies or compares: the two values are printed side by side for the reader.
    // A music volume of 0.60, for example, should stand beside a slider at 3.00.
    std::printf("SampleOverlay: the music slider stands at %.2f of %.2f to %.2f, five times the music volume %.2f\n",
                static_cast<double>(slider->GetValue()), static_cast<double>(slider->GetMinValue()),
                static_cast<double>(slider->GetMaxValue()), static_cast<double>(preferences->GetMusicVolume()));
    // The music slider sits on this object, but the sound slider is found by its object's name; if
    // it is missing, its line is left out.
    qe::GameObject* soundObject = qe::GameObject::Find(mr::StringFromUtf8("SampleSoundSlider"));
    qe::UI::Slider* sound = soundObject != nullptr ? soundObject->GetComponent<qe::UI::Slider>() : nullptr;
    if (sound != nullptr)
        std::printf("SampleOverlay: the sound slider stands at %.2f, five times the sound volume %.2f\n",
                    static_cast<double>(sound->GetValue()), static_cast<double>(preferences->GetSoundVolume()));
    std::fflush(stdout);
}

QUARN_DEFINE_MANAGED_TYPE(SampleVolumeWatcher)
{
    builder.Name("", kSampleVolumeWatcherClassName).Base<qe::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Field("reported", &SampleVolumeWatcher::reported);
    builder.Method("Update", &SampleVolumeWatcher::Update, kMethodAttrPrivate);
}

QUARN_DEFINE_MANAGED_TYPE(SampleOverlayScroller)
{
    builder.Name("", kSampleOverlayScrollerClassName).Base<qe::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Method("Start", &SampleOverlayScroller::Start, kMethodAttrPrivate);
}

namespace
{
void ReportDropdownValue(SampleOverlayDropdownWatcher* watcher, int32_t value)
{
    qe::UI::Dropdown* dropdown = watcher->GetComponent<qe::UI::Dropdown>();
    qe::UI::DropdownOptions* options = dropdown != nullptr ? dropdown->GetOptions() : nullptr;
    // The range is tested before the item is fetched. With three options, 0 to 2 can have a name,
    // while -1 or 3 prints the number with empty brackets.
    const bool named = options != nullptr && value >= 0 && value < options->get_Count() && options->get_Item(value) != nullptr &&
                       options->get_Item(value)->GetText() != nullptr;
    std::printf("SampleOverlay: drop-down value %d (%s)\n", static_cast<int>(value),
                named ? mr::StringToUtf8(options->get_Item(value)->GetText()).c_str() : "");
    std::fflush(stdout);
}
}  // namespace

void SampleOverlayDropdownWatcher::Start()
{
    qe::UI::Dropdown* dropdown = GetComponent<qe::UI::Dropdown>();
    if (dropdown == nullptr)
        return;
    // The delegate binds this watcher as the function's first argument, and the event supplies the
    // new value as the second. Changes made before this Start go unreported.
    dropdown->GetOnValueChanged()->AddListener(
        mr::DelegateFromFunction<qe::Events::EventActionOf<int32_t>>(this, &ReportDropdownValue));
}

void SampleOverlayDropdownWatcher::Update()
{
    qe::UI::Dropdown* dropdown = GetComponent<qe::UI::Dropdown>();
    // The list is polled until it is first shown; later openings print nothing. The null test must
    // precede the question to the drop-down.
    if (reportedOpen.IsTrue() || dropdown == nullptr || !dropdown->IsListShown().IsTrue())
        return;
    reportedOpen = ::Bool::From(true);
    // The shown items are read only behind the IsListShown test above, while there is a list to
    // count.
    std::printf("SampleOverlay: list opened with %d items\n", static_cast<int>(dropdown->m_ShownItems->get_Count()));
    std::fflush(stdout);
}

QUARN_DEFINE_MANAGED_TYPE(SampleOverlayDropdownWatcher)
{
    builder.Name("", kSampleOverlayDropdownWatcherClassName).Base<qe::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Field("reportedOpen", &SampleOverlayDropdownWatcher::reportedOpen);
    builder.Method("Start", &SampleOverlayDropdownWatcher::Start, kMethodAttrPrivate);
    builder.Method("Update", &SampleOverlayDropdownWatcher::Update, kMethodAttrPrivate);
}

void AddSampleOverlayClasses(mr::AssemblyBuilder& assembly)
{
    // A class needs its line here as well as its type definition to become part of the assembly.
    assembly.Add<SampleOverlayGraphic>();
    assembly.Add<SampleOverlayScroller>();
    assembly.Add<SampleVolumeWatcher>();
    assembly.Add<SampleOverlayDropdownWatcher>();
}
