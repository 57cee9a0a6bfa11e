/*
 * Carries GameKit results into managed code. Completion handlers on other threads put answers and
 * work into one ordered queue, and draining it runs the leading work and then a single answer.
 * Answers and direct calls both end in one routine that finds a managed method by name, through a
 * small lookup table, and invokes it. The queue, the method table and the framework class slots
 * are shared between threads, while the state record, the answer class and the focus sender have
 * no lock.
 */
#include "Runtime/Platform/iOS/GameCenter/GameCenterGlue.h"

#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "Kits/Shell/ShellGameKit.h"
#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Scripting/ScriptingBridge.h"
#include "Runtime/Mono/CoreManagedClasses.h"
#include "Runtime/Mono/ManagedMethodLookup.h"
#include "Runtime/Mono/ManagedRuntimeFacade.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingObjectServices.h"
#include "Runtime/Platform/iOS/GameCenter/GameCenterInternal.h"
#include "Runtime/Textures/ImageLoading.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// Indexed by GameKitClass, so the order has to match that enum; the slots in s_Classes use the
// same index.
const char* const kGameKitClassNameTable[kGameKitClassCount] = {
    "GKLeaderboardViewController", "GKScore", "GKAchievement", "GKAchievementDescription",
    "GKLeaderboard", "GKPlayer", "GKAchievementViewController", "GKGameCenterViewController",
    "GKLocalPlayer"};

std::atomic<const void*> s_Classes[kGameKitClassCount];
std::atomic<bool> s_LookedUp{false};

struct GameKitState
{
    bool available = false;
    ScriptingGCHandle userImage = kScriptingGCHandleNone;
    ScriptingDomainPtr domain = nullptr;
};
GameKitState* s_State = nullptr;

ManagedClass* s_AnswerClass = nullptr;
GameCenterFocusSender s_FocusSender = nullptr;

// An answer by name, or (method null) the next entry of the work queue,
// which is filled under the same lock, so both keep one order.
struct QueuedAnswer
{
    // The pointer is stored, not the text, so callers must pass text that outlives the queue
    // entry, such as a literal.
    const char* method = nullptr;
    int32_t argument = kGameCenterNoArgument;
};
std::mutex s_QueueMutex;
std::deque<QueuedAnswer> s_Queue;
std::deque<std::function<void()>> s_WorkQueue;

void LookUpGameKit()
{
    if (s_LookedUp.load())
        return;
    if (ShellLoadFrameworkBundle("/System/Library/Frameworks/GameKit.framework"))
    {
        for (int i = 0; i < kGameKitClassCount; ++i)
            s_Classes[i] = ShellGameKitLookUpClass(kGameKitClassNameTable[i]);
    }
    // Set last, so a thread that sees true also sees the filled slots. It is set after a failed
    // load too, which makes later lookups return null without trying again.
    s_LookedUp = true;
}

GameKitState& GameKitStateRecord()
{
    // Made on first use, so availability and domain are those of that moment and stay until the
    // test reset.
    if (s_State == nullptr)
    {
        s_State = new GameKitState();
        s_State->available = GetGameKitClass(kGKLocalPlayer) != nullptr;
        s_State->domain = ManagedDomainGet();
    }
    return *s_State;
}

ManagedClass* GameCenterAnswerClass()
{
    if (s_AnswerClass != nullptr)
        return s_AnswerClass;
    const CoreManagedClasses* core = GetCoreManagedClassesIfBuilt();
    return core != nullptr ? core->gameCenterPlatform : nullptr;
}

// The answer methods found so far, by class and name: a few dozen at most,
// appended under the lock and read without it (an entry is complete before
// the count that shows it).
struct FoundAnswerMethod
{
    ManagedClass* klass;
    const char* name;
    ManagedMethod* method;
};
enum { kFoundAnswerMethodSlots = 64 };
FoundAnswerMethod s_Methods[kFoundAnswerMethodSlots];
std::atomic<int> s_MethodCount{0};
std::mutex s_MethodMutex;
// Copies of the names of the entries (the callers' texts need not stay).
std::deque<std::string> s_MethodNames;

ManagedMethod* FindListedAnswerMethod(ManagedClass* klass, const char* name, int count)
{
    for (int i = 0; i < count; ++i)
    {
        const FoundAnswerMethod& found = s_Methods[i];
        if (found.klass == klass && std::strcmp(found.name, name) == 0)
            return found.method;
    }
    return nullptr;
}

ManagedMethod* FindAnswerMethod(ManagedClass* klass, const char* name)
{
    // Acquire pairs with the release store below: a thread that reads a count of 3 also sees
    // entries 0 to 2 complete.
    if (ManagedMethod* method = FindListedAnswerMethod(klass, name, s_MethodCount.load(std::memory_order_acquire)))
        return method;
    std::lock_guard<std::mutex> lock(s_MethodMutex);
    // Searched again under the lock, since another thread may have added this method after the
    // first search; otherwise the table would collect duplicates.
    const int count = s_MethodCount.load(std::memory_order_relaxed);
    if (ManagedMethod* method = FindListedAnswerMethod(klass, name, count))
        return method;
    ManagedMethod* method = ManagedClassFindMethodAnyCount(klass, name);
    // A method that is not found is not recorded. Once all 64 slots are used, further methods are
    // still returned but looked up every time.
    if (method != nullptr && count < kFoundAnswerMethodSlots)
    {
        // A deque keeps its elements in place when it grows at the end, so the c_str pointers of
        // earlier entries stay valid.
        s_MethodNames.emplace_back(name);
        s_Methods[count] = {klass, s_MethodNames.back().c_str(), method};
        s_MethodCount.store(count + 1, std::memory_order_release);
    }
    return method;
}

// Finds the method on the class (or the object's class) and runs it with the
// arguments the filler adds, attached to the managed runtime for the call
// when the thread is not the main one.
template<class Fill>
void GameCenterCall(ManagedObject* target, const char* method, Fill fill)
{
    ScopedManagedThreadAttach attach;
    if (!attach.CanRunManagedCode())
        return;
    // A null target selects the answer class. With no class or no such method the call is dropped
    // silently.
    ManagedClass* klass = target != nullptr ? ManagedObjectGetClass(target) : GameCenterAnswerClass();
    if (klass == nullptr)
        return;
    ManagedMethod* found = FindAnswerMethod(klass, method);
    if (found == nullptr)
        return;
    ScriptingInvocation invocation(target, found);
    fill(invocation.arguments);
    invocation.Invoke(nullptr);
}
}  // namespace

const void* GetGameKitClass(GameKitClass slot)
{
    if (slot < 0 || slot >= kGameKitClassCount)
        return nullptr;
    if (const void* found = s_Classes[slot].load())
        return found;
    LookUpGameKit();
    return s_Classes[slot].load();
}

bool GameKitAvailable() { return GameKitStateRecord().available; }

ManagedClass* SetGameCenterAnswerClass(ManagedClass* klass)
{
    // The old class is returned so that a caller can put it back. The method table needs no
    // clearing, as its entries are matched by class as well as name.
    ManagedClass* previous = s_AnswerClass;
    s_AnswerClass = klass;
    return previous;
}

void GameCenterCallNow(const char* method)
{
    GameCenterCall(nullptr, method, [](ScriptingArgumentList&) {});
}

void GameCenterCallNow(const char* method, int32_t argument)
{
    GameCenterCall(nullptr, method, [&](ScriptingArgumentList& arguments) { arguments.AddInt(argument); });
}

void GameCenterCallNow(const char* method, ManagedArray* argument)
{
    GameCenterCall(nullptr, method, [&](ScriptingArgumentList& arguments) { arguments.AddArray(argument); });
}

void GameCenterCallNowWithRecord(const char* method, void* record, int32_t index)
{
    GameCenterCall(nullptr, method, [&](ScriptingArgumentList& arguments) {
        arguments.AddStruct(record);
        arguments.AddInt(index);
    });
}

void GameCenterCallNowWithObject(const char* method, ManagedObject* object, int32_t index)
{
    GameCenterCall(nullptr, method, [&](ScriptingArgumentList& arguments) {
        arguments.AddObject(object);
        arguments.AddInt(index);
    });
}

void GameCenterCallOnObject(ManagedObject* target, const char* method, ManagedObject* argument)
{
    // Null must stop here: GameCenterCall would take it as a request for the answer class and look
    // for the method there.
    if (target == nullptr)
        return;
    GameCenterCall(target, method, [&](ScriptingArgumentList& arguments) { arguments.AddObject(argument); });
}

void GameCenterCallOnObjectWithRecord(ManagedObject* target, const char* method, void* record)
{
    if (target == nullptr)
        return;
    GameCenterCall(target, method, [&](ScriptingArgumentList& arguments) { arguments.AddStruct(record); });
}

void GameCenterCallOnObjectWithInt(ManagedObject* target, const char* method, int32_t argument)
{
    if (target == nullptr)
        return;
    GameCenterCall(target, method, [&](ScriptingArgumentList& arguments) { arguments.AddInt(argument); });
}

void GameCenterQueueAnswer(const char* method, int32_t argument)
{
    // A null method marks a work entry, so letting one in here would make the drain take work that
    // was not stored.
    if (method == nullptr)
        return;
    std::lock_guard<std::mutex> lock(s_QueueMutex);
    s_Queue.push_back({method, argument});
}

void GameCenterRunOnMainThread(std::function<void()> work)
{
    if (!work)
        return;
    // On the main thread the work runs at once and can overtake entries already queued by other
    // threads.
    if (Thread::CurrentThreadIsMainThread())
    {
        work();
        return;
    }
    std::lock_guard<std::mutex> lock(s_QueueMutex);
    // Marker and work are pushed under one lock so that the two queues stay paired: for a marker
    // the drain takes the front of s_WorkQueue without checking that it is there.
    s_Queue.push_back({nullptr, kGameCenterNoArgument});
    s_WorkQueue.push_back(std::move(work));
}

std::function<void(const std::string&)> GameCenterHandlerOnMainThread(std::function<void(const std::string&)> handler)
{
    // The error text is copied into the work, since the reference may not last until the queue is
    // drained. The handler is copied too, so the returned function can be called again.
    return [handler = std::move(handler)](const std::string& error) {
        GameCenterRunOnMainThread([handler, error]() { handler(error); });
    };
}

void DrainGameCenterCallbackQueue()
{
    // With work, work, answer A and answer B queued, one call runs both pieces of work and A, and
    // leaves B for the next call.
    QueuedAnswer answer;
    for (;;)
    {
        std::function<void()> work;
        {
            std::lock_guard<std::mutex> lock(s_QueueMutex);
            if (s_Queue.empty())
                return;
            answer = s_Queue.front();
            s_Queue.pop_front();
            if (answer.method == nullptr)
            {
                // Taken out here but run after the lock is released, because the work can itself
                // queue answers and s_QueueMutex is not recursive.
                work = std::move(s_WorkQueue.front());
                s_WorkQueue.pop_front();
            }
        }
        if (answer.method != nullptr)
            break;
        work();
    }
    if (answer.argument == kGameCenterNoArgument)
        GameCenterCallNow(answer.method);
    else
        GameCenterCallNow(answer.method, answer.argument);
}

int GameCenterQueuedAnswerCount()
{
    // The size includes the markers of waiting work as well as the answers.
    std::lock_guard<std::mutex> lock(s_QueueMutex);
    return static_cast<int>(s_Queue.size());
}

ManagedObject* PlatformImageToTexture(const ShellGKImage& image)
{
    Texture2D* texture = static_cast<Texture2D*>(
        ClassRegistry::CreateObject(CLASS_Texture2D, kInstanceIDNone, kMemTexture, ObjectCreationMode::CreateDefault));
    if (texture == nullptr)
        return nullptr;
    texture->Reset();
    // The PNG data is loaded into a texture set up with the image's size. If the setup fails or
    // there is no data, the texture is still returned, wrapped but without the picture.
    if (texture->InitTexture(static_cast<int>(image.width), static_cast<int>(image.height), kTexFormatARGB32, 0, 1, 1,
                             nullptr) &&
        !image.png.empty())
        LoadImageIntoTexture(*texture, image.png.data(), image.png.size(), false, false);
    return ManagedWrapperForObject(texture);
}

ManagedObject* NewBlankUserImage()
{
    Texture2D* texture = static_cast<Texture2D*>(
        ClassRegistry::CreateObject(CLASS_Texture2D, kInstanceIDNone, kMemTexture, ObjectCreationMode::CreateDefault));
    if (texture == nullptr)
        return nullptr;
    texture->Reset();
    texture->InitTexture(76, 76, kTexFormatARGB32, 0, 1, 1, nullptr);
    return ManagedWrapperForObject(texture);
}

GameCenterFocusSender SetGameCenterFocusSender(GameCenterFocusSender sender)
{
    GameCenterFocusSender previous = s_FocusSender;
    s_FocusSender = sender;
    return previous;
}

GameCenterFocusSender GetGameCenterFocusSender() { return s_FocusSender; }

void GameCenterSendFocus(bool hasFocus)
{
    if (s_FocusSender != nullptr)
        s_FocusSender(hasFocus);
}

void StoreGameCenterUserImage(ManagedObject* image)
{
    GameKitState& state = GameKitStateRecord();
    // The old handle is freed first, otherwise it would keep the replaced image alive. A null
    // image just clears the store.
    if (state.userImage != kScriptingGCHandleNone)
        ManagedGCHandleFree(state.userImage);
    state.userImage = image != nullptr ? ManagedGCHandleNewPinned(image) : kScriptingGCHandleNone;
}

ManagedObject* GameCenterStoredUserImage()
{
    const GameKitState& state = GameKitStateRecord();
    return state.userImage != kScriptingGCHandleNone ? ManagedGCHandleGetTarget(state.userImage) : nullptr;
}

void ResetGameCenterStateForTests()
{
    if (s_State != nullptr)
    {
        if (s_State->userImage != kScriptingGCHandleNone)
            ManagedGCHandleFree(s_State->userImage);
        delete s_State;
        s_State = nullptr;
    }
    for (auto& slot : s_Classes)
        slot = nullptr;
    s_LookedUp = false;
    {
        std::lock_guard<std::mutex> lock(s_QueueMutex);
        s_Queue.clear();
        s_WorkQueue.clear();
    }
    {
        std::lock_guard<std::mutex> lock(s_MethodMutex);
        // The count goes to 0 before the names are freed, because the entries it covers point into
        // them.
        s_MethodCount = 0;
        s_MethodNames.clear();
    }
    ResetGameCenterPlayersForTests();
    ResetGameCenterAchievementsForTests();
}
