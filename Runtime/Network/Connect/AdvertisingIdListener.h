// The listener of the engine's advertising-identifier provider.
#pragma once

#include <string>

class IAdsIdListener
{
public:
    // The identifier, whether tracking is enabled, and an error text (empty
    // on success).
    virtual void OnAdsIdRetrieved(const std::string& advertisingId, bool trackingEnabled,
                                  const std::string& error) = 0;

protected:
    ~IAdsIdListener() {}
};
