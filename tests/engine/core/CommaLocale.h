// Test helper: switches LC_NUMERIC to a locale whose decimal point is a comma, for the
// duration of a scope. Uses an installed locale when there is one, otherwise compiles de_DE
// into a temporary folder with localedef. ok() is false when neither works.
#pragma once

#include <clocale>
#include <cstdlib>
#include <string>

class CommaLocale {
  public:
    CommaLocale();
    ~CommaLocale();
    bool ok() const { return ok_; }

  private:
    bool ok_ = false;
    std::string previous_;
    std::string folder_;
};
