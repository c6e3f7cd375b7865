/*
 * Turns each usage event into one JSON line and appends it to the log file, while a copy stays in
 * memory whatever happens to the file. logEvent() stamps and keeps the event, jsonLine() formats
 * it, and appendLine() opens, writes and closes the file for that one line, so no descriptor is
 * held between events. Until configure() gives a path, events stay in memory only.
 */
#include "platform/services/Analytics.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/foundation/Assert.h"
#include "platform/foundation/RunLoop.h"

namespace platform {

namespace {

void appendJsonString(std::string& out, const std::string& s) {
    out += '"';
    // Read as unsigned so that UTF-8 bytes, 0x80 and up, do not count as negative and fall below
    // 0x20; they pass through unchanged.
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
    // Assigned over rather than replaced, so references already taken from shared() stay valid.
    shared() = Analytics();
    CrashReporter::shared().reset();
}

void Analytics::configure(std::filesystem::path logFile) {
    file_ = std::move(logFile);
    configured_ = true;
    // A newly configured file gets its own single failure report.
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
    // The map is ordered, so parameters come out sorted by key whatever order the caller gave.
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
    const std::string line = jsonLine(event) + "\n";
    std::string error;
    if (!appendLine(line, &error) && !reportedFailure_) {
        reportedFailure_ = true;
        logLine("analytics", "cannot append to %s: %s", file_.c_str(), error.c_str());
    }
}

bool Analytics::appendLine(const std::string& line, std::string* error) const {
    // Not blocking, and a regular file only: a FIFO in the log's place would otherwise hold the
    // main thread until something reads it (opening it for writing waits for a reader), and a
    // device would take lines that are no log.
    const int fd =
        ::open(file_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644);
    // With O_NONBLOCK, opening a FIFO for writing fails with ENXIO when nothing reads it.
    if (fd < 0) {
        *error = errno == ENXIO ? "it is a FIFO, not a file" : std::strerror(errno);
        return false;
    }
    struct stat info {};
    // A FIFO that has a reader, or a device, opens without error and is turned away here, before a
    // byte is written.
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (!ok)
        *error = "it is not a regular file";
    for (size_t at = 0; ok && at < line.size();) {
        const ssize_t n = ::write(fd, line.data() + at, line.size() - at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            *error = n < 0 ? std::strerror(errno) : "nothing was written";
            ok = false;
            break;
        }
        // A write may take only part of the line: if 60 of 100 bytes went, the next starts at 60
        // with 40 left.
        at += static_cast<size_t>(n);
    }
    ::close(fd);
    return ok;
}

std::vector<AnalyticsEvent> Analytics::eventsNamed(const std::string& name) const {
    std::vector<AnalyticsEvent> out;
    for (auto& e : events_)
        if (e.name == name)
            out.push_back(e);
    return out;
}

}  // namespace platform
