// The engine's advertising-identifier provider: listeners ask, and hear the
// platform's identifier and tracking flag (ShellGetAdvertisingIdentifier,
// ShellIsAdvertisingTrackingEnabled). An answer younger than 120 seconds is
// reused. A platform without an identifier (Linux) answers every listener
// with an error at once. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Network/Connect/AdvertisingIdListener.h"

class AdvertisingIdProvider
{
public:
    // Adds the listener and answers every waiting listener (the list is then
    // empty). True when the provider has an identifier to give.
    bool Request(IAdsIdListener* listener);
    // A listener about to go away.
    void Cancel(IAdsIdListener* listener);
    // Forgets the kept answer (tests that change the clock or the platform).
    void Forget() { m_FetchedAt = -1; }

private:
    void Fetch(int64_t nowMs);

    std::vector<IAdsIdListener*> m_Listeners;
    std::string m_Identifier;
    bool m_TrackingEnabled = false;
    bool m_Available = false;
    int64_t m_FetchedAt = -1;
};

AdvertisingIdProvider& GetAdvertisingIdProvider();
