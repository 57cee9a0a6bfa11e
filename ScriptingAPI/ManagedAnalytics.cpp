/*
 * Bridges script-visible analytics calls to native engine entries and describes the classes
 * involved to the managed runtime. A report enters through the gateway, which fetches the shared
 * handler; a bare name goes straight to that handler, while a dictionary is first copied into a
 * CustomEventData and the record is sent. The thin methods look up an engine entry by its managed
 * signature text and pass the object itself as first argument. Construct has to run on a new
 * object before its other methods, because it asks the engine for the native part. Dispose and the
 * finalizer both release through InternalDestroy.
 */
#include "ScriptingAPI/ManagedAnalytics.h"

#include <cmath>
#include <charconv>
#include <string>

#include "Kits/BaseLib/ValueText.h"
#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/InternalCall.h"

using namespace QuarnEngine;
using namespace QuarnEngine::Analytics;
using quarnapi::InternalCall;

namespace
{
// The text a null dictionary value is reported as.
const char* const kNullValueText = "null";

// Shapes of the engine entries behind CustomEventData, with the object passed explicitly as the
// first argument. Each is paired below with a signature text, and the two must describe the same
// parameters. There is no shape for a single, because AddSingle converts and then uses the double
// entry.
typedef void EventCreateCall(CustomEventData* self, ManagedString* name);
typedef void EventDestroyCall(CustomEventData* self);
typedef Bool AddStringCall(CustomEventData* self, ManagedString* key, ManagedString* value);
typedef Bool AddBoolCall(CustomEventData* self, ManagedString* key, Bool value);
typedef Bool AddCharCall(CustomEventData* self, ManagedString* key, char16_t value);
typedef Bool AddByteCall(CustomEventData* self, ManagedString* key, uint8_t value);
typedef Bool AddSByteCall(CustomEventData* self, ManagedString* key, int8_t value);
typedef Bool AddInt16Call(CustomEventData* self, ManagedString* key, int16_t value);
typedef Bool AddUInt16Call(CustomEventData* self, ManagedString* key, uint16_t value);
typedef Bool AddInt32Call(CustomEventData* self, ManagedString* key, int32_t value);
typedef Bool AddUInt32Call(CustomEventData* self, ManagedString* key, uint32_t value);
typedef Bool AddInt64Call(CustomEventData* self, ManagedString* key, int64_t value);
typedef Bool AddUInt64Call(CustomEventData* self, ManagedString* key, uint64_t value);
typedef Bool AddDoubleCall(CustomEventData* self, ManagedString* key, double value);

typedef void HandlerCreateCall(QuarnAnalyticsHandler* self);
typedef void HandlerDestroyCall(QuarnAnalyticsHandler* self);
// The amount sits second here, whereas QuarnAnalyticsHandler::Transaction takes it last.
typedef AnalyticsResult TransactionCall(QuarnAnalyticsHandler* self, ManagedString* productId, double amount,
                                        ManagedString* currency, ManagedString* receiptPurchaseData,
                                        ManagedString* signature, Bool usingIAPService);
typedef AnalyticsResult SendNameCall(QuarnAnalyticsHandler* self, ManagedString* name);
typedef AnalyticsResult SendEventCall(QuarnAnalyticsHandler* self, CustomEventData* eventData);

// The finalizer's rule: the native release, then the base finalizer even
// when the release raised (raised again afterwards).
template<class T>
void FinalizeWith(ManagedObject* self)
{
    // Keeps the exception object past the catch block, so that the base finalizer can run before
    // it is raised again.
    ManagedObject* raised = nullptr;
    try
    {
        static_cast<T*>(self)->InternalDestroy();
    }
    catch (const mr::RaisedException& exception)
    {
        raised = exception.Exception();
    }
    // The base is named as ManagedObject outright, which fits because both types using this
    // template derive from it directly. A type with another class in between would have that
    // class's finalizer skipped. The base may have no finalizer, hence the second null test.
    if (ManagedClass* base = mr::ClassOf<ManagedObject>(); base != nullptr && base->finalizer != nullptr)
        base->finalizer(self);
    if (raised != nullptr)
        mr::Raise(raised);
}

// The interface table holds functions taking a plain ManagedObject, so these entries cast back to
// the concrete type before calling Dispose. Each table must be given only to its own type, since
// the cast is unchecked.
void EventDisposeEntry(ManagedObject* self) { static_cast<CustomEventData*>(self)->Dispose(); }
void HandlerDisposeEntry(ManagedObject* self) { static_cast<QuarnAnalyticsHandler*>(self)->Dispose(); }
const System::IDisposableVTable kEventDisposable = {&EventDisposeEntry};
const System::IDisposableVTable kHandlerDisposable = {&HandlerDisposeEntry};

// Replaces only a null reference; an existing text is returned as the same object, not copied.
ManagedString* EmptyIfNull(ManagedString* text) { return text != nullptr ? text : mr::StringFromUtf8(""); }

// The gateway's shared handler, a root of the collector.
ManagedObject*& SharedHandler()
{
    // The collector is given the address of this variable, not the object in it, so whatever is
    // stored later is covered too. Without the registration, the handler could be collected while
    // this pointer still referred to it.
    static ManagedObject* handler = nullptr;
    // A static initializer runs once, on the first call and before the reference is returned, so
    // the slot is registered before a caller can store anything in it.
    static const bool registered = (mr::RegisterStaticRoot(&handler), true);
    (void)registered;
    return handler;
}
}  // namespace

namespace quarnapi
{
// Going through text keeps the short decimal form a script writer sees. Widening 0.1f directly
// would give about 0.10000000149, while its text "0.1" reads back as the double nearest to 0.1.
double AnalyticsSingleAsDouble(float value)
{
    // 2^96, the decimal type's magnitude limit.
    constexpr double kDecimalLimit = 79228162514264337593543950336.0;
    // The finite test also catches NaN, which would pass the magnitude test because comparisons
    // with NaN are false. The limit itself is accepted: a single of exactly 2^96 goes on, while
    // the next larger single, 2^96 + 2^73, raises. The sign does not matter, as fabs is compared.
    if (!std::isfinite(value) || std::fabs(static_cast<double>(value)) > kDecimalLimit)
        mr::RaiseNamed("System", "OverflowException", "Value was either too large or too small for a Decimal.");
    const std::string text = mr::StringToUtf8(baselib::ToString(value));
    double result = 0.0;
    // from_chars does not depend on the locale, so a point is the decimal separator whatever the
    // user's settings are. It reads exponent forms as well as plain digits.
    std::from_chars(text.data(), text.data() + text.size(), result);
    return result;
}
}  // namespace quarnapi

// --- CustomEventData ---

void CustomEventData::Construct(ManagedString* name) { InternalCreate(name); }

// Nothing here turns the finalizer off, so InternalDestroy can run again for the same object when
// it is collected after Dispose.
void CustomEventData::Dispose() { InternalDestroy(); }

// Takes the event name because the native record is made with it; no method here changes the name
// afterwards.
void CustomEventData::InternalCreate(ManagedString* name)
{
    InternalCall<"QuarnEngine.Analytics.CustomEventData::InternalCreate(System.String)", EventCreateCall>()(this, name);
}

// Shared by Dispose and FinalizeWith. It may raise, which is why the finalizer wraps the call.
void CustomEventData::InternalDestroy()
{
    InternalCall<"QuarnEngine.Analytics.CustomEventData::InternalDestroy()", EventDestroyCall>()(this);
}

// Pattern for the adders that follow: the managed signature text picks the engine entry, the
// typedef fixes the C++ argument types, and the Bool result is handed back unchanged. Changing a
// parameter type means changing the text, the typedef and the declaration together.
Bool CustomEventData::AddString(ManagedString* key, ManagedString* value)
{
    return InternalCall<"QuarnEngine.Analytics.CustomEventData::AddString(System.String,System.String)",
                        AddStringCall>()(this, key, value);
}

Bool CustomEventData::AddBool(ManagedString* key, Bool value)
{
    return InternalCall<"QuarnEngine.Analytics.CustomEventData::AddBool(System.String,System.Boolean)",
                        AddBoolCall>()(this, key, value);
}

Bool CustomEventData::AddChar(ManagedString* key, char16_t value)
{
    return InternalCall<"QuarnEngine.Analytics.CustomEventData::AddChar(System.String,System.Char)",
                        AddCharCall>()(this, key, value);
}

Bool CustomEventData::AddByte(ManagedString* key, uint8_t value)
{
    return InternalCall<"QuarnEngine.Analytics.CustomEventData::AddByte(System.String,System.Byte)",
                        AddByteCall>()(this, key, value);
}

// The text uses managed type names, so System.SByte goes with int8_t and System.Byte with uint8_t.
// Mixing them up would change the meaning of a value such as -1, whose byte reads as 255 when
// unsigned.
Bool CustomEventData::AddSByte(ManagedString* key, int8_t value)
{
    return InternalCall<"QuarnEngine.Analytics.CustomEventData::AddSByte(System.String,System.SByte)",
                        AddSByteCall>()(this, key, value);
}

Bool CustomEventData::AddInt16(ManagedString* key, int16_t value)
{
    return InternalCall<"QuarnEngine.Analytics.CustomEventData::AddInt16(System.String,System.Int16)",
                        AddInt16Call>()(this, key, value);
}

Bool CustomEventData::AddUInt16(ManagedString* key, uint16_t value)
{
    return InternalCall<"QuarnEngine.Analytics.CustomEventData::AddUInt16(System.String,System.UInt16)",
                        AddUInt16Call>()(this, key, value);
}

Bool CustomEventData::AddInt32(ManagedString* key, int32_t value)
{
    return InternalCall<"QuarnEngine.Analytics.CustomEventData::AddInt32(System.String,System.Int32)",
                        AddInt32Call>()(this, key, value);
}

Bool CustomEventData::AddUInt32(ManagedString* key, uint32_t value)
{
    return InternalCall<"QuarnEngine.Analytics.CustomEventData::AddUInt32(System.String,System.UInt32)",
                        AddUInt32Call>()(this, key, value);
}

Bool CustomEventData::AddInt64(ManagedString* key, int64_t value)
{
    return InternalCall<"QuarnEngine.Analytics.CustomEventData::AddInt64(System.String,System.Int64)",
                        AddInt64Call>()(this, key, value);
}

Bool CustomEventData::AddUInt64(ManagedString* key, uint64_t value)
{
    return InternalCall<"QuarnEngine.Analytics.CustomEventData::AddUInt64(System.String,System.UInt64)",
                        AddUInt64Call>()(this, key, value);
}

Bool CustomEventData::AddDouble(ManagedString* key, double value)
{
    return InternalCall<"QuarnEngine.Analytics.CustomEventData::AddDouble(System.String,System.Double)",
                        AddDoubleCall>()(this, key, value);
}

// The only adder for a number that has no engine entry of its own. The conversion can raise, in
// which case nothing is added for this key.
Bool CustomEventData::AddSingle(ManagedString* key, float value)
{
    return AddDouble(key, quarnapi::AnalyticsSingleAsDouble(value));
}

// Copies a script dictionary into the native record, one typed adder call per used entry. A bad
// key or value raises part way through, and the entries added before it stay in the record.
Bool CustomEventData::AddDictionary(EventParameterDictionary* dictionary)
{
    if (dictionary == nullptr)
        mr::RaiseArgumentNull("eventData");
    // This is the number of slots to walk, not of live pairs: slots may be unused, for instance
    // after a removal, and are skipped in the loop. With 5 slots of which 2 are unused, the loop
    // runs 5 times and handles 3 pairs.
    const int32_t entries = dictionary->get_EntryCount();
    for (int32_t i = 0; i < entries; ++i)
    {
        if (!dictionary->IsEntryUsed(i))
            continue;
        // The dictionary is typed with object keys, so nothing in its type guarantees text. The
        // class is checked before the cast below, since static_cast would accept any object.
        ManagedObject* keyObject = dictionary->keys->Data()[i];
        if (keyObject == nullptr || keyObject->klass != mr::ClassOf<ManagedString>())
            mr::RaiseNamed("System", "ArgumentException", "Custom event parameter names must be strings.");
        ManagedString* key = static_cast<ManagedString*>(keyObject);
        ManagedObject* value = dictionary->values->Data()[i];
        // Has to come before value->klass is read, because a null value has no class to look at.
        if (value == nullptr)
        {
            AddString(key, mr::StringFromUtf8(kNullValueText));
            continue;
        }
        ManagedClass* type = value->klass;
        // Points at the payload inside the box. It may be read only in a branch that has matched
        // the class, as that match alone tells how many bytes there are and what they mean.
        void* unboxed = mr::ObjectUnbox(value);
        // Classes are compared exactly, with no numeric widening: a boxed uint8_t 200 goes to
        // AddByte, never to AddInt32, and a boxed character goes to AddChar although uint16_t has
        // the same size. An enum has a class of its own, so it misses the integer branches and
        // reaches the value-type branch, which must therefore stay after them.
        if (type == mr::ClassOf<ManagedString>())
            AddString(key, static_cast<ManagedString*>(value));
        else if (type == mr::ClassOf<char16_t>())
            AddChar(key, *static_cast<char16_t*>(unboxed));
        else if (type == mr::ClassOf<int8_t>())
            AddSByte(key, *static_cast<int8_t*>(unboxed));
        else if (type == mr::ClassOf<uint8_t>())
            AddByte(key, *static_cast<uint8_t*>(unboxed));
        else if (type == mr::ClassOf<int16_t>())
            AddInt16(key, *static_cast<int16_t*>(unboxed));
        else if (type == mr::ClassOf<uint16_t>())
            AddUInt16(key, *static_cast<uint16_t*>(unboxed));
        else if (type == mr::ClassOf<int32_t>())
            AddInt32(key, *static_cast<int32_t*>(unboxed));
        else if (type == mr::ClassOf<uint32_t>())
            AddUInt32(key, *static_cast<uint32_t*>(unboxed));
        else if (type == mr::ClassOf<int64_t>())
            AddInt64(key, *static_cast<int64_t*>(unboxed));
        else if (type == mr::ClassOf<uint64_t>())
            AddUInt64(key, *static_cast<uint64_t*>(unboxed));
        else if (type == mr::ClassOf<Bool>())
            AddBool(key, *static_cast<Bool*>(unboxed));
        else if (type == mr::ClassOf<float>())
            AddSingle(key, *static_cast<float*>(unboxed));
        else if (type == mr::ClassOf<double>())
            AddDouble(key, *static_cast<double*>(unboxed));
        else if (mr::ClassIsValueType(type))
            AddString(key, mr::ObjectToString(value));
        else
            mr::RaiseNamedFormat("System", "ArgumentException",
                                 "Invalid type: %s%s%s passed as a custom event value (key %s).",
                                 type->nameSpace != nullptr ? type->nameSpace : "",
                                 type->nameSpace != nullptr && type->nameSpace[0] != '\0' ? "." : "",
                                 type->name != nullptr ? type->name : "", mr::StringToUtf8(key).c_str());
    }
    // Reached whenever no entry raised, also for an empty dictionary. It does not tell whether the
    // individual adders accepted their values.
    return Bool::From(true);
}

// --- QuarnAnalyticsHandler ---

void QuarnAnalyticsHandler::Construct() { InternalCreate(); }

// Releases this handler's native part but leaves the gateway's shared slot as it is, so GetHandler
// goes on returning the same object.
void QuarnAnalyticsHandler::Dispose() { InternalDestroy(); }

void QuarnAnalyticsHandler::InternalCreate()
{
    InternalCall<"QuarnEngine.Analytics.QuarnAnalyticsHandler::InternalCreate()", HandlerCreateCall>()(this);
}

void QuarnAnalyticsHandler::InternalDestroy()
{
    InternalCall<"QuarnEngine.Analytics.QuarnAnalyticsHandler::InternalDestroy()", HandlerDestroyCall>()(this);
}

// Four of the parameters are texts of the same C++ type, so the compiler cannot notice two of them
// being swapped. Their order must follow the signature text: product, amount, currency, receipt,
// signature.
AnalyticsResult QuarnAnalyticsHandler::InternalTransaction(ManagedString* productId, double amount,
                                                           ManagedString* currency,
                                                           ManagedString* receiptPurchaseData,
                                                           ManagedString* signature, Bool usingIAPService)
{
    return InternalCall<"QuarnEngine.Analytics.QuarnAnalyticsHandler::InternalTransaction(System.String,System.Double,"
                        "System.String,System.String,System.String,System.Boolean)",
                        TransactionCall>()(this, productId, amount, currency, receiptPurchaseData, signature,
                                           usingIAPService);
}

// Moves the amount from last to second place for the engine entry. Only the receipt and the
// signature are protected against null; product and currency are passed on as they came.
AnalyticsResult QuarnAnalyticsHandler::Transaction(ManagedString* productId, ManagedString* currency,
                                                   ManagedString* receiptPurchaseData, ManagedString* signature,
                                                   Bool usingIAPService, double amount)
{
    return InternalTransaction(productId, amount, currency, EmptyIfNull(receiptPurchaseData), EmptyIfNull(signature),
                               usingIAPService);
}

// Sends an event that has no parameters, without making a CustomEventData first.
AnalyticsResult QuarnAnalyticsHandler::SendCustomEventName(ManagedString* customEventName)
{
    return InternalCall<"QuarnEngine.Analytics.QuarnAnalyticsHandler::SendCustomEventName(System.String)",
                        SendNameCall>()(this, customEventName);
}

AnalyticsResult QuarnAnalyticsHandler::SendCustomEvent(CustomEventData* eventData)
{
    return InternalCall<"QuarnEngine.Analytics.QuarnAnalyticsHandler::SendCustomEvent(QuarnEngine.Analytics."
                        "CustomEventData)",
                        SendEventCall>()(this, eventData);
}

// --- AnalyticsGateway ---

QuarnAnalyticsHandler* AnalyticsGateway::GetHandler()
{
    // A reference to the static slot itself, so the assignment below is what later calls see.
    ManagedObject*& shared = SharedHandler();
    if (shared == nullptr)
    {
        QuarnAnalyticsHandler* handler = mr::New<QuarnAnalyticsHandler>();
        handler->Construct();
        // Stored only after Construct has returned. If Construct raises, the slot stays null and
        // the next call starts again with a new handler instead of returning a half-made one.
        shared = handler;
    }
    return static_cast<QuarnAnalyticsHandler*>(shared);
}

AnalyticsResult AnalyticsGateway::ReportCustomEvent(ManagedString* customEventName,
                                                    EventParameterDictionary* eventData)
{
    // Checked before GetHandler, so a call with a bad name does not create the shared handler. The
    // null test comes first because length is read through the pointer.
    if (customEventName == nullptr || customEventName->length == 0)
        mr::RaiseNamed("System", "ArgumentException", "Cannot report a custom event without a name.");
    QuarnAnalyticsHandler* handler = GetHandler();
    if (handler == nullptr)
        return AnalyticsResult::NotInitialized;
    // Only null takes this shortcut. An empty dictionary goes on to build a record with no
    // parameters and sends that.
    if (eventData == nullptr)
        return handler->SendCustomEventName(customEventName);
    // This record is private to the call and is not disposed here, so its native part is released
    // by the finalizer.
    CustomEventData* data = mr::New<CustomEventData>();
    data->Construct(customEventName);
    // If this raises, SendCustomEvent is not reached and no partly filled event goes out.
    data->AddDictionary(eventData);
    return handler->SendCustomEvent(data);
}

// Keeps the script's argument order, with the amount second, and rearranges it for Transaction.
AnalyticsResult AnalyticsGateway::ReportTransaction(ManagedString* productId, double amount, ManagedString* currency,
                                                    ManagedString* receiptPurchaseData, ManagedString* signature,
                                                    Bool usingIAPService)
{
    QuarnAnalyticsHandler* handler = GetHandler();
    if (handler == nullptr)
        return AnalyticsResult::NotInitialized;
    return handler->Transaction(productId, currency, receiptPurchaseData, signature, usingIAPService, amount);
}

namespace quarnapi
{
// Every type added here has a QUARN_DEFINE_MANAGED_TYPE block below that describes its members; a
// new class needs both.
void AddAnalyticsClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<AnalyticsResult>();
    assembly.Add<CustomEventData>();
    assembly.Add<QuarnAnalyticsHandler>();
    assembly.Add<AnalyticsGateway>();
}
}  // namespace quarnapi

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Analytics::AnalyticsResult)
{
    builder.Name("QuarnEngine.Analytics", "AnalyticsResult").Attributes(kTypeAttrPublic);
    // Scripts see just the names listed here, while the numbers come from the enumerators. A
    // result added to the enum also needs a Value call.
    builder.Value("Ok", AnalyticsResult::Ok).Value("NotInitialized", AnalyticsResult::NotInitialized);
    builder.Value("AnalyticsDisabled", AnalyticsResult::AnalyticsDisabled);
    builder.Value("TooManyItems", AnalyticsResult::TooManyItems);
    builder.Value("SizeLimitReached", AnalyticsResult::SizeLimitReached);
    builder.Value("TooManyRequests", AnalyticsResult::TooManyRequests);
    builder.Value("InvalidData", AnalyticsResult::InvalidData);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Analytics::CustomEventData)
{
    typedef CustomEventData C;
    const uint32_t kPublic = kMethodAttrPublic;
    const uint32_t kInternal = kMethodAttrPrivate;
    // Sealed but not public, unlike AnalyticsGateway: this class and the handler serve the gateway
    // and are not marked as public types.
    builder.Name("QuarnEngine.Analytics", "CustomEventData").Attributes(kTypeAttrSealed);
    builder.Field("m_Ptr", &C::m_Ptr);
    builder.Finalizer(&FinalizeWith<C>);
    builder.Implements<System::IDisposable>(&kEventDisposable);
    builder.Method(".ctor", &C::Construct, kMethodAttrPublic | kMethodAttrSpecialName);
    builder.Method("Dispose", &C::Dispose, kPublic);
    builder.Method("AddSingle", &C::AddSingle, kPublic);
    builder.Method("AddDictionary", &C::AddDictionary, kPublic);
    // The marker goes on the methods whose body is a single engine call. Construct, Dispose,
    // AddSingle and AddDictionary run code of their own and are registered without it.
    builder.Method("InternalCreate", &C::InternalCreate, kInternal).Attribute<InternalCallMarkerAttribute>();
    builder.Method("InternalDestroy", &C::InternalDestroy, kInternal).Attribute<InternalCallMarkerAttribute>();
    builder.Method("AddString", &C::AddString, kPublic).Attribute<InternalCallMarkerAttribute>();
    builder.Method("AddBool", &C::AddBool, kPublic).Attribute<InternalCallMarkerAttribute>();
    builder.Method("AddChar", &C::AddChar, kPublic).Attribute<InternalCallMarkerAttribute>();
    builder.Method("AddByte", &C::AddByte, kPublic).Attribute<InternalCallMarkerAttribute>();
    builder.Method("AddSByte", &C::AddSByte, kPublic).Attribute<InternalCallMarkerAttribute>();
    builder.Method("AddInt16", &C::AddInt16, kPublic).Attribute<InternalCallMarkerAttribute>();
    builder.Method("AddUInt16", &C::AddUInt16, kPublic).Attribute<InternalCallMarkerAttribute>();
    builder.Method("AddInt32", &C::AddInt32, kPublic).Attribute<InternalCallMarkerAttribute>();
    builder.Method("AddUInt32", &C::AddUInt32, kPublic).Attribute<InternalCallMarkerAttribute>();
    builder.Method("AddInt64", &C::AddInt64, kPublic).Attribute<InternalCallMarkerAttribute>();
    builder.Method("AddUInt64", &C::AddUInt64, kPublic).Attribute<InternalCallMarkerAttribute>();
    builder.Method("AddDouble", &C::AddDouble, kPublic).Attribute<InternalCallMarkerAttribute>();
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Analytics::QuarnAnalyticsHandler)
{
    typedef QuarnAnalyticsHandler H;
    const uint32_t kPublic = kMethodAttrPublic;
    const uint32_t kInternal = kMethodAttrPrivate;
    builder.Name("QuarnEngine.Analytics", "QuarnAnalyticsHandler").Attributes(kTypeAttrSealed);
    builder.Field("m_Ptr", &H::m_Ptr);
    // Uses the same finalizer template as CustomEventData, instantiated for this type so that its
    // own InternalDestroy is called.
    builder.Finalizer(&FinalizeWith<H>);
    builder.Implements<System::IDisposable>(&kHandlerDisposable);
    builder.Method(".ctor", &H::Construct, kMethodAttrPublic | kMethodAttrSpecialName);
    builder.Method("Dispose", &H::Dispose, kPublic);
    builder.Method("Transaction", &H::Transaction, kPublic);
    builder.Method("InternalCreate", &H::InternalCreate, kInternal).Attribute<InternalCallMarkerAttribute>();
    builder.Method("InternalDestroy", &H::InternalDestroy, kInternal).Attribute<InternalCallMarkerAttribute>();
    builder.Method("InternalTransaction", &H::InternalTransaction, kInternal).Attribute<InternalCallMarkerAttribute>();
    builder.Method("SendCustomEventName", &H::SendCustomEventName, kPublic).Attribute<InternalCallMarkerAttribute>();
    builder.Method("SendCustomEvent", &H::SendCustomEvent, kPublic).Attribute<InternalCallMarkerAttribute>();
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Analytics::AnalyticsGateway)
{
    // The methods registered below are static in C++, so they need no gateway object and no
    // finalizer or constructor is described.
    builder.Name("QuarnEngine.Analytics", "AnalyticsGateway").Attributes(kTypeAttrPublic | kTypeAttrSealed);
    builder.Method("GetHandler", &AnalyticsGateway::GetHandler, kMethodAttrPublic);
    builder.Method("ReportCustomEvent", &AnalyticsGateway::ReportCustomEvent, kMethodAttrPublic);
    builder.Method("ReportTransaction", &AnalyticsGateway::ReportTransaction, kMethodAttrPublic);
}
