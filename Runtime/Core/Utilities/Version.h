#pragma once

// Engine version strings such as "6.2.7x4" or "5.0.0a1": major.minor.revision,
// a release-type letter and a patch number, parsed into five ordered numbers.
// Parsing never fails outright; a malformed string is reported in the log and
// yields the fields read up to the fault.

struct EngineVersion
{
    enum ReleaseType
    {
        kReleaseAlpha = 0,        // a
        kReleaseBeta = 1,         // b
        kReleaseFinal = 2,        // f
        kReleasePatch = 3,        // p
        kReleaseExperimental = 4, // x
    };

    int major = 0;
    int minor = 0;
    int revision = 0;
    int releaseType = 0;
    int patch = 0;

    static EngineVersion Parse(const char* text);
};

// Major first, patch last; equal versions are not less.
bool operator<(const EngineVersion& a, const EngineVersion& b);
bool operator==(const EngineVersion& a, const EngineVersion& b);

// The engine's own version ("6.2.7x4"), parsed once.
EngineVersion GetCurrentEngineVersion();
const char* GetCurrentEngineVersionString();
