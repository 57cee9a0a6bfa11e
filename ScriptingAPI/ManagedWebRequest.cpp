/*
 * Backs the script web request and its upload and download handlers: script input is checked and
 * normalised here, then passed through thin wrappers to native calls. A request is created
 * natively first, then given its URL, method and handlers; Send starts it. The static Get, Put and
 * Post helpers run that sequence and encode the payload as form text, raw bytes or multipart
 * sections. Request and handlers each hold their own native object, released by Dispose or a
 * finalizer, and the request's Dispose can take its handlers along. The text rules work on plain
 * strings, apart from managed objects.
 */
#include "ScriptingAPI/ManagedWebRequest.h"

#include <cctype>
#include <cstring>
#include <string>

#include "Kits/ManagedRuntime/ManagedClassBuilder.h"
#include "Kits/ManagedRuntime/ManagedException.h"
#include "Kits/ManagedRuntime/ManagedHeap.h"
#include "Kits/ManagedRuntime/ManagedInvoke.h"
#include "Kits/ManagedRuntime/ManagedString.h"
#include "ScriptingAPI/InternalCall.h"
#include "ScriptingAPI/ManagedWWW.h"

using namespace QuarnEngine;
using namespace QuarnEngine::Networking;

namespace
{
// Set on the upload handler by PostText and PostFields; PostForm takes its content type from the
// form's own headers instead.
constexpr const char kFormType[] = "application/x-www-form-urlencoded";
// The base that relative and bare texts of the URL setter are read against.
constexpr const char kLocalBaseScheme[] = "http";
// Used only for a URL that begins with a single '/', which names no host of its own.
constexpr const char kLocalBaseHost[] = "localhost";

// Headers that scripts may not set. The entries must be in lower case, since
// IsScriptHeaderNameAllowed lower-cases the name and then compares whole strings; the "proxy-" and
// "sec-" families are tested there by prefix.
const char* const kSystemHeaderNames[] = {
    "accept-charset", "access-control-request-headers", "access-control-request-method", "connection",
    "content-length", "date", "dnt", "expect", "host", "keep-alive", "origin", "referer", "te", "trailer",
    "transfer-encoding", "upgrade", "user-agent", "via", "x-quarn-version",
};

// Takes its text by value and changes the copy. The cast to unsigned char is needed because
// tolower is undefined for negative values, which bytes above 0x7F can have.
std::string LowerCase(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}
std::string UpperCase(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Copies the bytes into a new managed array. Empty input gives an array of length 0 rather than
// null, and MakeRequest tells the two apart: an empty payload still gets an upload handler, null
// gets none.
ManagedArrayOf<uint8_t>* NewPayload(const std::string& bytes)
{
    auto* array = static_cast<ManagedArrayOf<uint8_t>*>(mr::ArrayNew(mr::ClassOf<uint8_t>(), static_cast<int32_t>(bytes.size())));
    if (!bytes.empty())
        std::memcpy(array->Data(), bytes.data(), bytes.size());
    return array;
}

ManagedString* Text(const char* text) { return mr::StringFromUtf8(text); }

// A request with a buffer and, for a payload, a raw upload handler.
QuarnWebRequest* MakeRequest(ManagedString* url, const char* method, ManagedArrayOf<uint8_t>* payload, bool download)
{
    // The native request must exist and have its URL and method before the handlers are attached.
    // A malformed URL raises in ConstructWithMethod, so in that case no handler is made.
    QuarnWebRequest* request = mr::New<QuarnWebRequest>();
    request->ConstructWithMethod(url, Text(method));
    if (download)
    {
        DownloadHandlerBuffer* buffer = mr::New<DownloadHandlerBuffer>();
        buffer->Construct();
        request->set_downloadHandler(buffer);
    }
    // Tests for null, not for length. The posting helpers depend on this, as they cast the
    // request's upload handler to UploadHandlerRaw without checking it.
    if (payload != nullptr)
    {
        UploadHandlerRaw* upload = mr::New<UploadHandlerRaw>();
        upload->Construct(payload);
        request->set_uploadHandler(upload);
    }
    return request;
}

// Keeps letters, digits and "-_.~" and writes every other byte as % with upper-case hex: "a b/~"
// gives "a%20b%2F~". Unlike URLEncodeBytes it writes the space as "%20", not '+'.
std::string EscapeDataString(const std::string& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text)
    {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~')
            out += static_cast<char>(c);
        else
        {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// Native signatures shared by the wrappers below, named by the shape of their arguments and
// result. The object comes first and is not listed in the signature text. Widths have to match the
// managed types, as with int64_t for the response code and uint64_t for the byte counts.
typedef void SelfCall(ManagedObject* self);
typedef void BytesArgCall(ManagedObject* self, ManagedArrayOf<uint8_t>* data);
typedef void TextArgCall(ManagedObject* self, ManagedString* text);
typedef void FlagArgCall(ManagedObject* self, Bool flag);
typedef void IntArgCall(ManagedObject* self, int32_t value);
typedef void TextUIntCall(ManagedObject* self, ManagedString* text, uint32_t value);
// The hash goes by reference, matching the "Hash128&" in the signature text of its one user.
typedef void HashBundleCall(DownloadHandler* self, ManagedString* url, Hash128& hash, uint32_t crc);
typedef ManagedString* TextResultCall(ManagedObject* self);
typedef ManagedString* TextOfTextCall(ManagedObject* self, ManagedString* text);
typedef void TwoTextCall(ManagedObject* self, ManagedString* a, ManagedString* b);
typedef int32_t IntResultCall(ManagedObject* self);
typedef int64_t LongResultCall(ManagedObject* self);
typedef uint64_t ULongResultCall(ManagedObject* self);
typedef float FloatResultCall(ManagedObject* self);
typedef Bool FlagResultCall(ManagedObject* self);
// Object results come back untyped, and the wrapper that makes the call casts them to the type its
// property promises.
typedef ManagedObject* ObjectResultCall(ManagedObject* self);
typedef void ObjectArgCall(ManagedObject* self, ManagedObject* value);

// Common start of the request's signature texts. It is a macro because adjacent string literals
// join at compile time, which a template argument needs; it is undefined again after the last
// wrapper.
#define WR "QuarnEngine.Networking.QuarnWebRequest::"

// Shared body of the three finalizers. A managed exception from destroy is kept until the base
// finalizer has run and only then raised again, so a failing native release does not skip the
// base's part.
void FinalizeHandle(ManagedObject* self, void (*destroy)(ManagedObject*))
{
    ManagedObject* raised = nullptr;
    try
    {
        destroy(self);
    }
    catch (const mr::RaisedException& exception)
    {
        raised = exception.Exception();
    }
    if (ManagedClass* base = mr::ClassOf<ManagedObject>(); base != nullptr && base->finalizer != nullptr)
        base->finalizer(self);
    if (raised != nullptr)
        mr::Raise(raised);
}
// The lambda captures nothing, so it converts to the plain function pointer that FinalizeHandle
// takes.
void FinalizeUpload(ManagedObject* self)
{
    FinalizeHandle(self, [](ManagedObject* o) { static_cast<UploadHandler*>(o)->InternalDestroy(); });
}
void FinalizeDownload(ManagedObject* self)
{
    FinalizeHandle(self, [](ManagedObject* o) { static_cast<DownloadHandler*>(o)->InternalDestroy(); });
}
// Calls InternalDestroy rather than Dispose, so the handlers are not touched from here. They have
// finalizers of their own, and a finalizer cannot count on other managed objects still being
// usable.
void FinalizeRequest(ManagedObject* self)
{
    FinalizeHandle(self, [](ManagedObject* o) { static_cast<QuarnWebRequest*>(o)->InternalDestroy(); });
}
// Entries for the IDisposable tables, which deal in plain objects; each casts back to the class
// its table is registered for.
void DisposeUploadEntry(ManagedObject* self) { static_cast<UploadHandler*>(self)->Dispose(); }
void DisposeDownloadEntry(ManagedObject* self) { static_cast<DownloadHandler*>(self)->Dispose(); }
void DisposeRequestEntry(ManagedObject* self) { static_cast<QuarnWebRequest*>(self)->Dispose(); }
const System::IDisposableVTable kUploadDisposable = {&DisposeUploadEntry};
const System::IDisposableVTable kDownloadDisposable = {&DisposeDownloadEntry};
const System::IDisposableVTable kRequestDisposable = {&DisposeRequestEntry};
}  // namespace

// --- Handlers ---

void UploadHandler::Dispose() { InternalDestroy(); }
void UploadHandler::InternalCreateRaw(ManagedArrayOf<uint8_t>* data)
{
    quarnapi::InternalCall<"QuarnEngine.Networking.UploadHandler::InternalCreateRaw(System.Byte[])", BytesArgCall>()(this, data);
}
void UploadHandler::InternalDestroy()
{
    quarnapi::InternalCall<"QuarnEngine.Networking.UploadHandler::InternalDestroy()", SelfCall>()(this);
}
// Attaches the payload at construction, and the array goes to the native call as it is, whatever
// its length. The content type is set separately afterwards.
void UploadHandlerRaw::Construct(ManagedArrayOf<uint8_t>* data) { InternalCreateRaw(data); }
void UploadHandlerRaw::set_contentType(ManagedString* type) { InternalSetContentType(type); }
void UploadHandlerRaw::InternalSetContentType(ManagedString* type)
{
    quarnapi::InternalCall<"QuarnEngine.Networking.UploadHandlerRaw::InternalSetContentType(System.String)", TextArgCall>()(this, type);
}

void DownloadHandler::Dispose() { InternalDestroy(); }
void DownloadHandler::InternalCreateBuffer()
{
    quarnapi::InternalCall<"QuarnEngine.Networking.DownloadHandler::InternalCreateBuffer()", SelfCall>()(this);
}
void DownloadHandler::InternalCreateTexture(Bool readable)
{
    quarnapi::InternalCall<"QuarnEngine.Networking.DownloadHandler::InternalCreateTexture(System.Boolean)", FlagArgCall>()(this,
                                                                                                                         readable);
}
void DownloadHandler::InternalCreateAssetBundle(ManagedString* url, uint32_t crc)
{
    quarnapi::InternalCall<"QuarnEngine.Networking.DownloadHandler::InternalCreateAssetBundle(System.String,System.UInt32)",
                           TextUIntCall>()(this, url, crc);
}
// A second route to the asset bundle call that takes the object as an explicit argument and the
// hash by reference. The constructors with a version and with a hash both use it, while the one
// with only a checksum goes through InternalCreateAssetBundle.
void DownloadHandler::INTERNAL_CALL_InternalCreateAssetBundle(DownloadHandler* self, ManagedString* url, Hash128& hash,
                                                              uint32_t crc)
{
    quarnapi::InternalCall<"QuarnEngine.Networking.DownloadHandler::INTERNAL_CALL_InternalCreateAssetBundle("
                           "QuarnEngine.Networking.DownloadHandler,System.String,QuarnEngine.Hash128&,System.UInt32)",
                           HashBundleCall>()(self, url, hash, crc);
}
// The enum travels as an unsigned 32-bit number, so it can share the call type of the checksum
// variant.
void DownloadHandler::InternalCreateAudioClip(ManagedString* url, AudioType audioType)
{
    quarnapi::InternalCall<"QuarnEngine.Networking.DownloadHandler::InternalCreateAudioClip(System.String,QuarnEngine.AudioType)",
                           TextUIntCall>()(this, url, static_cast<uint32_t>(audioType));
}
void DownloadHandler::InternalDestroy()
{
    quarnapi::InternalCall<"QuarnEngine.Networking.DownloadHandler::InternalDestroy()", SelfCall>()(this);
}
void DownloadHandlerBuffer::Construct() { InternalCreateBuffer(); }
void DownloadHandlerTexture::Construct(Bool readable) { InternalCreateTexture(readable); }
void DownloadHandlerAssetBundle::Construct(ManagedString* url, uint32_t crc) { InternalCreateAssetBundle(url, crc); }
// A version number is turned into a hash by placing it in the last of four words, so version 7
// becomes Hash128(0, 0, 0, 7). From there on both kinds of constructor follow the same path.
void DownloadHandlerAssetBundle::ConstructWithVersion(ManagedString* url, uint32_t version, uint32_t crc)
{
    Hash128 hash(0, 0, 0, version);
    INTERNAL_CALL_InternalCreateAssetBundle(this, url, hash, crc);
}
void DownloadHandlerAssetBundle::ConstructWithHash(ManagedString* url, Hash128 hash, uint32_t crc)
{
    INTERNAL_CALL_InternalCreateAssetBundle(this, url, hash, crc);
}
void DownloadHandlerAudioClip::Construct(ManagedString* url, AudioType audioType) { InternalCreateAudioClip(url, audioType); }

// --- QuarnWebRequest ---

void QuarnWebRequest::Construct()
{
    // The native request comes first because the setters used by the longer constructors act on
    // it.
    InternalCreate();
    // By default a request takes its handlers along when it is disposed. A script that wants to go
    // on using a handler clears the matching flag before Dispose.
    disposeDownloadHandlerOnDispose = Bool::From(true);
    disposeUploadHandlerOnDispose = Bool::From(true);
}
// Each longer constructor builds on the shorter one, so the order is fixed: create, URL, method,
// handlers. An exception from the URL or method check therefore comes before any handler is
// attached.
void QuarnWebRequest::ConstructWithUrl(ManagedString* url)
{
    Construct();
    set_url(url);
}
void QuarnWebRequest::ConstructWithMethod(ManagedString* url, ManagedString* method)
{
    ConstructWithUrl(url);
    set_method(method);
}
void QuarnWebRequest::ConstructWithHandlers(ManagedString* url, ManagedString* method, DownloadHandler* download,
                                            UploadHandler* upload)
{
    ConstructWithMethod(url, method);
    set_downloadHandler(download);
    set_uploadHandler(upload);
}

// Disposes the handlers the flags allow, then the request. The handlers are looked up through the
// native request, so this has to happen before InternalDestroy. With m_Ptr null the lookups are
// skipped and only InternalDestroy is called.
void QuarnWebRequest::Dispose()
{
    if (m_Ptr != nullptr)
    {
        if (disposeDownloadHandlerOnDispose.IsTrue())
        {
            // A request need not have a handler of either kind, as with the one made by Head, so a
            // null result is simply passed over.
            if (DownloadHandler* download = get_downloadHandler())
                download->Dispose();
        }
        if (disposeUploadHandlerOnDispose.IsTrue())
        {
            if (UploadHandler* upload = get_uploadHandler())
                upload->Dispose();
        }
    }
    InternalDestroy();
}

ManagedString* QuarnWebRequest::get_url() { return InternalGetUrl(); }

// Checks and completes the URL before the native request sees it. When the text is refused
// UriFormatException is raised and InternalSetUrl is not reached, so the previous URL stays in
// place.
void QuarnWebRequest::set_url(ManagedString* url)
{
    std::string normalised;
    const std::string text = mr::StringToUtf8(mr::CheckNull(url));
    if (!quarnapi::NormaliseWebRequestUrl(text, normalised))
        mr::RaiseNamed("System", "UriFormatException", ("Invalid URI: " + text).c_str());
    InternalSetUrl(mr::StringFromUtf8(normalised.c_str()));
}

// Maps the native method number back to its name. The cases must stay in step with the order of
// kMethods in set_method; any other number means the name was stored as custom text.
ManagedString* QuarnWebRequest::get_method()
{
    switch (InternalGetMethod())
    {
    case 0: return Text("GET");
    case 1: return Text("POST");
    case 2: return Text("PUT");
    case 3: return Text("HEAD");
    default: return InternalGetCustomMethod();
    }
}

// Null and empty are refused alike. The name is upper-cased, then matched to the four built-in
// methods; "post" gives number 1, while "delete" matches none and is stored as the custom text
// "DELETE".
void QuarnWebRequest::set_method(ManagedString* method)
{
    const std::string text = method != nullptr ? mr::StringToUtf8(method) : std::string();
    if (text.empty())
        mr::RaiseNamed("System", "ArgumentException", "Cannot set a null or empty method; specify a valid HTTP method");
    const std::string upper = UpperCase(text);
    static const char* const kMethods[] = {"GET", "POST", "PUT", "HEAD"};
    // The index doubles as the enum value, so reordering the table would change which method is
    // set.
    for (int32_t i = 0; i < 4; ++i)
    {
        if (upper == kMethods[i])
        {
            InternalSetMethod(static_cast<QuarnWebRequestMethod>(i));
            return;
        }
    }
    InternalSetCustomMethod(mr::StringFromUtf8(upper.c_str()));
}

// Runs its checks in order and reaches the native call only when all pass. The null test on the
// value must come before its conversion to UTF-8. An empty value is accepted, an empty name is
// not.
void QuarnWebRequest::SetRequestHeader(ManagedString* name, ManagedString* value)
{
    const std::string headerName = name != nullptr ? mr::StringToUtf8(name) : std::string();
    if (headerName.empty())
        mr::RaiseNamed("System", "ArgumentException", "Cannot set a Request Header with a null or empty name");
    if (value == nullptr)
        mr::RaiseNamed("System", "ArgumentException", "Cannot set a Request header with a null value");
    if (!quarnapi::IsScriptHeaderNameAllowed(headerName))
        mr::RaiseNamed("System", "ArgumentException", ("Cannot set Request Header " + headerName + " - name contains illegal characters or is not user-overridable").c_str());
    if (!quarnapi::IsScriptHeaderValueAllowed(mr::StringToUtf8(value)))
        mr::RaiseNamed("System", "ArgumentException", "Cannot set Request Header - value contains illegal characters");
    // The name is passed on in the script's own spelling; lower-casing happens only inside the
    // check.
    InternalSetRequestHeader(name, value);
}

// Asks for the keys first and then for each value by its key. A null key array gives a null
// dictionary rather than an empty one, so scripts can meet either.
WebFieldDictionary* QuarnWebRequest::GetResponseHeaders()
{
    ManagedArrayOf<ManagedString*>* keys = InternalGetResponseHeaderKeys();
    if (keys == nullptr)
        return nullptr;
    WebFieldDictionary* headers = mr::New<WebFieldDictionary>();
    for (int32_t i = 0; i < keys->length; ++i)
        headers->set_Item(keys->Data()[i], GetResponseHeader(keys->Data()[i]));
    return headers;
}

AsyncOperation* QuarnWebRequest::Send() { return InternalBegin(); }
void QuarnWebRequest::Abort() { InternalAbort(); }

// A GET has a buffer for the body and no upload handler. Head and Delete below attach no handler
// at all, so get_downloadHandler has no buffer to offer for them.
QuarnWebRequest* QuarnWebRequest::Get(ManagedString* url) { return MakeRequest(url, "GET", nullptr, true); }
QuarnWebRequest* QuarnWebRequest::Head(ManagedString* url) { return MakeRequest(url, "HEAD", nullptr, false); }
QuarnWebRequest* QuarnWebRequest::Delete(ManagedString* url) { return MakeRequest(url, "DELETE", nullptr, false); }
QuarnWebRequest* QuarnWebRequest::PutBytes(ManagedString* url, ManagedArrayOf<uint8_t>* data)
{
    // The null check has to be here, since MakeRequest would read a null payload as a request
    // without a body.
    return MakeRequest(url, "PUT", mr::CheckNull(data), true);
}
QuarnWebRequest* QuarnWebRequest::PutText(ManagedString* url, ManagedString* data)
{
    return MakeRequest(url, "PUT", NewPayload(mr::StringToUtf8(mr::CheckNull(data))), true);
}
// The whole text is URL-encoded as one value, separators included: "a=1&b=2" is sent as
// "a%3d1%26b%3d2". Name and value pairs belong in PostFields or PostForm, which encode each part
// and keep the '=' and '&' between them.
QuarnWebRequest* QuarnWebRequest::PostText(ManagedString* url, ManagedString* data)
{
    const std::string encoded = quarnapi::URLEncodeBytes(mr::StringToUtf8(mr::CheckNull(data)));
    QuarnWebRequest* request = MakeRequest(url, "POST", NewPayload(encoded), true);
    // The cast holds because MakeRequest attaches an UploadHandlerRaw whenever the payload is not
    // null, and NewPayload does not return null for empty text.
    static_cast<UploadHandlerRaw*>(request->get_uploadHandler())->set_contentType(Text(kFormType));
    return request;
}
// Sends the builder's encoded fields and copies its headers onto the request. They go through
// SetRequestHeader, so a header that scripts may not set would raise here too; the builder's own
// "Content-Type" is allowed.
QuarnWebRequest* QuarnWebRequest::PostForm(ManagedString* url, WWWFormBuilder* form)
{
    QuarnWebRequest* request = MakeRequest(url, "POST", mr::CheckNull(form)->get_data(), true);
    WWWHeaderDictionary* headers = form->get_headers();
    for (int32_t i = 0; i < headers->used; ++i)
    {
        // A slot with a negative hash holds no entry, so the loop covers used slots and not the
        // entry count.
        if (headers->hashes->Data()[i] >= 0)
            request->SetRequestHeader(static_cast<ManagedString*>(headers->keys->Data()[i]),
                                      static_cast<ManagedString*>(headers->values->Data()[i]));
    }
    return request;
}
// Joins the fields in slot order, with each name and value escaped on its own. Fields "a b" = "1"
// and "c" = "&" give "a%20b=1&c=%26".
QuarnWebRequest* QuarnWebRequest::PostFields(ManagedString* url, WebFieldDictionary* fields)
{
    std::string body;
    // The null check sits in the loop condition, which is evaluated before the body first touches
    // the dictionary.
    for (int32_t i = 0; i < mr::CheckNull(fields)->used; ++i)
    {
        if (fields->hashes->Data()[i] < 0)
            continue;
        // Testing the body instead of the index keeps skipped slots from leaving a stray '&'. It
        // works even for an empty name and value, because each written pair adds at least its '='.
        if (!body.empty())
            body += '&';
        body += EscapeDataString(mr::StringToUtf8(static_cast<ManagedString*>(fields->keys->Data()[i])));
        body += '=';
        body += EscapeDataString(mr::StringToUtf8(static_cast<ManagedString*>(fields->values->Data()[i])));
    }
    QuarnWebRequest* request = MakeRequest(url, "POST", NewPayload(body), true);
    static_cast<UploadHandlerRaw*>(request->get_uploadHandler())->set_contentType(Text(kFormType));
    return request;
}
ManagedArrayOf<uint8_t>* QuarnWebRequest::MakeBoundary() { return quarnapi::MakeFormBoundary(); }

namespace
{
// Copies managed bytes into a string; null and length 0 both give empty text, so a section without
// data is written as an empty part.
std::string BytesText(const ManagedArrayOf<uint8_t>* bytes)
{
    if (bytes == nullptr || bytes->length == 0)
        return std::string();
    return std::string(reinterpret_cast<const char*>(bytes->Data()), static_cast<size_t>(bytes->length));
}

std::string EncodeSectionsOrRaise(System::Collections::Generic::List<IFormSection*>* sections,
                                  ManagedArrayOf<uint8_t>* boundary)
{
    // Reads all sections into plain text first and encodes them afterwards. A null list or null
    // section fails the check, while a null name, file name or content type becomes empty text,
    // which EncodeFormSections takes as leave this out.
    mr::CheckNull(sections);
    std::vector<quarnapi::FormSectionText> parts;
    for (int32_t i = 0; i < sections->size; ++i)
    {
        IFormSection* section = mr::CheckNull(sections->items->Data()[i]);
        // Sections can be of any class that implements the interface, so the method table is
        // looked up for each object anew and the getters are called through it.
        const IFormSectionVTable* table = mr::InterfaceTableOf<IFormSectionVTable>(section, mr::ClassOf<IFormSection>());
        quarnapi::FormSectionText part;
        ManagedString* name = table->get_sectionName(section);
        ManagedString* fileName = table->get_fileName(section);
        ManagedString* contentType = table->get_contentType(section);
        part.name = name != nullptr ? mr::StringToUtf8(name) : std::string();
        part.data = BytesText(table->get_sectionData(section));
        part.fileName = fileName != nullptr ? mr::StringToUtf8(fileName) : std::string();
        part.contentType = contentType != nullptr ? mr::StringToUtf8(contentType) : std::string();
        parts.push_back(part);
    }
    std::string body;
    // A false result covers both refusals, a boundary that breaks the rules and a content type
    // with a line break, and so the message names both.
    if (!quarnapi::EncodeFormSections(parts, BytesText(boundary), body))
        mr::RaiseNamed("System", "ArgumentException",
                       "Cannot encode form sections: the boundary must be 1 to 70 characters of the multipart set, and no "
                       "content type may hold a line break");
    return body;
}
}  // namespace

ManagedArrayOf<uint8_t>* QuarnWebRequest::SerializeFormSections(System::Collections::Generic::List<IFormSection*>* sections,
                                                                ManagedArrayOf<uint8_t>* boundary)
{
    // A boundary is required here, since the caller needs to know it to name it in the content
    // type; PostSections makes one when given null.
    return NewPayload(EncodeSectionsOrRaise(sections, mr::CheckNull(boundary)));
}

QuarnWebRequest* QuarnWebRequest::PostSections(ManagedString* url, System::Collections::Generic::List<IFormSection*>* sections,
                                               ManagedArrayOf<uint8_t>* boundary)
{
    // The generated boundary replaces the null argument, so the body and the content type below
    // are written with the same one. If they differed, the receiver could not find the parts.
    if (boundary == nullptr)
        boundary = MakeBoundary();
    // Encoding comes before MakeRequest, so sections that are refused raise before a native
    // request has been created.
    const std::string body = EncodeSectionsOrRaise(sections, boundary);
    QuarnWebRequest* request = MakeRequest(url, "POST", NewPayload(body), true);
    static_cast<UploadHandlerRaw*>(request->get_uploadHandler())
        ->set_contentType(Text(quarnapi::MultipartFormContentType(BytesText(boundary)).c_str()));
    return request;
}

QuarnWebRequest* QuarnWebRequest::PostSections(ManagedString* url, System::Collections::Generic::List<IFormSection*>* sections)
{
    // Passing null asks the three-argument form to generate the boundary.
    return PostSections(url, sections, nullptr);
}

// Internal calls.
void QuarnWebRequest::InternalCreate() { quarnapi::InternalCall<WR "InternalCreate()", SelfCall>()(this); }
void QuarnWebRequest::InternalDestroy() { quarnapi::InternalCall<WR "InternalDestroy()", SelfCall>()(this); }
AsyncOperation* QuarnWebRequest::InternalBegin()
{
    return static_cast<AsyncOperation*>(quarnapi::InternalCall<WR "InternalBegin()", ObjectResultCall>()(this));
}
void QuarnWebRequest::InternalAbort() { quarnapi::InternalCall<WR "InternalAbort()", SelfCall>()(this); }
// The '/' in the signature text marks an enum nested in the request class. Its value goes across
// as a 32-bit integer.
void QuarnWebRequest::InternalSetMethod(QuarnWebRequestMethod method)
{
    quarnapi::InternalCall<WR "InternalSetMethod(QuarnEngine.Networking.QuarnWebRequest/QuarnWebRequestMethod)", IntArgCall>()(
        this, static_cast<int32_t>(method));
}
void QuarnWebRequest::InternalSetCustomMethod(ManagedString* method)
{
    quarnapi::InternalCall<WR "InternalSetCustomMethod(System.String)", TextArgCall>()(this, method);
}
// Returns the bare number and not the enum, because get_method has to recognise values outside the
// four named ones.
int32_t QuarnWebRequest::InternalGetMethod() { return quarnapi::InternalCall<WR "InternalGetMethod()", IntResultCall>()(this); }
ManagedString* QuarnWebRequest::InternalGetCustomMethod()
{
    return quarnapi::InternalCall<WR "InternalGetCustomMethod()", TextResultCall>()(this);
}
int32_t QuarnWebRequest::InternalGetError() { return quarnapi::InternalCall<WR "InternalGetError()", IntResultCall>()(this); }
ManagedString* QuarnWebRequest::get_error() { return quarnapi::InternalCall<WR "get_error()", TextResultCall>()(this); }
Bool QuarnWebRequest::get_useHttpContinue() { return quarnapi::InternalCall<WR "get_useHttpContinue()", FlagResultCall>()(this); }
void QuarnWebRequest::set_useHttpContinue(Bool value)
{
    quarnapi::InternalCall<WR "set_useHttpContinue(System.Boolean)", FlagArgCall>()(this, value);
}
ManagedString* QuarnWebRequest::InternalGetUrl() { return quarnapi::InternalCall<WR "InternalGetUrl()", TextResultCall>()(this); }
// Passes the text on unchecked; set_url is the way in that completes and checks it.
void QuarnWebRequest::InternalSetUrl(ManagedString* url)
{
    quarnapi::InternalCall<WR "InternalSetUrl(System.String)", TextArgCall>()(this, url);
}
int64_t QuarnWebRequest::get_responseCode() { return quarnapi::InternalCall<WR "get_responseCode()", LongResultCall>()(this); }
float QuarnWebRequest::get_uploadProgress() { return quarnapi::InternalCall<WR "get_uploadProgress()", FloatResultCall>()(this); }
float QuarnWebRequest::get_downloadProgress()
{
    return quarnapi::InternalCall<WR "get_downloadProgress()", FloatResultCall>()(this);
}
Bool QuarnWebRequest::get_isModifiable() { return quarnapi::InternalCall<WR "get_isModifiable()", FlagResultCall>()(this); }
Bool QuarnWebRequest::get_isDone() { return quarnapi::InternalCall<WR "get_isDone()", FlagResultCall>()(this); }
Bool QuarnWebRequest::get_isError() { return quarnapi::InternalCall<WR "get_isError()", FlagResultCall>()(this); }
uint64_t QuarnWebRequest::get_uploadedBytes() { return quarnapi::InternalCall<WR "get_uploadedBytes()", ULongResultCall>()(this); }
uint64_t QuarnWebRequest::get_downloadedBytes()
{
    return quarnapi::InternalCall<WR "get_downloadedBytes()", ULongResultCall>()(this);
}
int32_t QuarnWebRequest::get_redirectLimit() { return quarnapi::InternalCall<WR "get_redirectLimit()", IntResultCall>()(this); }
void QuarnWebRequest::set_redirectLimit(int32_t limit)
{
    quarnapi::InternalCall<WR "set_redirectLimit(System.Int32)", IntArgCall>()(this, limit);
}
Bool QuarnWebRequest::get_chunkedTransfer() { return quarnapi::InternalCall<WR "get_chunkedTransfer()", FlagResultCall>()(this); }
void QuarnWebRequest::set_chunkedTransfer(Bool value)
{
    quarnapi::InternalCall<WR "set_chunkedTransfer(System.Boolean)", FlagArgCall>()(this, value);
}
ManagedString* QuarnWebRequest::GetRequestHeader(ManagedString* name)
{
    return quarnapi::InternalCall<WR "GetRequestHeader(System.String)", TextOfTextCall>()(this, name);
}
// Does no checking of its own, so header rules hold only for callers that come through
// SetRequestHeader.
void QuarnWebRequest::InternalSetRequestHeader(ManagedString* name, ManagedString* value)
{
    quarnapi::InternalCall<WR "InternalSetRequestHeader(System.String,System.String)", TwoTextCall>()(this, name, value);
}
ManagedString* QuarnWebRequest::GetResponseHeader(ManagedString* name)
{
    return quarnapi::InternalCall<WR "GetResponseHeader(System.String)", TextOfTextCall>()(this, name);
}
// The array comes back as a plain object; GetResponseHeaders handles the case where it is null.
ManagedArrayOf<ManagedString*>* QuarnWebRequest::InternalGetResponseHeaderKeys()
{
    return static_cast<ManagedArrayOf<ManagedString*>*>(
        quarnapi::InternalCall<WR "InternalGetResponseHeaderKeys()", ObjectResultCall>()(this));
}
UploadHandler* QuarnWebRequest::get_uploadHandler()
{
    return static_cast<UploadHandler*>(quarnapi::InternalCall<WR "get_uploadHandler()", ObjectResultCall>()(this));
}
void QuarnWebRequest::set_uploadHandler(UploadHandler* handler)
{
    quarnapi::InternalCall<WR "set_uploadHandler(QuarnEngine.Networking.UploadHandler)", ObjectArgCall>()(this, handler);
}
DownloadHandler* QuarnWebRequest::get_downloadHandler()
{
    return static_cast<DownloadHandler*>(quarnapi::InternalCall<WR "get_downloadHandler()", ObjectResultCall>()(this));
}
void QuarnWebRequest::set_downloadHandler(DownloadHandler* handler)
{
    quarnapi::InternalCall<WR "set_downloadHandler(QuarnEngine.Networking.DownloadHandler)", ObjectArgCall>()(this, handler);
}
#undef WR

namespace quarnapi
{
bool NormaliseWebRequestUrl(const std::string& url, std::string& normalised)
{
    std::string text = url;
    const std::string scheme = kLocalBaseScheme;
    // The double slash must be tested before the single one, or "//cdn/x" would be taken for a
    // path on the local host.
    if (text.compare(0, 2, "//") == 0)
        text = scheme + ":" + text;
    else if (!text.empty() && text[0] == '/')
        text = scheme + "://" + kLocalBaseHost + text;
    else if (text.find("://") == std::string::npos && text.find(':') == std::string::npos && !text.empty() &&
             std::isalnum(static_cast<unsigned char>(text[0])))
    {
        // A bare host, with or without a path.
        text = scheme + "://" + text;
    }
    // After the completion above, text without a colon is either empty or begins with something
    // other than a letter, digit or '/'. It has no scheme and is refused, as is text that begins
    // with the colon.
    const size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0)
        return false;
    for (size_t i = 0; i < colon; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
            return false;
    }
    for (unsigned char c : text)
    {
        if (c < 0x21 || c == 0x7F)
            return false;
    }
    normalised = text;
    return true;
}

// Judges a header name without regard to case: "X-Token" passes, while "Host", "Sec-Fetch-Mode"
// and "My Header" do not.
bool IsScriptHeaderNameAllowed(const std::string& name)
{
    if (name.empty())
        return false;
    const std::string lower = LowerCase(name);
    for (unsigned char c : lower)
    {
        // 33 is the first visible ASCII character, so this refuses the space and the control
        // characters, line breaks among them.
        if (c < 33 || c == 127)
            return false;
    }
    // On a name shorter than the prefix, compare looks at what is there and finds it unequal, so
    // short names need no length test.
    if (lower.compare(0, 6, "proxy-") == 0 || lower.compare(0, 4, "sec-") == 0)
        return false;
    for (const char* system : kSystemHeaderNames)
    {
        // Whole names are compared, so "hostname" is allowed although "host" is not.
        if (lower == system)
            return false;
    }
    return true;
}

// Refuses control characters, the tab included, so a value cannot contain a line break and start
// another header line. The space, bytes above 127 and an empty value are accepted.
bool IsScriptHeaderValueAllowed(const std::string& value)
{
    for (unsigned char c : value)
    {
        if (c < 32 || c == 127)
            return false;
    }
    return true;
}

// The multipart rules for a boundary: 1 to 70 characters, with a space allowed inside but not as
// the last one. EncodeFormSections applies this before it writes anything.
bool IsValidMultipartBoundary(const std::string& boundary)
{
    if (boundary.empty() || boundary.size() > 70 || boundary.back() == ' ')
        return false;
    for (unsigned char c : boundary)
    {
        // The ranges are spelled out instead of using isalnum, whose answer depends on the locale.
        const bool letterOrDigit = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!letterOrDigit && std::strchr("'()+_,-./:=? ", c) == nullptr)
            return false;
    }
    return true;
}

namespace
{
// A quoted parameter value: a quote or a line break is percent-encoded, so
// the header line stays one line and its quotes pair up.
std::string QuotedParameter(const std::string& value)
{
    // The value a"b comes out as "a%22b" with its outer quotes, and an empty value as a pair of
    // quotes.
    std::string out = "\"";
    for (char c : value)
    {
        if (c == '"')
            out += "%22";
        else if (c == '\r')
            out += "%0D";
        else if (c == '\n')
            out += "%0A";
        else
            out += c;
    }
    return out + "\"";
}
}  // namespace

// Writes the sections as a multipart/form-data body. Everything is checked before writing starts,
// and out changes only on success. The caller must choose a boundary that does not occur in the
// sections' data, because the data is copied in unchanged.
bool EncodeFormSections(const std::vector<FormSectionText>& sections, const std::string& boundary, std::string& out)
{
    if (!IsValidMultipartBoundary(boundary))
        return false;
    size_t capacity = 0;
    for (const FormSectionText& section : sections)
    {
        // The content type is written into its header line as it stands, without the encoding that
        // names get, so a line break would split the line and is refused.
        if (section.contentType.find_first_of("\r\n") != std::string::npos)
            return false;
        // An estimate that saves reallocations, not a limit. The fixed text of a section with all
        // its headers takes 78 bytes, so 96 leaves 18 for the content type; a longer one or an
        // encoded quote merely makes the string grow.
        capacity += section.data.size() + section.name.size() + section.fileName.size() + boundary.size() + 96;
    }
    std::string body;
    body.reserve(capacity + boundary.size() + 8);
    for (const FormSectionText& section : sections)
    {
        // With boundary B, name "n" and data "v", a part is the line --B, the line
        // Content-Disposition: form-data; name="n", an empty line and then v.
        body += "--" + boundary + "\r\n";
        body += "Content-Disposition: form-data";
        // An empty name or file name leaves the whole parameter out instead of writing an empty
        // one.
        if (!section.name.empty())
            body += "; name=" + QuotedParameter(section.name);
        if (!section.fileName.empty())
            body += "; filename=" + QuotedParameter(section.fileName);
        body += "\r\n";
        if (!section.contentType.empty())
            body += "Content-Type: " + section.contentType + "\r\n";
        // This empty line ends the part's headers and is needed even when there is no content
        // type; without it the data would be read as headers.
        body += "\r\n";
        body += section.data;
        // The line break after the data belongs to the next delimiter, so a receiver does not
        // count it as part of the data.
        body += "\r\n";
    }
    // The two extra dashes mark the end of the body. With no sections this line is all there is.
    body += "--" + boundary + "--\r\n";
    out.swap(body);
    return true;
}

// Builds the header value that announces the boundary, quoted when it holds a character that a
// bare parameter may not. "abc" stays as it is, while "a:b" is written in quotes.
std::string MultipartFormContentType(const std::string& boundary)
{
    bool token = !boundary.empty();
    for (unsigned char c : boundary)
    {
        if (c <= ' ' || c >= 0x7F || std::strchr("()<>@,;:\\\"/[]?=", c) != nullptr)
            token = false;
    }
    // Nothing inside the quotes is escaped. That relies on IsValidMultipartBoundary, which admits
    // neither a quote nor a backslash; PostSections gets here only after encoding has passed that
    // check.
    return "multipart/form-data; boundary=" + (token ? boundary : "\"" + boundary + "\"");
}

// Adds the types of this API to the assembly. The list of IFormSection is a type of its own and is
// added too, since Post and SerializeFormSections take it as a parameter.
void AddWebRequestClasses(mr::AssemblyBuilder& assembly)
{
    assembly.Add<AudioType>();
    assembly.Add<IFormSection>();
    assembly.Add<System::Collections::Generic::List<IFormSection*>>();
    assembly.Add<UploadHandler>();
    assembly.Add<UploadHandlerRaw>();
    assembly.Add<DownloadHandler>();
    assembly.Add<DownloadHandlerBuffer>();
    assembly.Add<DownloadHandlerTexture>();
    assembly.Add<DownloadHandlerAssetBundle>();
    assembly.Add<DownloadHandlerAudioClip>();
    assembly.Add<QuarnWebRequestMethod>();
    assembly.Add<QuarnWebRequest>();
}
}  // namespace quarnapi

namespace
{
constexpr uint32_t kPublic = kMethodAttrPublic;
constexpr uint32_t kAccessor = kMethodAttrPublic | kMethodAttrSpecialName;
// The same bits as kAccessor: constructors carry the special-name flag just as property accessors
// do.
constexpr uint32_t kConstructor = kMethodAttrPublic | kMethodAttrSpecialName;
}  // namespace

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::AudioType)
{
    builder.Name("QuarnEngine", "AudioType").Attributes(kTypeAttrPublic | kTypeAttrSealed);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Networking::IFormSection)
{
    // An interface has no bodies here: each managed name is tied to the member of
    // IFormSectionVTable through which EncodeSectionsOrRaise calls the script's implementation.
    builder.Name("QuarnEngine.Networking", "IFormSection").Interface().Attributes(kTypeAttrPublic);
    builder.Virtual("get_sectionName", &IFormSectionVTable::get_sectionName);
    builder.Virtual("get_sectionData", &IFormSectionVTable::get_sectionData);
    builder.Virtual("get_fileName", &IFormSectionVTable::get_fileName);
    builder.Virtual("get_contentType", &IFormSectionVTable::get_contentType);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Networking::UploadHandler)
{
    typedef UploadHandler H;
    // Not sealed, as UploadHandlerRaw derives from it. The native pointer, finalizer and Dispose
    // are declared on this base.
    builder.Name("QuarnEngine.Networking", "UploadHandler").Attributes(kTypeAttrPublic);
    builder.Field("m_Ptr", &H::m_Ptr);
    builder.Finalizer(&FinalizeUpload);
    builder.Implements<System::IDisposable>(&kUploadDisposable);
    builder.Method("Dispose", &H::Dispose, kPublic);
    // The names given to this macro must match those in the signature texts of the wrappers, as
    // the same call is named in both places.
    QUARN_INTERNAL_CALL_METHOD("InternalCreateRaw", &H::InternalCreateRaw, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("InternalDestroy", &H::InternalDestroy, kMethodAttrPrivate);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Networking::UploadHandlerRaw)
{
    typedef UploadHandlerRaw H;
    builder.Name("QuarnEngine.Networking", "UploadHandlerRaw").Base<UploadHandler>().Attributes(kTypeAttrPublic | kTypeAttrSealed);
    // The constructor calls InternalCreateRaw, which is registered on the base class and so is not
    // repeated here.
    builder.Method(".ctor", &H::Construct, kConstructor);
    builder.Method("set_contentType", &H::set_contentType, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("InternalSetContentType", &H::InternalSetContentType, kMethodAttrPrivate);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Networking::DownloadHandler)
{
    typedef DownloadHandler H;
    builder.Name("QuarnEngine.Networking", "DownloadHandler").Attributes(kTypeAttrPublic);
    builder.Field("m_Ptr", &H::m_Ptr);
    builder.Finalizer(&FinalizeDownload);
    builder.Implements<System::IDisposable>(&kDownloadDisposable);
    builder.Method("Dispose", &H::Dispose, kPublic);
    // One creation call for each kind of handler. They are declared private on the base, and each
    // derived class's constructor picks the one it needs.
    QUARN_INTERNAL_CALL_METHOD("InternalCreateBuffer", &H::InternalCreateBuffer, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("InternalCreateTexture", &H::InternalCreateTexture, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("InternalCreateAssetBundle", &H::InternalCreateAssetBundle, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("INTERNAL_CALL_InternalCreateAssetBundle", &H::INTERNAL_CALL_InternalCreateAssetBundle,
                               kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("InternalCreateAudioClip", &H::InternalCreateAudioClip, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("InternalDestroy", &H::InternalDestroy, kMethodAttrPrivate);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Networking::DownloadHandlerBuffer)
{
    builder.Name("QuarnEngine.Networking", "DownloadHandlerBuffer").Base<DownloadHandler>().Attributes(kTypeAttrPublic | kTypeAttrSealed);
    builder.Method(".ctor", &DownloadHandlerBuffer::Construct, kConstructor);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Networking::DownloadHandlerTexture)
{
    builder.Name("QuarnEngine.Networking", "DownloadHandlerTexture").Base<DownloadHandler>().Attributes(kTypeAttrPublic | kTypeAttrSealed);
    builder.Method(".ctor", &DownloadHandlerTexture::Construct, kConstructor);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Networking::DownloadHandlerAssetBundle)
{
    typedef DownloadHandlerAssetBundle H;
    builder.Name("QuarnEngine.Networking", "DownloadHandlerAssetBundle").Base<DownloadHandler>().Attributes(kTypeAttrPublic | kTypeAttrSealed);
    // Scripts see three constructors told apart by their parameters: URL and checksum; URL,
    // version and checksum; URL, hash and checksum.
    builder.Method(".ctor", &H::Construct, kConstructor);
    builder.Method(".ctor", &H::ConstructWithVersion, kConstructor);
    builder.Method(".ctor", &H::ConstructWithHash, kConstructor);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Networking::DownloadHandlerAudioClip)
{
    builder.Name("QuarnEngine.Networking", "DownloadHandlerAudioClip").Base<DownloadHandler>().Attributes(kTypeAttrPublic | kTypeAttrSealed);
    builder.Method(".ctor", &DownloadHandlerAudioClip::Construct, kConstructor);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Networking::QuarnWebRequestMethod)
{
    // Without the public attribute, as scripts name methods by text and the enum serves only the
    // private InternalSetMethod.
    builder.Name("QuarnEngine.Networking", "QuarnWebRequestMethod").Attributes(kTypeAttrSealed);
}

QUARN_DEFINE_MANAGED_TYPE(QuarnEngine::Networking::QuarnWebRequest)
{
    typedef QuarnWebRequest R;
    builder.Name("QuarnEngine.Networking", "QuarnWebRequest").Attributes(kTypeAttrPublic | kTypeAttrSealed);
    builder.Field("m_Ptr", &R::m_Ptr);
    // The two flags are registered as fields, so a script's change takes effect without a call and
    // is read when Dispose runs.
    builder.Field("disposeDownloadHandlerOnDispose", &R::disposeDownloadHandlerOnDispose);
    builder.Field("disposeUploadHandlerOnDispose", &R::disposeUploadHandlerOnDispose);
    builder.Finalizer(&FinalizeRequest);
    builder.Implements<System::IDisposable>(&kRequestDisposable);
    builder.Method(".ctor", &R::Construct, kConstructor);
    builder.Method(".ctor", &R::ConstructWithUrl, kConstructor);
    builder.Method(".ctor", &R::ConstructWithMethod, kConstructor);
    builder.Method(".ctor", &R::ConstructWithHandlers, kConstructor);
    builder.Method("Dispose", &R::Dispose, kPublic);
    builder.Method("get_url", &R::get_url, kAccessor);
    builder.Method("set_url", &R::set_url, kAccessor);
    builder.Method("get_method", &R::get_method, kAccessor);
    builder.Method("set_method", &R::set_method, kAccessor);
    builder.Method("SetRequestHeader", &R::SetRequestHeader, kPublic);
    builder.Method("GetResponseHeaders", &R::GetResponseHeaders, kPublic);
    builder.Method("Send", &R::Send, kPublic);
    builder.Method("Abort", &R::Abort, kPublic);
    builder.Method("Get", &R::Get, kPublic);
    builder.Method("Head", &R::Head, kPublic);
    builder.Method("Delete", &R::Delete, kPublic);
    // Put and Post are overloaded for scripts while the C++ functions have different names, so the
    // managed name repeats and the parameters tell the versions apart.
    builder.Method("Put", &R::PutBytes, kPublic);
    builder.Method("Put", &R::PutText, kPublic);
    builder.Method("Post", &R::PostText, kPublic);
    builder.Method("Post", &R::PostForm, kPublic);
    builder.Method("Post", &R::PostFields, kPublic);
    // PostSections is overloaded in C++ as well, so its address is ambiguous until the cast
    // selects one version by its parameters.
    builder.Method("Post", static_cast<QuarnWebRequest* (*)(ManagedString*, System::Collections::Generic::List<IFormSection*>*,
                                                           ManagedArrayOf<uint8_t>*)>(&R::PostSections), kPublic);
    builder.Method("Post", static_cast<QuarnWebRequest* (*)(ManagedString*, System::Collections::Generic::List<IFormSection*>*)>(
                               &R::PostSections), kPublic);
    builder.Method("SerializeFormSections", &R::SerializeFormSections, kPublic);
    builder.Method("MakeBoundary", &R::MakeBoundary, kPublic);
    // From here on the entries are native calls. Those named Internal are private because the
    // public members above wrap them with checks or conversions; the rest are offered to scripts
    // as they are.
    QUARN_INTERNAL_CALL_METHOD("InternalCreate", &R::InternalCreate, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("InternalDestroy", &R::InternalDestroy, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("InternalBegin", &R::InternalBegin, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("InternalAbort", &R::InternalAbort, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("InternalSetMethod", &R::InternalSetMethod, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("InternalSetCustomMethod", &R::InternalSetCustomMethod, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("InternalGetMethod", &R::InternalGetMethod, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("InternalGetCustomMethod", &R::InternalGetCustomMethod, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("InternalGetError", &R::InternalGetError, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("get_error", &R::get_error, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_useHttpContinue", &R::get_useHttpContinue, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_useHttpContinue", &R::set_useHttpContinue, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("InternalGetUrl", &R::InternalGetUrl, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("InternalSetUrl", &R::InternalSetUrl, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("get_responseCode", &R::get_responseCode, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_uploadProgress", &R::get_uploadProgress, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_downloadProgress", &R::get_downloadProgress, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_isModifiable", &R::get_isModifiable, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_isDone", &R::get_isDone, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_isError", &R::get_isError, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_uploadedBytes", &R::get_uploadedBytes, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_downloadedBytes", &R::get_downloadedBytes, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_redirectLimit", &R::get_redirectLimit, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_redirectLimit", &R::set_redirectLimit, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_chunkedTransfer", &R::get_chunkedTransfer, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_chunkedTransfer", &R::set_chunkedTransfer, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("GetRequestHeader", &R::GetRequestHeader, kPublic);
    QUARN_INTERNAL_CALL_METHOD("InternalSetRequestHeader", &R::InternalSetRequestHeader, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("GetResponseHeader", &R::GetResponseHeader, kPublic);
    QUARN_INTERNAL_CALL_METHOD("InternalGetResponseHeaderKeys", &R::InternalGetResponseHeaderKeys, kMethodAttrPrivate);
    QUARN_INTERNAL_CALL_METHOD("get_uploadHandler", &R::get_uploadHandler, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_uploadHandler", &R::set_uploadHandler, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("get_downloadHandler", &R::get_downloadHandler, kAccessor);
    QUARN_INTERNAL_CALL_METHOD("set_downloadHandler", &R::set_downloadHandler, kAccessor);
}
