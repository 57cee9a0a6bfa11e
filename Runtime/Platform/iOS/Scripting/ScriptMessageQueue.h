// Script messages addressed to game objects by name, queued from anywhere
// and delivered by the player loop once per frame (SendMessage), on the main
// thread.
//
// Each entry names the target game object (found like GameObject.Find: by
// name or "/"-separated path among the active game objects), the script
// method, and one argument: an integer, a float, a string, an array of
// further arguments, or none. The queue owns copies of everything added.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Scripting/ScriptingTypes.h"
#include "Runtime/Core/Threads/Mutex.h"

struct ScriptMessageArgument
{
    enum Type : int32_t
    {
        kTypeNone = 0, // and any type not listed
        kTypeInt = 2,
        kTypeFloat = 3,
        kTypeString = 4,
        kTypeArray = 5,
    };

    int32_t type = kTypeNone;
    int32_t intValue = 0;
    float floatValue = 0.0f;
    const char* stringValue = nullptr; // UTF-8, stringLength bytes
    size_t stringLength = 0;
    const ScriptMessageArgument* elements = nullptr;
    int32_t elementCount = 0;
};

struct QueuedScriptMessage
{
    char* objectName;
    char* methodName;
    ScriptMessageArgument argument;
};

class ScriptMessageQueue
{
public:
    ScriptMessageQueue();
    ~ScriptMessageQueue();

    ScriptMessageQueue(const ScriptMessageQueue&) = delete;
    ScriptMessageQueue& operator=(const ScriptMessageQueue&) = delete;

    // Appends a message; the names and the argument (with every nested
    // array) are copied. A null name stands for the empty one; an array
    // whose elements are missing counts as empty. Any thread; a script
    // handler may add while the queue is delivered, and its message is
    // delivered in the same pass.
    void Add(const char* objectName, const char* methodName, const ScriptMessageArgument& argument);
    size_t GetCount();

private:
    friend void SendMessage(ScriptMessageQueue& queue);

    void FreeAll();

    Mutex m_Mutex;
    dynamic_array<QueuedScriptMessage> m_Messages;
};

// The process's queue, made on first use.
ScriptMessageQueue& GetScriptMessageQueue();

// Delivers every queued message in order, then empties the queue, all under
// the queue's lock. A name that finds no game object prints
// "SendMessage: object %s not found!\n"; a game object none of whose
// scripts receives the method prints
// "SendMessage: object %s does not have receiver for function %s!\n".
// Main thread.
void SendMessage(ScriptMessageQueue& queue);

// The managed value of an argument: a boxed int or float, a string, or an
// object array of the converted elements; null for other types. Values more
// than kMaxScriptMessageNesting levels deep (the argument itself being level
// 1) become null.
enum { kMaxScriptMessageNesting = 10 };
ScriptingObjectPtr ConvertScriptMessageArgument(const ScriptMessageArgument& argument);
