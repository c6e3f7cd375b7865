// Analytics: named usage events with text parameters, appended as JSON lines to a log in the
// data folder and kept in memory for tests; and the crash reporter, which the same start-up call
// configures and which does nothing else here. Main thread only. Write failures are logged once
// and the event is still kept in memory.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace platform {

struct AnalyticsEvent {
    std::string name;
    std::map<std::string, std::string> parameters;
    double time = 0;  // wall time, seconds since 1970
};

class CrashReporter {
  public:
    static CrashReporter& shared();
    void configure() { configured_ = true; }
    bool isConfigured() const { return configured_; }
    void reset() { configured_ = false; }

  private:
    bool configured_ = false;
};

class Analytics {
  public:
    static Analytics& shared();
    // Forgets the log file and the kept events; the crash reporter too (tests).
    static void resetShared();

    // Configures analytics and the crash reporter (one call, as the start-up makes it). Events
    // go to logFile from now on; an empty path keeps them in memory only.
    void configure(std::filesystem::path logFile);
    bool isConfigured() const { return configured_; }

    void logEvent(const std::string& name, const std::map<std::string, std::string>& parameters = {});
    const std::vector<AnalyticsEvent>& events() const { return events_; }
    // The events of that name, oldest first.
    std::vector<AnalyticsEvent> eventsNamed(const std::string& name) const;

    // One event as its JSON line (without the line end).
    static std::string jsonLine(const AnalyticsEvent& event);

  private:
    // Appends one line to the log file, a regular file only and never waiting for a reader; false
    // with the reason.
    bool appendLine(const std::string& line, std::string* error) const;

    std::filesystem::path file_;
    bool configured_ = false;
    bool reportedFailure_ = false;
    std::vector<AnalyticsEvent> events_;
};

}  // namespace platform
