/*
 * Maps web error codes to message texts and platform codes to web error codes, with constant data
 * and no shared state. A platform failure becomes text in two steps: TranslateWebError picks the
 * code, then GetWebErrorString indexes the table with it, so -1009 gives 38 and then "No Internet
 * Connection". The returned texts are string literals, which callers must not free.
 */
#include "Runtime/Network/WebRequest/WebRequestError.h"

namespace
{
// Position is code minus 2, so the order must follow the enum: "Malformed URL" at index 3 belongs
// to code 5. A text inserted in the middle shifts the ones after it.
const char* const kWebErrorMessages[] = {
    "Unknown Error",
    "Backend Initialization Error",
    "Unsupported Protocol",
    "Malformed URL",
    "Cannot resolve proxy",
    "Cannot resolve destination host",
    "Cannot connect to destination host",
    "Access denied",
    "Generic/unknown HTTP error",
    "Unable to write data",
    "Unable to read data",
    "Out of memory",
    "Request timeout",
    "Error during HTTP POST transmission",
    "Unable to complete SSL connection",
    "Request aborted",
    "Redirect limit exceeded",
    "Received no data in response",
    "Destination host does not support SSL",
    "Failed to transmit data",
    "Failed to receive data",
    "Destination host has an erroneous SSL certificate",
    "Unable to load SSL Cipher for verification",
    "SSL CA certificate error",
    "Unrecognized content-encoding",
    "Login failed",
    "SSL shutdown failed",
    "Redirect limit is invalid",
    "Encountered invalid redirect (missing Location header?)",
    "Cannot modify request at this time",
    "Header name contains invalid characters",
    "Header value contains invalid characters",
    "Cannot override system-specified headers",
    "Request already transmitted",
    "Invalid HTTP Method",
    "Not implemented",
    "No Internet Connection",
};
// 38 - 2 + 1 = 37 entries. This catches a missing or extra text at compile time, but not two that
// are swapped.
static_assert(sizeof(kWebErrorMessages) / sizeof(kWebErrorMessages[0]) == 37, "codes 2 to 38");
}  // namespace

const char* GetWebErrorString(QuarnWebRequestError code)
{
    // Without this check code 1 would index entry -1 and code 39 entry 37, one past the end.
    if (code < kWebErrorUnknown || code > kWebErrorNoInternetConnection)
        return nullptr;
    return kWebErrorMessages[code - kWebErrorUnknown];
}

QuarnWebRequestError TranslateWebError(int64_t platformCode)
{
    // Unlisted values share the default, so 404 becomes 2 and the number itself has to be kept
    // elsewhere by the caller.
    switch (platformCode)
    {
    case 300: return kWebErrorSSLNotSupported;
    case 303: return kWebErrorHeaderNameContainsInvalidCharacters;
    case 305: return kWebErrorMalformedUrl;
    case 306: return kWebErrorCannotResolveProxy;
    case 122: return kWebErrorLoginFailed;
    case -999: return kWebErrorAborted;
    case -1003: return kWebErrorCannotResolveHost;
    case -1004: return kWebErrorCannotConnectToHost;
    case -1007: return kWebErrorTooManyRedirects;
    case -1009: return kWebErrorNoInternetConnection;
    case -1010: return kWebErrorInvalidRedirect;
    case -1015:
    case -1016: return kWebErrorUnrecognizedContentEncoding;
    case -1102: return kWebErrorReadError;
    case -1200: return kWebErrorSSLCannotConnect;
    case -1201:
    case -1202:
    case -1203:
    case -1204:
    case -1205:
    case -1206: return kWebErrorSSLCertificateError;
    case -3003: return kWebErrorWriteError;
    case -72007: return kWebErrorTimeout;
    default: return kWebErrorUnknown;
    }
}
