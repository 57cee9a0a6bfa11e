// QuarnEngine.Analytics: scripts report their own usage events and purchases
// to the engine's analytics client.
//
// AnalyticsGateway is the static entry point: ReportCustomEvent(name,
// dictionary or null) and ReportTransaction, both through one shared
// QuarnAnalyticsHandler made on first use (which makes the engine's client
// and starts its scene-load reports). CustomEventData holds one native
// event record from its constructor to Dispose or its finalizer; afterwards
// every adder raises NullReferenceException "UserCustomEvent has already
// been destroyed". A handler holds one reference on the native client (none
// when the engine has no analytics manager: every send then answers
// NotInitialized).
//
// Dictionary values choose their adder by their exact runtime type: texts,
// characters, the integer kinds, booleans, singles and doubles; a single
// goes through its invariant text, so 0.1f arrives as the double 0.1, and a
// non-finite single or one of magnitude above 2^96 raises OverflowException.
// A null value is added as the text "null"; any other value type (an enum,
// a structure) as its ToString text; any other reference type raises
// ArgumentException naming the type. Adder results are ignored there, so a
// duplicate key is dropped.
//
// This runtime has no decimal type: ReportTransaction takes the amount as a
// double.
#pragma once

#include <cstdint>

#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreClasses.h"

namespace QuarnEngine
{
namespace Analytics
{
enum class AnalyticsResult : int32_t
{
    Ok = 0,
    NotInitialized = 1,
    AnalyticsDisabled = 2,
    TooManyItems = 3,
    SizeLimitReached = 4,
    TooManyRequests = 5,
    InvalidData = 6,
};

// String keys, object values (the core library's instance, keys by content).
typedef System::Collections::Generic::Dictionary<ManagedObject*, ManagedObject*> EventParameterDictionary;

struct CustomEventData : ManagedObject
{
    void* m_Ptr;

    void Construct(ManagedString* name);
    void Dispose();

    Bool AddString(ManagedString* key, ManagedString* value);
    Bool AddBool(ManagedString* key, Bool value);
    Bool AddChar(ManagedString* key, char16_t value);
    Bool AddByte(ManagedString* key, uint8_t value);
    Bool AddSByte(ManagedString* key, int8_t value);
    Bool AddInt16(ManagedString* key, int16_t value);
    Bool AddUInt16(ManagedString* key, uint16_t value);
    Bool AddInt32(ManagedString* key, int32_t value);
    Bool AddUInt32(ManagedString* key, uint32_t value);
    Bool AddInt64(ManagedString* key, int64_t value);
    Bool AddUInt64(ManagedString* key, uint64_t value);
    Bool AddDouble(ManagedString* key, double value);
    Bool AddSingle(ManagedString* key, float value);
    Bool AddDictionary(EventParameterDictionary* dictionary);

    void InternalCreate(ManagedString* name);
    void InternalDestroy();
};

struct QuarnAnalyticsHandler : ManagedObject
{
    void* m_Ptr;

    void Construct();
    void Dispose();
    // Null receipt data or signature are sent as empty texts.
    AnalyticsResult Transaction(ManagedString* productId, ManagedString* currency, ManagedString* receiptPurchaseData,
                                ManagedString* signature, Bool usingIAPService, double amount);
    AnalyticsResult SendCustomEventName(ManagedString* customEventName);
    AnalyticsResult SendCustomEvent(CustomEventData* eventData);

    void InternalCreate();
    void InternalDestroy();
    AnalyticsResult InternalTransaction(ManagedString* productId, double amount, ManagedString* currency,
                                        ManagedString* receiptPurchaseData, ManagedString* signature,
                                        Bool usingIAPService);
};

struct AnalyticsGateway : ManagedObject
{
    // The shared handler, made on first use and kept.
    static QuarnAnalyticsHandler* GetHandler();
    // A null or empty name raises ArgumentException.
    static AnalyticsResult ReportCustomEvent(ManagedString* customEventName, EventParameterDictionary* eventData);
    static AnalyticsResult ReportTransaction(ManagedString* productId, double amount, ManagedString* currency,
                                             ManagedString* receiptPurchaseData, ManagedString* signature,
                                             Bool usingIAPService);
};
}  // namespace Analytics
}  // namespace QuarnEngine

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Analytics::AnalyticsResult);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Analytics::CustomEventData);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Analytics::QuarnAnalyticsHandler);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Analytics::AnalyticsGateway);

namespace quarnapi
{
// The double a single arrives as: the value's invariant text read back.
// Raises OverflowException for a non-finite value or one above 2^96.
double AnalyticsSingleAsDouble(float value);
void AddAnalyticsClasses(mr::AssemblyBuilder& assembly);
}  // namespace quarnapi
