// The vendor identifier: one random identifier for this user's installation,
// the same on every launch, in the platform's text form
// ("XXXXXXXX-XXXX-4XXX-YXXX-XXXXXXXXXXXX", upper-case hexadecimal).
//
// It is made once from the system's random source (a version-4 UUID; never
// derived from the machine's identity) and kept in the file
// "vendor-identifier" of the user configuration folder (ShellPaths.h),
// created private to the user. A file that holds no valid identifier is
// replaced by a new one. The answer is kept for the process's life; null
// when there is no user configuration folder or the identifier can be
// neither read nor stored (an error says why, ending "the device has no
// identifier"). The file is read without waiting: a named pipe in its place
// is refused as no regular file.
#pragma once

#include <string>

const char* ShellGetVendorIdentifier();
// Drops the kept answer (hosts and tests that change HOME).
void ShellForgetVendorIdentifier();

// Whether text is an identifier in the form above.
bool IsVendorIdentifierText(const std::string& text);
