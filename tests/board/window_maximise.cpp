// How long a maximise through the window manager takes to show a window's right picture, and what
// it costs the X server meanwhile, for the host's window and for a plain window beside it in the
// same run (scripts/measure-window-maximise.sh).
//
//   window_maximise image-window W H
//     Runs a window titled "image window" of W x H that keeps one shared-memory image of the
//     screen's size, attached once, and puts its whole picture through it at every size it is
//     given: what a plain program that draws on the processor pays for a size (the reference).
//   window_maximise image-window-grown W H
//     The same, but its image is made at its size and made again when a size first needs more, at
//     that moment: the reference for a window's first maximise.
//   window_maximise measure TITLE PID SERVER_PID [--maximises N] [--settle S]
//     Waits until the window named TITLE (of process PID) shows, lets it settle (S seconds, default
//     3), then maximises it through the window manager (_NET_WM_STATE) and restores it, N times
//     (default 3). After each request the window is looked at every few milliseconds (its size and
//     16 rows across it) for 2.5 s and on until the window's process is idle; the last look is the right
//     picture (the window has drawn its frame for the size by then), and the picture counts as right from the
//     first look from which every look matches it. A thread of its own asks the X server for a round trip
//     every millisecond: the longest wait for one from the request to the right picture says how long the
//     server answered nobody. Prints one line a request: the size taken and the right picture's
//     time, the server's longest answer, the server's and the process's CPU and page faults from the request
//     to 2 s after the right picture, and the server's resident memory after.
// A measure, not a check: exit status 0 whatever it finds, 2 with no display or no window.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/board/XWindows.h"

namespace {

using xwindows::askMaximised;
using xwindows::findWindow;
using xwindows::now;
using xwindows::sleepFor;

// A shared-memory image of w x h words' room (rows of `w`), attached to the server; null where it
// cannot be had.
XImage* sharedImage(Display* display, XShmSegmentInfo& segment, unsigned w, unsigned h) {
    const int screen = DefaultScreen(display);
    segment = {};
    XImage* image = XShmCreateImage(display, DefaultVisual(display, screen),
                                    static_cast<unsigned>(DefaultDepth(display, screen)), ZPixmap, nullptr,
                                    &segment, w, h);
    segment.shmid =
        image ? shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * h, IPC_CREAT | 0600) : -1;
    void* at = segment.shmid >= 0 ? shmat(segment.shmid, nullptr, 0) : reinterpret_cast<void*>(-1);
    if (at == reinterpret_cast<void*>(-1))
        return nullptr;
    segment.shmaddr = image->data = static_cast<char*>(at);
    XShmAttach(display, &segment);
    XSync(display, False);
    shmctl(segment.shmid, IPC_RMID, nullptr);
    return image;
}

// `grown`: the image is made at the window's size, and made again at a size that needs more, at
// that moment (the old one let go): what a plain program that makes memory when a size first needs
// it pays. Else one image of the screen's size, attached before the window shows.
int imageWindow(int w0, int h0, bool grown) {
    Display* display = XOpenDisplay(nullptr);
    if (!display || !XShmQueryExtension(display)) {
        std::fprintf(stderr, "window_maximise: no display with MIT-SHM\n");
        return 2;
    }
    const int screen = DefaultScreen(display);
    Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, static_cast<unsigned>(w0),
                                        static_cast<unsigned>(h0), 0, 0, 0);
    XStoreName(display, window, "image window");
    XSelectInput(display, window, StructureNotifyMask | ExposureMask);
    XSetWindowBackgroundPixmap(display, window, None);
    GC gc = XCreateGC(display, window, 0, nullptr);
    const auto screenW = static_cast<unsigned>(DisplayWidth(display, screen)),
               screenH = static_cast<unsigned>(DisplayHeight(display, screen));
    XShmSegmentInfo segment{};
    XImage* image = grown
                        ? sharedImage(display, segment, static_cast<unsigned>(w0), static_cast<unsigned>(h0))
                        : sharedImage(display, segment, screenW, screenH);
    if (!image) {
        std::fprintf(stderr, "window_maximise: no shared memory\n");
        return 2;
    }
    XMapWindow(display, window);
    for (;;) {
        XEvent e;
        XNextEvent(display, &e);
        while (XPending(display))
            XNextEvent(display, &e);
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(display, window, &attributes))
            return 0;
        if (grown && (attributes.width > image->width || attributes.height > image->height)) {
            const auto w = static_cast<unsigned>(std::max(attributes.width, image->width)),
                       h = static_cast<unsigned>(std::max(attributes.height, image->height));
            XShmDetach(display, &segment);
            XSync(display, False);
            shmdt(segment.shmaddr);
            image->data = nullptr;
            XDestroyImage(image);
            image = sharedImage(display, segment, w, h);
            if (!image) {
                std::fprintf(stderr, "window_maximise: no shared memory\n");
                return 2;
            }
        }
        const int w = std::min(attributes.width, image->width),
                  h = std::min(attributes.height, image->height);
        // A picture of its own at each size: bands of colour.
        auto* words = reinterpret_cast<uint32_t*>(image->data);
        for (int y = 0; y < h; ++y)
            std::fill_n(words + static_cast<size_t>(y) * (image->bytes_per_line / 4), w,
                        static_cast<uint32_t>((y * 2654435761u + static_cast<unsigned>(w)) & 0x00FFFFFFu));
        XShmPutImage(display, window, gc, image, 0, 0, 0, 0, static_cast<unsigned>(w),
                     static_cast<unsigned>(h), False);
        XSync(display, False);
    }
}

// The window's size and 16 rows across it, evenly spaced (0xRRGGBB), read with as few requests as
// may be: the looks are work for the server too.
struct Look {
    double t = 0;
    int w = 0, h = 0;
    std::vector<uint32_t> rows;
};

constexpr int kRows = 16;

Look lookAt(Display* display, Window window) {
    Look l;
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable) {
        l.w = attributes.width;
        l.h = attributes.height;
        for (int i = 0; i < kRows; ++i) {
            XImage* image = XGetImage(display, window, 0, (2 * i + 1) * l.h / (2 * kRows),
                                      static_cast<unsigned>(l.w), 1, AllPlanes, ZPixmap);
            if (!image)
                continue;
            for (int x = 0; x < l.w; ++x)
                l.rows.push_back(static_cast<uint32_t>(XGetPixel(image, x, 0)) & 0xFFFFFF);
            XDestroyImage(image);
        }
    }
    l.t = now();
    return l;
}

// Whether two looks show the same picture: the same size, and all but 0.2% of the pixels within
// 24/255 in each channel (a game clock may tick between them).
bool same(const Look& a, const Look& b) {
    if (a.w != b.w || a.h != b.h || a.rows.size() != b.rows.size() || a.rows.empty())
        return false;
    size_t differ = 0;
    for (size_t i = 0; i < a.rows.size(); ++i)
        for (int shift = 0; shift < 24; shift += 8) {
            const int x = static_cast<int>((a.rows[i] >> shift) & 0xFF),
                      y = static_cast<int>((b.rows[i] >> shift) & 0xFF);
            if (std::abs(x - y) > 24) {
                ++differ;
                break;
            }
        }
    return differ * 500 <= a.rows.size();
}

// A process's fields from /proc/PID/stat (all its threads): user and system seconds, minor faults.
struct ProcessCounts {
    double cpu = -1;
    long long faults = 0;
};

ProcessCounts countsOf(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    ProcessCounts counts;
    if (!std::getline(stat, line) || line.rfind(')') == std::string::npos)
        return counts;
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    unsigned long long user = 0, system = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 10)
            counts.faults = std::stoll(field);
        if (i == 14)
            user = std::stoull(field);
        if (i == 15)
            system = std::stoull(field);
    }
    counts.cpu = static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
    return counts;
}

long residentMb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6) / 1024;
    return -1;
}

// Round trips to the X server, one a millisecond, on a connection of its own: the completion
// times, read by the longest gap between two of them.
class ServerProbe {
  public:
    ServerProbe() : display_(XOpenDisplay(nullptr)), thread_([this] { run(); }) {}
    ~ServerProbe() {
        stop_ = true;
        thread_.join();
        if (display_)
            XCloseDisplay(display_);
    }
    // The longest wait for an answer between `from` and `to`, counting one still outstanding.
    double longestWait(double from, double to) {
        std::lock_guard<std::mutex> lock(mutex_);
        double longest = 0, last = from;
        for (double t : answers_) {
            if (t <= from)
                continue;
            if (t > to)
                break;
            longest = std::max(longest, t - last);
            last = t;
        }
        return std::max(longest, std::min(to, now()) - last);
    }

  private:
    void run() {
        while (display_ && !stop_) {
            XSync(display_, False);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                answers_.push_back(now());
            }
            usleep(1000);
        }
    }
    Display* display_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<double> answers_;
    std::thread thread_;
};

int measure(const char* title, pid_t pid, pid_t server, int maximises, double settle) {
    XInitThreads();
    // A window that goes meanwhile makes a read fail with an error, not end the program.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "window_maximise: no display\n");
        return 2;
    }
    Window window = 0;
    for (int i = 0; i < 3000 && !window; ++i) {
        if (Window found = findWindow(display, DefaultRootWindow(display), title)) {
            XWindowAttributes attributes{};
            if (XGetWindowAttributes(display, found, &attributes) && attributes.map_state == IsViewable)
                window = found;
        }
        if (!window)
            sleepFor(0.01);
    }
    if (!window) {
        std::fprintf(stderr, "window_maximise: no window named %s\n", title);
        return 2;
    }
    ServerProbe probe;
    sleepFor(settle);
    for (int n = 0; n < 2 * maximises; ++n) {
        const bool on = n % 2 == 0;
        const long residentBefore = residentMb(server);
        const ProcessCounts serverBefore = countsOf(server), windowBefore = countsOf(pid);
        const Look before = lookAt(display, window);
        const double asked = now();
        askMaximised(display, window, on);
        // Looked at for 2.5 s at least, and on until the window's process has been idle for half a
        // second (under 25 ms of CPU; at most 10 s): its frame for the size is drawn by then.
        std::vector<Look> looks;
        std::vector<std::pair<double, double>> cpu;
        for (;;) {
            looks.push_back(lookAt(display, window));
            cpu.emplace_back(now(), countsOf(pid).cpu);
            const double t = now() - asked;
            const auto halfSecondAgo =
                std::find_if(cpu.begin(), cpu.end(), [&](const auto& c) { return c.first >= now() - 0.5; });
            if (t >= 10 || (t >= 2.5 && halfSecondAgo != cpu.begin() &&
                            cpu.back().second - halfSecondAgo->second < 0.025))
                break;
            sleepFor(0.005);
        }
        const Look& last = looks.back();
        double taken = -1, right = -1;
        for (const Look& l : looks)
            if (taken < 0 && (l.w != before.w || l.h != before.h))
                taken = l.t - asked;
        for (size_t i = looks.size(); i-- > 0 && same(looks[i], last);)
            right = looks[i].t - asked;
        const double longest = probe.longestWait(asked, asked + std::max(right, 0.0));
        sleepFor(std::max(0.0, right + 2 - (now() - asked)));
        const ProcessCounts serverAfter = countsOf(server), windowAfter = countsOf(pid);
        const char* which = n < 2 ? "first" : n < 4 ? "second" : "later";
        std::printf(
            "%s %s %dx%d: taken %.0f ms, right %.0f ms, server answered nobody for %.0f ms at most; "
            "CPU %.0f ms the server's, %.0f ms %s's; page faults %lld the server's, %lld %s's; "
            "the server's resident %ld MB (%+ld)\n",
            which, on ? "maximised" : "restored", last.w, last.h, taken * 1e3, right * 1e3, longest * 1e3,
            (serverAfter.cpu - serverBefore.cpu) * 1e3, (windowAfter.cpu - windowBefore.cpu) * 1e3, title,
            serverAfter.faults - serverBefore.faults, windowAfter.faults - windowBefore.faults, title,
            residentMb(server), residentMb(server) - residentBefore);
        std::fflush(stdout);
        sleepFor(on ? 0.5 : settle);
    }
    XCloseDisplay(display);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if ((mode == "image-window" || mode == "image-window-grown") && argc == 4)
        return imageWindow(std::atoi(argv[2]), std::atoi(argv[3]), mode == "image-window-grown");
    if (mode == "measure" && argc >= 5) {
        int maximises = 3;
        double settle = 3;
        for (int i = 5; i + 1 < argc; i += 2) {
            const std::string option = argv[i];
            if (option == "--maximises")
                maximises = std::atoi(argv[i + 1]);
            else if (option == "--settle")
                settle = std::atof(argv[i + 1]);
        }
        return measure(argv[2], static_cast<pid_t>(std::atoi(argv[3])),
                       static_cast<pid_t>(std::atoi(argv[4])), maximises, settle);
    }
    std::fprintf(stderr,
                 "usage: window_maximise image-window[-grown] W H\n"
                 "       window_maximise measure TITLE PID SERVER_PID [--maximises N] [--settle S]\n");
    return 2;
}
