/*
 * Implements the script-side Event as a thin object over a native record: single fields are read
 * and written through internal calls bound by name, while hashing, comparison and text are worked
 * out here from those reads. Construction leads to Init and finalization to Cleanup. Two statics
 * are shared by all events: a master event, created on first use, and the current event, which
 * Internal_MakeMasterEventCurrent points at the master before passing its native pointer on. The
 * last part describes the types to the managed runtime.
 */
#include "ScriptingAPI/ManagedEvent.h"

#include <cstdio>
#include <string>

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/InternalCall.h"

using namespace QuarnEngine;

namespace
{
// Signatures of the native functions behind the internal calls. Instance calls take the event
// first, while Internal_SetNativeEvent and PopEvent are static and take just their own argument.
// Native functions are registered as untyped pointers, so the compiler cannot notice a signature
// here that differs from the real one.
typedef void EventInitCall(Event* self, int32_t displayIndex);
typedef void EventSelfCall(Event* self);
typedef EventType EventTypeCall(Event* self);
typedef int32_t EventIntCall(Event* self);
typedef char16_t EventCharCall(Event* self);
typedef ManagedString* EventStringCall(Event* self);
typedef void EventSetIntCall(Event* self, int32_t value);
typedef void EventSetNativeCall(void* record);
typedef void EventMouseCall(Event* self, Vector2& out);
typedef Bool EventPopCall(Event* outEvent);

const uint32_t kEventAccessor = kMethodAttrPublic | kMethodAttrSpecialName;
const uint32_t kEventValueType = kTypeAttrPublic | kTypeAttrSealed | kTypeAttrSerializable;
const int32_t kIgnoredModifierBit = 32;

EventStatics& EventStaticsOf()
{
    return mr::StaticsOf<Event, EventStatics>();
}

// The position in the table is the numeric value of the type, so the names must stay in the enum's
// order. With 17 names, 0 gives "MouseDown", 16 gives "ContextClick", and 17 or a negative value
// gives "Unknown".
const char* TypeName(EventType type)
{
    static const char* const kNames[] = {"MouseDown",   "MouseUp",       "MouseMove",      "MouseDrag",      "KeyDown",
                                         "KeyUp",       "ScrollWheel",   "Repaint",        "Layout",         "DragUpdated",
                                         "DragPerform", "Ignore",        "Used",           "ValidateCommand", "ExecuteCommand",
                                         "DragExited",  "ContextClick"};
    const int32_t index = static_cast<int32_t>(type);
    return index >= 0 && index < static_cast<int32_t>(sizeof(kNames) / sizeof(kNames[0])) ? kNames[index] : "Unknown";
}

void EventConstructor(ManagedObject* self)
{
    static_cast<Event*>(self)->Construct();
}

void EventFinalize(ManagedObject* self)
{
    // Holds back a managed exception from Cleanup until the base finalizer has run, then raises it
    // again, so a failed cleanup neither skips the base nor goes unnoticed.
    ManagedObject* raised = nullptr;
    try
    {
        static_cast<Event*>(self)->Cleanup();
    }
    catch (const mr::RaisedException& exception)
    {
        raised = exception.Exception();
    }
    if (ManagedClass* base = mr::ClassOf<ManagedObject>(); base != nullptr && base->finalizer != nullptr)
        base->finalizer(self);
    if (raised != nullptr)
        mr::Raise(raised);
}

// This and the next two functions give Event's methods the plain signatures the object table asks
// for. The cast of self is unchecked and relies on the table being attached to Event alone.
Bool EventEqualsEntry(ManagedObject* self, ManagedObject* other)
{
    return static_cast<Event*>(self)->Equals(other);
}
int32_t EventHashEntry(ManagedObject* self)
{
    return static_cast<Event*>(self)->GetHashCode();
}
ManagedString* EventToStringEntry(ManagedObject* self)
{
    return static_cast<Event*>(self)->ToString();
}

const mr::ObjectVTable kEventTable = {&EventEqualsEntry, &EventHashEntry, &EventToStringEntry};
}  // namespace

// --- Construction and the current event ---

void Event::Construct()
{
    // The parameterless constructor means display 0.
    Init(0);
}

void Event::Construct(int32_t displayIndex)
{
    Init(displayIndex);
}

Event* Event::get_current()
{
    return EventStaticsOf().s_Current;
}

// Makes the shared master event current for the given display. The object is reused from call to
// call, so a script that keeps a reference to the current event sees it change with the next one.
void Event::Internal_MakeMasterEventCurrent(int32_t displayIndex)
{
    EventStatics& statics = EventStaticsOf();
    if (statics.s_MasterEvent == nullptr)
    {
        Event* master = mr::New<Event>();
        master->Construct(displayIndex);
        // Stored only after construction has succeeded; if Construct raises, the static stays null
        // and the next call tries again.
        statics.s_MasterEvent = master;
    }
    // Needed for the reused master, whose constructor saw only the display index of the first
    // call.
    statics.s_MasterEvent->set_displayIndex(displayIndex);
    statics.s_Current = statics.s_MasterEvent;
    Internal_SetNativeEvent(statics.s_MasterEvent->m_Ptr);
}

// --- Fields ---

EventType Event::get_rawType()
{
    return quarnapi::InternalCall<"QuarnEngine.Event::get_rawType()", EventTypeCall>()(this);
}

EventType Event::get_type()
{
    return quarnapi::InternalCall<"QuarnEngine.Event::get_type()", EventTypeCall>()(this);
}

Vector2 Event::get_mousePosition()
{
    // The native getter writes its result through a reference, so the helper supplies the storage
    // and returns the value.
    return quarnapi::GetThroughAddress(this, &Event::Internal_GetMousePosition);
}

EventModifiers Event::get_modifiers()
{
    // The call is declared as returning a plain 32-bit integer, and the enum type is put on only
    // here; get_keyCode does the same.
    return static_cast<EventModifiers>(quarnapi::InternalCall<"QuarnEngine.Event::get_modifiers()", EventIntCall>()(this));
}

char16_t Event::get_character()
{
    return quarnapi::InternalCall<"QuarnEngine.Event::get_character()", EventCharCall>()(this);
}

KeyCode Event::get_keyCode()
{
    return static_cast<KeyCode>(quarnapi::InternalCall<"QuarnEngine.Event::get_keyCode()", EventIntCall>()(this));
}

ManagedString* Event::get_commandName()
{
    return quarnapi::InternalCall<"QuarnEngine.Event::get_commandName()", EventStringCall>()(this);
}

void Event::set_displayIndex(int32_t value)
{
    quarnapi::InternalCall<"QuarnEngine.Event::set_displayIndex(System.Int32)", EventSetIntCall>()(this, value);
}

Bool Event::get_isKey()
{
    const EventType type = get_type();
    return Bool::From(type == EventType::KeyDown || type == EventType::KeyUp);
}

Bool Event::get_isMouse()
{
    // Relies on the mouse types being numbered below KeyDown: 0 to 3 in the name table, MouseDown
    // to MouseDrag. ScrollWheel (6) and ContextClick (16) lie above it and so do not count as
    // mouse events.
    return Bool::From(static_cast<int32_t>(get_type()) < static_cast<int32_t>(EventType::KeyDown));
}

Bool Event::PopEvent(Event* outEvent)
{
    return quarnapi::InternalCall<"QuarnEngine.Event::PopEvent(QuarnEngine.Event)", EventPopCall>()(outEvent);
}

// --- Identity ---

int32_t Event::GetHashCode()
{
    // Events that are neither key nor mouse keep this seed, so their hashes differ only through
    // the modifiers.
    int32_t hash = 1;
    if (get_isKey().IsTrue())
        hash = static_cast<int32_t>(get_keyCode());
    if (get_isMouse().IsTrue())
        hash = get_mousePosition().GetHashCode();
    // The multiplication is unsigned so that a large hash wraps round, where signed overflow would
    // be undefined. Key code 97 with modifiers 2 gives 97 * 37 = 3589, and 3589 | 2 = 3591.
    return static_cast<int32_t>(static_cast<uint32_t>(hash) * 37u) | static_cast<int32_t>(get_modifiers());
}

// Compares by content, cheapest checks first: identity, class, type and modifiers, then the key
// code or the mouse position. Events of other kinds are equal only to themselves, because they
// reach the final false even when type and modifiers agree.
Bool Event::Equals(ManagedObject* other)
{
    if (other == nullptr)
        return Bool::From(false);
    if (other == this)
        return Bool::From(true);
    // The classes must match before the cast below, since other may be any managed object.
    if (other->klass != klass)
        return Bool::From(false);
    Event* that = static_cast<Event*>(other);
    if (get_type() != that->get_type())
        return Bool::From(false);
    // The ignored bit is cleared on both sides, so modifiers 34 and 2 compare as the same.
    const int32_t mine = static_cast<int32_t>(get_modifiers()) & ~kIgnoredModifierBit;
    const int32_t theirs = static_cast<int32_t>(that->get_modifiers()) & ~kIgnoredModifierBit;
    if (mine != theirs)
        return Bool::From(false);
    // The types are already known to be equal, so asking this event alone settles the kind for
    // both.
    if (get_isKey().IsTrue())
        return Bool::From(get_keyCode() == that->get_keyCode());
    if (get_isMouse().IsTrue())
    {
        const Vector2 a = get_mousePosition();
        const Vector2 b = that->get_mousePosition();
        // An exact comparison without tolerance: the slightest difference in position makes the
        // events unequal.
        return Bool::From(a.x == b.x && a.y == b.y);
    }
    return Bool::From(false);
}

// Chooses the layout by kind: keys show their code, mouse events their position, the two command
// types their quoted name, and the rest only the type. Modifiers appear just for keys and mouse
// events.
ManagedString* Event::ToString()
{
    const EventType type = get_type();
    const int32_t modifiers = static_cast<int32_t>(get_modifiers());
    // snprintf never writes past this buffer; text longer than 511 bytes, possible with a long
    // command name, is cut off.
    char text[512];
    if (get_isKey().IsTrue())
    {
        const char16_t character = get_character();
        // A key event with character 0 leaves out the character part instead of printing a zero.
        if (character != 0)
            std::snprintf(text, sizeof(text), "Event:%s   Character:%d   Modifiers:%d   KeyCode:%d", TypeName(type),
                          static_cast<int32_t>(character), modifiers, static_cast<int32_t>(get_keyCode()));
        else
            std::snprintf(text, sizeof(text), "Event:%s   Modifiers:%d   KeyCode:%d", TypeName(type), modifiers,
                          static_cast<int32_t>(get_keyCode()));
    }
    else if (get_isMouse().IsTrue())
    {
        const Vector2 position = get_mousePosition();
        // One decimal place is kept, so (12.34, 5) prints as (12.3, 5.0); events that print alike
        // may still be unequal.
        std::snprintf(text, sizeof(text), "Event:%s   Position:(%.1f, %.1f)   Modifiers:%d", TypeName(type), position.x,
                      position.y, modifiers);
    }
    else if (type == EventType::ValidateCommand || type == EventType::ExecuteCommand)
    {
        // Kept in a named string so that the buffer behind c_str() lives until the formatting is
        // done.
        const std::string name = mr::StringToUtf8(get_commandName());
        std::snprintf(text, sizeof(text), "Event:%s  \"%s\"", TypeName(type), name.c_str());
    }
    else
        std::snprintf(text, sizeof(text), "Event:%s", TypeName(type));
    return mr::StringFromUtf8(text);
}

// --- Internal-call wrappers ---

void Event::Init(int32_t displayIndex)
{
    quarnapi::InternalCall<"QuarnEngine.Event::Init(System.Int32)", EventInitCall>()(this, displayIndex);
}

void Event::Cleanup()
{
    quarnapi::InternalCall<"QuarnEngine.Event::Cleanup()", EventSelfCall>()(this);
}

void Event::Internal_SetNativeEvent(void* record)
{
    quarnapi::InternalCall<"QuarnEngine.Event::Internal_SetNativeEvent(System.IntPtr)", EventSetNativeCall>()(record);
}

void Event::Internal_GetMousePosition(Vector2& out)
{
    quarnapi::InternalCall<"QuarnEngine.Event::Internal_GetMousePosition(QuarnEngine.Vector2&)", EventMouseCall>()(this, out);
}

// --- Metadata ---

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::EventType)
{
    builder.Name("QuarnEngine", "EventType").Attributes(kEventValueType);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::EventModifiers)
{
    builder.Name("QuarnEngine", "EventModifiers").Attributes(kEventValueType);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Event)
{
    typedef Event E;
    typedef EventStatics S;
    builder.Name("QuarnEngine", "Event").Attributes(kTypeAttrPublic | kTypeAttrSealed | kTypeAttrSequentialLayout);
    // Installs the three overrides; the Virtual entries below tie the method names to the same
    // table slots, so calls by name and through the table end in the same functions.
    builder.VTable(&kEventTable);
    builder.Field("m_Ptr", &E::m_Ptr);
    builder.Statics<S>();
    builder.StaticField("s_Current", &S::s_Current);
    builder.StaticField("s_MasterEvent", &S::s_MasterEvent);
    builder.Constructor(&EventConstructor).Finalizer(&EventFinalize);
    // Construct is overloaded, and the cast picks the version that takes a display index; the
    // parameterless one is registered through Constructor above.
    builder.Method(".ctor", static_cast<void (E::*)(int32_t)>(&E::Construct), kMethodAttrPublic | kMethodAttrSpecialName);
    builder.Virtual("Equals", &mr::ObjectVTable::Equals);
    builder.Virtual("GetHashCode", &mr::ObjectVTable::GetHashCode);
    builder.Virtual("ToString", &mr::ObjectVTable::ToString);
    builder.Method("get_current", &E::get_current, kEventAccessor);
    builder.Method("Internal_MakeMasterEventCurrent", &E::Internal_MakeMasterEventCurrent, kMethodAttrPrivate);
    builder.Method("get_mousePosition", &E::get_mousePosition, kEventAccessor);
    builder.Method("get_isKey", &E::get_isKey, kEventAccessor);
    builder.Method("get_isMouse", &E::get_isMouse, kEventAccessor);
    // From here on the methods are direct internal calls. Those registered with plain Method above
    // have a body of their own here, even where it ends in an internal call, as get_mousePosition
    // does.
    QUARN_INTERNAL_CALL_METHOD("Init", &E::Init, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("Cleanup", &E::Cleanup, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("get_rawType", &E::get_rawType, kEventAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_type", &E::get_type, kEventAccessor);
    QUARN_INTERNAL_CALL_METHOD("Internal_GetMousePosition", &E::Internal_GetMousePosition, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("get_modifiers", &E::get_modifiers, kEventAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_character", &E::get_character, kEventAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_commandName", &E::get_commandName, kEventAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_keyCode", &E::get_keyCode, kEventAccessor);
    QUARN_INTERNAL_CALL_METHOD("Internal_SetNativeEvent", &E::Internal_SetNativeEvent, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("set_displayIndex", &E::set_displayIndex, kEventAccessor);
    QUARN_INTERNAL_CALL_METHOD("PopEvent", &E::PopEvent, kMethodAttrPublic);
}

namespace quarnapi
{
// The two enums go in together with Event because its accessors return them. KeyCode and Vector2,
// which its accessors also return, are not added here.
void AddEventClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<EventType>();
    assembly.Add<EventModifiers>();
    assembly.Add<Event>();
}
}
