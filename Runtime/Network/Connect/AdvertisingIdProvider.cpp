#include "Runtime/Network/Connect/AdvertisingIdProvider.h"

#include <algorithm>

#include "Kits/Shell/ShellDevice.h"
#include "Runtime/Network/Connect/ConnectClock.h"

namespace
{
const int64_t kAnswerLifetimeMs = 120000;
}

void AdvertisingIdProvider::Fetch(int64_t nowMs)
{
    const char* identifier = ShellGetAdvertisingIdentifier();
    m_Available = identifier != nullptr && identifier[0] != '\0';
    m_Identifier = m_Available ? identifier : "";
    m_TrackingEnabled = m_Available && ShellIsAdvertisingTrackingEnabled();
    m_FetchedAt = nowMs;
}

bool AdvertisingIdProvider::Request(IAdsIdListener* listener)
{
    if (listener != nullptr && std::find(m_Listeners.begin(), m_Listeners.end(), listener) == m_Listeners.end())
        m_Listeners.push_back(listener);
    const int64_t now = GetConnectTimeMs();
    if (m_FetchedAt < 0 || now - m_FetchedAt > kAnswerLifetimeMs)
        Fetch(now);
    const std::vector<IAdsIdListener*> listeners = m_Listeners;
    m_Listeners.clear();
    const std::string error = m_Available ? std::string() : std::string("no advertising identifier on this device");
    for (IAdsIdListener* waiting : listeners)
        waiting->OnAdsIdRetrieved(m_Identifier, m_TrackingEnabled, error);
    return m_Available;
}

void AdvertisingIdProvider::Cancel(IAdsIdListener* listener)
{
    m_Listeners.erase(std::remove(m_Listeners.begin(), m_Listeners.end(), listener), m_Listeners.end());
}

AdvertisingIdProvider& GetAdvertisingIdProvider()
{
    static AdvertisingIdProvider provider;
    return provider;
}
