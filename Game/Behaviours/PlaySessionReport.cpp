/*
 * Times a play session, keeps it in an XML log and posts it to a report endpoint. Begin opens a
 * record, the count and clock calls change it, and Finish or FinishRound closes it and passes it
 * to Save. Save loads the whole log, adds the record, writes the log back and then hands the
 * fields to WebRequestHelper. Send adds the configured pair, builds the request and starts a
 * coroutine, whose Step passes the reply to HandleReply. Recording has to be switched on with
 * Enable before Begin; requests also need a usable endpoint.
 */
#include "Game/Behaviours/PlaySessionReport.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>

#include <pugixml.hpp>
#include <rapidjson/document.h>

#include "Game/Core/GameCorePrivate.h"
#include "Game/Core/SaveFileIo.h"
#include "Kits/BaseLib/Reflection.h"
#include "Kits/ManagedRuntime/ManagedIterator.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/Coroutines.h"
#include "ScriptingAPI/ManagedGameObject.h"
#include "ScriptingAPI/ManagedWWW.h"
#include "ScriptingAPI/ScriptDebug.h"

using System::Collections::Generic::List;
using QuarnEngine::GameObject;

#ifndef QUARN_REPORT_ENDPOINT
// These three are build-time settings: a build may define them beforehand. They are read only when
// the first request finds that Configure has not yet been called.
#define QUARN_REPORT_ENDPOINT ""
#endif
#ifndef QUARN_REPORT_PAIR_KEY
#define QUARN_REPORT_PAIR_KEY ""
#endif
#ifndef QUARN_REPORT_PAIR_VALUE
#define QUARN_REPORT_PAIR_VALUE ""
#endif

const char* const kPlaySessionLogFileName = "playsessions.xml";
// Joined straight onto the base address, so it brings its own leading slash and the base needs
// none at its end.
const char* const kPlaySessionReportPath = "/playtest/report";

namespace
{
const char kRootName[] = "LevelTest";
const char kListName[] = "LevelTestPieces";
const char kPieceName[] = "LevelTestPiece";
// The order matters: ParsePlaySessionLog pairs each index with a field, taking 0 as text, 3 as a
// float and the rest as integers. A change here needs the same change in its table of pointers and
// in its loop bound of 9.
const char* const kAttributeNames[] = {"startTime", "levelID", "gameMode", "time", "heroID",
                                       "replay",    "failed",  "hp",       "round"};
const char kHelperObjectName[] = "WebRequestHelper";
// A reply of exactly this size is still read; one byte more and Step drops it without calling the
// callback.
const size_t kReplyMaxBytes = 64 * 1024;

void ReportLogError(const std::string& text)
{
    QuarnEngine::ScriptDebug::ReportError(mr::StringFromUtf8(text.c_str()));
}

ManagedString* NowText()
{
    // Local time, not UTC, so texts from machines in different zones do not compare directly. The
    // result has 19 characters, such as "12/18/2026 09:00:00", and fits the buffer with its
    // terminator.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%m/%d/%Y %H:%M:%S", &local);
    return mr::StringFromUtf8(text);
}

std::string IntText(int32_t value)
{
    return std::to_string(value);
}

// The serializer's invariant form: the shortest text that reads back.
std::string FloatXmlText(float value)
{
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    // to_chars writes no terminator, so the end of the text comes from result.ptr. The form is
    // short but exact: 2.5f gives "2.5" and 0.1f gives "0.1", and ReadFloat gets the same float
    // back.
    return std::string(text, result.ptr);
}

// A float's default short text: at most seven significant digits.
std::string FloatShortText(float value)
{
    char text[32];
    // Used for the posted record only. One third becomes "0.3333333", which need not read back to
    // the same float, so the log uses FloatXmlText instead.
    std::snprintf(text, sizeof text, "%.7g", static_cast<double>(value));
    return text;
}

// The whole text must be one number in int32 range. "12" reads; "12a" stops before the end, " 12"
// and "+12" fail at the first character, an empty text has no digits, and 3000000000 is out of
// range. On false the caller should not rely on value.
bool ReadInt(const char* text, int32_t& value)
{
    const char* end = text + std::strlen(text);
    const auto result = std::from_chars(text, end, value);
    return result.ec == std::errc() && result.ptr == end && result.ptr != text;
}

// Follows the same whole-text rule as ReadInt, and from_chars ignores the locale, so the decimal
// mark is a point whatever the machine's settings.
bool ReadFloat(const char* text, float& value)
{
    const char* end = text + std::strlen(text);
    const auto result = std::from_chars(text, end, value);
    return result.ec == std::errc() && result.ptr == end && result.ptr != text;
}

PlaySessionPiece* PieceFromValues(const PlaySessionPieceValues& values)
{
    PlaySessionPiece* piece = mr::New<PlaySessionPiece>();
    // An empty start time becomes null and ValuesFromPiece turns null back into empty, so a record
    // without one goes through the log and back unchanged.
    piece->startTime = values.startTime.empty() ? nullptr : mr::StringFromUtf8(values.startTime.c_str());
    piece->levelID = values.levelID;
    piece->gameMode = values.gameMode;
    piece->time = values.time;
    piece->heroID = values.heroID;
    piece->replay = values.replay;
    piece->failed = values.failed;
    piece->hp = values.hp;
    piece->round = values.round;
    return piece;
}

PlaySessionPieceValues ValuesFromPiece(const PlaySessionPiece* piece)
{
    PlaySessionPieceValues values;
    values.startTime = piece->startTime != nullptr ? mr::StringToUtf8(piece->startTime) : std::string();
    values.levelID = piece->levelID;
    values.gameMode = piece->gameMode;
    values.time = piece->time;
    values.heroID = piece->heroID;
    values.replay = piece->replay;
    values.failed = piece->failed;
    values.hp = piece->hp;
    values.round = piece->round;
    return values;
}

// Static storage of PlaySessionReport. Its registration sets no static constructor, unlike that of
// WebRequestHelper, so recording waits for a call to Enable.
struct PlaySessionReportStatics
{
    PlaySessionReport* instance;
    Bool enabled;
};

// --- The helper's endpoint ---

struct HelperEndpoint
{
    // Tells "not set up yet" from "set up but unusable". It becomes true even when Configure
    // refuses the values, so EnsureEndpoint does not try again and repeat the error on each
    // request.
    bool configured = false;
    // The result of Configure's checks; Send reads this flag and does not check the strings again.
    bool usable = false;
    std::string baseAddress, pairKey, pairValue;
};
HelperEndpoint& Endpoint()
{
    // A function-local static is built on first use, so Configure may be called before this file's
    // other globals are initialized.
    static HelperEndpoint endpoint;
    return endpoint;
}

bool StartsWith(const std::string& text, const char* prefix)
{
    // A text shorter than the prefix compares unequal, so no length check is needed. The
    // comparison is case-sensitive.
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// https anywhere; plain http only to a loopback host.
bool EndpointAllowed(const std::string& base)
{
    // The scheme alone is refused; at least one character must follow it.
    if (StartsWith(base, "https://"))
        return base.size() > std::strlen("https://");
    if (!StartsWith(base, "http://"))
        return false;
    const std::string rest = base.substr(std::strlen("http://"));
    for (const char* host : {"127.0.0.1", "localhost", "[::1]"})
    {
        const size_t length = std::strlen(host);
        // The host must end where the name ends, or be followed by a port or a path.
        // "localhost:8080" passes because the character at index 9 is ':', while "localhosts" has
        // 's' there and fails.
        if (rest.compare(0, length, host) == 0 && (rest.size() == length || rest[length] == ':' || rest[length] == '/'))
            return true;
    }
    return false;
}

void EnsureEndpoint()
{
    // Values given earlier through Configure win; the build-time settings apply only when nothing
    // was configured.
    if (!Endpoint().configured)
        WebRequestHelper::Configure(QUARN_REPORT_ENDPOINT, QUARN_REPORT_PAIR_KEY, QUARN_REPORT_PAIR_VALUE);
}

struct WebRequestHelperStatics
{
    WebRequestHelper* instance;
    Bool enabled;
};

WebRequestHelperStatics& HelperStatics()
{
    return mr::StaticsOf<WebRequestHelper, WebRequestHelperStatics>();
}

// --- Requests in flight ---

// The request routine: waits for its download object, then hands the reply
// on and disposes of it.
struct WebRequestRoutine : mr::Iterator
{
    // Owned until Step disposes of it. Null afterwards, which also marks the routine as finished.
    QuarnEngine::WWW* www;
    WebReplyCallback* callback;
    System::Type* replyType;
    static Bool Step(mr::Iterator* self);
};
const mr::IteratorVTable kWebRequestRoutineTable = {{}, &WebRequestRoutine::Step};

// One step of the coroutine: true means "wait on current and call again", false means finished.
// The download is tested on each call, so a resume that comes too early just yields the same
// object again. A failed, empty or oversized reply ends the routine without any call to the
// callback, so callers get no notice of failure.
Bool WebRequestRoutine::Step(mr::Iterator* self)
{
    WebRequestRoutine* routine = static_cast<WebRequestRoutine*>(self);
    // A further call after the end lands here and does nothing, so the reply is handed on at most
    // once.
    if (routine->state < 0 || routine->www == nullptr)
    {
        routine->state = -1;
        return Bool::From(false);
    }
    QuarnEngine::WWW* www = routine->www;
    if (!quarnapi::WWWIsDone(www).IsTrue())
    {
        // Resumed once the download is done.
        routine->state = 1;
        routine->current = www;
        return Bool::From(true);
    }
    const bool failed = quarnapi::WWWError(www) != nullptr;
    // The bytes are asked for only when there is no error. The size test then leaves text empty
    // for an oversized body, which is treated below like no reply at all.
    ManagedArrayOf<uint8_t>* bytes = failed ? nullptr : quarnapi::WWWBytes(www);
    std::string text;
    if (bytes != nullptr && static_cast<size_t>(bytes->length) <= kReplyMaxBytes)
        text.assign(reinterpret_cast<const char*>(bytes->Data()), static_cast<size_t>(bytes->length));
    // The reply was copied into text above, so the download object can go before the callback
    // runs. The routine is also marked finished first, so whatever HandleReply sets off finds it
    // closed.
    quarnapi::WWWDispose(www);
    routine->www = nullptr;
    routine->state = -1;
    routine->current = nullptr;
    if (!text.empty())
        WebRequestHelper::HandleReply(mr::StringFromUtf8(text.c_str()), routine->callback, routine->replyType);
    return Bool::From(false);
}

// Reads a reply text into the record type: a JSON object whose "success"
// member, when present, is a boolean. Null when it does not read, or when it
// nests deeper than kWebReplyMaxDepth (parsed without recursion anyway).
ManagedObject* ReadReply(const std::string& text, System::Type* replyType)
{
    // The depth is measured on the raw text before parsing, so an overly nested reply builds no
    // document. The iterative parse flag keeps the parser's own stack use independent of nesting.
    if (gamecore::JsonNestingDepth(text.data(), text.size(), kWebReplyMaxDepth) > kWebReplyMaxDepth)
        return nullptr;
    rapidjson::Document document;
    document.Parse<rapidjson::kParseIterativeFlag>(text.c_str(), text.size());
    if (document.HasParseError() || !document.IsObject())
        return nullptr;
    // Without a reply type the reply is a plain WebReply. A given type need not derive from
    // WebReply, but then no member is filled in: "success" is the only one this function copies.
    ManagedClass* klass = replyType != nullptr ? baselib::TypeGetClass(replyType) : mr::ClassOf<WebReply>();
    if (klass == nullptr)
        return nullptr;
    ManagedObject* reply = mr::ObjectNew(klass);
    if (mr::IsInstance(reply, mr::ClassOf<WebReply>()) != nullptr)
    {
        const auto member = document.FindMember("success");
        if (member != document.MemberEnd())
        {
            // A "success" that is present but not a boolean, such as 1 or "true", rejects the
            // whole reply. A missing one leaves the field as the new object has it.
            if (!member->value.IsBool())
                return nullptr;
            static_cast<WebReply*>(reply)->success = Bool::From(member->value.GetBool());
        }
    }
    return reply;
}
}  // namespace

// Declared at global scope ahead of Send, which creates the routine, and of its definition in the
// registration part.
QUARN_DECLARE_MANAGED_TYPE(WebRequestRoutine);

// --- The log ---

bool ParsePlaySessionLog(const std::string& text, std::vector<PlaySessionPieceValues>& pieces, std::string& error)
{
    // Earlier content is dropped at once. On false, pieces may already hold the records read
    // before the fault, so a caller must check the result before using them; Load does.
    pieces.clear();
    if (text.size() > kPlaySessionLogMaxBytes)
    {
        error = "the log is over 1 MiB";
        return false;
    }
    pugi::xml_document document;
    // Masking out parse_doctype keeps a document type declaration out of the tree, and pugixml
    // does not expand entities declared in one.
    const pugi::xml_parse_result parsed = document.load_buffer(text.data(), text.size(), pugi::parse_default & ~pugi::parse_doctype);
    if (!parsed)
    {
        error = std::string("not XML: ") + parsed.description();
        return false;
    }
    // For a document without a root element this is an empty node whose name is "", so the
    // comparison below rejects it without a null check.
    pugi::xml_node root = document.document_element();
    if (std::strcmp(root.name(), kRootName) != 0)
    {
        error = "the root is not \"LevelTest\"";
        return false;
    }
    for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling())
    {
        // Other content beside the list is skipped. Several lists are accepted and their records
        // joined in document order.
        if (child.type() != pugi::node_element || std::strcmp(child.name(), kListName) != 0)
            continue;
        for (pugi::xml_node element = child.first_child(); element; element = element.next_sibling())
        {
            if (element.type() != pugi::node_element)
                continue;
            // Inside the list the rule is strict: one unknown element fails the whole log, and
            // Load then backs the file up rather than dropping part of it silently.
            if (std::strcmp(element.name(), kPieceName) != 0)
            {
                error = std::string("an unknown element \"") + element.name() + "\" in the list";
                return false;
            }
            PlaySessionPieceValues values;
            // Runs parallel to kAttributeNames. The two null entries stand at the text and float
            // positions, which the loop handles before it would dereference the table.
            int32_t* ints[] = {nullptr, &values.levelID, &values.gameMode, nullptr, &values.heroID,
                               &values.replay, &values.failed, &values.hp, &values.round};
            for (size_t i = 0; i < 9; ++i)
            {
                pugi::xml_attribute attribute = element.attribute(kAttributeNames[i]);
                // A missing attribute is no error; the field keeps its default. This matches the
                // writer, which leaves out an empty startTime.
                if (!attribute)
                    continue;
                const char* value = attribute.value();
                // The text case assigns and counts as read through the comma operator. Numbers
                // must read in full: hp="3x" fails in ReadInt, and the error names both the
                // attribute and its text.
                const bool ok = i == 0 ? (values.startTime = value, true) : i == 3 ? ReadFloat(value, values.time) : ReadInt(value, *ints[i]);
                if (!ok)
                {
                    error = std::string("the attribute \"") + kAttributeNames[i] + "\" does not read: \"" + value + "\"";
                    return false;
                }
            }
            pieces.push_back(values);
        }
    }
    return true;
}

std::string WritePlaySessionLogText(const std::vector<PlaySessionPieceValues>& pieces)
{
    // The declaration is written once, by hand, before the document (which
    // holds none of its own).
    pugi::xml_document document;
    // The root and the list are written even when there are no records, so a fresh log has the
    // structure that the parser expects.
    pugi::xml_node root = document.append_child(kRootName);
    pugi::xml_node list = root.append_child(kListName);
    for (const PlaySessionPieceValues& values : pieces)
    {
        pugi::xml_node element = list.append_child(kPieceName);
        if (!values.startTime.empty())
            element.append_attribute("startTime") = values.startTime.c_str();
        element.append_attribute("levelID") = IntText(values.levelID).c_str();
        element.append_attribute("gameMode") = IntText(values.gameMode).c_str();
        // Stored as text made here rather than by pugixml's own float conversion, so that the
        // value reads back exactly.
        element.append_attribute("time") = FloatXmlText(values.time).c_str();
        element.append_attribute("heroID") = IntText(values.heroID).c_str();
        element.append_attribute("replay") = IntText(values.replay).c_str();
        element.append_attribute("failed") = IntText(values.failed).c_str();
        element.append_attribute("hp") = IntText(values.hp).c_str();
        element.append_attribute("round") = IntText(values.round).c_str();
    }
    struct Writer : pugi::xml_writer
    {
        std::string text;
        // pugixml may deliver the output in several chunks, so each one is appended.
        void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
    } writer;
    document.save(writer, "  ", pugi::format_default | pugi::format_no_declaration, pugi::encoding_utf8);
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + writer.text;
}

void PlaySessionLog::Construct()
{
    // Creating the object with mr::New leaves this list to be set, so Load calls Construct itself
    // before it uses the log.
    pieces = mr::New<List<ManagedObject*>>();
}

// Gives back a log in each case it handles. A missing file gives an empty log that is written at
// once; a file that does not read is reported, backed up where possible and replaced by an empty
// one. A good file becomes one managed piece per record.
PlaySessionLog* PlaySessionLog::Load(ManagedString* path)
{
    mr::CheckNull(path);
    const std::string file = mr::StringToUtf8(path);
    PlaySessionLog* log = mr::New<PlaySessionLog>();
    log->Construct();
    std::string text, error;
    const SaveFileReadResult read = ReadSaveFile(file, text, error);
    if (read == kSaveFileMissing)
    {
        log->Write(path);
        return log;
    }
    std::vector<PlaySessionPieceValues> values;
    // Keeps the reader's own message except for an oversized file, which gets the same wording as
    // the parser's size check.
    if (read != kSaveFileRead)
        error = read == kSaveFileTooLarge ? "the log is over 1 MiB" : error;
    if (read != kSaveFileRead || !ParsePlaySessionLog(text, values, error))
    {
        std::string backupError;
        // The backup has to come before Write, which replaces the file at this path. It covers
        // files that are too large or do not parse; one that could not be read at all is not
        // backed up, and the message then leaves that part out.
        const bool kept = read != kSaveFileUnreadable && BackUpSaveFile(file, backupError);
        ReportLogError("PlaySessionReport: the play-session log does not read (" + error + "); " +
                       (kept ? std::string("it is kept as ") + kPlaySessionLogFileName + kSaveBackupSuffix + " and " : std::string()) +
                       "a fresh log replaces it");
        log->Write(path);
        return log;
    }
    for (const PlaySessionPieceValues& piece : values)
        log->pieces->Add(PieceFromValues(piece));
    return log;
}

Bool PlaySessionLog::Write(ManagedString* path)
{
    mr::CheckNull(path);
    std::vector<PlaySessionPieceValues> values;
    // The loop runs to size, not to the length of the array behind the list, which may have spare
    // slots. Entries must not be null, since ValuesFromPiece reads them directly; Load and Save
    // add only real pieces.
    for (int32_t i = 0; i < pieces->size; ++i)
        values.push_back(ValuesFromPiece(static_cast<PlaySessionPiece*>(pieces->items->Data()[i])));
    std::string error;
    // The whole log is rebuilt from the list, so whatever Load skipped in the old file is gone
    // after this. Failure is reported here and also returned.
    if (!WriteSaveFileSafely(mr::StringToUtf8(path), WritePlaySessionLogText(values), error))
    {
        ReportLogError("PlaySessionReport: the play-session log could not be written (" + error + ")");
        return Bool::From(false);
    }
    return Bool::From(true);
}

// --- The report ---

void PlaySessionReport::Enable()
{
    mr::StaticsOf<PlaySessionReport, PlaySessionReportStatics>().enabled = Bool::From(true);
}

Bool PlaySessionReport::IsEnabled()
{
    return mr::StaticsOf<PlaySessionReport, PlaySessionReportStatics>().enabled;
}

PlaySessionReport* PlaySessionReport::Instance()
{
    PlaySessionReportStatics& statics = mr::StaticsOf<PlaySessionReport, PlaySessionReportStatics>();
    if (statics.instance == nullptr)
        statics.instance = mr::New<PlaySessionReport>();
    return statics.instance;
}

// Drops the instance along with any open record, and switches recording off, so a test has to call
// Enable again.
void PlaySessionReport::ResetForTests()
{
    PlaySessionReportStatics& statics = mr::StaticsOf<PlaySessionReport, PlaySessionReportStatics>();
    statics.instance = nullptr;
    statics.enabled = Bool::From(false);
}

// Opens a new record; one still open is replaced without being saved. While recording is off,
// current stays as it was, and with no open record the counting, clock and finish calls do
// nothing.
void PlaySessionReport::Begin(int32_t levelId, int32_t heroId, int32_t gameMode)
{
    if (!IsEnabled().IsTrue())
        return;
    segmentStart = QuarnEngine::Time::get_time();
    accumulated = 0.0f;
    PlaySessionPiece* piece = mr::New<PlaySessionPiece>();
    piece->startTime = NowText();
    piece->levelID = levelId;
    piece->gameMode = gameMode;
    piece->heroID = heroId;
    current = piece;
}

void PlaySessionReport::CountReplay()
{
    if (current != nullptr)
        ++current->replay;
}

void PlaySessionReport::CountFailure()
{
    if (current != nullptr)
        ++current->failed;
}

void PlaySessionReport::PauseClock()
{
    // Adds the running stretch but leaves segmentStart alone, so pauses and resumes must
    // alternate; ResumeClock sets the new start. Begin at 10 s and pause at 70 s gives 60 in
    // accumulated.
    if (current != nullptr)
        accumulated += QuarnEngine::Time::get_time() - segmentStart;
}

void PlaySessionReport::ResumeClock()
{
    // Only the start moves, so the paused time falls out of the sum.
    if (current != nullptr)
        segmentStart = QuarnEngine::Time::get_time();
}

void PlaySessionReport::Finish(int32_t hp, int32_t round)
{
    PlaySessionPiece* piece = current;
    // Cleared before saving, so a second finish finds no record and the same session is not logged
    // twice.
    current = nullptr;
    if (piece == nullptr)
        return;
    // Seconds become minutes. The stretch since segmentStart is added here, so the clock should be
    // running. With 60 s accumulated, a resume at 100 s and a finish at 190 s, the result is (60 +
    // 90) / 60 = 2.5.
    piece->time = (accumulated + (QuarnEngine::Time::get_time() - segmentStart)) / 60.0f;
    piece->hp = hp;
    piece->round = round;
    Save(piece);
}

void PlaySessionReport::FinishRound(int32_t round)
{
    PlaySessionPiece* piece = current;
    current = nullptr;
    if (piece == nullptr)
        return;
    // Same clock sum as in Finish, but hp is not given and keeps the value it has had since Begin.
    piece->time = (accumulated + (QuarnEngine::Time::get_time() - segmentStart)) / 60.0f;
    piece->round = round;
    Save(piece);
}

ManagedString* PlaySessionReport::LogPath()
{
    ManagedString* folder = QuarnEngine::Application::get_persistentDataPath();
    const std::string base = folder != nullptr ? mr::StringToUtf8(folder) : std::string();
    // With no folder this would yield a path at the root, so callers check the folder first, as
    // Save does.
    return mr::StringFromUtf8((base + "/" + kPlaySessionLogFileName).c_str());
}

void PlaySessionReport::Save(PlaySessionPiece* piece)
{
    // Without a persistent data folder the log is not kept (never a file at
    // the root); the record is still sent.
    ManagedString* folder = QuarnEngine::Application::get_persistentDataPath();
    if (folder == nullptr || folder->Length() == 0)
        ReportLogError("PlaySessionReport: there is no persistent data folder; the play-session log is not kept");
    else
    {
        ManagedString* path = LogPath();
        PlaySessionLog* log = PlaySessionLog::Load(path);
        if (piece == nullptr)
        {
            // A null piece only brings the log into its current form: it is loaded, with repair if
            // needed, and written back. Nothing is sent.
            log->Write(path);
            return;
        }
        // The result of the write is not consulted: a record that could not be logged is still
        // sent.
        log->pieces->Add(piece);
        log->Write(path);
    }
    // Reached with a null piece only when there is no folder, since the other branch has returned
    // by then.
    if (piece == nullptr)
        return;
    // The posted fields differ from the log: heroID and hp are left out, and a missing start time
    // is sent as an empty text instead of being omitted.
    WebFields* fields = NewWebFields();
    const std::string start = piece->startTime != nullptr ? mr::StringToUtf8(piece->startTime) : std::string();
    AddWebField(fields, "startTime", start.c_str());
    AddWebField(fields, "levelID", IntText(piece->levelID).c_str());
    AddWebField(fields, "gameMode", IntText(piece->gameMode).c_str());
    AddWebField(fields, "time", FloatShortText(piece->time).c_str());
    AddWebField(fields, "replay", IntText(piece->replay).c_str());
    AddWebField(fields, "failed", IntText(piece->failed).c_str());
    AddWebField(fields, "round", IntText(piece->round).c_str());
    // No callback and no reply type, so the answer is read but changes nothing here. Whether
    // anything is sent at all is decided in Send.
    WebRequestHelper::Instance()->Post(mr::StringFromUtf8(kPlaySessionReportPath), fields, nullptr, nullptr);
}

// --- Web requests ---

std::string PercentEncode(const std::string& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    // Taking each byte as unsigned keeps c >> 4 within 0 to 15; a negative char would index
    // outside kHex. Encoding goes byte by byte, so a space gives "%20" and the two UTF-8 bytes C3
    // A9 give "%C3%A9".
    for (unsigned char c : text)
    {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~')
            encoded += static_cast<char>(c);
        else
        {
            encoded += '%';
            encoded += kHex[c >> 4];
            encoded += kHex[c & 15];
        }
    }
    return encoded;
}

WebFields* NewWebFields()
{
    return mr::New<WebFields>();
}

void AddWebField(WebFields* fields, const char* key, const char* value)
{
    // Setting through the indexer means a key already present gets the new value instead of a
    // second entry.
    fields->set_Item(mr::StringFromUtf8(key), mr::StringFromUtf8(value));
}

namespace
{
// The pairs in enumeration (insertion) order.
template<class F>
void ForEachField(WebFields* fields, F&& visit)
{
    for (int32_t i = 0; i < fields->used; ++i)
    {
        // The slots up to used may include ones without a live pair, marked by a negative hash;
        // visiting them would send stale or empty fields.
        if (fields->hashes->Data()[i] < 0)
            continue;
        ManagedObject* key = fields->keys->Data()[i];
        ManagedObject* value = fields->values->Data()[i];
        // A null key or value is passed on as an empty text, so visitors need no null checks.
        visit(key != nullptr ? mr::StringToUtf8(static_cast<ManagedString*>(key)) : std::string(),
              value != nullptr ? mr::StringToUtf8(static_cast<ManagedString*>(value)) : std::string());
    }
}
}  // namespace

bool WebRequestHelper::Configure(const std::string& baseAddress, const std::string& pairKey, const std::string& pairValue)
{
    HelperEndpoint& endpoint = Endpoint();
    // Set before the checks, so a refused setup also counts as configured. A later call replaces
    // all the values and can switch requests back on.
    endpoint.configured = true;
    endpoint.baseAddress = baseAddress;
    endpoint.pairKey = pairKey;
    endpoint.pairValue = pairValue;
    // All three parts are required: an allowed address and a pair with both key and value. Send
    // relies on this and uses the pair unchecked.
    endpoint.usable = EndpointAllowed(baseAddress) && !pairKey.empty() && !pairValue.empty();
    if (!endpoint.usable)
        ReportLogError("WebRequestHelper: no https report endpoint and constant pair are configured; web requests are off");
    return endpoint.usable;
}

Bool WebRequestHelper::IsEnabled()
{
    return HelperStatics().enabled;
}

// Affects new requests only. Step and HandleReply do not look at the flag, so a request already
// started still delivers its reply.
void WebRequestHelper::SetEnabled(Bool enabled)
{
    HelperStatics().enabled = enabled;
}

WebRequestHelper* WebRequestHelper::Instance()
{
    WebRequestHelperStatics& statics = HelperStatics();
    // The pointer alone is not enough: the engine object behind it may have been destroyed, which
    // op_Implicit tests. In that case a component already in the scene is taken over, or a new one
    // is made.
    if (statics.instance != nullptr && QuarnEngine::Object::op_Implicit(statics.instance).IsTrue())
        return statics.instance;
    statics.instance = QuarnEngine::Object::FindFirstObjectOfType<WebRequestHelper>();
    if (statics.instance == nullptr)
    {
        GameObject* object = mr::New<GameObject>();
        object->Construct(mr::StringFromUtf8(kHelperObjectName));
        statics.instance = object->AddComponent<WebRequestHelper>();
        // Keeps the object across scene loads, so requests in flight are not cut off when the
        // level changes.
        QuarnEngine::Object::DontDestroyOnLoad(object);
    }
    return statics.instance;
}

void WebRequestHelper::Post(ManagedString* path, WebFields* fields, WebReplyCallback* callback, System::Type* replyType)
{
    Send(path, fields, kPost, callback, replyType);
}

void WebRequestHelper::Get(ManagedString* path, WebFields* fields, WebReplyCallback* callback, System::Type* replyType)
{
    Send(path, fields, kGet, callback, replyType);
}

QuarnEngine::WWWFormBuilder* WebRequestHelper::BuildForm(WebFields* fields)
{
    QuarnEngine::WWWFormBuilder* form = mr::New<QuarnEngine::WWWFormBuilder>();
    form->Construct();
    // Null fields give a valid empty form.
    if (fields != nullptr)
        ForEachField(fields, [form](const std::string& key, const std::string& value) {
            form->AddField(mr::StringFromUtf8(key.c_str()), mr::StringFromUtf8(value.c_str()));
        });
    return form;
}

Bool WebRequestHelper::IsSuccess(ManagedObject* reply)
{
    // Types that do not derive from WebReply have no success flag and count as successful. Null
    // does too, so HandleReply tests for null first.
    if (reply == nullptr || mr::IsInstance(reply, mr::ClassOf<WebReply>()) == nullptr)
        return Bool::From(true);
    return static_cast<WebReply*>(reply)->success;
}

void WebRequestHelper::Send(ManagedString* path, WebFields* fields, int32_t method, WebReplyCallback* callback, System::Type* replyType)
{
    // Tested before the endpoint, so a disabled helper neither configures itself nor reports a
    // missing endpoint.
    if (!HelperStatics().enabled.IsTrue())
        return;
    EnsureEndpoint();
    const HelperEndpoint& endpoint = Endpoint();
    if (!endpoint.usable)
        return;
    if (method != kGet && method != kPost)
        return;
    if (fields == nullptr)
        fields = NewWebFields();
    // The pair goes into the caller's own dictionary, replacing a field with the same key. A
    // caller that reuses its fields will find the pair in them.
    AddWebField(fields, endpoint.pairKey.c_str(), endpoint.pairValue.c_str());
    std::string url = endpoint.baseAddress + (path != nullptr ? mr::StringToUtf8(path) : std::string());
    QuarnEngine::WWW* www = mr::New<QuarnEngine::WWW>();
    if (method == kPost)
    {
        QuarnEngine::WWWFormBuilder* form = BuildForm(fields);
        // Body and headers are taken from the same form, so that the headers describe the body
        // being sent.
        quarnapi::WWWConstructPostWithHeaders(www, mr::StringFromUtf8(url.c_str()), form->get_data(), form->get_headers());
    }
    else
    {
        std::string query;
        ForEachField(fields, [&query](const std::string& key, const std::string& value) {
            query += PercentEncode(key) + "=" + PercentEncode(value) + "&";
        });
        // Each pair ends in "&", so the last one is cut off: "a=1&k=v&" becomes "a=1&k=v". The
        // guard protects pop_back, which must not be called on an empty string.
        if (!query.empty())
            query.pop_back();
        url += "?" + query;
        quarnapi::WWWConstruct(www, mr::StringFromUtf8(url.c_str()));
    }
    WebRequestRoutine* routine = mr::New<WebRequestRoutine>();
    routine->www = www;
    routine->callback = callback;
    routine->replyType = replyType;
    // The request goes on in the coroutine of this component, so Send does not wait for the reply.
    // The routine carries the callback and reply type along until then.
    StartCoroutine(reinterpret_cast<System::Collections::IEnumerator*>(routine));
}

void WebRequestHelper::HandleReply(ManagedString* text, WebReplyCallback* callback, System::Type* replyType)
{
    if (text == nullptr)
        return;
    ManagedObject* reply = ReadReply(mr::StringToUtf8(text), replyType);
    // The callback hears only of replies that read and count as successful; others are dropped
    // without a message. A null callback is allowed.
    if (reply == nullptr || !IsSuccess(reply).IsTrue())
        return;
    if (callback != nullptr)
        callback->Invoke(reply);
}

void WebRequestHelper::SendTestRecord()
{
    // Sends fixed sample values through the same Post path, so the enabled flag and endpoint rules
    // apply here too. The log is not touched, and unlike Save it includes heroID and hp.
    WebFields* fields = NewWebFields();
    AddWebField(fields, "startTime", "12/18/2026 09:00:00");
    AddWebField(fields, "levelID", "101");
    AddWebField(fields, "gameMode", "0");
    AddWebField(fields, "time", "2.5");
    AddWebField(fields, "heroID", "1");
    AddWebField(fields, "replay", "1");
    AddWebField(fields, "failed", "2");
    AddWebField(fields, "hp", "3");
    AddWebField(fields, "round", "4");
    Post(mr::StringFromUtf8(kPlaySessionReportPath), fields, nullptr, nullptr);
}

// --- Registration ---

QUARN_DEFINE_MANAGED_TYPE(PlaySessionPiece)
{
    typedef PlaySessionPiece P;
    builder.Name("", "PlaySessionPiece").Attributes(gamecore::kGameClass | kTypeAttrSerializable);
    builder.Field("startTime", &P::startTime).Field("levelID", &P::levelID).Field("gameMode", &P::gameMode);
    builder.Field("time", &P::time).Field("heroID", &P::heroID).Field("replay", &P::replay);
    builder.Field("failed", &P::failed).Field("hp", &P::hp).Field("round", &P::round);
}

QUARN_DEFINE_MANAGED_TYPE(PlaySessionLog)
{
    using namespace gamecore;
    typedef PlaySessionLog L;
    builder.Name("", "PlaySessionLog").Attributes(kGameClass | kTypeAttrSerializable);
    builder.Field("pieces", &L::pieces);
    builder.Method(".ctor", static_cast<void (L::*)()>(&L::Construct), kGameConstructor);
    builder.Method("Load", &L::Load, kGamePublic).Method("Write", &L::Write, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(PlaySessionReport)
{
    using namespace gamecore;
    typedef PlaySessionReport R;
    builder.Name("", "PlaySessionReport").Attributes(kGameClass);
    builder.Field("segmentStart", &R::segmentStart).Field("accumulated", &R::accumulated).Field("current", &R::current);
    // Ties the static fields below to PlaySessionReportStatics, the same storage that Enable and
    // Instance reach through StaticsOf.
    builder.Statics<PlaySessionReportStatics>();
    builder.StaticField("instance", &PlaySessionReportStatics::instance);
    builder.StaticField("enabled", &PlaySessionReportStatics::enabled);
    builder.Method("Enable", &R::Enable, kGamePublic).Method("Instance", &R::Instance, kGamePublic);
    builder.Method("Begin", &R::Begin, kGamePublic).Method("CountReplay", &R::CountReplay, kGamePublic);
    builder.Method("CountFailure", &R::CountFailure, kGamePublic).Method("PauseClock", &R::PauseClock, kGamePublic);
    builder.Method("ResumeClock", &R::ResumeClock, kGamePublic).Method("Finish", &R::Finish, kGamePublic);
    builder.Method("FinishRound", &R::FinishRound, kGamePublic).Method("Save", &R::Save, kGamePublic);
}

QUARN_DEFINE_MANAGED_TYPE(WebReply)
{
    builder.Name("", "WebReply").Attributes(gamecore::kGameClass | kTypeAttrSerializable);
    builder.Field("success", &WebReply::success);
}

QUARN_DEFINE_MANAGED_TYPE(WebReplyCallback)
{
    mr::DescribeDelegate(builder, "", "WebReplyCallback");
}

QUARN_DEFINE_MANAGED_TYPE(WebRequestRoutine)
{
    // The table routes MoveNext to Step, which is how the coroutine scheduler gets to run the
    // request.
    builder.Name("", "<RequestRoutine>c__Iterator0").Base<mr::Iterator>().VTable(&kWebRequestRoutineTable);
    builder.Field("www", &WebRequestRoutine::www).Field("callback", &WebRequestRoutine::callback);
    builder.Field("replyType", &WebRequestRoutine::replyType);
    builder.Virtual("MoveNext", &mr::IteratorVTable::MoveNext);
}

namespace
{
// Makes requests enabled by default, so SetEnabled is needed only to turn them off. The endpoint
// check in Send still applies.
void WebRequestHelperStaticConstructor()
{
    HelperStatics().enabled = Bool::From(true);
}
}  // namespace

// Configure, IsEnabled and SetEnabled are not registered as managed methods here; they serve
// native callers.
QUARN_DEFINE_MANAGED_TYPE(WebRequestHelper)
{
    using namespace gamecore;
    typedef WebRequestHelper H;
    builder.Name("", "WebRequestHelper").Base<QuarnEngine::MonoBehaviour>().Attributes(kGameClass);
    builder.Statics<WebRequestHelperStatics>();
    builder.StaticField("instance", &WebRequestHelperStatics::instance);
    builder.StaticField("enabled", &WebRequestHelperStatics::enabled);
    builder.StaticConstructor(&WebRequestHelperStaticConstructor);
    builder.Method("Instance", &H::Instance, kGamePublic).Method("Post", &H::Post, kGamePublic);
    builder.Method("Get", &H::Get, kGamePublic).Method("Send", &H::Send, kGamePublic);
    builder.Method("BuildForm", &H::BuildForm, kGamePublic).Method("IsSuccess", &H::IsSuccess, kGamePublic);
    builder.Method("SendTestRecord", &H::SendTestRecord, kGamePublic).Method("HandleReply", &H::HandleReply, kGamePublic);
}

// Each type defined in the registration part is added here; a new one needs both its definition
// and a line in this list.
void AddPlaySessionClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<PlaySessionPiece>();
    assembly.Add<PlaySessionLog>();
    assembly.Add<PlaySessionReport>();
    assembly.Add<WebReply>();
    assembly.Add<WebReplyCallback>();
    assembly.Add<WebRequestRoutine>();
    assembly.Add<WebRequestHelper>();
}
