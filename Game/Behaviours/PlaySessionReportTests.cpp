// The play-session report on the virtual clock, its log file, and the
// web-request helper's QuarnEngine.WWW requests: seen by a recording stand-in
// for the shell's URL transport, and sent to a loopback HTTPS server.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include <pugixml.hpp>

#include "Game/Behaviours/PlaySessionReport.h"
#include "Game/Behaviours/Testing/BehaviourFramesTestSupport.h"
#include "Kits/Shell/ShellWWW.h"
#include "Kits/Shell/Testing/WWWTestServer.h"
#include "Runtime/Network/WebRequest/TransportiPhone.h"

using namespace behaviourtest;

namespace
{
// One request as the recording transport sees it. RecordingCreate fills in everything but the
// body, which RecordingSend adds afterwards, because the transport is handed the body only with
// the send call. A send without a body leaves it empty.
struct Sent
{
    std::string url;
    bool post = false;
    std::string body;
    std::string contentType;
    std::string version;
};
// Shared by the transport functions, which have no fixture to write to, and by the tests. SetUp
// clears it, so a test's counts start at zero.
std::vector<Sent>& Requests()
{
    static std::vector<Sent> requests;
    return requests;
}
// A stand-in for the shell's URL transport: records each request and
// answers it at once with an empty 200.
QuarnWWWConnectionDelegate* RecordingCreate(void* udata, const char* method, const ShellWWWHeaders* headers,
                                            const char* url)
{
    Sent sent;
    sent.url = url != nullptr ? url : "";
    sent.post = method != nullptr && std::string(method) == "POST";
    if (headers != nullptr)
    {
        // Only the two headers the tests compare are kept. Names are matched exactly, case
        // included, and a repeated header leaves its last value.
        for (const ShellWWWHeaderField& field : *headers)
        {
            if (field.name == "Content-Type")
                sent.contentType = field.value;
            else if (field.name == "X-Quarn-Version")
                sent.version = field.value;
        }
    }
    Requests().push_back(sent);
    // No request object is made: the pointer the engine passed in serves as the handle and comes
    // back as the request in RecordingSend.
    return static_cast<QuarnWWWConnectionDelegate*>(udata);
}
void RecordingSend(QuarnWWWConnectionDelegate* request, const void* body, uint64_t length, bool)
{
    // The body goes to the newest record, which holds only while each create is followed by its
    // own send before the next create.
    if (!Requests().empty() && body != nullptr)
        Requests().back().body.assign(static_cast<const char*>(body), static_cast<size_t>(length));
    // The response has to be reported before the finish. Both happen inside the send call and no
    // data comes between them, so the reply text is empty and no network wait is needed.
    TransportiPhone::EngineWWWReceiveResponse(request, 200, 0, "Status: HTTP/1.1 200 no error\n");
    TransportiPhone::EngineWWWFinished(request);
}
// The entries are positional and must keep the order of WebTransportShell. The last four have no
// work to do, since a recorded request owns nothing and has finished by the time the send returns.
const WebTransportShell kRecordingShell = {
    &RecordingCreate, &RecordingSend, [](QuarnWWWConnectionDelegate*) { return true; },
    [](QuarnWWWConnectionDelegate*) {}, [](QuarnWWWConnectionDelegate*) {}, [](QuarnWWWConnectionDelegate*) {}};

// Reads in binary mode so that comparisons see the exact bytes. A file that cannot be opened gives
// an empty string.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class Game_PlaySessionReport : public BehaviourFramesTest
{
protected:
    void SetUp() override
    {
        // The process id and the test name keep test programs running side by side from sharing
        // one log.
        m_Folder = ::testing::TempDir() + "playsession-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(m_Folder);
        std::filesystem::create_directories(m_Folder);
        // Has to be set before the base SetUp, which resets the journal but carries this one value
        // over.
        Seen().dataFolder = m_Folder;
        BehaviourFramesTest::SetUp();
        PlaySessionReport::ResetForTests();
        Requests().clear();
        // The former transport is kept for TearDown and for the loopback test, which sends through
        // it.
        m_PreviousShell = SetWebTransportShell(&kRecordingShell);
        WebRequestHelper::SetEnabled(Bool::From(true));
        // The pair's value holds a space and an ampersand, so a form that was not encoded would
        // show in the body.
        WebRequestHelper::Configure("https://reports.example/api", "client", "k 1&2");
    }
    // The transport and the report's static state are put back before the base class takes the
    // script world down. The folder goes last.
    void TearDown() override
    {
        SetWebTransportShell(m_PreviousShell);
        PlaySessionReport::ResetForTests();
        BehaviourFramesTest::TearDown();
        std::filesystem::remove_all(m_Folder);
    }
    std::string LogFile() const { return m_Folder + "/" + kPlaySessionLogFileName; }

    std::string m_Folder;
    const WebTransportShell* m_PreviousShell = nullptr;
};
}  // namespace

TEST_F(Game_PlaySessionReport, PausedTimeIsLeftOutOfTheMinutes)
{
    PlaySessionReport* report = PlaySessionReport::Instance();
    report->Begin(101, 1, 0);  // not enabled: nothing opens
    EXPECT_EQ(report->current, nullptr);
    PlaySessionReport::Enable();
    // Game time moves a quarter second per frame, exactly.
    m_TimeManager->SetCaptureFramerate(4);
    // One frame passes under the new capture rate before the record opens, so the start time
    // already lies on the quarter-second steps.
    Frames(1, 0.25);
    report->Begin(101, 1, 0);
    ASSERT_NE(report->current, nullptr);
    const double step = 0.25;
    // Turns game seconds into frames: 90 / 0.25 gives 360. A quarter is exact in binary, so
    // neither the division nor the summed time drifts.
    auto seconds = [&](double total) { Frames(static_cast<int>(total / step), step); };
    seconds(90.0);
    report->PauseClock();
    seconds(30.0);
    report->ResumeClock();
    seconds(30.0);
    report->CountReplay();
    report->CountFailure();
    report->CountFailure();
    // Taken before Finish, which clears current; the closed record can be read only through this
    // pointer.
    PlaySessionPiece* piece = report->current;
    report->Finish(7, 3);
    EXPECT_EQ(report->current, nullptr);
    // 90 seconds before the pause and 30 after it make 120, which is 2 minutes. Counting the
    // paused 30 as well would give 2.5.
    EXPECT_FLOAT_EQ(piece->time, 2.0f);
    EXPECT_EQ(piece->replay, 1);
    EXPECT_EQ(piece->failed, 2);
    EXPECT_EQ(piece->hp, 7);
    EXPECT_EQ(piece->round, 3);

    // The form: seven fields in order, no hero id or hit points, the
    // constant pair added, keys and values encoded by the engine's form
    // builder, with its type and the engine's version header.
    ASSERT_EQ(Requests().size(), 1u);
    EXPECT_EQ(Requests()[0].url, std::string("https://reports.example/api") + kPlaySessionReportPath);
    EXPECT_TRUE(Requests()[0].post);
    EXPECT_EQ(Requests()[0].contentType, "application/x-www-form-urlencoded");
    EXPECT_EQ(Requests()[0].version, "6.2.7x4");
    const std::string body = Requests()[0].body;
    // Whatever text the start time holds, no raw space or colon may be left in the encoded body.
    EXPECT_EQ(body.find(' '), std::string::npos);
    EXPECT_EQ(body.find(':'), std::string::npos);
    // The constant pair comes last. In its value the space turns into a plus and the ampersand
    // into %26, so "k 1&2" reads k+1%262, where the final 2 is the plain digit.
    const std::string tail = "&levelID=101&gameMode=0&time=2&replay=1&failed=2&round=3&client=k+1%262";
    // Stops the test here if the body is too short, since the subtraction below would wrap around
    // and substr would throw.
    ASSERT_GT(body.size(), tail.size());
    EXPECT_EQ(body.substr(0, 10), "startTime=");
    EXPECT_EQ(body.substr(body.size() - tail.size()), tail);

    // Finishing without an open record writes and sends nothing more.
    report->FinishRound(4);
    EXPECT_EQ(Requests().size(), 1u);
}

TEST_F(Game_PlaySessionReport, TheFirstSaveCreatesTheLogAndASecondBeginDropsTheOpenRecord)
{
    PlaySessionReport::Enable();
    PlaySessionReport* report = PlaySessionReport::Instance();
    EXPECT_FALSE(std::filesystem::exists(LogFile()));
    report->Begin(5, 2, 1);
    report->Begin(6, 3, 1);  // the first record goes unsaved
    Frames(30);
    report->FinishRound(9);
    const std::string text = ReadFile(LogFile());
    EXPECT_NE(text.find("<LevelTest>"), std::string::npos);
    std::vector<PlaySessionPieceValues> pieces;
    std::string error;
    ASSERT_TRUE(ParsePlaySessionLog(text, pieces, error)) << error;
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].levelID, 6);
    EXPECT_EQ(pieces[0].heroID, 3);
    EXPECT_EQ(pieces[0].gameMode, 1);
    EXPECT_EQ(pieces[0].round, 9);
    EXPECT_FALSE(pieces[0].startTime.empty());
    // The trailing space matters: without it the search would stop at the enclosing
    // LevelTestPieces element.
    const size_t start = text.find("<LevelTestPiece ");
    ASSERT_NE(start, std::string::npos);
    const std::string element = text.substr(start);
    size_t last = 0;
    for (const char* name : {"startTime=", "levelID=", "gameMode=", "time=", "heroID=", "replay=", "failed=", "hp=", "round="})
    {
        // The leading space ties the match to the start of an attribute name. Each position must
        // lie beyond the previous one, which checks the order as well as the presence.
        const size_t at = element.find(std::string(" ") + name);
        ASSERT_NE(at, std::string::npos) << name;
        EXPECT_GT(at, last) << name;
        last = at;
    }
    // One declaration, first: a conforming parser takes the document.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<LevelTest>", 0), 0u) << text.substr(0, 80);
    EXPECT_EQ(text.find("<?xml", 1), std::string::npos) << text.substr(0, 120);
    pugi::xml_document strict;
    EXPECT_TRUE(strict.load_string(text.c_str(), pugi::parse_full)) << text.substr(0, 120);
    // A log written with the declaration twice (as earlier versions did)
    // still reads.
    const std::string twice = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + text;
    // The vector still holds the piece from the first parse, so a size of 1 also shows that
    // parsing replaces the old content instead of adding to it.
    ASSERT_TRUE(ParsePlaySessionLog(twice, pieces, error)) << error;
    EXPECT_EQ(pieces.size(), 1u);
    // A save that succeeded has renamed its temporary file over the log, so none may be left in
    // the folder.
    for (const auto& entry : std::filesystem::directory_iterator(m_Folder))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

TEST_F(Game_PlaySessionReport, AnUnreadableOrOversizedLogIsKeptAsideAndReplaced)
{
    PlaySessionReport::Enable();
    // Three ways to be unusable: XML that breaks off and has a level that is no number, a wrong
    // root element, and a text one byte over the size limit.
    for (const std::string& bad : {std::string("<LevelTest><LevelTestPieces><LevelTestPiece levelID=\"x\"/>"),
                                   std::string("<Other/>"), std::string(kPlaySessionLogMaxBytes + 1, ' ')})
    {
        {
            // The inner block closes the stream, so the text is on disk before the report reads
            // the file.
            std::ofstream out(LogFile(), std::ios::binary | std::ios::trunc);
            out << bad;
        }
        Seen().errors.clear();
        PlaySessionReport* report = PlaySessionReport::Instance();
        report->Begin(8, 1, 0);
        report->Finish(1, 1);
        ASSERT_EQ(Seen().errors.size(), 1u) << bad.substr(0, 40);
        EXPECT_NE(Seen().errors[0].find("a fresh log replaces it"), std::string::npos);
        // From the second round on, a .bak from the round before already exists, so this also
        // checks that an older one is replaced.
        EXPECT_EQ(ReadFile(LogFile() + ".bak"), bad);
        std::vector<PlaySessionPieceValues> pieces;
        std::string error;
        ASSERT_TRUE(ParsePlaySessionLog(ReadFile(LogFile()), pieces, error)) << error;
        // Only the new piece is there: nothing is taken over from the unusable file.
        EXPECT_EQ(pieces.size(), 1u);
    }
}

TEST_F(Game_PlaySessionReport, WithoutAPersistentFolderTheRecordIsSentButNoLogIsKept)
{
    PlaySessionReport::Enable();
    // Cleared after SetUp, so the fake path call answers with no folder from here on.
    Seen().dataFolder.clear();
    PlaySessionReport* report = PlaySessionReport::Instance();
    report->Begin(3, 1, 0);
    report->FinishRound(2);
    Seen().dataFolder = m_Folder;
    // One error line and one request: failing to keep the log must not stop the post.
    ASSERT_EQ(Seen().errors.size(), 1u);
    EXPECT_NE(Seen().errors[0].find("no persistent data folder"), std::string::npos);
    EXPECT_EQ(Requests().size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(LogFile()));
}

TEST_F(Game_PlaySessionReport, TheHelperStaysOffWithoutAnHttpsOrLoopbackEndpointAndNeverLogsIt)
{
    struct Case
    {
        const char* base;
        const char* key;
        bool usable;
    };
    // Plain http passes only for a loopback host, and a loopback host does not excuse another
    // scheme. The last row begins like the loopback address but its host name goes on, so the
    // whole host has to be compared, not a prefix.
    const Case cases[] = {
        {"", "client", false},
        {"http://reports.example", "client", false},
        {"ftp://127.0.0.1", "client", false},
        {"https://reports.example", "", false},
        {"https://reports.example", "client", true},
        {"http://127.0.0.1:8080/x", "client", true},
        {"http://localhost", "client", true},
        {"http://127.0.0.1.evil.example", "client", false},
    };
    for (const Case& c : cases)
    {
        Seen().errors.clear();
        Requests().clear();
        EXPECT_EQ(WebRequestHelper::Configure(c.base, c.key, "secret-value"), c.usable) << c.base;
        WebRequestHelper::Instance()->Get(Text("/p"), nullptr, nullptr, nullptr);
        EXPECT_EQ(Requests().size(), c.usable ? 1u : 0u) << c.base;
        // Configure and Get both meet the unusable endpoint, yet one error line is expected for
        // the two together.
        EXPECT_EQ(Seen().errors.size(), c.usable ? 0u : 1u) << c.base;
        for (const std::string& line : Seen().errors)
            EXPECT_EQ(line.find("secret-value"), std::string::npos);
    }
    WebRequestHelper::SetEnabled(Bool::From(false));
    Requests().clear();
    WebRequestHelper::Instance()->Get(Text("/p"), nullptr, nullptr, nullptr);
    EXPECT_TRUE(Requests().empty());
}

namespace
{
std::vector<std::string>& Replies()
{
    static std::vector<std::string> replies;
    return replies;
}
// A null reply or one that reports failure is noted as "null", so a callback that should not have
// run shows up either way.
void RecordReply(ManagedObject* target, ManagedObject* reply)
{
    (void)target;
    Replies().push_back(reply != nullptr && WebRequestHelper::IsSuccess(reply).IsTrue() ? "reply" : "null");
}
}  // namespace

TEST_F(Game_PlaySessionReport, TheHelperTalksToALoopbackServer)
{
    // The shell's own transport, over TLS with an authority made here.
    SetWebTransportShell(m_PreviousShell);
    // Results from the shell's transport come back through these callbacks. They are global, so
    // the earlier set is restored once the traffic is done.
    const ShellWWWEngineCallbacks* previousCallbacks = SetShellWWWEngineCallbacks(&GetWebTransportCallbacks());
    wwwtest::TestAuthority authority;
    // Lets the transport accept the server's certificate, which this test's own authority signed.
    // The setting is cleared again below.
    ShellWWWSetCAFile(authority.CaFile().c_str());
    std::mutex mutex;
    std::vector<wwwtest::Request> seen;
    wwwtest::Server server([&](const wwwtest::Request& request, wwwtest::Connection& connection) {
        {
            // The handler and the polling loop both use the list while requests arrive, so both
            // take the lock.
            std::lock_guard<std::mutex> lock(mutex);
            seen.push_back(request);
        }
        // Compares only the start of the target, because the constant pair follows as a query. The
        // 404 carries a body that would count as a success, so its absence from the replies shows
        // that the download error decides.
        if (request.target.rfind("/missing", 0) == 0)
            connection.Respond(404, "Not Found", "", "{\"success\":true}");
        else if (request.target.rfind("/empty", 0) == 0)
            connection.Respond(200, "OK", "", "");
        else if (request.target.rfind("/refused", 0) == 0)
            connection.Respond(200, "OK", "", "{\"success\":false}");
        else if (request.target.rfind("/garbled", 0) == 0)
            connection.Respond(200, "OK", "", "not json");
        else
            connection.Respond(200, "OK", "", "{\"success\":true}");
    }, &authority);
    const std::string base = "https://127.0.0.1:" + std::to_string(server.Port());
    ASSERT_TRUE(WebRequestHelper::Configure(base, "client", "k=1"));
    WebRequestHelper* helper = WebRequestHelper::Instance();
    Replies().clear();
    WebReplyCallback* callback = mr::DelegateFromFunction<WebReplyCallback>(static_cast<ManagedObject*>(helper), &RecordReply);

    WebFields* fields = NewWebFields();
    AddWebField(fields, "a b", "1");
    AddWebField(fields, "c", "x/y");
    helper->Get(Text("/query"), fields, callback, nullptr);
    helper->Post(Text("/form"), nullptr, callback, nullptr);
    for (const char* path : {"/missing", "/empty", "/refused", "/garbled"})
        helper->Get(Text(path), nullptr, callback, nullptr);
    auto finished = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        return seen.size();
    };
    // The helper's coroutine advances only when frames run, so the loop steps the game while it
    // waits. 2000 rounds of at least 2 ms bound the wait at roughly four seconds before the test
    // gives up.
    for (int i = 0; i < 2000 && (finished() < 6 || Replies().size() < 2); ++i)
    {
        Frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // A few more frames give an unwanted third reply the chance to appear before the replies are
    // compared.
    Frames(5);
    ShellWWWSetCAFile(nullptr);
    SetShellWWWEngineCallbacks(previousCallbacks);
    ASSERT_EQ(finished(), 6u);
    // The requests are under way together and may arrive in any order, so they are looked up by
    // path. A target without a query is taken whole, since substr accepts npos as its length.
    std::map<std::string, wwwtest::Request> byPath;
    for (const wwwtest::Request& request : seen)
        byPath[request.target.substr(0, request.target.find('?'))] = request;
    EXPECT_EQ(byPath["/query"].method, "GET");
    EXPECT_EQ(byPath["/query"].target, "/query?a%20b=1&c=x%2Fy&client=k%3D1");
    EXPECT_EQ(byPath["/form"].method, "POST");
    // The form builder writes lowercase hex, %3d, while the query above has %3D from the helper's
    // own encoder. The two must not be compared with each other.
    EXPECT_EQ(byPath["/form"].body, "client=k%3d1");
    EXPECT_EQ(byPath["/form"].Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(byPath["/form"].Header("X-Quarn-Version"), "6.2.7x4");
    EXPECT_EQ(byPath["/query"].Header("X-Quarn-Version"), "6.2.7x4");
    // Only the two good replies reach the callback.
    EXPECT_EQ(Replies(), std::vector<std::string>({"reply", "reply"}));
}

TEST_F(Game_PlaySessionReport, ARepliesNestingIsBoundedBeforeItIsRead)
{
    WebRequestHelper* helper = WebRequestHelper::Instance();
    WebReplyCallback* callback = mr::DelegateFromFunction<WebReplyCallback>(static_cast<ManagedObject*>(helper), &RecordReply);
    // Puts the given number of arrays inside one object, so the text is one level deeper than the
    // argument. With the limit of 32, 31 arrays make 32 levels and are heard, while 32 make 33 and
    // are not.
    auto nested = [](int depth) {
        return "{\"success\":true,\"x\":" + std::string(depth, '[') + std::string(depth, ']') + "}";
    };
    struct Case
    {
        std::string text;
        bool heard;
    };
    const Case cases[] = {
        // Within the bound (the object itself is one level).
        {nested(kWebReplyMaxDepth - 1), true},
        {nested(kWebReplyMaxDepth), false},
        // Deep enough to exhaust a recursive parser's stack.
        {nested(1 << 20), false},
        // Brackets inside strings do not count.
        {"{\"success\":true,\"x\":\"" + std::string(1000, '[') + "\"}", true},
    };
    for (const Case& c : cases)
    {
        Replies().clear();
        // HandleReply calls back before it returns, so no frames are needed before counting.
        WebRequestHelper::HandleReply(mr::StringFromUtf8(c.text.c_str()), callback, nullptr);
        EXPECT_EQ(Replies().size(), c.heard ? 1u : 0u) << c.text.size();
    }
}
