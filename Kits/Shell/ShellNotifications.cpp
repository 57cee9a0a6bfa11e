#include "Kits/Shell/ShellNotifications.h"

#include "Runtime/Core/Containers/dynamic_array.h"

#include <string>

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
    // A copy: a handler may add or remove observers.
    const dynamic_array<Registration> registrations(Registrations());
    const ShellNotification notification = {name, object};
    for (const Registration& registration : registrations)
    {
        if (registration.name == name)
            registration.handler(registration.observer, notification);
    }
}

int ShellGetNotificationObserverCount(const char* name)
{
    int count = 0;
    for (const Registration& registration : Registrations())
        count += name != nullptr && registration.name == name ? 1 : 0;
    return count;
}
