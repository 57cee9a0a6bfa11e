// The 17 kinds of UI event and the receiver interface of each: what a UI
// element implements to receive events (EventExecution.h delivers them).
//
//   #   kind            receiver                 operation             record
//   0   PointerEnter    PointerEnterReceiver     HandlePointerEnter    PointerEventRecord
//   1   PointerExit     PointerExitReceiver      HandlePointerExit     PointerEventRecord
//   2   PointerDown     PointerDownReceiver      HandlePointerDown     PointerEventRecord
//   3   PointerUp       PointerUpReceiver        HandlePointerUp       PointerEventRecord
//   4   PointerClick    PointerClickReceiver     HandlePointerClick    PointerEventRecord
//   5   DragPrepare     DragPrepareReceiver      HandleDragPrepare     PointerEventRecord
//   6   DragBegin       DragBeginReceiver        HandleDragBegin       PointerEventRecord
//   7   Drag            DragReceiver             HandleDrag            PointerEventRecord
//   8   DragEnd         DragEndReceiver          HandleDragEnd         PointerEventRecord
//   9   Drop            DropReceiver             HandleDrop            PointerEventRecord
//   10  Scroll          ScrollReceiver           HandleScroll          PointerEventRecord
//   11  SelectedUpdate  SelectedUpdateReceiver   HandleSelectedUpdate  EventRecordBase
//   12  Select          SelectReceiver           HandleSelect          EventRecordBase
//   13  Deselect        DeselectReceiver         HandleDeselect        EventRecordBase
//   14  Move            MoveReceiver             HandleMove            AxisEventRecord
//   15  Submit          SubmitReceiver           HandleSubmit          EventRecordBase
//   16  Cancel          CancelReceiver           HandleCancel          EventRecordBase
//
// Every receiver interface stands beside the marker interface
// EventReceiver, which an implementing class lists too (ImplementReceiver
// does both). Each interface's table has its one operation, taking the
// receiver first. The numbers are fixed: the event trigger stores them in
// scene data.
#pragma once

#include "UI/EventSystem/EventRecords.h"

namespace QuarnEngine::UI
{
enum class UIEventKind : int32_t
{
    PointerEnter = 0,
    PointerExit = 1,
    PointerDown = 2,
    PointerUp = 3,
    PointerClick = 4,
    DragPrepare = 5,
    DragBegin = 6,
    Drag = 7,
    DragEnd = 8,
    Drop = 9,
    Scroll = 10,
    SelectedUpdate = 11,
    Select = 12,
    Deselect = 13,
    Move = 14,
    Submit = 15,
    Cancel = 16,
};
inline constexpr int32_t kUIEventKindCount = 17;

struct EventReceiver : ManagedObject {};

// The receivers: one interface and one table per kind (Name, operation,
// record).
#define QUARN_UI_RECEIVERS(X)                                        \
    X(PointerEnter, PointerEnterReceiver, HandlePointerEnter, PointerEventRecord) \
    X(PointerExit, PointerExitReceiver, HandlePointerExit, PointerEventRecord)    \
    X(PointerDown, PointerDownReceiver, HandlePointerDown, PointerEventRecord)    \
    X(PointerUp, PointerUpReceiver, HandlePointerUp, PointerEventRecord)          \
    X(PointerClick, PointerClickReceiver, HandlePointerClick, PointerEventRecord) \
    X(DragPrepare, DragPrepareReceiver, HandleDragPrepare, PointerEventRecord)    \
    X(DragBegin, DragBeginReceiver, HandleDragBegin, PointerEventRecord)          \
    X(Drag, DragReceiver, HandleDrag, PointerEventRecord)                         \
    X(DragEnd, DragEndReceiver, HandleDragEnd, PointerEventRecord)                \
    X(Drop, DropReceiver, HandleDrop, PointerEventRecord)                         \
    X(Scroll, ScrollReceiver, HandleScroll, PointerEventRecord)                   \
    X(SelectedUpdate, SelectedUpdateReceiver, HandleSelectedUpdate, EventRecordBase) \
    X(Select, SelectReceiver, HandleSelect, EventRecordBase)                      \
    X(Deselect, DeselectReceiver, HandleDeselect, EventRecordBase)                \
    X(Move, MoveReceiver, HandleMove, AxisEventRecord)                            \
    X(Submit, SubmitReceiver, HandleSubmit, EventRecordBase)                      \
    X(Cancel, CancelReceiver, HandleCancel, EventRecordBase)

#define QUARN_UI_DECLARE_RECEIVER(Kind, Name, Operation, Record) \
    struct Name : EventReceiver {};                              \
    struct Name##VTable                                          \
    {                                                            \
        void (*Operation)(ManagedObject* self, Record* record);  \
    };
QUARN_UI_RECEIVERS(QUARN_UI_DECLARE_RECEIVER)
#undef QUARN_UI_DECLARE_RECEIVER

// What each kind is: its interface, its table, its record.
template<UIEventKind K>
struct ReceiverOf;
#define QUARN_UI_RECEIVER_TRAITS(Kind, Name, Operation, Record)                              \
    template<>                                                                               \
    struct ReceiverOf<UIEventKind::Kind>                                                     \
    {                                                                                        \
        typedef Name Interface;                                                              \
        typedef Name##VTable Table;                                                          \
        typedef Record RecordType;                                                           \
        static void Call(const Table* table, ManagedObject* self, Record* record) { table->Operation(self, record); } \
        static constexpr const char* kName = #Name;                                          \
    };
QUARN_UI_RECEIVERS(QUARN_UI_RECEIVER_TRAITS)
#undef QUARN_UI_RECEIVER_TRAITS

// The interface class of a kind (null outside 0-16).
ManagedClass* ReceiverClassOf(UIEventKind kind);
}  // namespace QuarnEngine::UI

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::UIEventKind);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::EventReceiver);
#define QUARN_UI_DECLARE_RECEIVER_TYPE(Kind, Name, Operation, Record) QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::UI::Name);
QUARN_UI_RECEIVERS(QUARN_UI_DECLARE_RECEIVER_TYPE)
#undef QUARN_UI_DECLARE_RECEIVER_TYPE

namespace QuarnEngine::UI
{
// Lists the kind's interface and the marker in a class's description.
template<UIEventKind K, class T>
void ImplementReceiver(mr::ClassBuilderOf<T>& builder, const typename ReceiverOf<K>::Table* table)
{
    builder.template Implements<typename ReceiverOf<K>::Interface>(table);
}
template<class T>
void ImplementReceiverMarker(mr::ClassBuilderOf<T>& builder)
{
    builder.template Implements<EventReceiver>();
}

void AddEventReceiverClasses(mr::AssemblyBuilder& assembly);
}
