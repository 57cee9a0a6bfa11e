#include "ScriptingAPI/ManagedIOS.h"

#include <ctime>

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/InternalCall.h"

namespace ios = QuarnEngine::iOS;
using quarnapi::InternalCall;

namespace
{
struct BannerStatics
{
    ios::ADEventHandler* onBannerWasClicked;
    ios::ADEventHandler* onBannerWasLoaded;
    ios::ADEventHandler* onBannerFailedToLoad;
};
struct InterstitialStatics
{
    ios::ADEventHandler* onInterstitialWasLoaded;
    ios::ADEventHandler* onInterstitialWasViewed;
};
struct LocalNotificationStatics
{
    int64_t m_NSReferenceDateTicks;
};

BannerStatics& BannerEvents() { return mr::StaticsOf<ios::ADBannerView, BannerStatics>(); }
InterstitialStatics& InterstitialEvents() { return mr::StaticsOf<ios::ADInterstitialAd, InterstitialStatics>(); }

void Subscribe(ios::ADEventHandler*& slot, ios::ADEventHandler* handler) { slot = mr::Combine(slot, handler); }
void Unsubscribe(ios::ADEventHandler*& slot, ios::ADEventHandler* handler) { slot = mr::Remove(slot, handler); }
void Raise(ios::ADEventHandler* handler)
{
    if (handler != nullptr)
        handler->Invoke();
}

// --- The ad finalisers: the shell's object goes, then the base's finaliser,
// even when the release raised (raised again afterwards).
typedef void DestroyAdCall(void*);

template<class F>
void FinalizeThenBase(ManagedObject* self, F release)
{
    ManagedObject* raised = nullptr;
    try
    {
        release();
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

void NativeDestroyBanner(void* banner)
{
    InternalCall<"QuarnEngine.iOS.ADBannerView::Native_DestroyBanner(System.IntPtr)", DestroyAdCall>()(banner);
}
void NativeDestroyInterstitial(void* interstitial)
{
    InternalCall<"QuarnEngine.iOS.ADInterstitialAd::Native_DestroyInterstitial(System.IntPtr)", DestroyAdCall>()(interstitial);
}

void BannerFinalize(ManagedObject* self)
{
    FinalizeThenBase(self, [&] { NativeDestroyBanner(static_cast<ios::ADBannerView*>(self)->_bannerView); });
}
void InterstitialFinalize(ManagedObject* self)
{
    FinalizeThenBase(self, [&] { NativeDestroyInterstitial(static_cast<ios::ADInterstitialAd*>(self)->interstitialView); });
}

// --- LocalNotification's internal calls ---
using Local = ios::LocalNotification;
typedef void LocalCall(Local*);
typedef double LocalDoubleGet(Local*);
typedef void LocalDoubleSet(Local*, double);
typedef ManagedString* LocalTextGet(Local*);
typedef void LocalTextSet(Local*, ManagedString*);
typedef ios::CalendarUnit LocalUnitGet(Local*);
typedef void LocalUnitSet(Local*, ios::CalendarUnit);
typedef ios::CalendarIdentifier LocalCalendarGet(Local*);
typedef void LocalCalendarSet(Local*, ios::CalendarIdentifier);
typedef Bool LocalFlagGet(Local*);
typedef void LocalFlagSet(Local*, Bool);
typedef int32_t LocalIntGet(Local*);
typedef void LocalIntSet(Local*, int32_t);
typedef ManagedString* StaticTextGet();
typedef System::Collections::IDictionary* LocalDictionaryGet(Local*);
typedef void LocalDictionarySet(Local*, System::Collections::IDictionary*);

#define LOCAL_CALL(SIGNATURE, TYPE) InternalCall<"QuarnEngine.iOS.LocalNotification::" SIGNATURE, TYPE>()

void InitWrapper(Local* self) { LOCAL_CALL("InitWrapper()", LocalCall)(self); }
void Destroy(Local* self) { LOCAL_CALL("Destroy()", LocalCall)(self); }
double GetFireDate(Local* self) { return LOCAL_CALL("GetFireDate()", LocalDoubleGet)(self); }
void SetFireDate(Local* self, double seconds) { LOCAL_CALL("SetFireDate(System.Double)", LocalDoubleSet)(self, seconds); }
ManagedString* GetTimeZone(Local* self) { return LOCAL_CALL("get_timeZone()", LocalTextGet)(self); }
void SetTimeZone(Local* self, ManagedString* name) { LOCAL_CALL("set_timeZone(System.String)", LocalTextSet)(self, name); }
ios::CalendarUnit GetRepeatInterval(Local* self) { return LOCAL_CALL("get_repeatInterval()", LocalUnitGet)(self); }
void SetRepeatInterval(Local* self, ios::CalendarUnit unit)
{
    LOCAL_CALL("set_repeatInterval(QuarnEngine.iOS.CalendarUnit)", LocalUnitSet)(self, unit);
}
ios::CalendarIdentifier GetRepeatCalendar(Local* self) { return LOCAL_CALL("get_repeatCalendar()", LocalCalendarGet)(self); }
void SetRepeatCalendar(Local* self, ios::CalendarIdentifier calendar)
{
    LOCAL_CALL("set_repeatCalendar(QuarnEngine.iOS.CalendarIdentifier)", LocalCalendarSet)(self, calendar);
}
ManagedString* GetAlertBody(Local* self) { return LOCAL_CALL("get_alertBody()", LocalTextGet)(self); }
void SetAlertBody(Local* self, ManagedString* text) { LOCAL_CALL("set_alertBody(System.String)", LocalTextSet)(self, text); }
ManagedString* GetAlertAction(Local* self) { return LOCAL_CALL("get_alertAction()", LocalTextGet)(self); }
void SetAlertAction(Local* self, ManagedString* text) { LOCAL_CALL("set_alertAction(System.String)", LocalTextSet)(self, text); }
Bool GetHasAction(Local* self) { return LOCAL_CALL("get_hasAction()", LocalFlagGet)(self); }
void SetHasAction(Local* self, Bool value) { LOCAL_CALL("set_hasAction(System.Boolean)", LocalFlagSet)(self, value); }
ManagedString* GetAlertLaunchImage(Local* self) { return LOCAL_CALL("get_alertLaunchImage()", LocalTextGet)(self); }
void SetAlertLaunchImage(Local* self, ManagedString* text)
{
    LOCAL_CALL("set_alertLaunchImage(System.String)", LocalTextSet)(self, text);
}
int32_t GetBadge(Local* self) { return LOCAL_CALL("get_applicationIconBadgeNumber()", LocalIntGet)(self); }
void SetBadge(Local* self, int32_t value) { LOCAL_CALL("set_applicationIconBadgeNumber(System.Int32)", LocalIntSet)(self, value); }
ManagedString* GetSoundName(Local* self) { return LOCAL_CALL("get_soundName()", LocalTextGet)(self); }
void SetSoundName(Local* self, ManagedString* text) { LOCAL_CALL("set_soundName(System.String)", LocalTextSet)(self, text); }
ManagedString* GetDefaultSoundName() { return LOCAL_CALL("get_defaultSoundName()", StaticTextGet)(); }
System::Collections::IDictionary* GetUserInfo(Local* self) { return LOCAL_CALL("get_userInfo()", LocalDictionaryGet)(self); }
void SetUserInfo(Local* self, System::Collections::IDictionary* info)
{
    LOCAL_CALL("set_userInfo(System.Collections.IDictionary)", LocalDictionarySet)(self, info);
}

void LocalFinalize(ManagedObject* self) { FinalizeThenBase(self, [&] { Destroy(static_cast<Local*>(self)); }); }

void InitLocalStatics() { mr::StaticsOf<Local, LocalNotificationStatics>().m_NSReferenceDateTicks = quarnapi::kNotificationReferenceTicks; }

// --- RemoteNotification's ---
using Remote = ios::RemoteNotification;
typedef void RemoteCall(Remote*);
typedef ManagedString* RemoteTextGet(Remote*);
typedef Bool RemoteFlagGet(Remote*);
typedef int32_t RemoteIntGet(Remote*);
typedef System::Collections::IDictionary* RemoteDictionaryGet(Remote*);
#define REMOTE_CALL(SIGNATURE, TYPE) InternalCall<"QuarnEngine.iOS.RemoteNotification::" SIGNATURE, TYPE>()

ManagedString* RemoteAlertBody(Remote* self) { return REMOTE_CALL("get_alertBody()", RemoteTextGet)(self); }
Bool RemoteHasAction(Remote* self) { return REMOTE_CALL("get_hasAction()", RemoteFlagGet)(self); }
int32_t RemoteBadge(Remote* self) { return REMOTE_CALL("get_applicationIconBadgeNumber()", RemoteIntGet)(self); }
ManagedString* RemoteSoundName(Remote* self) { return REMOTE_CALL("get_soundName()", RemoteTextGet)(self); }
System::Collections::IDictionary* RemoteUserInfo(Remote* self) { return REMOTE_CALL("get_userInfo()", RemoteDictionaryGet)(self); }
void RemoteDestroy(Remote* self) { REMOTE_CALL("Destroy()", RemoteCall)(self); }
void RemoteFinalize(ManagedObject* self) { FinalizeThenBase(self, [&] { RemoteDestroy(static_cast<Remote*>(self)); }); }
void RemoteConstruct(Remote*) {}

const uint32_t kIOSAccessor = kMethodAttrPublic | kMethodAttrSpecialName;
const uint32_t kIOSPrivate = kMethodAttrPrivate;
}  // namespace

namespace quarnapi
{
void ADBannerViewAddBannerWasClicked(ios::ADEventHandler* handler) { Subscribe(BannerEvents().onBannerWasClicked, handler); }
void ADBannerViewRemoveBannerWasClicked(ios::ADEventHandler* handler) { Unsubscribe(BannerEvents().onBannerWasClicked, handler); }
void ADBannerViewAddBannerWasLoaded(ios::ADEventHandler* handler) { Subscribe(BannerEvents().onBannerWasLoaded, handler); }
void ADBannerViewRemoveBannerWasLoaded(ios::ADEventHandler* handler) { Unsubscribe(BannerEvents().onBannerWasLoaded, handler); }
void ADBannerViewAddBannerFailedToLoad(ios::ADEventHandler* handler) { Subscribe(BannerEvents().onBannerFailedToLoad, handler); }
void ADBannerViewRemoveBannerFailedToLoad(ios::ADEventHandler* handler)
{
    Unsubscribe(BannerEvents().onBannerFailedToLoad, handler);
}
void ADInterstitialAdAddInterstitialWasLoaded(ios::ADEventHandler* handler)
{
    Subscribe(InterstitialEvents().onInterstitialWasLoaded, handler);
}
void ADInterstitialAdRemoveInterstitialWasLoaded(ios::ADEventHandler* handler)
{
    Unsubscribe(InterstitialEvents().onInterstitialWasLoaded, handler);
}
void ADInterstitialAdAddInterstitialWasViewed(ios::ADEventHandler* handler)
{
    Subscribe(InterstitialEvents().onInterstitialWasViewed, handler);
}
void ADInterstitialAdRemoveInterstitialWasViewed(ios::ADEventHandler* handler)
{
    Unsubscribe(InterstitialEvents().onInterstitialWasViewed, handler);
}
void ADBannerViewFireBannerWasClicked() { Raise(BannerEvents().onBannerWasClicked); }
void ADBannerViewFireBannerWasLoaded() { Raise(BannerEvents().onBannerWasLoaded); }
void ADBannerViewFireBannerFailedToLoad() { Raise(BannerEvents().onBannerFailedToLoad); }
void ADInterstitialAdFireInterstitialWasLoaded() { Raise(InterstitialEvents().onInterstitialWasLoaded); }
void ADInterstitialAdFireInterstitialWasViewed() { Raise(InterstitialEvents().onInterstitialWasViewed); }

void LocalNotificationConstruct(ios::LocalNotification* self) { InitWrapper(mr::CheckNull(self)); }

System::DateTime NotificationDateOfSeconds(double seconds)
{
    return System::DateTime{static_cast<uint64_t>(kNotificationReferenceTicks + static_cast<int64_t>(seconds * 10000000.0))};
}

double NotificationSecondsOfDate(System::DateTime date)
{
    const uint64_t kind = date.dateData >> 62;
    int64_t ticks = static_cast<int64_t>(date.dateData & 0x3FFFFFFFFFFFFFFFULL);
    if (kind != 1)
    {
        // Local or unspecified: the current time zone's offset at that time.
        const int64_t epochTicks = 621355968000000000LL;
        const std::time_t seconds = static_cast<std::time_t>((ticks - epochTicks) / 10000000LL);
        std::tm local = {};
        localtime_r(&seconds, &local);
        ticks -= static_cast<int64_t>(local.tm_gmtoff) * 10000000LL;
    }
    return static_cast<double>(ticks - kNotificationReferenceTicks) / 10000000.0;
}

System::DateTime LocalNotificationGetFireDateProperty(ios::LocalNotification* self)
{
    return NotificationDateOfSeconds(GetFireDate(self));
}

void LocalNotificationSetFireDateProperty(ios::LocalNotification* self, System::DateTime date)
{
    SetFireDate(self, NotificationSecondsOfDate(date));
}

void DescribeADBannerView(mr::ClassBuilderOf<ios::ADBannerView>& builder)
{
    builder.Field("_bannerView", &ios::ADBannerView::_bannerView);
    builder.Statics<BannerStatics>();
    builder.StaticField("onBannerWasClicked", &BannerStatics::onBannerWasClicked);
    builder.StaticField("onBannerWasLoaded", &BannerStatics::onBannerWasLoaded);
    builder.StaticField("onBannerFailedToLoad", &BannerStatics::onBannerFailedToLoad);
    builder.Finalizer(&BannerFinalize);
    builder.Method("add_onBannerWasClicked", &ADBannerViewAddBannerWasClicked, kIOSAccessor);
    builder.Method("remove_onBannerWasClicked", &ADBannerViewRemoveBannerWasClicked, kIOSAccessor);
    builder.Method("add_onBannerWasLoaded", &ADBannerViewAddBannerWasLoaded, kIOSAccessor);
    builder.Method("remove_onBannerWasLoaded", &ADBannerViewRemoveBannerWasLoaded, kIOSAccessor);
    builder.Method("add_onBannerFailedToLoad", &ADBannerViewAddBannerFailedToLoad, kIOSAccessor);
    builder.Method("remove_onBannerFailedToLoad", &ADBannerViewRemoveBannerFailedToLoad, kIOSAccessor);
    builder.Method("FireBannerWasClicked", &ADBannerViewFireBannerWasClicked, kIOSPrivate);
    builder.Method("FireBannerWasLoaded", &ADBannerViewFireBannerWasLoaded, kIOSPrivate);
    builder.Method("FireBannerFailedToLoad", &ADBannerViewFireBannerFailedToLoad, kIOSPrivate);
    QUARN_INTERNAL_CALL_METHOD("Native_DestroyBanner", &NativeDestroyBanner, kIOSPrivate);
}

void DescribeADInterstitialAd(mr::ClassBuilderOf<ios::ADInterstitialAd>& builder)
{
    builder.Field("interstitialView", &ios::ADInterstitialAd::interstitialView);
    builder.Statics<InterstitialStatics>();
    builder.StaticField("onInterstitialWasLoaded", &InterstitialStatics::onInterstitialWasLoaded);
    builder.StaticField("onInterstitialWasViewed", &InterstitialStatics::onInterstitialWasViewed);
    builder.Finalizer(&InterstitialFinalize);
    builder.Method("add_onInterstitialWasLoaded", &ADInterstitialAdAddInterstitialWasLoaded, kIOSAccessor);
    builder.Method("remove_onInterstitialWasLoaded", &ADInterstitialAdRemoveInterstitialWasLoaded, kIOSAccessor);
    builder.Method("add_onInterstitialWasViewed", &ADInterstitialAdAddInterstitialWasViewed, kIOSAccessor);
    builder.Method("remove_onInterstitialWasViewed", &ADInterstitialAdRemoveInterstitialWasViewed, kIOSAccessor);
    builder.Method("FireInterstitialWasLoaded", &ADInterstitialAdFireInterstitialWasLoaded, kIOSPrivate);
    builder.Method("FireInterstitialWasViewed", &ADInterstitialAdFireInterstitialWasViewed, kIOSPrivate);
    QUARN_INTERNAL_CALL_METHOD("Native_DestroyInterstitial", &NativeDestroyInterstitial, kIOSPrivate);
}

void DescribeLocalNotification(mr::ClassBuilderOf<ios::LocalNotification>& builder)
{
    builder.Field("notificationWrapper", &ios::LocalNotification::notificationWrapper);
    builder.Statics<LocalNotificationStatics>().StaticConstructor(&InitLocalStatics);
    builder.StaticField("m_NSReferenceDateTicks", &LocalNotificationStatics::m_NSReferenceDateTicks,
                        kFieldAttrPrivate | kFieldAttrInitOnly);
    builder.Finalizer(&LocalFinalize);
    builder.InstanceMethod(".ctor", &LocalNotificationConstruct, kIOSAccessor);
    builder.InstanceMethod("get_fireDate", &LocalNotificationGetFireDateProperty, kIOSAccessor);
    builder.InstanceMethod("set_fireDate", &LocalNotificationSetFireDateProperty, kIOSAccessor);
    QUARN_INTERNAL_CALL_METHOD("InitWrapper", &InitWrapper, kIOSPrivate);
    QUARN_INTERNAL_CALL_METHOD("Destroy", &Destroy, kIOSPrivate);
    QUARN_INTERNAL_CALL_METHOD("GetFireDate", &GetFireDate, kIOSPrivate);
    QUARN_INTERNAL_CALL_METHOD("SetFireDate", &SetFireDate, kIOSPrivate);
    QUARN_INTERNAL_CALL_METHOD("get_timeZone", &GetTimeZone, kIOSAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_timeZone", &SetTimeZone, kIOSAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_repeatInterval", &GetRepeatInterval, kIOSAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_repeatInterval", &SetRepeatInterval, kIOSAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_repeatCalendar", &GetRepeatCalendar, kIOSAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_repeatCalendar", &SetRepeatCalendar, kIOSAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_alertBody", &GetAlertBody, kIOSAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_alertBody", &SetAlertBody, kIOSAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_alertAction", &GetAlertAction, kIOSAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_alertAction", &SetAlertAction, kIOSAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_hasAction", &GetHasAction, kIOSAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_hasAction", &SetHasAction, kIOSAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_alertLaunchImage", &GetAlertLaunchImage, kIOSAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_alertLaunchImage", &SetAlertLaunchImage, kIOSAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_applicationIconBadgeNumber", &GetBadge, kIOSAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_applicationIconBadgeNumber", &SetBadge, kIOSAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_soundName", &GetSoundName, kIOSAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_soundName", &SetSoundName, kIOSAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_defaultSoundName", &GetDefaultSoundName, kIOSAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_userInfo", &GetUserInfo, kIOSAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_userInfo", &SetUserInfo, kIOSAccessor);
}

void DescribeRemoteNotification(mr::ClassBuilderOf<ios::RemoteNotification>& builder)
{
    builder.Field("notificationWrapper", &ios::RemoteNotification::notificationWrapper);
    builder.Finalizer(&RemoteFinalize);
    builder.InstanceMethod(".ctor", &RemoteConstruct, kIOSAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_alertBody", &RemoteAlertBody, kIOSAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_hasAction", &RemoteHasAction, kIOSAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_applicationIconBadgeNumber", &RemoteBadge, kIOSAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_soundName", &RemoteSoundName, kIOSAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_userInfo", &RemoteUserInfo, kIOSAccessor);
    QUARN_INTERNAL_CALL_METHOD("Destroy", &RemoteDestroy, kIOSPrivate);
}

void AddIOSClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<ios::ADEventHandler>();
    assembly.Add<ios::CalendarUnit>();
    assembly.Add<ios::CalendarIdentifier>();
}
}  // namespace quarnapi

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::iOS::ADEventHandler) { mr::DescribeDelegate(builder, "QuarnEngine.iOS", "ADEventHandler"); }
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::iOS::CalendarUnit)
{
    builder.Name("QuarnEngine.iOS", "CalendarUnit").Attributes(kTypeAttrPublic | kTypeAttrSealed);
}
QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::iOS::CalendarIdentifier)
{
    builder.Name("QuarnEngine.iOS", "CalendarIdentifier").Attributes(kTypeAttrPublic | kTypeAttrSealed);
}
