/*
 * Stores script messages as deep copies and later delivers them to game objects. Add copies the
 * names and the argument tree and appends the record under the lock; SendMessage finds each
 * target, converts the argument to a managed value and calls the script, and FreeAll then releases
 * the copies. The records hold raw pointers without destructors, so every block made by the copy
 * helpers has to be released explicitly with the same memory label.
 */
#include "Runtime/Platform/iOS/Scripting/ScriptMessageQueue.h"

#include <cstring>
#include <new>

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/Logging/Console.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Scripting/ScriptingBridge.h"
#include "Runtime/Core/Transform/Transform.h"

namespace
{
    const MemoryLabel kQueueLabel = kMemScriptingNativeRuntime;

    char* CopyText(const char* text, size_t length)
    {
        // One byte more than the length holds the terminator, so names can be used as C strings:
        // "Open" takes 5 bytes. With length 0 the source is not touched.
        char* copy = static_cast<char*>(MallocLabeled(length + 1, 1, kQueueLabel, kAllocateOptionNone, __FILE__, __LINE__));
        if (length > 0)
            std::memcpy(copy, text, length);
        copy[length] = '\0';
        return copy;
    }

    char* CopyName(const char* name)
    {
        return name != nullptr ? CopyText(name, std::strlen(name)) : CopyText("", 0);
    }

    // A deep copy owned by the queue.
    ScriptMessageArgument CopyArgument(const ScriptMessageArgument& source)
    {
        ScriptMessageArgument copy = source;
        // The pointers are cleared before anything is copied. An integer argument may carry a
        // leftover stringValue of the caller's, and FreeArgument would otherwise free memory the
        // queue does not own.
        copy.stringValue = nullptr;
        copy.stringLength = 0;
        copy.elements = nullptr;
        copy.elementCount = 0;
        if (source.type == ScriptMessageArgument::kTypeString && source.stringValue != nullptr)
        {
            copy.stringValue = CopyText(source.stringValue, source.stringLength);
            copy.stringLength = source.stringLength;
        }
        if (source.type == ScriptMessageArgument::kTypeArray && source.elements != nullptr && source.elementCount > 0)
        {
            ScriptMessageArgument* elements = static_cast<ScriptMessageArgument*>(MallocLabeled(
                sizeof(ScriptMessageArgument) * static_cast<size_t>(source.elementCount), alignof(ScriptMessageArgument),
                kQueueLabel, kAllocateOptionNone, __FILE__, __LINE__));
            // The block is raw memory, so each element is constructed in place. The recursion
            // copies every nested level; the nesting limit applies in Convert.
            for (int32_t i = 0; i < source.elementCount; ++i)
                new (&elements[i]) ScriptMessageArgument(CopyArgument(source.elements[i]));
            copy.elements = elements;
            copy.elementCount = source.elementCount;
        }
        return copy;
    }

    // Goes by the pointers, not the type, which works because CopyArgument leaves a pointer set
    // only for a block it allocated. Nested elements are freed before the block that holds them,
    // and the reset at the end leaves no stale pointer.
    void FreeArgument(ScriptMessageArgument& argument)
    {
        if (argument.stringValue != nullptr)
            FreeLabeled(const_cast<char*>(argument.stringValue), kQueueLabel);
        if (argument.elements != nullptr)
        {
            ScriptMessageArgument* elements = const_cast<ScriptMessageArgument*>(argument.elements);
            for (int32_t i = 0; i < argument.elementCount; ++i)
                FreeArgument(elements[i]);
            FreeLabeled(elements, kQueueLabel);
        }
        argument = ScriptMessageArgument();
    }

    ScriptingObjectPtr Convert(const ScriptMessageArgument& argument, int depth)
    {
        // The outermost argument has depth 0, so depth 9 is the tenth and last level converted and
        // depth 10 gives null.
        if (depth >= kMaxScriptMessageNesting)
            return nullptr;
        switch (argument.type)
        {
            case ScriptMessageArgument::kTypeInt:
                return ManagedBoxInt32(argument.intValue);
            case ScriptMessageArgument::kTypeFloat:
                return ManagedBoxFloat(argument.floatValue);
            case ScriptMessageArgument::kTypeString:
                return ManagedStringFromUtf8Length(argument.stringValue, argument.stringValue != nullptr ? argument.stringLength : 0);
            case ScriptMessageArgument::kTypeArray:
            {
                // A null element pointer or a negative count gives an empty array, so the loop
                // below does not read from it.
                const int32_t count = argument.elements != nullptr && argument.elementCount > 0 ? argument.elementCount : 0;
                ScriptingObjectPtr array = ManagedObjectArrayNew(count);
                if (array == nullptr)
                    return nullptr;
                for (int32_t i = 0; i < count; ++i)
                    ManagedArraySetReference(array, i, Convert(argument.elements[i], depth + 1));
                return array;
            }
            default:
                return nullptr;
        }
    }
}

ScriptingObjectPtr ConvertScriptMessageArgument(const ScriptMessageArgument& argument)
{
    return Convert(argument, 0);
}

ScriptMessageQueue::ScriptMessageQueue()
    : m_Messages(kQueueLabel)
{
}

ScriptMessageQueue::~ScriptMessageQueue()
{
    // FreeAll takes no lock itself; its callers, this destructor and SendMessage, hold it.
    MutexLock lock(m_Mutex);
    FreeAll();
}

void ScriptMessageQueue::Add(const char* objectName, const char* methodName, const ScriptMessageArgument& argument)
{
    QueuedScriptMessage message;
    // All copying happens before the lock is taken, so other threads wait only for the append. The
    // record then passes its pointers to the array, which owns them from there on.
    message.objectName = CopyName(objectName);
    message.methodName = CopyName(methodName);
    message.argument = CopyArgument(argument);
    MutexLock lock(m_Mutex);
    m_Messages.push_back(message);
}

size_t ScriptMessageQueue::GetCount()
{
    MutexLock lock(m_Mutex);
    return m_Messages.size();
}

void ScriptMessageQueue::FreeAll()
{
    while (!m_Messages.empty())
    {
        QueuedScriptMessage& message = m_Messages.back();
        // Removing a record does not release its texts, so they are freed while the reference to
        // it is still valid.
        FreeLabeled(message.objectName, kQueueLabel);
        FreeLabeled(message.methodName, kQueueLabel);
        FreeArgument(message.argument);
        m_Messages.pop_back();
    }
}

ScriptMessageQueue& GetScriptMessageQueue()
{
    // Allocated with new, so no destructor runs at process exit and late callers still find a
    // usable queue.
    static ScriptMessageQueue* queue = new ScriptMessageQueue();
    return *queue;
}

void SendMessage(ScriptMessageQueue& queue)
{
    // Held for the whole pass, so an Add from another thread waits until the queue is empty again.
    // A handler's Add runs on this same thread, which requires a mutex that its holder can lock
    // again.
    MutexLock lock(queue.m_Mutex);
    // The length is read again after each delivery: a handler may add.
    for (size_t i = 0; i < queue.m_Messages.size(); ++i)
    {
        // A copy of the record: adding may move the array, not the texts.
        const QueuedScriptMessage message = queue.m_Messages[i];
        // The name is resolved at delivery, not when the message was added, so changes made by
        // earlier handlers in the pass count.
        Transform* transform = FindTransformByPath(message.objectName);
        GameObject* gameObject = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
        if (gameObject == nullptr)
        {
            PrintConsole("SendMessage: object %s not found!\n", message.objectName);
            continue;
        }
        ScriptingObjectPtr argument = ConvertScriptMessageArgument(message.argument);
        if (!SendScriptMessage(*gameObject, message.methodName, argument))
            PrintConsole("SendMessage: object %s does not have receiver for function %s!\n", message.objectName, message.methodName);
    }
    // Undeliverable messages are released here too. No other thread can slip one in between the
    // last size check and this call, because the lock is still held.
    queue.FreeAll();
}
