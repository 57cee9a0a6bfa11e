// The sample's network session over the loopback address, when the player
// is started with "-sample-net-server PORT" or "-sample-net-client PORT".
// The first picture's "NetMarker" gets a SampleNetScript; its network view
// observes its transform under scene view ID 1 on both sides.
//
// Server: InitializeServer on 127.0.0.1 at the port; once initialised it
// sends the buffered call "SampleHello" to the others (nobody yet: the call
// waits in the buffer); once a player connects it moves the marker in
// kSampleNetSteps steps of (0.05, 0.025, 0), printing "SampleNet: server
// marker at (x, y, z)" each step; when the player leaves it quits.
//
// Client: Connect to 127.0.0.1 at the port; prints "SampleNet: client marker
// at (x, y, z)" whenever the state the server sends moved its copy, and once
// it has had "SampleHello" and its marker stands where the server's ends it
// disconnects and quits.
//
// Every built-in message of the session prints "SampleNet: <message> ...".
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstdio>

#include "Game/Sample/SampleGameAssembly.h"
#include "Kits/ManagedRuntime/InternalCallRegistry.h"
#include "Kits/ManagedRuntime/ManagedArray.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Runtime/Core/Process/CommandLine.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedNetwork.h"

namespace qe = QuarnEngine;

const char* const kSampleNetServerOption = "sample-net-server";
const char* const kSampleNetClientOption = "sample-net-client";

namespace
{
const char* const kLoopback = "127.0.0.1";
const int32_t kSampleNetSteps = 20;
const qe::Vector3 kStep(0.05f, 0.025f, 0.0f);

void SayNet(const char* format, ...) __attribute__((format(printf, 1, 2)));
void SayNet(const char* format, ...)
{
    char line[256];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof(line), format, arguments);
    va_end(arguments);
    std::printf("SampleNet: %s\n", line);
    std::fflush(stdout);
}

void Quit()
{
    typedef void Call();
    if (Call* call = mr::ResolveInternalCallTyped<Call>("QuarnEngine.Application::Quit()"))
        call();
}

// The marker's place after the given number of steps from its start.
qe::Vector3 MarkerAt(const qe::Vector3& start, int32_t steps)
{
    return qe::Vector3(start.x + kStep.x * steps, start.y + kStep.y * steps, start.z + kStep.z * steps);
}

int32_t PortOption(const char* option)
{
    const std::string value = GetFirstCommandLineValue(option);
    return value.empty() ? 0 : std::atoi(value.c_str());
}
}  // namespace

void SampleNetScript::OnServerInitialized(qe::NetworkPlayer player)
{
    SayNet("OnServerInitialized as player %d", static_cast<int>(player.index));
    qe::NetworkView* view = GetComponent<qe::NetworkView>();
    if (view == nullptr)
        return;
    ManagedArrayOf<ManagedObject*>* arguments =
        static_cast<ManagedArrayOf<ManagedObject*>*>(mr::ArrayNew(mr::ClassOf<ManagedObject>(), 1));
    arguments->Set(0, reinterpret_cast<ManagedObject*>(mr::StringFromUtf8("hello from the server")));
    view->RPC(mr::StringFromUtf8("SampleHello"), qe::RPCMode::OthersBuffered, arguments);
}

void SampleNetScript::OnPlayerConnected(qe::NetworkPlayer player)
{
    SayNet("OnPlayerConnected player %d", static_cast<int>(player.index));
    moving = Bool::From(true);
}

void SampleNetScript::OnPlayerDisconnected(qe::NetworkPlayer player)
{
    SayNet("OnPlayerDisconnected player %d", static_cast<int>(player.index));
    Quit();
}

void SampleNetScript::OnConnectedToServer()
{
    SayNet("OnConnectedToServer");
}

void SampleNetScript::SampleHello(ManagedString* text, qe::NetworkMessageInfo info)
{
    SayNet("SampleHello \"%s\" from player %d", mr::StringToUtf8(text).c_str(), static_cast<int>(info.m_Sender.index));
    hello = Bool::From(true);
}

void SampleNetScript::Update()
{
    qe::Transform* transform = get_transform();
    if (transform == nullptr)
        return;
    if (serving.IsTrue())
    {
        if (!moving.IsTrue() || steps >= kSampleNetSteps)
            return;
        ++steps;
        const qe::Vector3 at = MarkerAt(start, steps);
        transform->set_position(at);
        SayNet("server marker at (%.4f, %.4f, %.4f)", static_cast<double>(at.x), static_cast<double>(at.y),
               static_cast<double>(at.z));
        return;
    }
    if (done.IsTrue())
        return;
    const qe::Vector3 at = transform->get_position();
    if (at.x != last.x || at.y != last.y || at.z != last.z)
    {
        last = at;
        SayNet("client marker at (%.4f, %.4f, %.4f)", static_cast<double>(at.x), static_cast<double>(at.y),
               static_cast<double>(at.z));
    }
    const qe::Vector3 end = MarkerAt(start, kSampleNetSteps);
    if (hello.IsTrue() && std::fabs(at.x - end.x) < 0.0001f && std::fabs(at.y - end.y) < 0.0001f &&
        std::fabs(at.z - end.z) < 0.0001f)
    {
        done = Bool::From(true);
        SayNet("the client's marker stands where the server's ends");
        qe::Network::Disconnect(200);
        Quit();
    }
}

void SampleScript::StartNetSession()
{
    const bool server = HasCommandLineArgument(kSampleNetServerOption);
    const bool client = !server && HasCommandLineArgument(kSampleNetClientOption);
    if ((!server && !client) || mr::LookupInternalCall("QuarnEngine.Network::Internal_Connect") == nullptr)
        return;
    qe::GameObject* marker = qe::GameObject::Find(mr::StringFromUtf8("NetMarker"));
    if (marker == nullptr || marker->GetComponent<qe::NetworkView>() == nullptr)
    {
        SayNet("the scene lacks NetMarker and its network view");
        return;
    }
    SampleNetScript* script = marker->AddComponent<SampleNetScript>();
    qe::Transform* transform = marker->get_transform();
    script->start = transform->get_position();
    script->last = script->start;
    script->serving = Bool::From(server);
    if (server)
    {
        const int32_t port = PortOption(kSampleNetServerOption);
        const int32_t result = qe::Network::InitializeServer(4, port, mr::StringFromUtf8(kLoopback));
        SayNet("InitializeServer on %s:%d answers %d", kLoopback, static_cast<int>(port), static_cast<int>(result));
    }
    else
    {
        const int32_t port = PortOption(kSampleNetClientOption);
        const int32_t result = qe::Network::Connect(mr::StringFromUtf8(kLoopback), port);
        SayNet("Connect to %s:%d answers %d", kLoopback, static_cast<int>(port), static_cast<int>(result));
    }
}

QUARN_DEFINE_MANAGED_TYPE(SampleNetScript)
{
    typedef SampleNetScript S;
    builder.Name("", "SampleNetScript").Base<qe::MonoBehaviour>().Attributes(kTypeAttrPublic);
    builder.Field("start", &S::start).Field("last", &S::last).Field("steps", &S::steps);
    builder.Field("serving", &S::serving).Field("moving", &S::moving).Field("hello", &S::hello).Field("done", &S::done);
    builder.Method("Update", &S::Update);
    builder.Method("OnServerInitialized", &S::OnServerInitialized);
    builder.Method("OnPlayerConnected", &S::OnPlayerConnected);
    builder.Method("OnPlayerDisconnected", &S::OnPlayerDisconnected);
    builder.Method("OnConnectedToServer", &S::OnConnectedToServer);
    builder.Method("SampleHello", &S::SampleHello).Attribute<qe::RPC>();
}

void AddSampleNetClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<SampleNetScript>();
}
