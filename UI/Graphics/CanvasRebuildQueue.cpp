/*
 * Collects UI elements in two unique lists, one for layout and one for graphics, and works both
 * off when the canvas will-render event fires. The static calls go through get_Instance, which
 * makes the single queue and hooks RunRebuilds to that event. RunRebuilds drops dead elements,
 * sorts and walks the layout list, clips, then walks the graphic list. It also sets the two pass
 * flags, which AddToGraphicQueue and the two remove methods read to refuse changes. The interface
 * calls it makes on elements go through Guarded, so one raising element doesn't stop the others.
 */
#include "UI/Graphics/CanvasRebuildQueue.h"

#include <string>

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedInvoke.h"
#include "Kits/ManagedRuntime/ManagedObjectMethods.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedCanvas.h"
#include "ScriptingAPI/ScriptDebug.h"
#include "UI/Graphics/RectClipperRegistry.h"

namespace QuarnEngine::UI
{
namespace
{
CanvasRebuildQueue::Statics& QueueStatics()
{
    return mr::StaticsOf<CanvasRebuildQueue, CanvasRebuildQueue::Statics>();
}

void RunRebuildsEntry(CanvasRebuildQueue* queue)
{
    queue->RunRebuilds();
}

// The element as the log names it: its ToString, or its class name when
// even that raises.
std::string ElementText(IRebuildableElement* element)
{
    if (element == nullptr)
        return "null";
    try
    {
        return mr::StringToUtf8(mr::ObjectToString(element));
    }
    catch (const mr::RaisedException&)
    {
        return element->klass->name;
    }
}

void ReportRefusal(IRebuildableElement* element, const char* what)
{
    const std::string text = "CanvasRebuildQueue: refused to " + std::string(what) + " " + ElementText(element);
    ScriptDebug::ReportError(mr::StringFromUtf8(text.c_str()));
}

// The element's transform as a log context; null when asking raises.
Object* ContextOf(IRebuildableElement* element)
{
    try
    {
        // This asks the element again, so an element whose GetElementTransform is itself the
        // failure raises a second time; catching it here keeps that error from escaping Guarded's
        // own handler.
        return RebuildableTableOf(element)->GetElementTransform(element);
    }
    catch (const mr::RaisedException&)
    {
        return nullptr;
    }
}

// Runs one call of one element; an error is logged with the element's
// transform as context, and the caller goes on.
template<class Call>
void Guarded(IRebuildableElement* element, Call call)
{
    // The table lookup is inside the try too, so a null element is logged like a failing call.
    // Only RaisedException is caught; other C++ exceptions pass on.
    try
    {
        call(RebuildableTableOf(element));
    }
    catch (const mr::RaisedException& raised)
    {
        ScriptDebug::ReportExceptionWithContext(static_cast<System::Exception*>(raised.Exception()), ContextOf(element));
    }
}

// One stage over a queue, by index; Count is read again before every step.
void WalkStage(RebuildList* queue, RebuildStage stage)
{
    for (int32_t i = 0; i < queue->get_Count(); ++i)
    {
        IRebuildableElement* element = queue->At(i);
        // A dead element is passed over but stays in the list, so FinishQueue still gives it its
        // done call.
        if (!CanvasRebuildQueue::IsElementAlive(element).IsTrue())
            continue;
        Guarded(element, [&](const IRebuildableElementVTable* table) { table->RunRebuildStage(element, stage); });
    }
}

void TellLayoutDone(IRebuildableElement* element)
{
    Guarded(element, [&](const IRebuildableElementVTable* table) { table->OnLayoutRebuildDone(element); });
}

void TellGraphicDone(IRebuildableElement* element)
{
    Guarded(element, [&](const IRebuildableElementVTable* table) { table->OnGraphicRebuildDone(element); });
}

// Every item of the queue told it is done, by index; then the queue is empty.
void FinishQueue(RebuildList* queue, void (*tell)(IRebuildableElement*))
{
    for (int32_t i = 0; i < queue->get_Count(); ++i)
        tell(queue->At(i));
    queue->Clear();
}

// From the last index down: an element whose engine object is gone is
// removed, then told it is done. A done call may change the queue: the walk
// goes on from the index it reached, within the count as it stands.
void DropDead(RebuildList* queue, void (*tell)(IRebuildableElement*))
{
    // With five items, if index 4 is dead and its done call leaves one item in the list, indices
    // 3, 2 and 1 are skipped and index 0 is still checked.
    for (int32_t i = queue->get_Count() - 1; i >= 0; --i)
    {
        if (i >= queue->get_Count())
            continue;
        IRebuildableElement* element = queue->At(i);
        // Stays false when IsElementDestroyed raises, so an element that can't answer is kept in
        // the queue, not dropped.
        bool destroyed = false;
        Guarded(element, [&](const IRebuildableElementVTable* table) {
            destroyed = table->IsElementDestroyed(element).IsTrue();
        });
        if (!destroyed)
            continue;
        // Removed before it is told: index i is certain only until the done call runs, since that
        // call may change the list.
        queue->RemoveAt(i);
        tell(element);
    }
}
}  // namespace

// The last class asked about and its table: the queues' walks meet one class
// after another of the same kind. Class records and their tables live as long
// as the process; main thread only, as every caller.
const IRebuildableElementVTable* RebuildableTableOf(IRebuildableElement* element)
{
    static const ManagedClass* s_LastClass = nullptr;
    static const IRebuildableElementVTable* s_LastTable = nullptr;
    if (element != nullptr && element->klass == s_LastClass)
        return s_LastTable;
    const IRebuildableElementVTable* table =
        mr::InterfaceTableOf<IRebuildableElementVTable>(element, mr::ClassOf<IRebuildableElement>());
    // Reached only when the lookup succeeded, so a raise leaves the previous class and table
    // paired as they were.
    s_LastClass = element->klass;
    s_LastTable = table;
    return table;
}

CanvasRebuildQueue* CanvasRebuildQueue::get_Instance()
{
    CanvasRebuildQueue::Statics& statics = QueueStatics();
    if (statics.instance == nullptr)
    {
        CanvasRebuildQueue* queue = mr::New<CanvasRebuildQueue>();
        queue->Construct();
        // Stored only after Construct has returned: if building the lists or subscribing raises,
        // the static stays null and the next call starts again with a new queue.
        statics.instance = queue;
    }
    return statics.instance;
}

void CanvasRebuildQueue::Construct()
{
    layoutQueue = RebuildList::New();
    graphicQueue = RebuildList::New();
    Canvas::add_willRenderCanvases(mr::DelegateFromFunction<Canvas::WillRenderCanvases>(this, &RunRebuildsEntry));
}

Bool CanvasRebuildQueue::QueueLayoutRebuild(IRebuildableElement* element)
{
    return get_Instance()->AddToLayoutQueue(element);
}

Bool CanvasRebuildQueue::TryQueueLayoutRebuild(IRebuildableElement* element)
{
    return get_Instance()->AddToLayoutQueue(element);
}

Bool CanvasRebuildQueue::QueueGraphicRebuild(IRebuildableElement* element)
{
    return get_Instance()->AddToGraphicQueue(element);
}

Bool CanvasRebuildQueue::TryQueueGraphicRebuild(IRebuildableElement* element)
{
    return get_Instance()->AddToGraphicQueue(element);
}

void CanvasRebuildQueue::DequeueElement(IRebuildableElement* element)
{
    // The two removals decide on their own. During the layout passes the first is refused and
    // logged, while the second still makes the graphic done call and removes the element.
    CanvasRebuildQueue* queue = get_Instance();
    queue->RemoveFromLayoutQueue(element);
    queue->RemoveFromGraphicQueue(element);
}

Bool CanvasRebuildQueue::IsRunningLayoutPass()
{
    return get_Instance()->isRunningLayoutPass;
}

Bool CanvasRebuildQueue::IsRunningGraphicPass()
{
    return get_Instance()->isRunningGraphicPass;
}

// AddUnique is false for an element the queue already holds.
Bool CanvasRebuildQueue::AddToLayoutQueue(IRebuildableElement* element)
{
    return layoutQueue->AddUnique(element);
}

Bool CanvasRebuildQueue::AddToGraphicQueue(IRebuildableElement* element)
{
    // Tested before AddUnique, so even an element that is already in the queue gets the error and
    // not just a quiet false.
    if (isRunningGraphicPass.IsTrue())
    {
        ReportRefusal(element, "queue for a graphic rebuild during the graphic passes:");
        return Bool::From(false);
    }
    return graphicQueue->AddUnique(element);
}

void CanvasRebuildQueue::RemoveFromLayoutQueue(IRebuildableElement* element)
{
    if (isRunningLayoutPass.IsTrue())
    {
        ReportRefusal(element, "take out of the layout queue during the layout passes:");
        return;
    }
    // The done call comes first and doesn't depend on the element being queued: DequeueElement on
    // an element in neither queue still makes both done calls. It runs without Guarded, so an
    // error goes to the caller.
    RebuildableTableOf(element)->OnLayoutRebuildDone(element);
    layoutQueue->Remove(element);
}

void CanvasRebuildQueue::RemoveFromGraphicQueue(IRebuildableElement* element)
{
    if (isRunningGraphicPass.IsTrue())
    {
        ReportRefusal(element, "take out of the graphic queue during the graphic passes:");
        return;
    }
    RebuildableTableOf(element)->OnGraphicRebuildDone(element);
    graphicQueue->Remove(element);
}

Bool CanvasRebuildQueue::IsElementAlive(IRebuildableElement* element)
{
    if (element == nullptr)
        return Bool::From(false);
    // The two pointer types meet only in ManagedObject, so the cast goes up to it and down to
    // Object, once the class test has shown that the element is one.
    if (mr::ClassDerivesFrom(element->klass, mr::ClassOf<Object>()))
        return Object::op_Implicit(static_cast<Object*>(static_cast<ManagedObject*>(element)));
    return Bool::From(true);
}

void CanvasRebuildQueue::DropDeadElements()
{
    DropDead(layoutQueue, &TellLayoutDone);
    DropDead(graphicQueue, &TellGraphicDone);
}

int32_t CanvasRebuildQueue::CountAncestors(Transform* transform)
{
    if (!Object::op_Implicit(transform).IsTrue())
        return 0;
    int32_t count = 0;
    // Each step tests the parent the way the start was tested, so the walk ends at the first null
    // or destroyed parent. A leaf under middle under root goes middle, root, null and gives 2.
    for (Transform* parent = transform->GetParent(); Object::op_Implicit(parent).IsTrue(); parent = parent->GetParent())
        ++count;
    return count;
}

int32_t CanvasRebuildQueue::CompareByAncestorCount(IRebuildableElement* a, IRebuildableElement* b)
{
    // Negative when a is nearer the root: 0 for a root and 2 for its grandchild give -2. Counts
    // are never negative, so the subtraction can't overflow.
    return CountAncestors(RebuildableTableOf(a)->GetElementTransform(a)) -
           CountAncestors(RebuildableTableOf(b)->GetElementTransform(b));
}

void CanvasRebuildQueue::RunRebuilds()
{
    try
    {
        // Runs while both pass flags are off, so the done calls made here may still queue and
        // dequeue elements.
        DropDeadElements();

        isRunningLayoutPass = Bool::From(true);
        // Each element's ancestor count once (an element whose count raises
        // counts 0), then the queue in that order: the order of
        // CompareByAncestorCount without its repeated walks up the hierarchy.
        const int32_t count = layoutQueue->get_Count();
        // Grown with room to spare: 10 elements get 16 keys and 200 get 400, so after that a new
        // array is made only when the queue passes 400.
        if (sortKeys == nullptr || sortKeys->length < count)
            sortKeys = static_cast<ManagedArrayOf<int32_t>*>(mr::ArrayNew(mr::ClassOf<int32_t>(), count < 16 ? 16 : count * 2));
        int32_t* keys = sortKeys->Data();
        for (int32_t i = 0; i < count; ++i)
        {
            IRebuildableElement* element = layoutQueue->At(i);
            // Set before the guarded call because the array is reused: without it a raising
            // element would keep a number from an earlier frame.
            keys[i] = 0;
            Guarded(element, [&](const IRebuildableElementVTable* table) {
                keys[i] = CountAncestors(table->GetElementTransform(element));
            });
        }
        layoutQueue->SortByKeys(keys);
        for (RebuildStage stage : {RebuildStage::LayoutPrepare, RebuildStage::LayoutSolve, RebuildStage::LayoutFinalize})
            WalkStage(layoutQueue, stage);
        // Still inside the layout pass: a done call that tries to take an element out of the
        // layout queue is refused, which keeps the indices of this walk steady.
        FinishQueue(layoutQueue, &TellLayoutDone);
        isRunningLayoutPass = Bool::From(false);

        // Both flags are off here, after the layout stages. A graphic queued by a clipper is
        // rebuilt below in this frame; a layout element queued now waits for the next.
        RectClipperRegistry::get_Instance()->ApplyAllClipping();

        isRunningGraphicPass = Bool::From(true);
        for (RebuildStage stage : {RebuildStage::RenderPrepare, RebuildStage::RenderLate})
            WalkStage(graphicQueue, stage);
        // The flag stays on through the done calls, so a graphic queued from one is refused and
        // not wiped unseen by the Clear that follows.
        FinishQueue(graphicQueue, &TellGraphicDone);
        isRunningGraphicPass = Bool::From(false);
    }
    catch (...)
    {
        // Nothing of this frame is left for the next one.
        isRunningLayoutPass = Bool::From(false);
        isRunningGraphicPass = Bool::From(false);
        layoutQueue->Clear();
        graphicQueue->Clear();
        throw;
    }
}

void AddCanvasRebuildQueueClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<RebuildStage>();
    assembly.Add<IRebuildableElement>();
    AddIndexedUniqueListClasses<IRebuildableElement*>(assembly);
    assembly.Add<CanvasRebuildQueue>();
}
}  // namespace QuarnEngine::UI

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::RebuildStage)
{
    typedef QuarnEngine::UI::RebuildStage S;
    builder.Name("QuarnEngine.UI", "RebuildStage").Attributes(kTypeAttrPublic | kTypeAttrSealed);
    builder.Value("LayoutPrepare", S::LayoutPrepare).Value("LayoutSolve", S::LayoutSolve);
    builder.Value("LayoutFinalize", S::LayoutFinalize).Value("RenderPrepare", S::RenderPrepare);
    builder.Value("RenderLate", S::RenderLate);
}

// The virtuals are listed in the slot order of IRebuildableElementVTable, through which the queue
// makes its calls, so the two lists have to change together.
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::IRebuildableElement)
{
    typedef QuarnEngine::UI::IRebuildableElementVTable V;
    builder.Name("QuarnEngine.UI", "IRebuildableElement").Interface().Attributes(kTypeAttrPublic | kTypeAttrAbstract);
    builder.Virtual("RunRebuildStage", &V::RunRebuildStage, kMethodAttrPublic | kMethodAttrAbstract);
    builder.Virtual("GetElementTransform", &V::GetElementTransform, kMethodAttrPublic | kMethodAttrAbstract);
    builder.Virtual("OnLayoutRebuildDone", &V::OnLayoutRebuildDone, kMethodAttrPublic | kMethodAttrAbstract);
    builder.Virtual("OnGraphicRebuildDone", &V::OnGraphicRebuildDone, kMethodAttrPublic | kMethodAttrAbstract);
    builder.Virtual("IsElementDestroyed", &V::IsElementDestroyed, kMethodAttrPublic | kMethodAttrAbstract);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::UI::CanvasRebuildQueue)
{
    typedef QuarnEngine::UI::CanvasRebuildQueue Q;
    builder.Name("QuarnEngine.UI", "CanvasRebuildQueue").Attributes(kTypeAttrPublic | kTypeAttrSealed);
    builder.Statics<Q::Statics>();
    builder.StaticField("instance", &Q::Statics::instance);
    builder.Field("isRunningLayoutPass", &Q::isRunningLayoutPass).Field("isRunningGraphicPass", &Q::isRunningGraphicPass);
    builder.Field("layoutQueue", &Q::layoutQueue).Field("graphicQueue", &Q::graphicQueue);
    builder.Field("sortKeys", &Q::sortKeys);
    builder.Method("get_Instance", &Q::get_Instance, kMethodAttrPublic | kMethodAttrSpecialName);
    builder.Method("QueueLayoutRebuild", &Q::QueueLayoutRebuild).Method("TryQueueLayoutRebuild", &Q::TryQueueLayoutRebuild);
    builder.Method("QueueGraphicRebuild", &Q::QueueGraphicRebuild).Method("TryQueueGraphicRebuild", &Q::TryQueueGraphicRebuild);
    builder.Method("DequeueElement", &Q::DequeueElement);
    builder.Method("IsRunningLayoutPass", &Q::IsRunningLayoutPass).Method("IsRunningGraphicPass", &Q::IsRunningGraphicPass);
    // The methods registered as private are public members in C++, so native code can call
    // RunRebuilds directly while the managed type keeps it hidden.
    builder.Method("RunRebuilds", &Q::RunRebuilds, kMethodAttrPrivate);
    builder.Method("AddToLayoutQueue", &Q::AddToLayoutQueue, kMethodAttrPrivate);
    builder.Method("AddToGraphicQueue", &Q::AddToGraphicQueue, kMethodAttrPrivate);
    builder.Method("RemoveFromLayoutQueue", &Q::RemoveFromLayoutQueue, kMethodAttrPrivate);
    builder.Method("RemoveFromGraphicQueue", &Q::RemoveFromGraphicQueue, kMethodAttrPrivate);
    builder.Method("IsElementAlive", &Q::IsElementAlive, kMethodAttrPrivate);
    builder.Method("DropDeadElements", &Q::DropDeadElements, kMethodAttrPrivate);
    builder.Method("CountAncestors", &Q::CountAncestors, kMethodAttrPrivate);
    builder.Method("CompareByAncestorCount", &Q::CompareByAncestorCount, kMethodAttrPrivate);
}
