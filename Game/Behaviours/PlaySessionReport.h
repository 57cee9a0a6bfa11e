// The play-session report and the game's web-request helper.
//
// A report record follows one attempt at a level (start time, level, mode,
// hero, minutes of game time with pauses left out, replays, failures, hit
// points and round at the end). Reporting is off until Enable; Begin opens a
// record (a second Begin drops the open one unsaved); Finish or FinishRound
// closes it, appends it to the log file "playsessions.xml" in the
// persistent data folder and posts its seven form fields (no hero id, no hit
// points) to the report path. Without an open record the counters, the
// clock and the finish do nothing.
//
// The log is XML: root "LevelTest", one "LevelTestPieces" list of empty
// "LevelTestPiece" elements with nine attributes. It is created empty on
// the first save. A log that does not parse, or is over 1 MiB, is logged,
// kept beside as "<file>.bak" and replaced by a fresh log; every write goes
// to a temporary file that is renamed over the log.
//
// WebRequestHelper joins the endpoint's base address with a path and sends
// a field dictionary through a QuarnEngine.WWW: as a POST of the engine's
// url-encoded form (WWWFormBuilder) or as a GET query (keys and values
// percent-encoded); the helper's constant field pair is always added. A
// coroutine waits for isDone, then reads error and bytes.
// The endpoint and the constant pair are build settings with no default;
// without an https endpoint (or an http one on a loopback address) and a
// pair the helper is disabled and says so in one error line. Neither is
// ever logged. A reply reaches the callback only when the download reports
// no error, its text is not empty, not over 64 KiB, reads as the reply
// record and the record does not say it failed. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "Kits/ManagedRuntime/ManagedDelegate.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/ManagedWWW.h"

// --- The log ---

struct PlaySessionPiece : ManagedObject
{
    ManagedString* startTime;
    int32_t levelID;
    int32_t gameMode;
    float time;
    int32_t heroID;
    int32_t replay;
    int32_t failed;
    int32_t hp;
    int32_t round;
};

struct PlaySessionLog : ManagedObject
{
    System::Collections::Generic::List<ManagedObject*>* pieces;  // PlaySessionPiece, in order

    void Construct();
    // The log in the file at the path, first creating the file with an
    // empty log when there is none; a file that cannot be used is moved
    // aside and replaced as the header says.
    static PlaySessionLog* Load(ManagedString* path);
    // Replaces the file's content with the log; false (logged) on failure.
    Bool Write(ManagedString* path);
};

// The native form of a piece, for the reader and the writer.
struct PlaySessionPieceValues
{
    std::string startTime;
    int32_t levelID = 0, gameMode = 0;
    float time = 0.0f;
    int32_t heroID = 0, replay = 0, failed = 0, hp = 0, round = 0;
};
inline constexpr size_t kPlaySessionLogMaxBytes = size_t(1) << 20;
// Reads a log's text (at most kPlaySessionLogMaxBytes); false with the
// reason when it is not a play-session log.
bool ParsePlaySessionLog(const std::string& text, std::vector<PlaySessionPieceValues>& pieces, std::string& error);
std::string WritePlaySessionLogText(const std::vector<PlaySessionPieceValues>& pieces);

extern const char* const kPlaySessionLogFileName;  // "playsessions.xml"
extern const char* const kPlaySessionReportPath;   // "/playtest/report"

struct PlaySessionReport : ManagedObject
{
    float segmentStart;
    float accumulated;
    PlaySessionPiece* current;

    static void Enable();
    static Bool IsEnabled();
    static PlaySessionReport* Instance();
    void Begin(int32_t levelId, int32_t heroId, int32_t gameMode);
    void CountReplay();
    void CountFailure();
    void PauseClock();
    void ResumeClock();
    void Finish(int32_t hp, int32_t round);
    void FinishRound(int32_t round);
    // Appends the piece to the log and posts it; without a piece writes the
    // log back as it was read.
    static void Save(PlaySessionPiece* piece);
    // The log's path in the persistent data folder.
    static ManagedString* LogPath();

    // Tests: reporting off and no instance.
    static void ResetForTests();
};

// --- Web requests ---

// The base of reply records: replies of other types count as successful.
struct WebReply : ManagedObject
{
    Bool success;
};

// A reply callback takes the reply record.
struct WebReplyCallback : mr::DelegateOf<void, ManagedObject*> {};

typedef System::Collections::Generic::Dictionary<ManagedObject*, ManagedObject*> WebFields;

// A web reply nested deeper than this (arrays and objects) is not read.
inline constexpr int kWebReplyMaxDepth = 32;

struct WebRequestHelper : QuarnEngine::MonoBehaviour
{
    enum Method : int32_t
    {
        kGet = 0,
        kPost = 1,
    };

    static WebRequestHelper* Instance();
    // The reply type is the record callbacks receive (WebReply or a type
    // of the caller's); null callbacks are allowed.
    void Post(ManagedString* path, WebFields* fields, WebReplyCallback* callback, System::Type* replyType);
    void Get(ManagedString* path, WebFields* fields, WebReplyCallback* callback, System::Type* replyType);
    void Send(ManagedString* path, WebFields* fields, int32_t method, WebReplyCallback* callback, System::Type* replyType);
    // The fields as a url-encoded form of the engine's form builder.
    static QuarnEngine::WWWFormBuilder* BuildForm(WebFields* fields);
    static Bool IsSuccess(ManagedObject* reply);
    // Posts a fixed sample record of nine fields to the report path.
    void SendTestRecord();
    // Reads the text into the reply type and calls back as the header says
    // (not for a text nested deeper than kWebReplyMaxDepth).
    static void HandleReply(ManagedString* text, WebReplyCallback* callback, System::Type* replyType);

    // The endpoint: the build settings on first use; tests and tools set
    // their own. Returns whether the helper is enabled by it.
    static bool Configure(const std::string& baseAddress, const std::string& pairKey, const std::string& pairValue);
    static Bool IsEnabled();
    static void SetEnabled(Bool enabled);
};

// A string-to-string field dictionary, in insertion order.
WebFields* NewWebFields();
void AddWebField(WebFields* fields, const char* key, const char* value);
// Percent-encodes everything but letters, digits and "-._~".
std::string PercentEncode(const std::string& text);

QUARN_DECLARE_MANAGED_TYPE(PlaySessionPiece);
QUARN_DECLARE_MANAGED_TYPE(PlaySessionLog);
QUARN_DECLARE_MANAGED_TYPE(PlaySessionReport);
QUARN_DECLARE_MANAGED_TYPE(WebReply);
QUARN_DECLARE_MANAGED_TYPE(WebReplyCallback);
QUARN_DECLARE_MANAGED_TYPE(WebRequestHelper);

void AddPlaySessionClasses(mr::AssemblyBuilder& assembly);
