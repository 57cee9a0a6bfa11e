/*
 * Keeps the registrations in one list and posts a notification by calling the matching ones in the
 * order they were added. A post copies its receivers before the first call, so changes made by a
 * handler affect later posts and not the running one.
 */
#include "Kits/Shell/ShellNotifications.h"

#include "Runtime/Core/Containers/dynamic_array.h"

#include <string>
#include <vector>

namespace
{
struct Registration
{
    void* observer;
    std::string name;
    ShellNotificationHandler handler;
};

// Never destroyed: the list outlives the memory manager's shutdown.
dynamic_array<Registration>& Registrations()
{
    static dynamic_array<Registration>* s_Registrations = new dynamic_array<Registration>(kMemDefault);
    return *s_Registrations;
}
}

void ShellAddNotificationObserver(void* observer, const char* name, ShellNotificationHandler handler)
{
    if (observer == nullptr || name == nullptr || handler == nullptr)
        return;
    for (const Registration& registration : Registrations())
    {
        if (registration.observer == observer && registration.handler == handler && registration.name == name)
            return;
    }
    Registrations().push_back(Registration{observer, name, handler});
}

void ShellRemoveNotificationObserver(void* observer)
{
    dynamic_array<Registration>& registrations = Registrations();
    size_t kept = 0;
    for (size_t i = 0; i < registrations.size(); ++i)
    {
        if (registrations[i].observer != observer)
        {
            // Kept entries move down in order: with [A, B, A, C], removing A puts B at 0 and C at
            // 1, and the last two entries are popped.
            if (kept != i)
                registrations[kept] = registrations[i];
            ++kept;
        }
    }
    while (registrations.size() > kept)
        registrations.pop_back();
}

void ShellPostNotification(const char* name, void* object)
{
    if (name == nullptr)
        return;
    // The receivers are taken first (a handler may add or remove observers),
    // into a buffer kept per nesting depth, so that a post allocates nothing
    // once its buffer has grown.
    struct Receiver
    {
        void* observer;
        ShellNotificationHandler handler;
    };
    static std::vector<std::vector<Receiver>>* s_Buffers = new std::vector<std::vector<Receiver>>();
    static size_t s_Depth = 0;
    if (s_Buffers->size() <= s_Depth)
        s_Buffers->resize(s_Depth + 1);
    // A nested post takes the next buffer, so it cannot clear the one the outer post is still
    // walking through.
    const size_t depth = s_Depth++;
    (*s_Buffers)[depth].clear();
    for (const Registration& registration : Registrations())
    {
        if (registration.name == name)
            (*s_Buffers)[depth].push_back(Receiver{registration.observer, registration.handler});
    }
    const ShellNotification notification = {name, object};
    for (size_t i = 0; i < (*s_Buffers)[depth].size(); ++i)
    {
        // Looked up by index and copied each time, because a nested post may resize s_Buffers and
        // move the inner vectors. An observer that is removed during the post is still called if
        // it was collected, so it must live until the post ends.
        const Receiver receiver = (*s_Buffers)[depth][i];
        receiver.handler(receiver.observer, notification);
    }
    --s_Depth;
}

int ShellGetNotificationObserverCount(const char* name)
{
    int count = 0;
    for (const Registration& registration : Registrations())
        count += name != nullptr && registration.name == name ? 1 : 0;
    return count;
}
