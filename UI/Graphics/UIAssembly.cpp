#include "UI/Graphics/UIAssembly.h"

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "ScriptingAPI/ManagedCanvas.h"
#include "ScriptingAPI/MathValues.h"
#include "ScriptingAPI/ManagedText.h"
#include "UI/EventSystem/EventExecution.h"
#include "UI/EventSystem/EventReceivers.h"
#include "UI/EventSystem/EventRecords.h"
#include "UI/EventSystem/EventSystem.h"
#include "UI/EventSystem/EventTrigger.h"
#include "UI/EventSystem/InputModuleBase.h"
#include "UI/EventSystem/PointerInputModules.h"
#include "UI/EventSystem/RaycasterBase.h"
#include "UI/EventSystem/Raycasters.h"
#include "UI/EventSystem/UIComponent.h"
#include "UI/Graphics/CanvasGraphic.h"
#include "UI/Graphics/CanvasRebuildQueue.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/IndexedUniqueList.h"
#include "UI/Graphics/Mask.h"
#include "UI/Graphics/MaskableCanvasGraphic.h"
#include "UI/Graphics/MeshEffects.h"
#include "UI/Graphics/PropertyAssign.h"
#include "UI/Graphics/RawImage.h"
#include "UI/Graphics/RecyclingPool.h"
#include "UI/Graphics/RectClipperRegistry.h"
#include "UI/Graphics/RectMask2D.h"
#include "UI/Graphics/StencilMaterialCache.h"
#include "UI/Graphics/TweenDriver.h"
#include "UI/Graphics/VertexHelper.h"
#include "UI/Layout/CanvasScaler.h"
#include "UI/Layout/LayoutElement.h"
#include "UI/Layout/LayoutGroups.h"
#include "UI/Layout/LayoutInterfaces.h"
#include "UI/Layout/LayoutRebuild.h"
#include "UI/Layout/SizeFitters.h"
#include "UI/Text/Text.h"
#include "UI/Controls/ControlsAssembly.h"

namespace QuarnEngine::UI
{
const char* const kUIAssemblyFileName = "QuarnEngine.UI.dll";

namespace
{
void RegisterUIClasses(mr::AssemblyBuilder& assembly)
{
    AddIndexedUniqueListDefinitions(assembly);
    AddPoolDefinitions(assembly);
    AddCanvasRebuildQueueClasses(assembly);
    AddRectClipperClasses(assembly);
    AddPropertyAssignClasses(assembly);
    AddTweenClasses(assembly);
    // The list recyclers of the element types the layer uses: components,
    // transforms and canvases (their lists are the layer's), and the engine
    // API's value types, whose lists the engine's API registers.
    assembly.Add<System::Collections::Generic::List<Component*>>();
    assembly.Add<System::Collections::Generic::List<Transform*>>();
    assembly.Add<System::Collections::Generic::List<Canvas*>>();
    AddListRecyclerClasses<Component*>(assembly);
    AddListRecyclerClasses<Canvas*>(assembly);
    AddListRecyclerClasses<int32_t>(assembly);
    AddListRecyclerClasses<Color32>(assembly);
    AddListRecyclerClasses<Vector2>(assembly);
    AddListRecyclerClasses<Vector3>(assembly);
    AddListRecyclerClasses<Vector4>(assembly);
    AddListRecyclerClasses<UIVertex>(assembly);
    // Raycast results (the event system's hits, for callers that count them).
    AddListRecyclerClasses<RaycastResult>(assembly);
    // The layout system's interfaces (UI/Layout), before their implementers.
    AddLayoutInterfaceClasses(assembly);
    // The drawable graphics: the vertex builder, the graphic base and its
    // directory, the mesh effects.
    AddVertexHelperClasses(assembly);
    AddCanvasGraphicClasses(assembly);
    AddMeshEffectClasses(assembly);
    // Masking and clipping: the stencil material cache, masks, rect masks,
    // the maskable graphic base.
    AddStencilMaterialClasses(assembly);
    AddRectMaskClasses(assembly);
    AddMaskClasses(assembly);
    AddMaskableGraphicClasses(assembly);
    AddRawImageClasses(assembly);
    AddImageClasses(assembly);
    // Text (UI/Text): the font record, the text graphic, the font rebuild
    // watcher.
    AddTextClasses(assembly);
    // The event system (UI/EventSystem).
    AddUIComponentClasses(assembly);
    AddEventRecordClasses(assembly);
    AddEventReceiverClasses(assembly);
    AddRaycasterClasses(assembly);
    AddInputModuleClasses(assembly);
    AddConcreteRaycasterClasses(assembly);
    AddPointerModuleClasses(assembly);
    AddEventExecutionClasses(assembly);
    AddEventSystemClasses(assembly);
    AddEventTriggerClasses(assembly);
    // Layout (UI/Layout): the rebuild and queries (installing the graphics'
    // layout request), the layout element, groups and fitters, the scaler.
    AddLayoutRebuildClasses(assembly);
    AddLayoutElementClasses(assembly);
    AddLayoutGroupClasses(assembly);
    AddSizeFitterClasses(assembly);
    AddCanvasScalerClasses(assembly);
    // The controls (UI/Controls).
    AddControlClasses(assembly);
}
}  // namespace

void RegisterUIAssembly()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    mr::RegisterAssembly(kUIAssemblyFileName, &RegisterUIClasses);
}
}  // namespace QuarnEngine::UI
