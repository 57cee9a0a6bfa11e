// The hardware statistics report: a URL-encoded form that describes the
// device, posted once per installation ("/HWStats.cgi", right after the
// graphics and the global managers are up; "StatsDone" is set before the
// post, so a failure never repeats it), and a short update
// ("/HWStatsUpdate.cgi") when the player comes back after more than 1800 s
// in the background. Both go through a download object nobody waits for;
// both are suppressed when the player settings' submitAnalytics is off or
// the player runs with -batchmode or -automated.
//
// The endpoint is a setting: this build names none, so nothing is sent
// until one is set. It must be https; tests may allow http on 127.0.0.1.
//
// Main thread.
#pragma once

#include <cstdint>
#include <string>

class QuarnConnectService;
class WWW;

struct HardwareStatisticsSettings
{
    std::string endpoint;
    bool allowLoopbackHttp = false;
};

// Returns the previous settings.
HardwareStatisticsSettings SetHardwareStatisticsSettings(HardwareStatisticsSettings settings);
const HardwareStatisticsSettings& GetHardwareStatisticsSettings();

extern const char* const kHardwareStatsDoneKey;
// Shared with the receiving side to tell damaged reports from whole ones;
// a checksum, not a secret, and nothing treats the digest as proof of who
// sent a report.
extern const char kHardwareStatsChecksumText[29];

// Every byte: a space becomes "+"; a byte below 0x20 or above 0x7E, or one
// of @&;:<>=?"'/\!#%+, becomes "%" and two lower-case hexadecimal digits.
std::string UrlEncodeForm(const std::string& text);

// Whether reports may be made at all: an interactive session and the
// player settings allowing analytics (absent settings allow the full
// report, not the update).
bool HardwareStatisticsAllowed(bool requirePlayerSettings);

// The full report's form text and digest as sent.
std::string BuildHardwareReportForm();
// The update's form text (it begins with "&").
std::string BuildHardwareUpdateForm(const QuarnConnectService& service);

// Sends the full report unless it was sent before; the request is kept
// until the next call of ReleaseHardwareReport.
void SendFullHardwareReport();
void ReleaseHardwareReport();
WWW* GetFullHardwareReportRequest();

// From the session service: markOnly records the time (pause and stop);
// otherwise, more than 1800 s after the mark, sends the update.
void CheckHardwareUpdate(QuarnConnectService& service, bool markOnly);

// The player's start-up: the full report goes out once the graphics and
// the global managers are up (the engine table's playerGraphicsStarted).
void RegisterHardwareStatisticsReport();
void UnregisterHardwareStatisticsReport();
