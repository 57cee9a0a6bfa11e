// The sample script's use of the application's log handler and the small
// façades: a handler registered for every thread hears the warning the
// script logs, "Run" hashes through the animator, the player shows no splash
// screen and the mouse is on display 0.
//
//   SampleScript: the log handler heard "a warning for the handlers" (type 2)
//   SampleScript: Run hashes to 1748754976, splash screen False, mouse on display 0
#include <cstdint>
#include <cstdio>
#include <string>

#include "Game/Sample/SampleGameAssembly.h"
#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ApplicationLog.h"
#include "ScriptingAPI/ScriptDebug.h"

namespace
{
struct HeardEntry
{
    std::string text;
    int32_t type = -1;
    int32_t count = 0;
};
HeardEntry& Heard()
{
    static HeardEntry heard;
    return heard;
}

void SampleLogHandler(ManagedString* condition, ManagedString*, QuarnEngine::LogType type)
{
    HeardEntry& heard = Heard();
    ++heard.count;
    heard.text = condition != nullptr ? mr::StringToUtf8(condition) : "";
    heard.type = static_cast<int32_t>(type);
}
}  // namespace

void SampleScript::ShowRuntimeFacades()
{
    // A host without the engine's log (a test of the script alone) skips it.
    if (mr::LookupInternalCall("QuarnEngine.DebugLogHandler::Internal_Log") != nullptr)
    {
        Heard() = HeardEntry();
        quarnapi::ApplicationRegisterLogCallbackThreaded(mr::DelegateFromStatic<QuarnEngine::ApplicationLogCallback>(&SampleLogHandler));
        QuarnEngine::ScriptDebug::ReportWarning(mr::StringFromUtf8("a warning for the handlers"));
        quarnapi::ApplicationRegisterLogCallbackThreaded(nullptr);
        if (Heard().count > 0)
            std::printf("SampleScript: the log handler heard \"%s\" (type %d)\n", Heard().text.c_str(),
                        static_cast<int>(Heard().type));
        else
            std::printf("SampleScript: the log handler heard nothing\n");
    }
    if (mr::LookupInternalCall("QuarnEngine.Animator::StringToHash") != nullptr &&
        mr::LookupInternalCall("QuarnEngine.Application::get_isShowingSplashScreen") != nullptr)
    {
        const QuarnEngine::Vector3 mouse = QuarnEngine::Display::RelativeMouseAt(QuarnEngine::Vector3{10.7f, 5.2f, 0.0f});
        std::printf("SampleScript: Run hashes to %d, splash screen %s, mouse on display %d\n",
                    static_cast<int>(QuarnEngine::Animator::StringToHash(mr::StringFromUtf8("Run"))),
                    QuarnEngine::Application::get_isShowingSplashScreen().IsTrue() ? "True" : "False", static_cast<int>(mouse.z));
    }
    std::fflush(stdout);
}
