// URLOpener: hands a web or mail address to the desktop's opener ("xdg-open") as a separate
// program argument, never through a shell, and only for the schemes a game may open (http, https,
// mailto). Anything else (file:, javascript:, an address beginning with '-', control characters)
// is refused. Standard library and POSIX only.
#pragma once

#include <string>

namespace platform {

// True for an address of an allowed scheme with no control characters or spaces.
bool isOpenableURL(const std::string& url);

// Starts the opener for the address and does not wait for it; false when the address is refused
// or the opener could not be started.
bool openURLWithDesktop(const std::string& url);

}  // namespace platform
