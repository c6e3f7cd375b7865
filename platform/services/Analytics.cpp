#include "platform/services/Analytics.h"

#include <cstdio>

#include "platform/foundation/Assert.h"
#include "platform/foundation/RunLoop.h"

namespace platform {

namespace {

void appendJsonString(std::string& out, const std::string& s) {
    out += '"';
    for (unsigned char c : s) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
}

}  // namespace

CrashReporter& CrashReporter::shared() {
    static CrashReporter reporter;
    return reporter;
}

Analytics& Analytics::shared() {
    static Analytics analytics;
    return analytics;
}

void Analytics::resetShared() {
    shared() = Analytics();
    CrashReporter::shared().reset();
}

void Analytics::configure(std::filesystem::path logFile) {
    file_ = std::move(logFile);
    configured_ = true;
    reportedFailure_ = false;
    CrashReporter::shared().configure();
}

std::string Analytics::jsonLine(const AnalyticsEvent& event) {
    std::string out = "{\"time\":";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", event.time);
    out += buf;
    out += ",\"event\":";
    appendJsonString(out, event.name);
    out += ",\"parameters\":{";
    bool first = true;
    for (auto& [k, v] : event.parameters) {
        if (!first)
            out += ',';
        first = false;
        appendJsonString(out, k);
        out += ':';
        appendJsonString(out, v);
    }
    out += "}}";
    return out;
}

void Analytics::logEvent(const std::string& name, const std::map<std::string, std::string>& parameters) {
    AnalyticsEvent event{name, parameters, RunLoop::main().wallTime()};
    events_.push_back(event);
    if (file_.empty())
        return;
    // Appending keeps earlier lines intact; a torn last line is the worst a crash can leave.
    std::string line = jsonLine(event) + "\n";
    FILE* f = std::fopen(file_.c_str(), "a");
    bool ok = f && std::fwrite(line.data(), 1, line.size(), f) == line.size();
    if (f && std::fclose(f) != 0)
        ok = false;
    if (!ok && !reportedFailure_) {
        reportedFailure_ = true;
        logLine("analytics", "cannot append to %s", file_.c_str());
    }
}

std::vector<AnalyticsEvent> Analytics::eventsNamed(const std::string& name) const {
    std::vector<AnalyticsEvent> out;
    for (auto& e : events_)
        if (e.name == name)
            out.push_back(e);
    return out;
}

}  // namespace platform
