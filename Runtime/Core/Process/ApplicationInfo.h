// The application-information record read by the analytics services. It is
// a runtime static created in the initialisation pass.
#pragma once

#include <string>

struct ApplicationInfo
{
    std::string name;
    std::string version;
    std::string identifier;
};

ApplicationInfo& GetApplicationInfo();
