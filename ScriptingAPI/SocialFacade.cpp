/*
 * Passes sign-in, report and screen requests from native code to the active social platform, which
 * each function fetches anew. Results come back through a managed delegate: Delegate wraps the
 * plain function pointer in a SocialResultForwarder object, and Forward unwraps it and calls it.
 * No state is kept here between calls.
 */
#include "ScriptingAPI/SocialFacade.h"

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "ScriptingAPI/ManagedGameCenter.h"

namespace social = QuarnEngine::SocialPlatforms;

namespace
{
// A result callback of the game as a script delegate.
struct SocialResultForwarder : ManagedObject
{
    // Holds a ResultCallback's code address as an untyped pointer; Forward casts it back to the
    // same type before calling.
    void* done;

    // Static with self first, so the delegate's target object arrives as the first argument.
    static void Forward(SocialResultForwarder* self, Bool success)
    {
        if (self->done != nullptr)
            reinterpret_cast<QuarnEngine::Social::ResultCallback>(self->done)(success.IsTrue());
    }
};
}  // namespace

QUARN_DECLARE_MANAGED_TYPE(SocialResultForwarder);
QUARN_DEFINE_MANAGED_TYPE(SocialResultForwarder)
{
    builder.Name("QuarnEngine.SocialPlatforms", "SocialResultForwarder").Attributes(kTypeAttrSealed);
    builder.Field("done", &SocialResultForwarder::done);
}

namespace
{
// Makes a new forwarder for each non-null callback. Null stays null, which lets the receiver tell
// that no callback was given.
social::SocialBoolCallback* Delegate(QuarnEngine::Social::ResultCallback done)
{
    if (done == nullptr)
        return nullptr;
    SocialResultForwarder* forwarder = mr::New<SocialResultForwarder>();
    forwarder->done = reinterpret_cast<void*>(done);
    return mr::DelegateFromFunction<social::SocialBoolCallback>(forwarder, &SocialResultForwarder::Forward);
}

// A report answered with false at once needs a callback to hand it to.
void Ignore(bool) {}
}  // namespace

namespace quarnapi
{
// Registers the type that Delegate instantiates for each callback.
void AddSocialFacadeClasses(mr::AssemblyBuilder& assembly) { assembly.Add<SocialResultForwarder>(); }
}  // namespace quarnapi

namespace QuarnEngine
{
namespace Social
{
// Only reads the local user's flag; it starts no sign-in.
bool LocalUserAuthenticated()
{
    return quarnapi::GameCenterLocalUser(quarnapi::ActiveSocialPlatformGetInstance())->m_Authenticated.IsTrue();
}

// A null callback goes on as a null delegate here, unlike in the two report functions.
void LocalUserAuthenticate(ResultCallback done)
{
    quarnapi::Platform* platform = quarnapi::ActiveSocialPlatformGetInstance();
    quarnapi::GameCenterAuthenticate(platform, quarnapi::GameCenterLocalUser(platform), Delegate(done));
}

// A null callback is replaced by Ignore, so the platform is handed a real delegate. The progress
// value is passed on without a range check.
void ReportProgress(ManagedString* achievementId, double progress, ResultCallback done)
{
    quarnapi::GameCenterReportProgress(quarnapi::ActiveSocialPlatformGetInstance(), achievementId, progress,
                                       Delegate(done != nullptr ? done : &Ignore));
}

void ReportScore(int64_t score, ManagedString* leaderboardId, ResultCallback done)
{
    quarnapi::GameCenterReportScore(quarnapi::ActiveSocialPlatformGetInstance(), score, leaderboardId,
                                    Delegate(done != nullptr ? done : &Ignore));
}

void ShowAchievementsUI() { quarnapi::GameCenterShowAchievementsUI(quarnapi::ActiveSocialPlatformGetInstance()); }

void ShowLeaderboardUI() { quarnapi::GameCenterShowLeaderboardUI(quarnapi::ActiveSocialPlatformGetInstance()); }
}  // namespace Social
}  // namespace QuarnEngine
