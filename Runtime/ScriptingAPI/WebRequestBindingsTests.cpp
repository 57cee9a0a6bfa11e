// The scripts' web request through the managed classes: the refusals with
// their texts (a destroyed request, setters of a sent one, the redirect
// limit, the method and header checks, empty payloads), readings before and
// after sending, a GET and a POST against a loopback server, a 404, the
// builders and the disposal of handlers with their request, and multipart
// bodies of form sections.
#include "Runtime/ScriptingAPI/WebRequestBindings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "Kits/Shell/ShellWWW.h"
#include "Runtime/Network/WebRequest/QuarnWebRequest.h"
#include "Runtime/Mono/MonoScriptingBridge.h"
#include "Runtime/ScriptingAPI/Testing/ScriptingAPITestSupport.h"
#include "Runtime/ScriptingAPI/Testing/WebTestServer.h"
#include "ScriptingAPI/ManagedWWW.h"
#include "ScriptingAPI/ManagedWebRequest.h"

using apitest::ClassNameOf;
using apitest::MessageOf;
using apitest::RaisedBy;
namespace net = QuarnEngine::Networking;

namespace apitest
{
// A script's form section: its four values as fields.
struct TestFormSection : ManagedObject
{
    ManagedString* name;
    ManagedArrayOf<uint8_t>* data;
    ManagedString* fileName;
    ManagedString* contentType;
};
}  // namespace apitest
QUARN_DECLARE_MANAGED_TYPE(apitest::TestFormSection);

namespace
{
ManagedString* SectionName(ManagedObject* self) { return static_cast<apitest::TestFormSection*>(self)->name; }
ManagedArrayOf<uint8_t>* SectionData(ManagedObject* self) { return static_cast<apitest::TestFormSection*>(self)->data; }
ManagedString* SectionFileName(ManagedObject* self) { return static_cast<apitest::TestFormSection*>(self)->fileName; }
ManagedString* SectionContentType(ManagedObject* self) { return static_cast<apitest::TestFormSection*>(self)->contentType; }
const net::IFormSectionVTable kTestFormSection = {&SectionName, &SectionData, &SectionFileName, &SectionContentType};
}  // namespace

QUARN_DEFINE_MANAGED_TYPE(apitest::TestFormSection)
{
    typedef apitest::TestFormSection S;
    builder.Name("ApiTests", "TestFormSection").Attributes(kTypeAttrPublic).Implements<net::IFormSection>(&kTestFormSection);
    builder.Field("name", &S::name).Field("data", &S::data).Field("fileName", &S::fileName);
    builder.Field("contentType", &S::contentType);
}

void apitest::AddWebRequestTestClasses(mr::AssemblyBuilder& assembly) { assembly.Add<TestFormSection>(); }

namespace
{
class ScriptingAPI_WebRequest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(apitest::EnsureScriptingAPITestRuntime());
        // As in the player: the bridge raises the engine-wide refusals.
        m_PreviousBridge = SetScriptingBridge(&GetMonoScriptingBridge());
        InitializeWebRequestModule();
        InstallWebRequestRedirectResolver();
        m_Previous = SetShellWWWEngineCallbacks(&GetWebTransportCallbacks());
    }
    void TearDown() override
    {
        // The workers finish what released requests still do first.
        ShutdownWebRequestModule();
        SetShellWWWEngineCallbacks(m_Previous);
        SetScriptingBridge(m_PreviousBridge);
    }

    static ManagedString* Text(const std::string& text) { return mr::StringFromUtf8(text.c_str()); }
    static std::string Of(ManagedString* text) { return text != nullptr ? mr::StringToUtf8(text) : "(null)"; }
    static net::QuarnWebRequest* NewRequest(const std::string& url)
    {
        net::QuarnWebRequest* request = mr::New<net::QuarnWebRequest>();
        request->ConstructWithUrl(Text(url));
        return request;
    }
    static bool WaitUntilDone(net::QuarnWebRequest* request)
    {
        for (int i = 0; i < 10000; ++i)
        {
            if (request->get_isDone().IsTrue())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    static std::string BufferOf(net::QuarnWebRequest* request)
    {
        const ::DownloadHandler* handler = static_cast<const ::DownloadHandler*>(request->get_downloadHandler()->m_Ptr);
        return std::string(reinterpret_cast<const char*>(handler->GetData()), handler->GetSize());
    }
    // The exception's class and message, or "none".
    static std::string Raised(const std::function<void()>& call)
    {
        ManagedObject* raised = RaisedBy(call);
        return raised == nullptr ? "none" : ClassNameOf(raised) + ": " + MessageOf(raised);
    }

    const ShellWWWEngineCallbacks* m_Previous = nullptr;
    ScriptingBridgeInterface* m_PreviousBridge = nullptr;
};
}  // namespace

TEST_F(ScriptingAPI_WebRequest, RefusalsCarryTheirTexts)
{
    net::QuarnWebRequest* sent = NewRequest("http://127.0.0.1:1/refused");
    EXPECT_EQ(sent->get_responseCode(), -1);
    EXPECT_FLOAT_EQ(sent->get_uploadProgress(), -1.0f);
    EXPECT_FLOAT_EQ(sent->get_downloadProgress(), -1.0f);
    EXPECT_TRUE(sent->get_isModifiable().IsTrue());
    EXPECT_EQ(sent->get_error(), nullptr);
    EXPECT_EQ(Raised([&] { sent->set_redirectLimit(128); }), "none");
    sent->Send();
    net::QuarnWebRequest* destroyed = NewRequest("http://127.0.0.1:1/");
    destroyed->Dispose();

    const char* kSent = "InvalidOperationException: QuarnWebRequest has already been sent";
    const std::string kGone = "NullReferenceException: QuarnWebRequest has already been destroyed";
    const std::pair<std::function<void()>, std::string> cases[] = {
        {[&] { sent->Send(); }, std::string(kSent) + "; cannot begin sending the request again"},
        {[&] { sent->set_method(Text("POST")); }, std::string(kSent) + " and its request method can no longer be altered"},
        {[&] { sent->set_method(Text("PATCH")); }, std::string(kSent) + " and its request method can no longer be altered"},
        {[&] { sent->set_url(Text("http://a.test/")); }, std::string(kSent) + " and its URL cannot be altered"},
        {[&] { sent->set_redirectLimit(3); }, std::string(kSent) + " and its redirect limit cannot be altered"},
        {[&] { sent->set_chunkedTransfer(Bool::From(false)); },
         std::string(kSent) + " and its chunked transfer encoding setting cannot be altered"},
        {[&] { sent->set_useHttpContinue(Bool::From(false)); }, std::string(kSent) + " and its 100-Continue setting cannot be altered"},
        {[&] { sent->SetRequestHeader(Text("X-A"), Text("1")); }, std::string(kSent) + " and its request headers cannot be altered"},
        {[&] { sent->set_uploadHandler(nullptr); }, std::string(kSent) + "; cannot modify the upload handler"},
        {[&] { sent->set_downloadHandler(nullptr); }, std::string(kSent) + "; cannot modify the download handler"},
        {[&] { destroyed->get_isDone(); }, kGone},
        {[&] { destroyed->Send(); }, kGone},
        {[&] { destroyed->set_method(Text("GET")); }, kGone},
        {[&] { destroyed->get_responseCode(); }, kGone},
        {[&] { destroyed->set_redirectLimit(200); }, kGone},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Raised(c.first), c.second);

    net::QuarnWebRequest* fresh = NewRequest("http://a.test/");
    const std::pair<std::function<void()>, std::string> checks[] = {
        {[&] { fresh->set_redirectLimit(129); }, "ArgumentException: Cannot set a redirect limit higher than 128 redirects"},
        {[&] { fresh->set_redirectLimit(-5); }, "none"},
        {[&] { fresh->set_method(Text("")); }, "ArgumentException: Cannot set a null or empty method; specify a valid HTTP method"},
        {[&] { fresh->SetRequestHeader(Text("Host"), Text("evil.test")); },
         "ArgumentException: Cannot set Request Header Host - name contains illegal characters or is not user-overridable"},
        {[&] { fresh->SetRequestHeader(Text("X-Line"), Text("a\nInjected: 1")); },
         "ArgumentException: Cannot set Request Header - value contains illegal characters"},
        {[&] { fresh->InternalSetRequestHeader(Text("X-Paren"), Text("(comment)")); },
         "InvalidOperationException: Header value contains invalid characters"},
        {[&] { fresh->InternalSetRequestHeader(Text("content-length"), Text("1")); },
         "InvalidOperationException: Cannot override system-specified headers"},
        {[&] { net::QuarnWebRequest::PutBytes(Text("http://a.test/"), static_cast<ManagedArrayOf<uint8_t>*>(mr::ArrayNew(mr::ClassOf<uint8_t>(), 0))); },
         "ArgumentException: Cannot create a data handler without payload data"},
        {[&] { net::QuarnWebRequest::PostText(Text("http://a.test/"), Text("")); },
         "ArgumentException: Cannot create a data handler without payload data"},
    };
    for (const auto& c : checks)
        EXPECT_EQ(Raised(c.first), c.second);
    EXPECT_EQ(fresh->get_redirectLimit(), -1);

    // Methods: standard verbs in any case; others upper-cased and custom.
    const std::pair<const char*, const char*> methods[] = {{"get", "GET"}, {"Post", "POST"}, {"head", "HEAD"},
                                                           {"patch", "PATCH"}, {"PUT", "PUT"}};
    for (const auto& m : methods)
    {
        fresh->set_method(Text(m.first));
        EXPECT_EQ(Of(fresh->get_method()), m.second);
    }
    EXPECT_EQ(fresh->InternalGetMethod(), 2);
    EXPECT_EQ(Of(fresh->InternalGetCustomMethod()), "") << "a standard verb empties the custom text";
    fresh->Dispose();
    ASSERT_TRUE(WaitUntilDone(sent));
    EXPECT_TRUE(sent->get_isError().IsTrue());
    EXPECT_EQ(Of(sent->get_error()), "Cannot connect to destination host");
    sent->Dispose();
}

TEST_F(ScriptingAPI_WebRequest, RequestsRunOnTheWorkersAndReadBack)
{
    webtest::Server server([](const webtest::SeenRequest& request) {
        webtest::Reply reply;
        if (request.target == "/missing")
        {
            reply.status = 404;
            reply.body = "none here";
            return reply;
        }
        reply.headers = "X-Served: yes\r\n";
        reply.body = request.method + " " + request.Header("Content-Type") + " [" + request.body + "] " +
                     request.Header("X-Quarn-Version");
        return reply;
    });

    net::QuarnWebRequest* get = net::QuarnWebRequest::Get(Text(server.URL("/data")));
    get->SetRequestHeader(Text("X-Game"), Text("sample"));
    EXPECT_EQ(Of(get->GetRequestHeader(Text("x-game"))), "sample");
    // (The operation's managed object needs the player's core class table;
    // the sample's end-to-end case yields on it.)
    get->Send();
    ASSERT_TRUE(WaitUntilDone(get));
    EXPECT_FALSE(get->get_isError().IsTrue());
    EXPECT_EQ(get->get_responseCode(), 200);
    EXPECT_EQ(get->get_error(), nullptr);
    EXPECT_EQ(BufferOf(get), "GET  [] 6.2.7x4");
    EXPECT_EQ(get->get_downloadedBytes(), BufferOf(get).size());
    EXPECT_FLOAT_EQ(get->get_downloadProgress(), 1.0f);
    EXPECT_EQ(Of(get->GetResponseHeader(Text("x-served"))), "yes");
    net::WebFieldDictionary* headers = get->GetResponseHeaders();
    ASSERT_NE(headers, nullptr);
    ManagedObject* served = nullptr;
    EXPECT_TRUE(headers->TryGetValue(Text("X-Served"), served).IsTrue());
    // Dispose takes the handlers with it.
    net::DownloadHandler* buffer = get->get_downloadHandler();
    get->Dispose();
    EXPECT_EQ(buffer->m_Ptr, nullptr);

    QuarnEngine::WWWFormBuilder* form = mr::New<QuarnEngine::WWWFormBuilder>();
    form->Construct();
    form->AddField(Text("a"), Text("x y"));
    const std::pair<net::QuarnWebRequest*, std::string> posts[] = {
        {net::QuarnWebRequest::PostForm(Text(server.URL("/form")), form), "POST application/x-www-form-urlencoded [a=x+y] 6.2.7x4"},
        {net::QuarnWebRequest::PostText(Text(server.URL("/text")), Text("a&b")), "POST application/x-www-form-urlencoded [a%26b] 6.2.7x4"},
        {net::QuarnWebRequest::PutText(Text(server.URL("/put")), Text("raw")), "PUT application/octet-stream [raw] 6.2.7x4"},
    };
    for (const auto& post : posts)
    {
        post.first->Send();
        ASSERT_TRUE(WaitUntilDone(post.first));
        EXPECT_EQ(BufferOf(post.first), post.second);
        EXPECT_FLOAT_EQ(post.first->get_uploadProgress(), 1.0f);
        // The handlers stay with a script that cleared the flags.
        post.first->disposeUploadHandlerOnDispose = Bool::From(false);
        net::UploadHandler* upload = post.first->get_uploadHandler();
        post.first->Dispose();
        EXPECT_NE(upload->m_Ptr, nullptr);
        upload->Dispose();
    }

    net::QuarnWebRequest* missing = net::QuarnWebRequest::Get(Text(server.URL("/missing")));
    missing->Send();
    ASSERT_TRUE(WaitUntilDone(missing));
    EXPECT_TRUE(missing->get_isError().IsTrue());
    EXPECT_EQ(Of(missing->get_error()), "Unknown Error");
    EXPECT_EQ(missing->get_responseCode(), 404);
    missing->Dispose();

    const std::string boundary = std::string(reinterpret_cast<const char*>(net::QuarnWebRequest::MakeBoundary()->Data()), 40);
    EXPECT_EQ(boundary.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"), std::string::npos);
}

TEST_F(ScriptingAPI_WebRequest, UrlsAreMadeAbsoluteAndHeaderNamesChecked)
{
    const std::pair<const char*, const char*> urls[] = {
        {"http://a.test/x", "http://a.test/x"},
        {"//cdn.test/y", "http://cdn.test/y"},
        {"/local/z", "http://localhost/local/z"},
        {"example.test/path", "http://example.test/path"},
        {"file:///bundle/Info.plist", "file:///bundle/Info.plist"},
    };
    for (const auto& url : urls)
    {
        std::string normalised;
        ASSERT_TRUE(quarnapi::NormaliseWebRequestUrl(url.first, normalised)) << url.first;
        EXPECT_EQ(normalised, url.second);
    }
    std::string refused;
    EXPECT_FALSE(quarnapi::NormaliseWebRequestUrl("http://a.test/with space", refused));
    EXPECT_FALSE(quarnapi::NormaliseWebRequestUrl("", refused));

    for (const char* name : {"Host", "HOST", "content-length", "X-Quarn-Version", "Proxy-Authorization", "Sec-Token", "Bad Name"})
        EXPECT_FALSE(quarnapi::IsScriptHeaderNameAllowed(name)) << name;
    for (const char* name : {"X-Game", "Authorization", "Content-Type", "Accept"})
        EXPECT_TRUE(quarnapi::IsScriptHeaderNameAllowed(name)) << name;
    EXPECT_FALSE(quarnapi::IsScriptHeaderValueAllowed("a\rb"));
    EXPECT_TRUE(quarnapi::IsScriptHeaderValueAllowed("text/plain; charset=utf-8"));
}

TEST(ScriptingAPI_WebRequestForms, MultipartBodiesFollowTheStandard)
{
    typedef quarnapi::FormSectionText F;
    struct Case
    {
        const char* what;
        std::vector<F> sections;
        std::string boundary;
        std::string body;  // empty: refused
    };
    const std::string file("\x89PNG\0\r\n", 7);
    const Case cases[] = {
        {"one field", {{"a", "1", "", ""}}, "B", "--B\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n--B--\r\n"},
        {"a file with its type and a field",
         {{"f", file, "x.png", "image/png"}, {"n", "", "", "text/plain"}},
         "b0",
         "--b0\r\nContent-Disposition: form-data; name=\"f\"; filename=\"x.png\"\r\nContent-Type: image/png\r\n\r\n" + file +
             "\r\n--b0\r\nContent-Disposition: form-data; name=\"n\"\r\nContent-Type: text/plain\r\n\r\n\r\n--b0--\r\n"},
        {"quotes and line breaks in names stay inside their quotes",
         {{"a\"b\r\nc", "v", "d\"e", ""}},
         "B",
         "--B\r\nContent-Disposition: form-data; name=\"a%22b%0D%0Ac\"; filename=\"d%22e\"\r\n\r\nv\r\n--B--\r\n"},
        {"no name", {{"", "v", "", ""}}, "B", "--B\r\nContent-Disposition: form-data\r\n\r\nv\r\n--B--\r\n"},
        {"no sections: the closing delimiter", {}, "B", "--B--\r\n"},
        {"the whole boundary set", {}, "09AZaz'()+_,-./:=? x", "--09AZaz'()+_,-./:=? x--\r\n"},
        {"an empty boundary", {}, "", ""},
        {"a boundary of 71", {}, std::string(71, 'b'), ""},
        {"a boundary ending in a space", {}, "b ", ""},
        {"a boundary with ';'", {}, "a;b", ""},
        {"a content type with a line break", {{"a", "1", "", "text/plain\r\nX-Injected: 1"}}, "B", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string out = "untouched";
        const bool encoded = quarnapi::EncodeFormSections(c.sections, c.boundary, out);
        EXPECT_EQ(encoded, !c.body.empty());
        EXPECT_EQ(out, encoded ? c.body : std::string("untouched"));
    }
    EXPECT_TRUE(quarnapi::IsValidMultipartBoundary(std::string(70, 'b')));

    struct Type
    {
        const char* boundary;
        const char* contentType;
    };
    const Type types[] = {
        {"abcXYZ019", "multipart/form-data; boundary=abcXYZ019"},
        {"a'+_-.", "multipart/form-data; boundary=a'+_-."},
        {"a b", "multipart/form-data; boundary=\"a b\""},
        {"x:y", "multipart/form-data; boundary=\"x:y\""},
        {"(p)", "multipart/form-data; boundary=\"(p)\""},
    };
    for (const Type& t : types)
        EXPECT_EQ(quarnapi::MultipartFormContentType(t.boundary), t.contentType) << t.boundary;
}

TEST_F(ScriptingAPI_WebRequest, FormSectionsArePostedAsMultipartFormData)
{
    webtest::Server server([](const webtest::SeenRequest& request) {
        webtest::Reply reply;
        reply.body = request.method + "|" + request.Header("Content-Type") + "|" + request.body;
        return reply;
    });
    auto section = [](const char* name, const std::string& data, const char* fileName, const char* type) {
        apitest::TestFormSection* s = mr::New<apitest::TestFormSection>();
        s->name = Text(name);
        s->data = static_cast<ManagedArrayOf<uint8_t>*>(mr::ArrayNew(mr::ClassOf<uint8_t>(), static_cast<int32_t>(data.size())));
        std::memcpy(s->data->Data(), data.data(), data.size());
        s->fileName = fileName != nullptr ? Text(fileName) : nullptr;
        s->contentType = type != nullptr ? Text(type) : nullptr;
        return s;
    };
    auto* sections = mr::New<System::Collections::Generic::List<net::IFormSection*>>();
    sections->Add(reinterpret_cast<net::IFormSection*>(section("level", "12", nullptr, nullptr)));
    sections->Add(reinterpret_cast<net::IFormSection*>(section("save", "{}", "save.json", "application/json")));

    // The boundary drawn by MakeBoundary.
    net::QuarnWebRequest* request = net::QuarnWebRequest::PostSections(Text(server.URL("/upload")), sections);
    request->Send();
    ASSERT_TRUE(WaitUntilDone(request));
    const std::string reply = BufferOf(request);
    const std::string prefix = "POST|multipart/form-data; boundary=";
    ASSERT_EQ(reply.substr(0, prefix.size()), prefix);
    const std::string boundary = reply.substr(prefix.size(), 40);
    EXPECT_EQ(reply.substr(prefix.size() + 40, 1), "|");
    EXPECT_EQ(reply.substr(prefix.size() + 41),
              "--" + boundary + "\r\nContent-Disposition: form-data; name=\"level\"\r\n\r\n12\r\n--" + boundary +
                  "\r\nContent-Disposition: form-data; name=\"save\"; filename=\"save.json\"\r\nContent-Type: "
                  "application/json\r\n\r\n{}\r\n--" +
                  boundary + "--\r\n");
    request->Dispose();

    // A boundary of the script's; the same body through SerializeFormSections.
    ManagedArrayOf<uint8_t>* own = static_cast<ManagedArrayOf<uint8_t>*>(mr::ArrayNew(mr::ClassOf<uint8_t>(), 3));
    std::memcpy(own->Data(), "a b", 3);
    ManagedArrayOf<uint8_t>* body = net::QuarnWebRequest::SerializeFormSections(sections, own);
    const std::string text(reinterpret_cast<const char*>(body->Data()), static_cast<size_t>(body->length));
    EXPECT_EQ(text.substr(0, 7), "--a b\r\n");
    EXPECT_EQ(text.substr(text.size() - 9), "--a b--\r\n");
    net::QuarnWebRequest* quoted = net::QuarnWebRequest::PostSections(Text(server.URL("/upload")), sections, own);
    quoted->Send();
    ASSERT_TRUE(WaitUntilDone(quoted));
    EXPECT_EQ(BufferOf(quoted).substr(0, prefix.size() + 6), prefix + "\"a b\"|");
    quoted->Dispose();

    // Refusals.
    ManagedArrayOf<uint8_t>* bad = static_cast<ManagedArrayOf<uint8_t>*>(mr::ArrayNew(mr::ClassOf<uint8_t>(), 0));
    EXPECT_EQ(Raised([&] { net::QuarnWebRequest::SerializeFormSections(sections, bad); }).substr(0, 35),
              "ArgumentException: Cannot encode fo");
    sections->Add(reinterpret_cast<net::IFormSection*>(section("x", "1", nullptr, "text/plain\nX-Injected: 1")));
    EXPECT_EQ(Raised([&] { net::QuarnWebRequest::PostSections(Text(server.URL("/upload")), sections); }).substr(0, 35),
              "ArgumentException: Cannot encode fo");
    EXPECT_EQ(Raised([&] { net::QuarnWebRequest::PostSections(Text(server.URL("/upload")), nullptr); }).substr(0, 22),
              "NullReferenceException");
}
