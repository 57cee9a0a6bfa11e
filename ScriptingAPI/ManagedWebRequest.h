// QuarnEngine.Networking: the scripts' web request (QuarnWebRequest), its
// upload handler (UploadHandlerRaw) and download handlers (buffer, texture,
// asset bundle, audio clip). Each object wraps its native object, reached
// through the engine's internal calls; the managed side checks what scripts
// give before the native checks run again:
//
//   method    "" or null: ArgumentException; a standard verb in any case
//             sets that method, any other text the upper-cased custom method
//   url       a text with "//" takes the local base's scheme, "/..." its
//             scheme and host, a bare host "http://"; otherwise it must be
//             an absolute URI (ArgumentException)
//   headers   "Host" and the other system names, names with blanks or
//             control characters and values with control characters (a line
//             feed among them) raise ArgumentException
//
// Disposing a request disposes its handlers too, unless the script cleared
// the dispose flags. The builders: Get (a buffer), Post of a text (URL
// encoded) or of a field dictionary or a WWWFormBuilder, Put of bytes or a
// text, Head, Delete; an empty payload raises ArgumentException "Cannot
// create a data handler without payload data". MakeBoundary draws 40
// characters of [0-9A-Za-z].
//
// A Post of form sections (IFormSection: name, data, file name, content
// type) sends a multipart/form-data body laid out as RFC 2046 and RFC 7578
// say: each part opened by "--" and the boundary, CRLF line breaks, a
// "Content-Disposition: form-data" line with the name and file name quoted,
// an optional "Content-Type" line, and the closing delimiter after the last
// part; the header's boundary parameter is quoted when it holds characters
// outside a token. A boundary of other than 1 to 70 characters of RFC 2046's
// set, or a content type with a line break, raises ArgumentException.
#pragma once

#include <vector>

#include <cstdint>
#include <string>

#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreClasses.h"
#include "ScriptingAPI/MathValues.h"

namespace QuarnEngine
{
struct WWWFormBuilder;

enum class AudioType : int32_t
{
    UNKNOWN = 0,
    AIFF = 2,
    MPEG = 13,
    OGGVORBIS = 14,
    WAV = 20,
};

namespace Networking
{
// The form-section interface of multipart bodies; slots in this order.
struct IFormSection : ManagedObject {};
struct IFormSectionVTable
{
    ManagedString* (*get_sectionName)(ManagedObject* self);
    ManagedArrayOf<uint8_t>* (*get_sectionData)(ManagedObject* self);
    ManagedString* (*get_fileName)(ManagedObject* self);
    ManagedString* (*get_contentType)(ManagedObject* self);
};

struct UploadHandler : ManagedObject
{
    void* m_Ptr;

    void Dispose();
    // Internal calls.
    void InternalCreateRaw(ManagedArrayOf<uint8_t>* data);
    void InternalDestroy();
};

struct UploadHandlerRaw : UploadHandler
{
    void Construct(ManagedArrayOf<uint8_t>* data);
    void set_contentType(ManagedString* type);
    // Internal call.
    void InternalSetContentType(ManagedString* type);
};

struct DownloadHandler : ManagedObject
{
    void* m_Ptr;

    void Dispose();
    // Internal calls.
    void InternalCreateBuffer();
    void InternalCreateTexture(Bool readable);
    void InternalCreateAssetBundle(ManagedString* url, uint32_t crc);
    static void INTERNAL_CALL_InternalCreateAssetBundle(DownloadHandler* self, ManagedString* url, Hash128& hash, uint32_t crc);
    void InternalCreateAudioClip(ManagedString* url, AudioType audioType);
    void InternalDestroy();
};

struct DownloadHandlerBuffer : DownloadHandler
{
    void Construct();
};
struct DownloadHandlerTexture : DownloadHandler
{
    void Construct(Bool readable);
};
struct DownloadHandlerAssetBundle : DownloadHandler
{
    void Construct(ManagedString* url, uint32_t crc);
    // The version is the last 32-bit part of the cache hash.
    void ConstructWithVersion(ManagedString* url, uint32_t version, uint32_t crc);
    void ConstructWithHash(ManagedString* url, Hash128 hash, uint32_t crc);
};
struct DownloadHandlerAudioClip : DownloadHandler
{
    void Construct(ManagedString* url, AudioType audioType);
};

enum class QuarnWebRequestMethod : int32_t
{
    Get = 0,
    Post = 1,
    Put = 2,
    Head = 3,
};

typedef System::Collections::Generic::Dictionary<ManagedObject*, ManagedObject*> WebFieldDictionary;

struct QuarnWebRequest : ManagedObject
{
    void* m_Ptr;
    Bool disposeDownloadHandlerOnDispose;
    Bool disposeUploadHandlerOnDispose;

    void Construct();
    void ConstructWithUrl(ManagedString* url);
    void ConstructWithMethod(ManagedString* url, ManagedString* method);
    void ConstructWithHandlers(ManagedString* url, ManagedString* method, DownloadHandler* download, UploadHandler* upload);
    void Dispose();

    ManagedString* get_url();
    void set_url(ManagedString* url);
    ManagedString* get_method();
    void set_method(ManagedString* method);
    // The managed checks, then the native set.
    void SetRequestHeader(ManagedString* name, ManagedString* value);
    // Null unless done with at least one header.
    WebFieldDictionary* GetResponseHeaders();
    AsyncOperation* Send();
    void Abort();

    static QuarnWebRequest* Get(ManagedString* url);
    static QuarnWebRequest* Head(ManagedString* url);
    static QuarnWebRequest* Delete(ManagedString* url);
    static QuarnWebRequest* PutBytes(ManagedString* url, ManagedArrayOf<uint8_t>* data);
    static QuarnWebRequest* PutText(ManagedString* url, ManagedString* data);
    static QuarnWebRequest* PostText(ManagedString* url, ManagedString* data);
    static QuarnWebRequest* PostForm(ManagedString* url, WWWFormBuilder* form);
    static QuarnWebRequest* PostFields(ManagedString* url, WebFieldDictionary* fields);
    // Boundary null: MakeBoundary's.
    static QuarnWebRequest* PostSections(ManagedString* url, System::Collections::Generic::List<IFormSection*>* sections,
                                         ManagedArrayOf<uint8_t>* boundary);
    static QuarnWebRequest* PostSections(ManagedString* url, System::Collections::Generic::List<IFormSection*>* sections);
    static ManagedArrayOf<uint8_t>* SerializeFormSections(System::Collections::Generic::List<IFormSection*>* sections,
                                                         ManagedArrayOf<uint8_t>* boundary);
    static ManagedArrayOf<uint8_t>* MakeBoundary();

    // Internal calls.
    void InternalCreate();
    void InternalDestroy();
    AsyncOperation* InternalBegin();
    void InternalAbort();
    void InternalSetMethod(QuarnWebRequestMethod method);
    void InternalSetCustomMethod(ManagedString* method);
    int32_t InternalGetMethod();
    ManagedString* InternalGetCustomMethod();
    int32_t InternalGetError();
    ManagedString* get_error();
    Bool get_useHttpContinue();
    void set_useHttpContinue(Bool value);
    ManagedString* InternalGetUrl();
    void InternalSetUrl(ManagedString* url);
    int64_t get_responseCode();
    float get_uploadProgress();
    float get_downloadProgress();
    Bool get_isModifiable();
    Bool get_isDone();
    Bool get_isError();
    uint64_t get_uploadedBytes();
    uint64_t get_downloadedBytes();
    int32_t get_redirectLimit();
    void set_redirectLimit(int32_t limit);
    Bool get_chunkedTransfer();
    void set_chunkedTransfer(Bool value);
    ManagedString* GetRequestHeader(ManagedString* name);
    void InternalSetRequestHeader(ManagedString* name, ManagedString* value);
    ManagedString* GetResponseHeader(ManagedString* name);
    ManagedArrayOf<ManagedString*>* InternalGetResponseHeaderKeys();
    UploadHandler* get_uploadHandler();
    void set_uploadHandler(UploadHandler* handler);
    DownloadHandler* get_downloadHandler();
    void set_downloadHandler(DownloadHandler* handler);
};
}  // namespace Networking
}  // namespace QuarnEngine

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::AudioType);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Networking::IFormSection);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Networking::UploadHandler);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Networking::UploadHandlerRaw);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Networking::DownloadHandler);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Networking::DownloadHandlerBuffer);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Networking::DownloadHandlerTexture);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Networking::DownloadHandlerAssetBundle);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Networking::DownloadHandlerAudioClip);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Networking::QuarnWebRequestMethod);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::Networking::QuarnWebRequest);

namespace quarnapi
{
// The URL setter's rule on UTF-8 text; false for a text that is no URI.
bool NormaliseWebRequestUrl(const std::string& url, std::string& normalised);
// The managed header checks; false for a refused name or value.
bool IsScriptHeaderNameAllowed(const std::string& name);
bool IsScriptHeaderValueAllowed(const std::string& value);
// One part of a multipart form, as UTF-8 and bytes.
struct FormSectionText
{
    std::string name;
    std::string data;
    std::string fileName;
    std::string contentType;
};
// 1 to 70 characters of RFC 2046's boundary set, not ending in a space.
bool IsValidMultipartBoundary(const std::string& boundary);
// The multipart body of the sections; false (out untouched) for a bad
// boundary or a content type with a line break.
bool EncodeFormSections(const std::vector<FormSectionText>& sections, const std::string& boundary, std::string& out);
// "multipart/form-data; boundary=...", quoted when the boundary is no token.
std::string MultipartFormContentType(const std::string& boundary);
void AddWebRequestClasses(mr::AssemblyBuilder& assembly);
}  // namespace quarnapi
