// The native bodies of QuarnEngine.Analytics.CustomEventData's and
// QuarnEngine.Analytics.QuarnAnalyticsHandler's internal calls. A
// CustomEventData owns one UserCustomEvent in its first field; a handler
// holds one reference on the analytics manager's client there (null when the
// player has no analytics manager).
//
// The adders raise NullReferenceException "UserCustomEvent has already been
// destroyed" on a container without its record and answer whether the key
// was added (a duplicate answers false, its bytes still counted). The sends
// raise "customEventName is null", "UserCustomEvent is null", "productId is
// null" and "currency is null" before the handler is looked at, then answer
// 1 without a client, else the client's result. AddUInt64 records the value
// as unsigned.
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/ManagedTypes.h"

void AnalyticsEventInternalCreate(ManagedObject* self, ManagedString* name);
void AnalyticsEventInternalDestroy(ManagedObject* self);
Bool AnalyticsEventAddString(ManagedObject* self, ManagedString* key, ManagedString* value);
Bool AnalyticsEventAddBool(ManagedObject* self, ManagedString* key, Bool value);
Bool AnalyticsEventAddChar(ManagedObject* self, ManagedString* key, char16_t value);
Bool AnalyticsEventAddByte(ManagedObject* self, ManagedString* key, uint8_t value);
Bool AnalyticsEventAddSByte(ManagedObject* self, ManagedString* key, int8_t value);
Bool AnalyticsEventAddInt16(ManagedObject* self, ManagedString* key, int16_t value);
Bool AnalyticsEventAddUInt16(ManagedObject* self, ManagedString* key, uint16_t value);
Bool AnalyticsEventAddInt32(ManagedObject* self, ManagedString* key, int32_t value);
Bool AnalyticsEventAddUInt32(ManagedObject* self, ManagedString* key, uint32_t value);
Bool AnalyticsEventAddInt64(ManagedObject* self, ManagedString* key, int64_t value);
Bool AnalyticsEventAddUInt64(ManagedObject* self, ManagedString* key, uint64_t value);
Bool AnalyticsEventAddDouble(ManagedObject* self, ManagedString* key, double value);

void AnalyticsHandlerInternalCreate(ManagedObject* self);
void AnalyticsHandlerInternalDestroy(ManagedObject* self);
int32_t AnalyticsHandlerInternalTransaction(ManagedObject* self, ManagedString* productId, double amount,
                                            ManagedString* currency, ManagedString* receiptPurchaseData,
                                            ManagedString* signature, Bool usingIAPService);
int32_t AnalyticsHandlerSendCustomEventName(ManagedObject* self, ManagedString* customEventName);
int32_t AnalyticsHandlerSendCustomEvent(ManagedObject* self, ManagedObject* eventData);
