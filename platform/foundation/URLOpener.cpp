#include "platform/foundation/URLOpener.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

namespace platform {

bool isOpenableURL(const std::string& url) {
    const size_t colon = url.find(':');
    if (colon == std::string::npos)
        return false;
    std::string scheme = url.substr(0, colon);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const bool web = (scheme == "http" || scheme == "https") && url.compare(colon, 3, "://") == 0 &&
                     url.size() > colon + 3;
    const bool mail = scheme == "mailto" && url.size() > colon + 1;
    if (!web && !mail)
        return false;
    return std::none_of(url.begin(), url.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7F; });
}

bool openURLWithDesktop(const std::string& url) {
    if (!isOpenableURL(url))
        return false;
    // Everything the children need is made before forking (they only exec and exit).
    std::string program = "xdg-open";
    std::string argument = url;
    char* argv[] = {program.data(), argument.data(), nullptr};
    // The opener runs as a grandchild: the child exits at once and is reaped here, so the opener
    // is nobody's zombie and the host never waits for the browser.
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        const pid_t opener = fork();
        if (opener == 0) {
            signal(SIGPIPE, SIG_DFL);  // the window ignores it (X11Lost); the opener starts as usual
            execvp(argv[0], argv);
            _exit(127);
        }
        _exit(opener < 0 ? 1 : 0);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace platform
