// The application object's open-URL request, as the shell offers it to the
// engine (Application.OpenURL).
//
// The text is first made into a URL: it must be an absolute URL of the
// standard's character set (a scheme of a letter followed by letters,
// digits, "+", "-" or ".", then ":", then only unreserved, reserved or
// "%XX"-escaped characters). A text that does not make a URL opens nothing
// and is not recorded. Only web addresses are opened: a URL whose scheme is
// not http or https (in any case) is refused with a logged error, opens
// nothing and is not recorded. A URL is recorded (hosts and tests read the record)
// and handed to the installed opener, if any: the window host installs the
// desktop's opener, which receives the URL as one argument of the opener
// program, never through a shell's command line. No result is reported.
//
// Safe from any thread.
#pragma once

#include <string>
#include <vector>

// Whether the text makes a URL by the rule above.
bool ShellIsOpenableURL(const char* text);

// Whether the text makes a URL of the http or https scheme.
bool ShellIsWebURL(const char* text);

// Records the URL and hands it to the opener; nothing for a text that does
// not make a URL, and a logged error for a URL of another scheme.
void ShellOpenURL(const char* text);

// The URLs opened so far, oldest first.
std::vector<std::string> ShellGetOpenedURLs();
void ShellClearOpenedURLs();

typedef void (*ShellURLOpener)(const char* url);
// Null removes it; returns the previous one.
ShellURLOpener ShellSetURLOpener(ShellURLOpener opener);
