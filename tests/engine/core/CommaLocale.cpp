/*
 * Sets the process-wide LC_NUMERIC to a locale with a decimal comma and restores the former one on
 * destruction. Installed locales are tried first; failing those, a small one is compiled and found
 * through LOCPATH.
 */
#include "CommaLocale.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

bool decimalPointIsComma() {
    const std::lconv* conv = std::localeconv();
    return conv && conv->decimal_point && std::strcmp(conv->decimal_point, ",") == 0;
}

bool trySet(const char* name) {
    // A successful setlocale is not enough: the decimal point in force is checked as well.
    return std::setlocale(LC_NUMERIC, name) && decimalPointIsComma();
}

// A locale that only defines LC_NUMERIC with a decimal comma, compiled once per test process
// into a temporary folder (a fraction of a second, unlike a full system locale).
class CompiledCommaLocale {
  public:
    CompiledCommaLocale() {
        // mkdtemp replaces the X characters in place, so the pattern must be a writable array.
        char pattern[] = "/tmp/velmora-locale-XXXXXX";
        if (!mkdtemp(pattern))
            return;
        folder_ = pattern;
        std::ofstream(folder_ + "/comma")
            << "comment_char %\nescape_char /\nLC_NUMERIC\ndecimal_point \",\"\n"
               "thousands_sep \".\"\ngrouping 3;3\nEND LC_NUMERIC\n";
        std::string command = "localedef -c -i " + folder_ + "/comma -f ANSI_X3.4-1968 " + folder_ +
                              "/xx_COMMA >/dev/null 2>&1";
        (void)std::system(command.c_str());
        // The exit status of localedef is ignored; whether the output exists decides.
        ready_ = std::filesystem::exists(folder_ + "/xx_COMMA");
    }
    ~CompiledCommaLocale() {
        // With an error code remove_all reports failure without throwing, which matters in a
        // destructor.
        std::error_code error;
        if (!folder_.empty())
            std::filesystem::remove_all(folder_, error);
    }
    bool ready() const { return ready_; }
    const std::string& folder() const { return folder_; }

  private:
    std::string folder_;
    bool ready_ = false;
};

}  // namespace

CommaLocale::CommaLocale() {
    const char* current = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because later setlocale calls may overwrite the returned string.
    previous_ = current ? current : "C";
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"}) {
        if (trySet(name)) {
            ok_ = true;
            return;
        }
    }
    static CompiledCommaLocale compiled;
    if (!compiled.ready())
        return;
    // LOCPATH must be set before setlocale looks the name up.
    setenv("LOCPATH", compiled.folder().c_str(), 1);
    folder_ = compiled.folder();
    ok_ = trySet("xx_COMMA");
}

CommaLocale::~CommaLocale() {
    std::setlocale(LC_NUMERIC, previous_.c_str());
    if (!folder_.empty())
        unsetenv("LOCPATH");
}
