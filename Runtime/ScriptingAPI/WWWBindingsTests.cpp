// The scripts' download object against loopback servers, through the
// managed classes: the header pairs InitWWW reads, the version header, bytes
// before and after completion, errors, response headers and text in the
// response's charset, the disposed object's refusals; the form builder's
// body and boundary, the URL text coder and the redirect resolution.
#include "Runtime/ScriptingAPI/WWWBindings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Kits/Shell/ShellWWW.h"
#include "Runtime/Core/Testing/LogCapture.h"
#include "Runtime/Network/WebRequest/TransportiPhone.h"
#include "Runtime/Mono/MonoScriptingBridge.h"
#include "Runtime/ScriptingAPI/Testing/ScriptingAPITestSupport.h"
#include "Runtime/ScriptingAPI/Testing/WebTestServer.h"
#include "ScriptingAPI/ManagedWWW.h"

using apitest::MessageOf;
using apitest::RaisedBy;
using ScriptWWW = QuarnEngine::WWW;

namespace
{
// Installs the script bridge and the web transport callbacks around each test and puts back what
// was there before, so that other tests in the process keep their own. The static helpers convert
// between native and managed values; the ones that read give "(null)" for a null reference, which
// keeps it apart from an empty value in a failed comparison.
class ScriptingAPI_WWW : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(apitest::EnsureScriptingAPITestRuntime());
        // As in the player: the bridge raises the engine-wide refusals.
        m_PreviousBridge = SetScriptingBridge(&GetMonoScriptingBridge());
        m_Previous = SetShellWWWEngineCallbacks(&GetWebTransportCallbacks());
    }
    void TearDown() override
    {
        // Restored in the reverse order of SetUp.
        SetShellWWWEngineCallbacks(m_Previous);
        SetScriptingBridge(m_PreviousBridge);
    }

    static ManagedString* Text(const std::string& text) { return mr::StringFromUtf8(text.c_str()); }
    static std::string Of(ManagedString* text) { return text != nullptr ? mr::StringToUtf8(text) : "(null)"; }
    static std::string Bytes(ManagedArrayOf<uint8_t>* bytes)
    {
        // The explicit length keeps zero bytes inside the data, which a plain C string would end
        // at.
        return bytes == nullptr ? "(null)" : std::string(reinterpret_cast<const char*>(bytes->Data()), bytes->length);
    }
    static ManagedArrayOf<ManagedString*>* Strings(std::initializer_list<const char*> texts)
    {
        auto* array = static_cast<ManagedArrayOf<ManagedString*>*>(
            mr::ArrayNew(mr::ClassOf<ManagedString>(), static_cast<int32_t>(texts.size())));
        int32_t i = 0;
        for (const char* text : texts)
            array->Data()[i++] = mr::StringFromUtf8(text);
        return array;
    }
    static ManagedArrayOf<uint8_t>* ByteArray(const std::string& bytes)
    {
        auto* array = static_cast<ManagedArrayOf<uint8_t>*>(
            mr::ArrayNew(mr::ClassOf<uint8_t>(), static_cast<int32_t>(bytes.size())));
        if (!bytes.empty())
            std::memcpy(array->Data(), bytes.data(), bytes.size());
        return array;
    }
    // Polls up to 10000 times with a sleep of at least one millisecond, so a download that hangs
    // fails the test after ten seconds or somewhat more instead of blocking the run.
    static bool WaitUntilDone(ScriptWWW* www)
    {
        for (int i = 0; i < 10000; ++i)
        {
            if (quarnapi::WWWIsDone(www).IsTrue())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    const ShellWWWEngineCallbacks* m_Previous = nullptr;
    ScriptingBridgeInterface* m_PreviousBridge = nullptr;
};
}  // namespace

// Follows one download from its start to its disposal, with the server holding the reply back so
// that the state before completion can be checked without a race, then reads two more replies for
// their charsets.
TEST_F(ScriptingAPI_WWW, DownloadsSendTheirHeaderPairsAndReadBackBytesHeadersAndText)
{
    // Declared before the server, whose handler refers to it, so that it is destroyed after the
    // server.
    std::atomic<bool> release{false};
    webtest::Server server([&](const webtest::SeenRequest& request) {
        // The wait is bounded: should an assertion leave the test before the flag is set, the
        // handler still comes to an end.
        if (request.target == "/slow")
            for (int i = 0; i < 10000 && !release.load(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        webtest::Reply reply;
        std::string type = "text/plain";
        reply.body = "caf\xC3\xA9";
        if (request.target == "/latin")
        {
            type = "text/html; charset='ISO-8859-1'; level=1";
            // The same word in ISO-8859-1, where the last letter is the single byte E9; in UTF-8
            // it is the two bytes C3 A9.
            reply.body = "caf\xE9";
        }
        else if (request.target == "/unknown")
            type = "text/plain; charset=\"no-such-charset\"";
        reply.headers = "Content-Type: " + type + "\r\nX-Twice: a\r\nX-Twice: b\r\n";
        return reply;
    });

    // An odd last entry is ignored; a repeated name keeps the last value.
    ScriptWWW* www = mr::New<ScriptWWW>();
    quarnapi::WWWInit(www, Text(server.URL("/slow")), nullptr, Strings({"A", "1", "A", "2", "B"}));
    // The checks from here to the release rely on the server still holding the reply.
    EXPECT_FALSE(quarnapi::WWWIsDone(www).IsTrue());
    ManagedArrayOf<uint8_t>* early = quarnapi::WWWBytes(www);
    ASSERT_NE(early, nullptr) << "an empty array, not null, before completion";
    EXPECT_EQ(early->length, 0);
    EXPECT_EQ(quarnapi::WWWError(www), nullptr);
    // Text refuses an unfinished download, unlike the bytes, which come back empty.
    ManagedObject* notDone = RaisedBy([&] { quarnapi::WWWText(www); });
    ASSERT_NE(notDone, nullptr);
    EXPECT_EQ(apitest::ClassNameOf(notDone), "QuarnException");
    EXPECT_EQ(MessageOf(notDone), "WWW is not finished downloading yet");
    release = true;
    ASSERT_TRUE(WaitUntilDone(www));
    const webtest::SeenRequest seen = server.Requests().back();
    EXPECT_EQ(seen.Header("A"), "2");
    // "B" is the fifth entry and has no value after it, so it must not reach the server.
    EXPECT_FALSE(seen.HasHeader("B"));
    EXPECT_EQ(seen.Header("X-Quarn-Version"), "6.2.7x4");
    EXPECT_EQ(seen.method, "GET");
    EXPECT_EQ(Bytes(quarnapi::WWWBytes(www)), "caf\xC3\xA9");
    EXPECT_EQ(quarnapi::WWWError(www), nullptr);
    EXPECT_EQ(Of(quarnapi::WWWText(www)), "caf\xC3\xA9");
    QuarnEngine::WWWHeaderDictionary* headers = quarnapi::WWWResponseHeaders(www);
    ManagedObject* value = nullptr;
    // The names are looked up in upper case, since the entries are stored that way whatever the
    // server sent.
    ASSERT_TRUE(headers->TryGetValue(Text("CONTENT-TYPE"), value).IsTrue());
    EXPECT_EQ(Of(static_cast<ManagedString*>(value)), "text/plain");
    ASSERT_TRUE(headers->TryGetValue(Text("STATUS"), value).IsTrue());
    EXPECT_EQ(Of(static_cast<ManagedString*>(value)), "HTTP/1.1 200 no error");
    ASSERT_TRUE(headers->TryGetValue(Text("X-TWICE"), value).IsTrue());
    // The server sent this header on two lines; their values are joined in order with a comma and
    // a blank.
    EXPECT_EQ(Of(static_cast<ManagedString*>(value)), "a, b");
    quarnapi::WWWDispose(www);

    // Text in the response's charset; an unknown one is logged and read as
    // UTF-8.
    ScriptWWW* latin = mr::New<ScriptWWW>();
    quarnapi::WWWConstruct(latin, Text(server.URL("/latin")));
    ASSERT_TRUE(WaitUntilDone(latin));
    // The server's E9 was decoded by the declared charset and comes back from the managed string
    // as UTF-8.
    EXPECT_EQ(Of(quarnapi::WWWText(latin)), "caf\xC3\xA9");
    quarnapi::WWWDispose(latin);
    ScriptWWW* unknown = mr::New<ScriptWWW>();
    quarnapi::WWWConstruct(unknown, Text(server.URL("/unknown")));
    ASSERT_TRUE(WaitUntilDone(unknown));
    // The capture has to exist before the text is read, because that read is what logs the unknown
    // charset.
    LogCapture log;
    EXPECT_EQ(Of(quarnapi::WWWText(unknown)), "caf\xC3\xA9");
    EXPECT_TRUE(log.Contains("Unsupported encoding: 'no-such-charset'"));
    quarnapi::WWWDispose(unknown);
}

// The server echoes the method, content type and body, so one comparison of the downloaded bytes
// shows what was sent; the path "/missing" answers with an error and a body instead.
TEST_F(ScriptingAPI_WWW, AFormPostsItsBodyWithItsTypeAndFailuresReadAsErrors)
{
    webtest::Server server([](const webtest::SeenRequest& request) {
        webtest::Reply reply;
        if (request.target == "/missing")
        {
            reply.status = 404;
            reply.body = "gone";
        }
        else
            reply.body = request.method + " " + request.Header("Content-Type") + " " + request.body;
        return reply;
    });
    QuarnEngine::WWWFormBuilder* form = mr::New<QuarnEngine::WWWFormBuilder>();
    form->Construct();
    form->AddField(Text("a"), Text("x"));
    form->AddField(Text("b"), Text("y"));
    EXPECT_EQ(Bytes(form->get_data()), "a=x&b=y");
    ScriptWWW* post = mr::New<ScriptWWW>();
    // The form supplies its headers along with its data; the echoed content type shows that they
    // arrived.
    quarnapi::WWWConstructPostWithHeaders(post, Text(server.URL("/report")), form->get_data(), form->get_headers());
    ASSERT_TRUE(WaitUntilDone(post));
    EXPECT_EQ(Bytes(quarnapi::WWWBytes(post)), "POST application/x-www-form-urlencoded a=x&b=y");
    quarnapi::WWWDispose(post);

    // A zero-length body is a GET.
    ScriptWWW* empty = mr::New<ScriptWWW>();
    quarnapi::WWWConstructPost(empty, Text(server.URL("/report")), ByteArray(""));
    ASSERT_TRUE(WaitUntilDone(empty));
    // Only the method is compared, since the echo goes on with whatever content type the request
    // carried.
    EXPECT_EQ(Bytes(quarnapi::WWWBytes(empty)).substr(0, 4), "GET ");
    quarnapi::WWWDispose(empty);

    ScriptWWW* missing = mr::New<ScriptWWW>();
    quarnapi::WWWConstruct(missing, Text(server.URL("/missing")));
    ASSERT_TRUE(WaitUntilDone(missing));
    EXPECT_EQ(Of(quarnapi::WWWError(missing)), "not found");
    // A failed download still gives the bytes it received: the binding returns the empty array
    // early only when there is neither an error nor completion.
    EXPECT_EQ(Bytes(quarnapi::WWWBytes(missing)), "gone");
    quarnapi::WWWDispose(missing);
}

// Disposing clears the native pointer, after which each getter raises the same exception with the
// same message, while destroying again does nothing.
TEST_F(ScriptingAPI_WWW, ADisposedObjectRefusesEveryCallButDestroy)
{
    ScriptWWW* www = mr::New<ScriptWWW>();
    // The outcome of the connection doesn't matter, as the object is disposed at once.
    quarnapi::WWWConstruct(www, Text("http://127.0.0.1:1/refused"));
    quarnapi::WWWDispose(www);
    EXPECT_EQ(www->m_Ptr, nullptr);
    const std::pair<const char*, std::function<void()>> calls[] = {
        {"isDone", [&] { quarnapi::WWWIsDone(www); }},
        {"error", [&] { quarnapi::WWWError(www); }},
        {"bytes", [&] { quarnapi::WWWBytes(www); }},
        {"responseHeadersString", [&] { quarnapi::WWWResponseHeadersString(www); }},
        {"responseHeaders", [&] { quarnapi::WWWResponseHeaders(www); }},
        {"text", [&] { quarnapi::WWWText(www); }},
    };
    for (const auto& call : calls)
    {
        ManagedObject* raised = RaisedBy(call.second);
        ASSERT_NE(raised, nullptr) << call.first;
        EXPECT_EQ(apitest::ClassNameOf(raised), "NullReferenceException") << call.first;
        EXPECT_EQ(MessageOf(raised), "WWW class has already been disposed.") << call.first;
    }
    // Both values of the cancel flag are tried; the binding returns on the null pointer before it
    // looks at the flag.
    EXPECT_EQ(RaisedBy([&] { quarnapi::WWWDestroy(www, Bool::From(true)); }), nullptr);
    EXPECT_EQ(RaisedBy([&] { quarnapi::WWWDestroy(www, Bool::From(false)); }), nullptr);
}

TEST_F(ScriptingAPI_WWW, TheTextCoderEscapesWhatAFormNeedsAndTheBoundaryIsDrawnFromItsAlphabet)
{
    // A blank becomes "+", so a literal "+" has to be escaped as "%2b" to stay distinct. The hex
    // digits are lower case, and bytes outside ASCII are escaped one by one: C3 A9 gives "%c3%a9".
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "plain"},
        {"two words", "two+words"},
        {"a&b=c%d;e+f", "a%26b%3dc%25d%3be%2bf"},
        {"caf\xC3\xA9", "caf%c3%a9"},
        {std::string("\x01\x1f\x7f", 3), "%01%1f%7f"},
        {"~-_.*()", "~-_.*()"},
        {"", ""},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(quarnapi::URLEncodeBytes(c.first), c.second) << c.first;
        // The managed coder takes and returns byte arrays and must agree with the native one, for
        // the empty input too.
        EXPECT_EQ(Bytes(QuarnEngine::WWWTextCoder::URLEncode(ByteArray(c.first))), c.second);
    }
    EXPECT_EQ(Of(QuarnEngine::WWWTextCoder::URLEncodeText(Text("a b&c"))), "a+b%26c");

    // The boundary is drawn anew on each pass; what must hold for each is the length of 40 and an
    // alphabet of digits and ASCII letters, which needs no quoting in a header.
    for (int i = 0; i < 3; ++i)
    {
        const std::string boundary = Bytes(quarnapi::MakeFormBoundary());
        ASSERT_EQ(boundary.size(), 40u);
        EXPECT_EQ(boundary.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"),
                  std::string::npos)
            << boundary;
    }
}

TEST_F(ScriptingAPI_WWW, CharsetsAndRedirectLocations)
{
    // The parameter name matches in any case, blanks around the equals sign are allowed, and
    // quotes of either kind are removed together with blanks inside them: " utf-16le " in quotes
    // gives "utf-16le". A missing parameter, or one without a value, gives an empty name.
    const std::pair<const char*, const char*> charsets[] = {
        {"text/html; charset='ISO-8859-1'; level=1", "ISO-8859-1"},
        {"text/plain;CHARSET = \" utf-16le \"", "utf-16le"},
        {"text/plain; charset=windows-1252", "windows-1252"},
        {"text/plain", ""},
        {"text/plain; charset", ""},
    };
    for (const auto& c : charsets)
        EXPECT_EQ(quarnapi::CharsetOfContentType(c.first), c.second) << c.first;

    struct Redirect
    {
        const char* base;
        const char* location;
        const char* resolved;  // null: refused
    };
    // A relative location replaces what follows the last slash of the base path: "../d" against
    // "/b/c" starts in "/b/", goes up to "/" and gives "/d". A location that starts with two
    // slashes keeps just the scheme. Going from https to http, another scheme such as ftp or file,
    // and an empty location are refused.
    const Redirect redirects[] = {
        {"http://a.test/b/c?q=1", "/d/e", "http://a.test/d/e"},
        {"https://a.test:8443/b/c", "/d?x#y", "https://a.test:8443/d?x#y"},
        {"http://a.test/b/c", "d", "http://a.test/b/d"},
        {"http://a.test/b/c", "../d", "http://a.test/d"},
        {"http://a.test/b/c", "https://other.test/x", "https://other.test/x"},
        {"https://a.test/b", "http://other.test/x", nullptr},
        {"http://a.test/b", "ftp://other.test/x", nullptr},
        {"http://a.test/b", "file:///etc/passwd", nullptr},
        {"http://a.test/b", "//cdn.test/x", "http://cdn.test/x"},
        {"http://a.test/b", "", nullptr},
    };
    for (const Redirect& r : redirects)
    {
        std::string resolved;
        const bool ok = quarnapi::ResolveRedirectLocation(r.base, r.location, resolved);
        EXPECT_EQ(ok, r.resolved != nullptr) << r.base << " + " << r.location;
        // The null check keeps a wrongly accepted location a plain test failure, as comparing a
        // std::string with a null pointer is undefined.
        if (ok && r.resolved != nullptr)
        {
            EXPECT_EQ(resolved, r.resolved) << r.base << " + " << r.location;
        }
    }
    EXPECT_EQ(Of(QuarnEngineInternal::WebRequestUtils::RedirectTo(Text("http://a.test/b/c"), Text("/d"))),
              "http://a.test/d");
    // What the native function reports by returning false, the managed entry point raises as an
    // exception.
    ManagedObject* refused =
        RaisedBy([&] { QuarnEngineInternal::WebRequestUtils::RedirectTo(Text("https://a.test/"), Text("http://b.test/")); });
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(apitest::ClassNameOf(refused), "ArgumentException");
}

// Works on native strings alone, so it needs neither the fixture nor a server.
TEST(ScriptingAPI_WWWHeaders, AResponseHeaderTextReadsIntoUpperCasedEntriesInTheOrderTheyFirstCome)
{
    using Entries = std::vector<std::pair<std::string, std::string>>;
    // A line splits at its first ": ", so "A: b: c" gives the value "b: c", and a line without
    // that separator is skipped. Repeated names join into the entry that came first, even with an
    // empty value: "a", "b" and "" give "a, b, ". An empty name is kept, and the last line needs
    // no line end.
    const std::pair<const char*, Entries> cases[] = {
        {"", {}},
        {"Content-Type: text/plain\nContent-Length: 3\n", {{"CONTENT-TYPE", "text/plain"}, {"CONTENT-LENGTH", "3"}}},
        // A status line only counts as the first line; later it is a line without ": ".
        {"HTTP/1.1 404 Not Found\r\nServer: x\r\nHTTP/1.1 200 OK\r\n",
         {{"STATUS", "HTTP/1.1 404 Not Found"}, {"SERVER", "x"}}},
        {"X-Twice: a\nx-twice: b\nSet-Cookie: c\nX-TWICE: \n", {{"X-TWICE", "a, b, "}, {"SET-COOKIE", "c"}}},
        {"broken line\nname:no-blank\n: nameless\nLast: one", {{"", "nameless"}, {"LAST", "one"}}},
        {"Status: HTTP/1.1 200 no error\nA: b: c\n", {{"STATUS", "HTTP/1.1 200 no error"}, {"A", "b: c"}}},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(quarnapi::ResponseHeaderEntries(text), expected) << text;
}
