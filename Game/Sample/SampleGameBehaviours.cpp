// The sample script's use of the game's behaviours: analytics events through
// a sink of the sample's own that prints them and hands them on to the
// player's event log, a play-session record
// finished into the log in the persistent data folder (its post goes to the
// configured endpoint, or nowhere when the build names none) and the debug
// keys on an object of their own.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Game/Behaviours/GameBehaviours.h"
#include "Game/Behaviours/GameDiagnostics.h"
#include "Game/Behaviours/GameNetServices.h"
#include "Game/Behaviours/PlaySessionReport.h"
#include "Game/Core/SaveFileIo.h"
#include "Game/Sample/SampleGameAssembly.h"
#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/ManagedAnalytics.h"

namespace
{
// The sink the sample found installed (the player's event log), which its own
// passes each event on to after printing it.
GameAnalyticsSink s_SampleNextSink = nullptr;

void SamplePrintEvent(const std::string& name, const GameAnalyticsParameters& parameters)
{
    std::string line = "SampleScript: analytics event " + name;
    for (const auto& [key, value] : parameters)
        line += " " + key + "=" + std::to_string(value);
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    if (s_SampleNextSink != nullptr)
        s_SampleNextSink(name, parameters);
}
}  // namespace

void SampleScript::ShowGameBehaviours()
{
    // A host without the application's folders (a test of the script alone) skips them.
    if (mr::LookupInternalCall("QuarnEngine.Application::get_persistentDataPath") == nullptr)
        return;
    if (GetGameAnalyticsSink() != &SamplePrintEvent)
        s_SampleNextSink = SetGameAnalyticsSink(&SamplePrintEvent);
    AnalyticsReporter::ReportLevel(101);
    // One custom event of the script's own, and the engine's answer.
    auto* values = mr::New<QuarnEngine::Analytics::EventParameterDictionary>();
    const int32_t level = 101;
    values->Add(mr::StringFromUtf8("level"), mr::ValueBox(mr::ClassOf<int32_t>(), &level));
    const QuarnEngine::Analytics::AnalyticsResult result =
        QuarnEngine::Analytics::AnalyticsGateway::ReportCustomEvent(mr::StringFromUtf8("sampleEvent"), values);
    std::printf("SampleScript: analytics result %d\n", static_cast<int>(result));
    std::fflush(stdout);

    PlaySessionReport::Enable();
    PlaySessionReport* report = PlaySessionReport::Instance();
    report->Begin(101, 1, 0);
    report->CountFailure();
    report->FinishRound(1);
    std::string text, error;
    std::vector<PlaySessionPieceValues> pieces;
    const std::string path = mr::StringToUtf8(PlaySessionReport::LogPath());
    if (ReadSaveFile(path, text, error) == kSaveFileRead && ParsePlaySessionLog(text, pieces, error) && !pieces.empty())
        std::printf("SampleScript: the play-session log holds %d record(s); the last is level %d with %d failure(s) in round %d\n",
                    static_cast<int>(pieces.size()), static_cast<int>(pieces.back().levelID),
                    static_cast<int>(pieces.back().failed), static_cast<int>(pieces.back().round));
    else
        std::printf("SampleScript: the play-session log does not read back: %s\n", error.c_str());
    std::fflush(stdout);

    DebugKeys::Create();
}
