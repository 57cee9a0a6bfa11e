/*
 * Connects script-side analytics objects to their native counterparts through the native pointer
 * each managed object carries. An event object owns its UserCustomEvent outright, so create and
 * destroy use new and delete; a handler shares the manager's client, so they use AddRef and
 * Release. The adders convert managed arguments and fill the event's record, which a handler then
 * passes to the client by reference. Destroying clears the pointer, and later calls recognise a
 * dead object by that null.
 */
#include "Runtime/ScriptingAPI/AnalyticsBindings.h"

#include <string>

#include "Runtime/Network/Connect/QuarnAnalytics.h"
#include "Runtime/ScriptingAPI/BindingSupport.h"

namespace
{
// Both a null object and one whose record is gone raise, so the adders can use the reference
// without a test.
UserCustomEvent& RequireEvent(ManagedObject* self)
{
    void* record = ManagedObjectGetNative(ThrowIfNullPointer(self));
    if (record == nullptr)
        RaiseNullReferenceException("UserCustomEvent has already been destroyed");
    return *static_cast<UserCustomEvent*>(record);
}

// Raises for a null object, but returns null when the handler holds no client. Callers must test
// for that and answer kAnalyticsResultNotInitialized.
QuarnAnalytics* ClientOf(ManagedObject* self)
{
    return static_cast<QuarnAnalytics*>(ManagedObjectGetNative(ThrowIfNullPointer(self)));
}

Bool Answer(bool added) { return Bool::From(added); }
}  // namespace

void AnalyticsEventInternalCreate(ManagedObject* self, ManagedString* name)
{
    ThrowIfNullPointer(self);
    UserCustomEvent* record = new UserCustomEvent(StringArgument(name));
    // A second create on the same object replaces its record; without this delete the earlier one
    // would leak.
    if (void* previous = ManagedObjectGetNative(self))
        delete static_cast<UserCustomEvent*>(previous);
    ManagedObjectSetNative(self, record);
}

void AnalyticsEventInternalDestroy(ManagedObject* self)
{
    if (self == nullptr)
        return;
    UserCustomEvent* record = static_cast<UserCustomEvent*>(ManagedObjectGetNative(self));
    if (record == nullptr)
        return;
    // Clearing the pointer makes a second destroy do nothing and lets the adders and sends detect
    // the destroyed event.
    ManagedObjectSetNative(self, nullptr);
    delete record;
}

Bool AnalyticsEventAddString(ManagedObject* self, ManagedString* key, ManagedString* value)
{
    UserCustomEvent& event = RequireEvent(self);
    // The temporary string made from the key lives until the end of this full expression, so the
    // pointer passed is valid during the call only.
    return Answer(event.AddParamString(StringArgument(key).c_str(), StringArgument(value)));
}

Bool AnalyticsEventAddBool(ManagedObject* self, ManagedString* key, Bool value)
{
    UserCustomEvent& event = RequireEvent(self);
    return Answer(event.AddParamBool(StringArgument(key).c_str(), BoolArgument(value)));
}

Bool AnalyticsEventAddChar(ManagedObject* self, ManagedString* key, char16_t value)
{
    UserCustomEvent& event = RequireEvent(self);
    // A char is recorded as the number of its UTF-16 code unit, so 'A' arrives as 65 and not as
    // text.
    return Answer(event.AddParamInt(StringArgument(key).c_str(), static_cast<int32_t>(value)));
}

Bool AnalyticsEventAddByte(ManagedObject* self, ManagedString* key, uint8_t value)
{
    UserCustomEvent& event = RequireEvent(self);
    // The 8-bit and 16-bit types, signed or not, all fit in int32_t and share AddParamInt: byte
    // 200 stays 200.
    return Answer(event.AddParamInt(StringArgument(key).c_str(), value));
}

Bool AnalyticsEventAddSByte(ManagedObject* self, ManagedString* key, int8_t value)
{
    UserCustomEvent& event = RequireEvent(self);
    return Answer(event.AddParamInt(StringArgument(key).c_str(), value));
}

Bool AnalyticsEventAddInt16(ManagedObject* self, ManagedString* key, int16_t value)
{
    UserCustomEvent& event = RequireEvent(self);
    return Answer(event.AddParamInt(StringArgument(key).c_str(), value));
}

Bool AnalyticsEventAddUInt16(ManagedObject* self, ManagedString* key, uint16_t value)
{
    UserCustomEvent& event = RequireEvent(self);
    return Answer(event.AddParamInt(StringArgument(key).c_str(), value));
}

Bool AnalyticsEventAddInt32(ManagedObject* self, ManagedString* key, int32_t value)
{
    UserCustomEvent& event = RequireEvent(self);
    return Answer(event.AddParamInt(StringArgument(key).c_str(), value));
}

Bool AnalyticsEventAddUInt32(ManagedObject* self, ManagedString* key, uint32_t value)
{
    UserCustomEvent& event = RequireEvent(self);
    // Needs the unsigned adder: 4000000000 does not fit in int32_t and would turn into -294967296.
    return Answer(event.AddParamUInt(StringArgument(key).c_str(), value));
}

Bool AnalyticsEventAddInt64(ManagedObject* self, ManagedString* key, int64_t value)
{
    UserCustomEvent& event = RequireEvent(self);
    return Answer(event.AddParamInt64(StringArgument(key).c_str(), value));
}

Bool AnalyticsEventAddUInt64(ManagedObject* self, ManagedString* key, uint64_t value)
{
    UserCustomEvent& event = RequireEvent(self);
    // Values from 2^63 upward do not fit in int64_t; through the signed adder 18446744073709551615
    // would become -1.
    return Answer(event.AddParamUInt64(StringArgument(key).c_str(), value));
}

Bool AnalyticsEventAddDouble(ManagedObject* self, ManagedString* key, double value)
{
    UserCustomEvent& event = RequireEvent(self);
    return Answer(event.AddParamDouble(StringArgument(key).c_str(), value));
}

void AnalyticsHandlerInternalCreate(ManagedObject* self)
{
    ThrowIfNullPointer(self);
    QuarnAnalyticsManager* manager = GetQuarnAnalyticsManagerPtr();
    if (manager == nullptr)
        return;
    QuarnAnalytics* client = manager->GetAnalytics();
    if (client == nullptr)
        return;
    // The new reference is taken before the previous one is released. If the handler already holds
    // this same client, the other order could drop its last reference in between.
    client->AddRef();
    if (void* previous = ManagedObjectGetNative(self))
        static_cast<QuarnAnalytics*>(previous)->Release();
    ManagedObjectSetNative(self, client);
}

void AnalyticsHandlerInternalDestroy(ManagedObject* self)
{
    if (self == nullptr)
        return;
    QuarnAnalytics* client = static_cast<QuarnAnalytics*>(ManagedObjectGetNative(self));
    if (client == nullptr)
        return;
    // Cleared so that a second destroy releases nothing and later sends answer
    // kAnalyticsResultNotInitialized.
    ManagedObjectSetNative(self, nullptr);
    client->Release();
}

int32_t AnalyticsHandlerInternalTransaction(ManagedObject* self, ManagedString* productId, double amount,
                                            ManagedString* currency, ManagedString* receiptPurchaseData,
                                            ManagedString* signature, Bool usingIAPService)
{
    if (productId == nullptr)
        RaiseNullReferenceException("productId is null");
    if (currency == nullptr)
        RaiseNullReferenceException("currency is null");
    QuarnAnalytics* client = ClientOf(self);
    if (client == nullptr)
        return kAnalyticsResultNotInitialized;
    // The receipt and signature get no null check here, unlike the product and currency. The
    // amount moves from second place to last.
    return client->Transaction(StringArgument(productId), StringArgument(currency), StringArgument(receiptPurchaseData),
                               StringArgument(signature), BoolArgument(usingIAPService), amount);
}

int32_t AnalyticsHandlerSendCustomEventName(ManagedObject* self, ManagedString* customEventName)
{
    if (customEventName == nullptr)
        RaiseNullReferenceException("customEventName is null");
    QuarnAnalytics* client = ClientOf(self);
    if (client == nullptr)
        return kAnalyticsResultNotInitialized;
    return client->SendCustomEventName(StringArgument(customEventName));
}

int32_t AnalyticsHandlerSendCustomEvent(ManagedObject* self, ManagedObject* eventData)
{
    // A null event and a destroyed one both end up as a null record and raise the same message.
    void* record = eventData != nullptr ? ManagedObjectGetNative(eventData) : nullptr;
    if (record == nullptr)
        RaiseNullReferenceException("UserCustomEvent is null");
    QuarnAnalytics* client = ClientOf(self);
    if (client == nullptr)
        return kAnalyticsResultNotInitialized;
    // The record is only lent to the client; eventData still owns it and frees it on destroy.
    return client->SendCustomEvent(*static_cast<UserCustomEvent*>(record));
}
