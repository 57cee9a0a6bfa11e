// QuarnEngine.WWW, the scripts' download object, with the form builder
// (WWWFormBuilder) and the URL text coder (WWWTextCoder) its posts use, and
// QuarnEngineInternal.WebRequestUtils, whose RedirectTo the engine's web
// request calls to resolve a redirect's location.
//
// A WWW holds its native download object in its first field from its
// constructor until Dispose (which cancels the download) or its finalizer
// (which only lets go of it); afterwards every member raises "WWW class has
// already been disposed.". Response headers and text raise QuarnException
// until the download is done. The text is decoded in the response's charset
// (the content type's parameter, trimmed of blanks and quotes, cut at ';');
// a charset the system does not know is logged and UTF-8 is used.
//
// WWWTextCoder escapes a byte below 0x20 or above 0x7E and each of
// "%+&=;#?/:" and the space becomes '+', so a form body always decodes back.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Kits/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreClasses.h"

namespace QuarnEngine
{
// Text keys and values (the core library's instance, strings by content).
typedef System::Collections::Generic::Dictionary<ManagedObject*, ManagedObject*> WWWHeaderDictionary;

struct WWWTextCoder : ManagedObject
{
    static ManagedArrayOf<uint8_t>* URLEncode(ManagedArrayOf<uint8_t>* bytes);
    // The text's UTF-8 bytes encoded, as text.
    static ManagedString* URLEncodeText(ManagedString* text);
};

struct WWWFormBuilder : ManagedObject
{
    // Texts, byte arrays and texts (null entries), one per field.
    System::Collections::Generic::List<ManagedObject*>* fieldNames;
    System::Collections::Generic::List<ManagedObject*>* formData;
    System::Collections::Generic::List<ManagedObject*>* fileNames;
    ManagedArrayOf<uint8_t>* boundary;

    // Draws the 40-character boundary from the engine's random generator.
    void Construct();
    // The value's UTF-8 bytes under the name.
    void AddField(ManagedString* fieldName, ManagedString* value);
    // "Content-Type": "application/x-www-form-urlencoded".
    WWWHeaderDictionary* get_headers();
    // "name=value" pairs joined by '&', names and values URL-encoded.
    ManagedArrayOf<uint8_t>* get_data();
};
}  // namespace QuarnEngine

namespace QuarnEngineInternal
{
struct WebRequestUtils : ManagedObject
{
    // The location made absolute against the base: a location beginning with
    // '/' or a relative path is resolved; an absolute one is returned as it
    // stands. Only http and https locations are followed, and never from
    // https to http: anything else raises ArgumentException.
    static ManagedString* RedirectTo(ManagedString* baseUri, ManagedString* location);
};
}  // namespace QuarnEngineInternal

QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::WWWTextCoder);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngine::WWWFormBuilder);
QUARN_DECLARE_MANAGED_TYPE(QuarnEngineInternal::WebRequestUtils);

namespace quarnapi
{
// QuarnEngine.WWW (CoreClasses.h holds its field).
// The constructors: a GET of the URL; a POST of the body (null or empty: a
// GET); a POST of the body with request headers (a form's, for example).
void WWWConstruct(QuarnEngine::WWW* self, ManagedString* url);
void WWWConstructPost(QuarnEngine::WWW* self, ManagedString* url, ManagedArrayOf<uint8_t>* postData);
void WWWConstructPostWithHeaders(QuarnEngine::WWW* self, ManagedString* url, ManagedArrayOf<uint8_t>* postData,
                                 QuarnEngine::WWWHeaderDictionary* headers);
// Cancels the download and lets go of it.
void WWWDispose(QuarnEngine::WWW* self);
// The internal calls.
void WWWInit(QuarnEngine::WWW* self, ManagedString* url, ManagedArrayOf<uint8_t>* postData,
             ManagedArrayOf<ManagedString*>* headers);
void WWWDestroy(QuarnEngine::WWW* self, Bool cancel);
Bool WWWIsDone(QuarnEngine::WWW* self);
ManagedString* WWWError(QuarnEngine::WWW* self);
ManagedArrayOf<uint8_t>* WWWBytes(QuarnEngine::WWW* self);
ManagedString* WWWResponseHeadersString(QuarnEngine::WWW* self);
// Keys upper-cased; a repeated key joins its values with ", ".
QuarnEngine::WWWHeaderDictionary* WWWResponseHeaders(QuarnEngine::WWW* self);
// The entries of a response header text in the order their keys first come:
// each "name: value" line under its upper-cased name (lines without ": " are
// skipped), a first line that begins with "HTTP/" under "STATUS", and the
// values of a repeated key joined with ", ".
std::vector<std::pair<std::string, std::string>> ResponseHeaderEntries(const std::string& text);
ManagedString* WWWText(QuarnEngine::WWW* self);
void DescribeWWW(mr::ClassBuilderOf<QuarnEngine::WWW>& builder);

// The 40-character boundary from 40 draws of the engine's random integer in
// [48, 110), each one of "0"-"9", "A"-"Z", "a"-"z".
ManagedArrayOf<uint8_t>* MakeFormBoundary();
// The charset a content type names ("" for none): the text after
// "charset" and '=', trimmed of blanks and quotes, cut at ';'.
std::string CharsetOfContentType(const std::string& contentType);
// The URL encoding of the bytes (see the file comment).
std::string URLEncodeBytes(const std::string& bytes);
// RedirectTo's rule on UTF-8 texts; false for a refused location.
bool ResolveRedirectLocation(const std::string& base, const std::string& location, std::string& resolved);
void AddWWWClasses(mr::AssemblyBuilder& assembly);
}  // namespace quarnapi
