// What the desktop window costs the X server, and what becomes of the host when the server goes,
// driven from outside on the host's X server (no window manager: a window takes a size at once).
//
//   window_server cost SERVER_PID HOST_PID [--sizes "W H,..."] [--rounds N] [--touched F] [--name NAME]
//     Resizes the host's window and a window of this program's own that keeps one shared-memory
//     image at the screen's size and puts its whole picture through it at every size (what a plain
//     program that draws on the processor pays the server for a size), in turn, to each size and
//     back to the first, and counts what the X server did from each request until no thread of it
//     or of the host runs or waits for a processor: the shared-memory segments it attached and the
//     pages it touched for the first time; its CPU is reported too. The first round shows each
//     size once to both and is not counted (the server attaches and faults in what it keeps). Each
//     line is headed by NAME (the host's path). Exit status 1 when the host had the server attach
//     a segment in every counted round, or touch more than F frames of the size in new pages beyond
//     what the image window had it touch, a resize and back, in the round that touched least
//     (default 0.01; negative: not judged): what each resize asks, not what was made once, late.
//     Counts, not times: the verdict is the same on a fast or slow, loaded or quiet machine,
//     whatever a page fault costs there.
//   window_server kill SERVER_PID HOST_PID idle|resizing MARK
//     Kills the X server (SIGKILL) once the host's window shows and is still, or just after asking
//     it for a large size, once the host's main thread is at work on it; writes the file MARK just
//     before (what the host saves after is newer).
//   window_server signalled PROGRAM ARGS...
//     Runs the program with a SIGTERM already pending when it starts (blocked, then delivered as
//     soon as the program lets it in) and answers its exit status, or 128 + the signal that ended it.
//   window_server term HOST_PID
//     Sends the host SIGTERM once its window shows and is still, after a resize (its resize watch
//     has shown a scaled frame).
//   window_server storm SERVER_PID HOST_PID quit|lost
//     Resizes the host's window through a storm of sizes once it shows and is still (a drag of 40
//     sizes 5 ms apart, large sizes one after another before each is laid out, one larger than the
//     screen), then asks for a large size and, once the host's main thread is at work on it, sends
//     the host SIGTERM (quit) or kills the X server (lost). For scripts/tsan-host.sh.
// The X server's CPU: its main thread's run time from /proc/PID/schedstat (nanoseconds), or its
// user and system time from /proc/PID/stat where that is missing. Exit status 2: no display, no
// window, a process gone.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <dirent.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/board/XWindows.h"

namespace {

using xwindows::now;
using xwindows::sleepFor;

// CPU seconds of a process's main thread (schedstat) or of the whole process (stat); -1: gone.
double cpuSeconds(pid_t pid) {
    std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
    unsigned long long ns = 0;
    if (schedstat >> ns)
        return ns / 1e9;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line) || line.rfind(')') == std::string::npos)
        return -1;
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    unsigned long long user = 0, system = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            user = std::stoull(field);
        if (i == 15)
            system = std::stoull(field);
    }
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// What the X server has done so far, in counts of the work asked of it rather than in times: the
// shared-memory segments it has attached, and the pages it touched for the first time (its minor
// faults: a page newly mapped, whatever a fault costs here); its CPU too, which is reported but
// judges nothing (it follows the machine's speed, load and page-fault price).
struct ServerWork {
    double cpu = 0;
    long long pagesTouched = 0;
    std::vector<std::string> segments;  // the inodes of its SysV shared-memory mappings
};

std::optional<ServerWork> serverWork(pid_t pid) {
    ServerWork work;
    work.cpu = cpuSeconds(pid);
    const std::string proc = "/proc/" + std::to_string(pid);
    std::ifstream stat(proc + "/stat");
    std::string line;
    if (work.cpu < 0 || !std::getline(stat, line) || line.rfind(')') == std::string::npos)
        return std::nullopt;
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    for (int i = 3; i <= 10 && fields >> field; ++i)
        if (i == 10)
            work.pagesTouched = std::stoll(field);
    std::ifstream maps(proc + "/maps");
    while (std::getline(maps, line))
        if (line.find("/SYSV") != std::string::npos) {
            std::istringstream words(line);
            std::string range, mode, offset, device, inode;
            words >> range >> mode >> offset >> device >> inode;
            if (std::find(work.segments.begin(), work.segments.end(), inode) == work.segments.end())
                work.segments.push_back(inode);
        }
    return work;
}

// What the server did between two readings: the segments are those attached meanwhile.
struct WorkDone {
    double cpu = 0;
    long long pagesTouched = 0;
    int segmentsAttached = 0;
    WorkDone& operator+=(const WorkDone& o) {
        cpu += o.cpu;
        pagesTouched += o.pagesTouched;
        segmentsAttached += o.segmentsAttached;
        return *this;
    }
};

WorkDone workBetween(const ServerWork& before, const ServerWork& after) {
    WorkDone done{after.cpu - before.cpu, after.pagesTouched - before.pagesTouched, 0};
    for (const std::string& segment : after.segments)
        done.segmentsAttached +=
            std::find(before.segments.begin(), before.segments.end(), segment) == before.segments.end();
    return done;
}

// Seconds the threads of a process that draw have run and waited for a processor so far
// (/proc/PID/task/TID/schedstat): every thread of the X server; of the host, its main thread, its
// resize watch and Mesa's rasteriser threads (not its sound's, which mixes on while the window is
// idle); -1: gone.
double activity(pid_t pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (!dir)
        return -1;
    std::string program;
    std::getline(std::ifstream("/proc/" + std::to_string(pid) + "/comm"), program);
    const bool host = program.rfind("velmora", 0) == 0;
    unsigned long long sum = 0;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
            continue;
        std::string name;
        std::getline(std::ifstream(tasks + "/" + entry->d_name + "/comm"), name);
        if (host && std::atol(entry->d_name) != pid && name.rfind("llvmpipe", 0) != 0 &&
            name.rfind("velmora-resize", 0) != 0)
            continue;
        std::ifstream schedstat(tasks + "/" + entry->d_name + "/schedstat");
        unsigned long long ran = 0, waited = 0;
        if (schedstat >> ran >> waited)
            sum += ran + waited;
    }
    closedir(dir);
    return sum / 1e9;
}

// Waits until no thread of each process that draws (activity) has run or waited for a processor
// for `still` seconds (at most `limit`): a process the load keeps from a processor is not still.
void untilStill(const std::vector<pid_t>& pids, double still, double limit) {
    std::vector<double> last(pids.size(), -2);
    double since = now();
    const double start = now();
    while (now() - start < limit) {
        bool moved = false;
        for (size_t i = 0; i < pids.size(); ++i) {
            const double active = activity(pids[i]);
            moved = moved || active != last[i];
            last[i] = active;
        }
        if (moved)
            since = now();
        else if (now() - since >= still)
            return;
        sleepFor(0.02);
    }
}

Window waitForWindow(Display* display, const char* title, pid_t host) {
    for (int i = 0; i < 1500; ++i) {
        if (Window w = xwindows::shownWindow(display, title))
            return w;
        if (cpuSeconds(host) < 0)
            return 0;
        sleepFor(0.02);
    }
    return 0;
}

bool sizedAs(Display* display, Window window, int w, int h) {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display, window, &attributes) && attributes.width == w &&
           attributes.height == h;
}

// A window that keeps one shared-memory image at the screen's size, attached once, and puts its
// whole picture at every size it is given through it, on its own connection: what a plain program
// that draws its window on the processor pays the server for a size. Like the host's window it has
// no background (the server paints nothing of it by itself), and it lies below the host's window:
// neither's resize makes the other draw again.
class ImageWindow {
  public:
    explicit ImageWindow(const char* name) : display_(XOpenDisplay(nullptr)) {
        if (!display_ || !XShmQueryExtension(display_))
            return;
        const int screen = DefaultScreen(display_);
        window_ = XCreateSimpleWindow(display_, RootWindow(display_, screen), 0, 0, 1024, 768, 0, 0, 0);
        XStoreName(display_, window_, name);
        XSelectInput(display_, window_, StructureNotifyMask | ExposureMask);
        XSetWindowBackgroundPixmap(display_, window_, None);
        XMapWindow(display_, window_);
        XLowerWindow(display_, window_);
        gc_ = XCreateGC(display_, window_, 0, nullptr);
        const auto screenW = static_cast<unsigned>(DisplayWidth(display_, screen)),
                   screenH = static_cast<unsigned>(DisplayHeight(display_, screen));
        image_ = XShmCreateImage(display_, DefaultVisual(display_, screen),
                                 static_cast<unsigned>(DefaultDepth(display_, screen)), ZPixmap, nullptr,
                                 &segment_, screenW, screenH);
        if (!image_)
            return;
        segment_.shmid =
            shmget(IPC_PRIVATE, static_cast<size_t>(image_->bytes_per_line) * screenH, IPC_CREAT | 0600);
        void* at = segment_.shmid >= 0 ? shmat(segment_.shmid, nullptr, 0) : reinterpret_cast<void*>(-1);
        if (at == reinterpret_cast<void*>(-1))
            return;
        segment_.shmaddr = image_->data = static_cast<char*>(at);
        segment_.readOnly = False;
        XShmAttach(display_, &segment_);
        XSync(display_, False);
        shmctl(segment_.shmid, IPC_RMID, nullptr);
        attached_ = true;
        ok_ = true;
    }
    ~ImageWindow() {
        if (attached_) {
            XShmDetach(display_, &segment_);
            XSync(display_, False);
            shmdt(segment_.shmaddr);
        }
        if (image_) {
            image_->data = nullptr;
            XDestroyImage(image_);
        }
        if (display_)
            XCloseDisplay(display_);
    }
    bool ok() const { return ok_; }
    // Moved to (x, y) and resized to w x h, and its image put at that size once the server says it
    // has it.
    void place(int x, int y, int w, int h) {
        XMoveResizeWindow(display_, window_, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h));
        XSync(display_, False);
        draw();
    }
    // Answers what the server asks (exposures, sizes) until it is quiet: the whole window's picture
    // drawn into the kept image and put.
    void draw() {
        XWindowAttributes attributes{};
        XGetWindowAttributes(display_, window_, &attributes);
        while (XPending(display_)) {
            XEvent e;
            XNextEvent(display_, &e);
        }
        const int w = std::min(attributes.width, image_->width),
                  h = std::min(attributes.height, image_->height);
        // A picture of its own at each size: bands of colour.
        auto* words = reinterpret_cast<uint32_t*>(image_->data);
        for (int y = 0; y < h; ++y)
            std::fill_n(words + static_cast<size_t>(y) * (image_->bytes_per_line / 4), w,
                        static_cast<uint32_t>((y * 2654435761u + static_cast<unsigned>(w)) & 0x00FFFFFFu));
        XShmPutImage(display_, window_, gc_, image_, 0, 0, 0, 0, static_cast<unsigned>(w),
                     static_cast<unsigned>(h), False);
        XSync(display_, False);
    }

  private:
    Display* display_;
    Window window_ = 0;
    GC gc_ = nullptr;
    XImage* image_ = nullptr;
    XShmSegmentInfo segment_{};
    bool attached_ = false;
    bool ok_ = false;
};

struct Size {
    int w, h;
};

std::vector<Size> parseSizes(const std::string& text) {
    std::vector<Size> sizes;
    std::stringstream list(text);
    for (std::string item; std::getline(list, item, ',');) {
        Size s{0, 0};
        if (std::sscanf(item.c_str(), "%d %d", &s.w, &s.h) == 2 && s.w > 0 && s.h > 0)
            sizes.push_back(s);
    }
    return sizes;
}

int cost(pid_t server, pid_t host, int argc, char** argv) {
    std::vector<Size> sizes = parseSizes("2880 2160");
    int rounds = 3;
    double touched = 0.01;
    std::string name = "the host";
    for (int i = 0; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--sizes")
            sizes = parseSizes(argv[i + 1]);
        else if (option == "--rounds")
            rounds = std::max(1, std::atoi(argv[i + 1]));
        else if (option == "--touched")
            touched = std::atof(argv[i + 1]);
        else if (option == "--name")
            name = argv[i + 1];
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 2;
    const Window window = waitForWindow(display, "Velmora Solitaire", host);
    ImageWindow image("image");
    if (!window || !image.ok()) {
        std::fprintf(stderr, "window_server: no host window or no image window\n");
        return 2;
    }
    XWindowAttributes first{};
    XGetWindowAttributes(display, window, &first);
    const Size home{first.width, first.height};
    // The host's window in the top left corner, the image window beside it: each grows from the
    // top left corner, and at their first size neither covers the other.
    XMoveWindow(display, window, 0, 0);
    XSync(display, False);
    image.place(home.w + 16, 0, home.w, home.h);
    untilStill({server, host}, 0.5, 60);
    // What the server did from the request until it and the host are still again.
    auto measure = [&](bool ofHost, Size to) -> std::optional<WorkDone> {
        const std::optional<ServerWork> before = serverWork(server);
        const bool back = to.w == home.w && to.h == home.h;
        if (ofHost) {
            XResizeWindow(display, window, static_cast<unsigned>(to.w), static_cast<unsigned>(to.h));
            XSync(display, False);
        } else {
            image.place(back ? home.w + 16 : 0, 0, to.w, to.h);
        }
        for (int i = 0; i < 500 && !sizedAs(display, window, ofHost ? to.w : home.w, ofHost ? to.h : home.h);
             ++i)
            sleepFor(0.01);
        untilStill({server, host}, 0.3, 60);
        const std::optional<ServerWork> after = serverWork(server);
        if (!before || !after)
            return std::nullopt;
        return workBetween(*before, *after);
    };
    bool failed = false;
    for (const Size& size : sizes) {
        // Each round's; judged by the least: what every resize asks, not what the server or the host
        // made once, late (a buffer or segment made lazily may fall in a counted round).
        std::vector<WorkDone> ofHost, ofImage;
        for (int round = 0; round <= rounds; ++round) {
            const auto i1 = measure(false, size), i2 = measure(false, home);
            const auto h1 = measure(true, size), h2 = measure(true, home);
            if (cpuSeconds(host) < 0 || !i1 || !i2 || !h1 || !h2) {
                std::fprintf(stderr, "window_server: the host or the X server ended\n");
                return 2;
            }
            // The first round is not counted: the server makes and faults in what it keeps (the
            // host's segments, attached once, among them).
            if (round == 0)
                continue;
            WorkDone h = *h1, i = *i1;
            h += *h2;
            i += *i2;
            ofHost.push_back(h);
            ofImage.push_back(i);
            std::printf(
                "%s, %dx%d round %d: the X server for the host's resize and back: %d segments attached, %lld "
                "pages touched anew, %.1f ms of CPU; for the image window's: %d, %lld, %.1f ms\n",
                name.c_str(), size.w, size.h, round, h.segmentsAttached, h.pagesTouched, h.cpu * 1e3,
                i.segmentsAttached, i.pagesTouched, i.cpu * 1e3);
        }
        auto least = [](const std::vector<WorkDone>& all, auto field) {
            auto value = all.front().*field;
            for (const WorkDone& w : all)
                value = std::min(value, w.*field);
            return value;
        };
        auto cpu = [](const std::vector<WorkDone>& all) {
            double sum = 0;
            for (const WorkDone& w : all)
                sum += w.cpu;
            return sum / static_cast<double>(all.size());
        };
        // Pages in frames of the size: what the server touches for one whole picture of it.
        const double framePages = static_cast<double>(size.w) * size.h * 4 / 4096;
        const int hostSegments = least(ofHost, &WorkDone::segmentsAttached),
                  imageSegments = least(ofImage, &WorkDone::segmentsAttached);
        const double hostTouched = static_cast<double>(least(ofHost, &WorkDone::pagesTouched)) / framePages,
                     imageTouched = static_cast<double>(least(ofImage, &WorkDone::pagesTouched)) / framePages;
        std::printf(
            "%s, %dx%d, a resize and back, the least of %d rounds: the X server attached %d segments (the "
            "image "
            "window %d) and touched %.2f frames of the size in new pages (%.2f); its CPU, on average, %.1f "
            "ms "
            "(%.1f ms; %.2fx, reported only)\n",
            name.c_str(), size.w, size.h, rounds, hostSegments, imageSegments, hostTouched, imageTouched,
            cpu(ofHost) * 1e3, cpu(ofImage) * 1e3, cpu(ofHost) / std::max(cpu(ofImage), 1e-6));
        if (hostSegments > 0) {
            std::printf(
                "fault: %s, at %dx%d the host had the X server attach %d shared-memory segments in every "
                "resize "
                "and back (a segment made anew at a size: none is, once the screen's are kept)\n",
                name.c_str(), size.w, size.h, hostSegments);
            failed = true;
        }
        if (touched >= 0 && hostTouched > imageTouched + touched) {
            std::printf(
                "fault: %s, at %dx%d the X server touched %.2f frames of the size in new pages for every "
                "resize "
                "and back of the host's, %.2f for the image window's (more than %.2f beyond it)\n",
                name.c_str(), size.w, size.h, hostTouched, imageTouched, touched);
            failed = true;
        }
    }
    std::fflush(stdout);
    XCloseDisplay(display);
    return failed ? 1 : 0;
}

int killServer(pid_t server, pid_t host, const std::string& when, const std::string& mark) {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 2;
    const Window window = waitForWindow(display, "Velmora Solitaire", host);
    if (!window)
        return 2;
    untilStill({host}, 0.3, 60);
    sleepFor(1);  // the game's clock moves on: the game saved after differs from the one before
    if (when == "resizing") {
        const double before = cpuSeconds(host);
        XResizeWindow(display, window, 2880, 2160);
        XSync(display, False);
        // Once the host's main thread works on the size (its layout and frame take a while).
        for (int i = 0; i < 500 && cpuSeconds(host) - before < 0.02; ++i)
            usleep(2000);
    }
    XCloseDisplay(display);  // while the server is there to close it
    std::ofstream(mark) << "killed\n";
    sleepFor(0.02);  // file times are in clock ticks
    kill(server, SIGKILL);
    return 0;
}

int signalled(char** program) {
    const pid_t child = fork();
    if (child == 0) {
        sigset_t term;
        sigemptyset(&term);
        sigaddset(&term, SIGTERM);
        sigprocmask(SIG_BLOCK, &term, nullptr);
        raise(SIGTERM);
        execv(program[0], program);
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child)
        return 2;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int term(pid_t host) {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 2;
    const Window window = waitForWindow(display, "Velmora Solitaire", host);
    if (!window) {
        XCloseDisplay(display);
        return 2;
    }
    untilStill({host}, 0.5, 60);
    // Resized once, so its resize watch has shown a scaled frame (what it makes for that is freed
    // at the quit, or the leak checker says so), and still again.
    XResizeWindow(display, window, 1200, 900);
    XSync(display, False);
    untilStill({host}, 0.5, 60);
    kill(host, SIGTERM);
    XCloseDisplay(display);
    return 0;
}

int storm(pid_t server, pid_t host, const std::string& end) {
    Display* display = XOpenDisplay(nullptr);
    const Window window = display ? waitForWindow(display, "Velmora Solitaire", host) : 0;
    if (!window) {
        if (display)
            XCloseDisplay(display);
        return 2;
    }
    untilStill({host}, 0.3, 60);
    auto resize = [&](int w, int h, double wait) {
        XResizeWindow(display, window, static_cast<unsigned>(w), static_cast<unsigned>(h));
        XSync(display, False);
        sleepFor(wait);
    };
    for (int i = 0; i < 40; ++i)
        resize(800 + i * 25, 600 + i * 15, 0.005);
    sleepFor(0.3);
    for (const Size& s : parseSizes("2880 2160,1440 1080,3840 2160,5000 3000,1024 768,2880 2160,1200 900"))
        resize(s.w, s.h, 0.15);
    for (int i = 0; i < 20; ++i)
        resize(i % 2 ? 3840 : 1440, i % 2 ? 2160 : 1080, 0.03);
    untilStill({host}, 0.3, 60);
    const double before = cpuSeconds(host);
    resize(2880, 2160, 0);
    for (int i = 0; i < 500 && cpuSeconds(host) - before < 0.02; ++i)
        usleep(2000);
    XCloseDisplay(display);
    if (end == "lost")
        kill(server, SIGKILL);
    else
        kill(host, SIGTERM);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::string(argv[1]) == "signalled")
        return signalled(argv + 2);
    if (argc == 3 && std::string(argv[1]) == "term")
        return term(static_cast<pid_t>(std::atoi(argv[2])));
    if (argc < 4) {
        std::fprintf(stderr,
                     "usage: window_server cost SERVER_PID HOST_PID [--sizes \"W H,...\"] [--rounds N] "
                     "[--through shared|connection] [--sent F] [--touched F] [--name NAME]\n"
                     "       window_server kill SERVER_PID HOST_PID idle|resizing MARK\n"
                     "       window_server storm SERVER_PID HOST_PID quit|lost\n");
        return 2;
    }
    const std::string job = argv[1];
    const pid_t server = static_cast<pid_t>(std::atoi(argv[2])),
                host = static_cast<pid_t>(std::atoi(argv[3]));
    if (job == "cost")
        return cost(server, host, argc - 4, argv + 4);
    if (job == "storm" && argc == 5)
        return storm(server, host, argv[4]);
    if (job == "kill" && argc == 6)
        return killServer(server, host, argv[4], argv[5]);
    return 2;
}
