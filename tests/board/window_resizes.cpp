// Resizes the desktop window from outside, as a user's drag of its edge or a window manager does
// (requests the window manager answers), and judges what the X server shows of it against the
// picture it must show: the headless host's snapshot of the table laid out for that size (made by
// the reference command), placed as the window places it. Every size of a round is asked for in
// turn; after each, the window is looked at every few milliseconds, and each look is
//   right    the reference for the window's size (every 8 x 8 block's mean within 24/255, but for
//            a few blocks: the game's clock runs on in the window),
//   scaled   the last right picture scaled to fit the new size (what the window shows while its
//            frame for the size is laid out and drawn), or
//   wrong    anything else: a stale corner of an earlier frame, black, white, a frame placed wrong.
// Only what the screen shows as the window's own is judged: a look reads the window's size and
// pixels in one grab of the server, and leaves out what its ancestors cut (a window manager's
// frame, smaller than the window between the frame's change of size and the window's, shows the
// root beside it) and what windows stacked above cover: those are the X server's looks.
// Faults: a window larger than its screen (no frame may be drawn larger than the screen can show
// it); an asked size the window did not take within its limit (--take) of the request, whatever
// the host is drawing; no right picture within the limit of the request; the window's first look
// at a new size that is scaled or right later than --scaled after it took the size; any wrong look
// from the moment the window took the size until its right picture, but for what the X server shows
// by itself before the window's own first scaled frame (the new area cleared, the old frame in a
// corner: no client can paint before the server has given the size), and only within --scaled; a
// look right after another window uncovered it, while it lays out a new size, that is wrong (the X
// server must repaint it from the last frame at once, where it keeps windows' contents). A round
// ends with a drag: many sizes a few milliseconds apart, whose last must be right within the limit
// (a window that laid out every size of a drag would fall behind), and an uncovering of the idle
// window. The first round makes the references and judges only the pictures, not the times; with
// --first maximise, before it, the window's first size change after the launch is a maximise
// through the window manager, timed, and a restore.
//
// The picture for a size: the table keeps the device's shape (portrait when the window is higher
// than wide), as large as fits the window but never smaller than the device's screen, centred
// between black bars and scaled to fit; a window within a point of that shape is the table's size
// itself. A game that allows landscape only keeps its last layout in an upright window.
//
//   usage: window_resizes [--title T] [--device WxH] [--shapes any|landscape] [--sizes "W H,..."]
//                         [--rounds N] [--limit S] [--take S] [--scaled S] [--idle S] [--drag "W H,W H"]
//                         [--maximise 0|1] [--first maximise] [--host PID] [--waits "PID ..."]
//                         --reference CMD [--references DIR]
//     --device      the device's screen in points, upright (768x1024: the tablet); the window is
//                   no smaller than half its short side across
//     --take        seconds from a request to the window having the size (within its least size
//                   and the screen), whatever the host is drawing (default 1)
//     --scaled      seconds from the window taking a size to its first scaled (or right) picture
//                   (default 0.1)
//     --reference   run by the shell with "TW TH K OUT.png" appended: writes the snapshot of the
//                   table laid out at TW x TH points (landscape when TW > TH) at K pixels a point
//     --references  where the snapshots are kept, for another run (default: a temporary folder)
//     --maximise    1: each round ends with the window maximised through the window manager (as
//                   its title bar's button does, _NET_WM_STATE) and restored, each judged as a size
//     --idle        seconds the host may leave a size's right picture owed doing nothing while
//                   nothing it waits for works (no thread of the host, the X server or the window
//                   manager runs or waits for a processor, and the checker holds no grab; default
//                   0.5): a host that sleeps on a size, whatever its build's speed or the load
//                   (needs --host); one that works late is late by --limit
//     --first       maximise: the launch's first size change is a maximise (and a restore), timed;
//                   --first-after S seconds after the window shows (default 0), --first-limit S
//                   their right picture's limit where longer than --limit (the launch's put-off
//                   work may hold them up by an item)
//     --host        the host's process; --waits the X server's and the window manager's. The
//                   limits are then kept on the wall clock less what those processes and this one
//                   waited for a processor meanwhile (LimitClock): --limit less the host's waits
//                   too, --take, --scaled and an uncovering's repaint (the X server's and window
//                   manager's work at the host's word) only theirs. A host that sleeps is late; a
//                   loaded machine's verdict is a quiet one's. Without --host, on the wall clock. The
//                   host is stopped while the checker makes a picture of its own (a reference, one
//                   fitted to a size), whose seconds the limits leave out.
// Exit status: 0 no fault, 1 faults (each printed), 2 no display, no window or no reference.
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <dirent.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/resource.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/graphics/Image.h"
#include "tests/board/XWindows.h"

namespace {

using xwindows::askMaximised;
using xwindows::findWindow;
using xwindows::now;
using xwindows::sleepFor;

// A picture in 0xRRGGBB words, rows top-down.
struct Picture {
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    uint32_t at(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
};

// ---- What the window must show ----------------------------------------------------------------

struct Size {
    int w = 0, h = 0;
    bool operator<(const Size& o) const { return std::pair(w, h) < std::pair(o.w, o.h); }
    bool operator==(const Size& o) const { return w == o.w && h == o.h; }
};

// A rectangle of pixels.
struct Area {
    int x = 0, y = 0, w = 0, h = 0;
};

// The table's size in points for a window of `window` points on a device whose upright screen is
// `device`, and whether the game takes that shape (else the table keeps `last`).
Size tableFor(Size window, Size device, bool landscapeOnly, Size last) {
    const bool upright = window.w < window.h;
    if (landscapeOnly && upright)
        return last;
    const int shortSide = std::min(device.w, device.h), longSide = std::max(device.w, device.h);
    const double shapeW = upright ? shortSide : longSide, shapeH = upright ? longSide : shortSide;
    const double k = std::max(1.0, std::min(window.w / shapeW, window.h / shapeH));
    const Size table{static_cast<int>(std::lround(shapeW * k)), static_cast<int>(std::lround(shapeH * k))};
    if (std::abs(table.w - window.w) <= 1 && std::abs(table.h - window.h) <= 1)
        return window;
    return table;
}

// The headless snapshot of `table` at k pixels a point, placed in a window of `window` pixels as
// the window places a root of another size: scaled to fit, centred between black bars.
std::optional<Picture> placedReference(const std::string& command, Size table, Size window,
                                       const std::string& work) {
    double k = 1, x = 0, y = 0;
    if (!(table == window)) {
        k = std::min(static_cast<double>(window.w) / table.w, static_cast<double>(window.h) / table.h);
        x = std::floor((window.w - table.w * k) / 2);
        y = std::floor((window.h - table.h * k) / 2);
    }
    char scale[32];
    std::snprintf(scale, sizeof scale, "%.17g", k);
    const std::string out =
        work + "/reference-" + std::to_string(table.w) + "x" + std::to_string(table.h) + "-" + scale + ".png";
    if (access(out.c_str(), R_OK) != 0) {
        const std::string line =
            command + " " + std::to_string(table.w) + " " + std::to_string(table.h) + " " + scale + " " + out;
        if (std::system(line.c_str()) != 0) {
            std::fprintf(stderr, "window_resizes: the reference command failed: %s\n", line.c_str());
            return std::nullopt;
        }
    }
    auto shot = platform::Image::load(out);
    if (!shot) {
        std::fprintf(stderr, "window_resizes: no reference picture %s\n", out.c_str());
        return std::nullopt;
    }
    Picture placed{window.w, window.h, std::vector<uint32_t>(static_cast<size_t>(window.w) * window.h, 0)};
    const int ox = static_cast<int>(x), oy = static_cast<int>(y);
    for (int row = 0; row < shot->pixelHeight(); ++row)
        for (int column = 0; column < shot->pixelWidth(); ++column) {
            const int px = ox + column, py = oy + row;
            if (px < 0 || py < 0 || px >= window.w || py >= window.h)
                continue;
            // Premultiplied ARGB over black is its RGB.
            placed.px[static_cast<size_t>(py) * window.w + px] = shot->rawPixelAt(column, row) & 0xFFFFFF;
        }
    return placed;
}

// `from` scaled to fit `to`, centred between black bars (a box filter: the window may filter
// another way, so scaled pictures are compared loosely).
Picture scaledToFit(const Picture& from, Size to) {
    Picture out{to.w, to.h, std::vector<uint32_t>(static_cast<size_t>(to.w) * to.h, 0)};
    const double k = std::min(static_cast<double>(to.w) / from.w, static_cast<double>(to.h) / from.h);
    const int w = std::max(1, static_cast<int>(std::lround(from.w * k))),
              h = std::max(1, static_cast<int>(std::lround(from.h * k)));
    const int ox = (to.w - w) / 2, oy = (to.h - h) / 2;
    for (int y = 0; y < h; ++y) {
        const int sy0 = static_cast<int>(y / k),
                  sy1 = std::max(sy0 + 1, std::min(from.h, static_cast<int>((y + 1) / k)));
        for (int x = 0; x < w; ++x) {
            const int sx0 = static_cast<int>(x / k),
                      sx1 = std::max(sx0 + 1, std::min(from.w, static_cast<int>((x + 1) / k)));
            uint64_t r = 0, g = 0, b = 0, n = 0;
            for (int sy = std::min(sy0, from.h - 1); sy < sy1; ++sy)
                for (int sx = std::min(sx0, from.w - 1); sx < sx1; ++sx, ++n) {
                    const uint32_t p = from.at(sx, sy);
                    r += p >> 16 & 0xFF;
                    g += p >> 8 & 0xFF;
                    b += p & 0xFF;
                }
            out.px[static_cast<size_t>(y + oy) * to.w + x + ox] =
                static_cast<uint32_t>(r / n << 16 | g / n << 8 | b / n);
        }
    }
    return out;
}

// ---- Comparing ------------------------------------------------------------------------------------

// The channel means of a picture's square blocks (side `side`, from its top left corner; the
// blocks at the right and bottom edges may be smaller): what two pictures are compared by.
struct Blocks {
    int side = 8, columns = 0, rows = 0;
    std::vector<float> means;  // red, green, blue of each block, row by row
};

Blocks blocksOf(const Picture& p, int side) {
    Blocks b;
    b.side = side;
    b.columns = (p.w + side - 1) / side;
    b.rows = (p.h + side - 1) / side;
    std::vector<uint32_t> sums(static_cast<size_t>(b.columns) * 3);
    b.means.resize(static_cast<size_t>(b.columns) * b.rows * 3);
    for (int row = 0; row < b.rows; ++row) {
        std::fill(sums.begin(), sums.end(), 0u);
        const int y1 = std::min(p.h, (row + 1) * side);
        for (int y = row * side; y < y1; ++y) {
            const uint32_t* pixel = p.px.data() + static_cast<size_t>(y) * p.w;
            for (int column = 0; column < b.columns; ++column) {
                uint32_t r = 0, g = 0, bl = 0;
                const uint32_t* end = pixel + (std::min(p.w, (column + 1) * side) - column * side);
                for (; pixel < end; ++pixel) {
                    r += *pixel >> 16 & 0xFF;
                    g += *pixel >> 8 & 0xFF;
                    bl += *pixel & 0xFF;
                }
                uint32_t* sum = &sums[static_cast<size_t>(column) * 3];
                sum[0] += r;
                sum[1] += g;
                sum[2] += bl;
            }
        }
        for (int column = 0; column < b.columns; ++column) {
            const int n = (std::min(p.w, (column + 1) * side) - column * side) * (y1 - row * side);
            for (int c = 0; c < 3; ++c)
                b.means[(static_cast<size_t>(row) * b.columns + column) * 3 + c] =
                    static_cast<float>(sums[static_cast<size_t>(column) * 3 + c]) / static_cast<float>(n);
        }
    }
    return b;
}

// The blocks of twice the side, from these: each the mean of the (up to four) blocks it covers,
// weighted by their pixels; the same as blocksOf(p, 2 * side) without another pass over p.
Blocks coarser(const Blocks& fine, int w, int h) {
    Blocks b;
    b.side = fine.side * 2;
    b.columns = (fine.columns + 1) / 2;
    b.rows = (fine.rows + 1) / 2;
    b.means.assign(static_cast<size_t>(b.columns) * b.rows * 3, 0);
    for (int row = 0; row < b.rows; ++row)
        for (int column = 0; column < b.columns; ++column) {
            float sum[3] = {0, 0, 0}, pixels = 0;
            for (int r = 2 * row; r < std::min(fine.rows, 2 * row + 2); ++r)
                for (int c = 2 * column; c < std::min(fine.columns, 2 * column + 2); ++c) {
                    const float n = static_cast<float>((std::min(w, (c + 1) * fine.side) - c * fine.side) *
                                                       (std::min(h, (r + 1) * fine.side) - r * fine.side));
                    const float* m = &fine.means[(static_cast<size_t>(r) * fine.columns + c) * 3];
                    for (int k = 0; k < 3; ++k)
                        sum[k] += m[k] * n;
                    pixels += n;
                }
            for (int k = 0; k < 3; ++k)
                b.means[(static_cast<size_t>(row) * b.columns + column) * 3 + k] = sum[k] / pixels;
        }
    return b;
}

// How many of the blocks that lie wholly inside the rectangle (x, y, w, h) and outside the
// rectangles `covered` differ in a channel's mean by more than `tolerance` (0..255), out of how many.
struct Differing {
    int blocks = 0, of = 0;
};
Differing compare(const Blocks& a, const Blocks& b, int x, int y, int w, int h,
                  const std::vector<Area>& covered, double tolerance) {
    Differing d;
    const int side = a.side;
    for (int row = (y + side - 1) / side; row < std::min(a.rows, b.rows) && (row + 1) * side <= y + h; ++row)
        for (int column = (x + side - 1) / side;
             column < std::min(a.columns, b.columns) && (column + 1) * side <= x + w; ++column) {
            const bool hidden = std::any_of(covered.begin(), covered.end(), [&](const Area& r) {
                return r.x < (column + 1) * side && r.y < (row + 1) * side && r.x + r.w > column * side &&
                       r.y + r.h > row * side;
            });
            if (hidden)
                continue;
            const float* p = &a.means[(static_cast<size_t>(row) * a.columns + column) * 3];
            const float* q = &b.means[(static_cast<size_t>(row) * b.columns + column) * 3];
            d.blocks += std::fabs(p[0] - q[0]) > tolerance || std::fabs(p[1] - q[1]) > tolerance ||
                        std::fabs(p[2] - q[2]) > tolerance;
            ++d.of;
        }
    return d;
}

// ---- Looking at the window --------------------------------------------------------------------

// One look: the window's size and the part of it the screen shows as its own (window pixels),
// read at once.
struct Look {
    double t = 0;
    double c = 0;  // the limits' clock (LimitClock) at the look
    double s = 0;  // the server's clock (LimitClock::server) at the look
    // The time since the clock's start that the host did nothing towards the picture while nothing
    // it waited for worked either (LimitClock::idle).
    double idle = 0;
    Size size;
    int x = 0, y = 0, w = 0, h = 0;  // the part the screen shows as the window's
    std::vector<Area> covered;       // within it, what other windows above cover
    Picture shown;                   // of the window's size; only the part shown is read
    bool ok = false;
};

// Reads rectangles of a window through shared memory (MIT-SHM) where the server offers it: a
// look at a whole window then costs a few milliseconds instead of tens, so the window is seen
// often enough to time what it shows. One segment of the screen's size serves every size (a
// rectangle read is within the screen), its pages written once through by the server at the
// start: a segment made anew for each size would have the X server fault in a new one at a new
// size's first look (a quarter of a second at the screen's size where a page costs it 30 µs),
// holding up the host it judges. Falls back to XGetImage.
class Reader {
  public:
    explicit Reader(Display* display) : display_(display) {
        int major = 0, minor = 0;
        Bool pixmaps = False;
        shm_ = XShmQueryVersion(display, &major, &minor, &pixmaps) && attach();
    }
    ~Reader() { release(); }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // The pixels (0xRRGGBB, rows top-down) of the rectangle of the window; empty when it cannot be
    // read.
    std::vector<uint32_t> read(Window window, int x, int y, int w, int h) {
        if (!shm_ || !prepare(w, h))
            return xwindows::pixelsOf(display_, window, x, y, w, h);
        std::vector<uint32_t> pixels;
        auto* previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        if (XShmGetImage(display_, window, image_, x, y, AllPlanes)) {
            pixels.resize(static_cast<size_t>(w) * h);
            for (int row = 0; row < h; ++row) {
                const auto* line = reinterpret_cast<const uint32_t*>(
                    image_->data + static_cast<size_t>(row) * image_->bytes_per_line);
                for (int column = 0; column < w; ++column)
                    pixels[static_cast<size_t>(row) * w + column] = line[column] & 0xFFFFFF;
            }
        }
        XSync(display_, False);
        XSetErrorHandler(previous);
        return pixels;
    }

  private:
    // The segment, of the screen's words, attached and written through once by the server (a read
    // of the whole root window); false where the server's words are not 32-bit RGB ones.
    bool attach() {
        const int screen = DefaultScreen(display_);
        Visual* visual = DefaultVisual(display_, screen);
        if (DefaultDepth(display_, screen) != 24 || visual->red_mask != 0xFF0000 ||
            visual->green_mask != 0xFF00 || visual->blue_mask != 0xFF)
            return false;
        screenW_ = DisplayWidth(display_, screen);
        screenH_ = DisplayHeight(display_, screen);
        segment_.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(screenW_) * screenH_ * 4, IPC_CREAT | 0600);
        segment_.shmaddr =
            segment_.shmid >= 0 ? static_cast<char*>(shmat(segment_.shmid, nullptr, 0)) : nullptr;
        segment_.readOnly = False;
        if (!segment_.shmaddr || segment_.shmaddr == reinterpret_cast<char*>(-1) ||
            !XShmAttach(display_, &segment_)) {
            release();
            return false;
        }
        XSync(display_, False);
        // Removed now, so the segment goes with the last process attached to it.
        shmctl(segment_.shmid, IPC_RMID, nullptr);
        attached_ = true;
        if (!prepare(screenW_, screenH_)) {
            release();
            return false;
        }
        auto* previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        XShmGetImage(display_, DefaultRootWindow(display_), image_, 0, 0, AllPlanes);
        XSync(display_, False);
        XSetErrorHandler(previous);
        return true;
    }
    // An image of w x h words over the segment; false where it is larger than the screen or not
    // of 32-bit words.
    bool prepare(int w, int h) {
        if (image_ && image_->width == w && image_->height == h)
            return true;
        forgetImage();
        if (w > screenW_ || h > screenH_)
            return false;
        const int screen = DefaultScreen(display_);
        image_ = XShmCreateImage(display_, DefaultVisual(display_, screen), 24, ZPixmap, segment_.shmaddr,
                                 &segment_, static_cast<unsigned>(w), static_cast<unsigned>(h));
        if (!image_ || image_->bits_per_pixel != 32 ||
            static_cast<size_t>(image_->bytes_per_line) * h > static_cast<size_t>(screenW_) * screenH_ * 4) {
            forgetImage();
            return false;
        }
        return true;
    }
    void forgetImage() {
        if (image_) {
            image_->data = nullptr;  // the segment's
            XDestroyImage(image_);
        }
        image_ = nullptr;
    }
    void release() {
        forgetImage();
        if (attached_)
            XShmDetach(display_, &segment_);
        if (segment_.shmaddr && segment_.shmaddr != reinterpret_cast<char*>(-1))
            shmdt(segment_.shmaddr);
        if (segment_.shmid >= 0 && !attached_)
            shmctl(segment_.shmid, IPC_RMID, nullptr);
        segment_ = XShmSegmentInfo{};
        segment_.shmid = -1;
        attached_ = false;
    }

    Display* display_;
    bool shm_ = false;
    int screenW_ = 0, screenH_ = 0;
    XImage* image_ = nullptr;
    XShmSegmentInfo segment_{0, -1, nullptr, False};
    bool attached_ = false;
};

// The reader of the running check (made and ended with its display).
Reader* reader = nullptr;

// Seconds the checker has held the X server grabbed (its looks), all told: the host may wait
// for the server meanwhile, which is not the host's idleness.
double grabbedSeconds = 0;

// The limits' clock: seconds of the wall clock (what the user waits), less the time the host's
// threads spent waiting for a processor meanwhile (their run-queue time,
// /proc/PID/task/TID/schedstat): a host that sleeps, or waits for something that never comes, is
// late on it as on the wall clock, while what other work on the machine takes from the host is
// left out, so a loaded machine gives a quiet one's verdict. What shows and judges the host's
// pictures (the X server, the window manager, this checker) is raised above the load's priority
// where that is allowed, and where it is not their waits are left out too. Threads wait side by
// side: between two readings no more is left out than the time between them, and a wait read
// only once its thread runs again (a lump longer than that time) is left out over the readings
// after. Never less than the CPU the host's main thread spent meanwhile, so a host that works
// late is late on it however loaded the machine. Without --host, the wall clock. Read in the
// order of time.
// It also keeps what the host did: its threads' CPU, and the time nothing that draws its picture
// did anything, its idleness: between two readings at which no thread of the host, the X server
// or the window manager is running or waiting for a processor, the part of the interval in which
// none of them can have run or waited either (the interval less the most any one of them ran and
// waited in it) and the checker held no grab. A host that sleeps is idle; one that spins, or
// waits for a starved X server or window manager, or for the checker's grab, is not, however
// loaded the machine.
class LimitClock {
  public:
    // A process whose picture or judgement the host's times depend on: raised above the load, or
    // its waits left out. `draws`: the X server or the window manager, whose work the host's
    // idleness leaves out (the checker's own is its grabs).
    void watch(pid_t pid, bool draws) {
        if (setpriority(PRIO_PROCESS, static_cast<id_t>(pid), kRaisedNice) != 0)
            pids_.push_back(pid);
        if (draws)
            drawers_.push_back(pid);
        // Its threads made before now (an X server's, a checker's) keep their own priority.
        const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
        if (DIR* dir = opendir(tasks.c_str())) {
            while (const dirent* entry = readdir(dir))
                if (entry->d_name[0] >= '0' && entry->d_name[0] <= '9')
                    setpriority(PRIO_PROCESS, static_cast<id_t>(std::atol(entry->d_name)), kRaisedNice);
            closedir(dir);
        }
    }
    bool hostGiven() const { return host_ != 0; }
    // Stops the host (true) or lets it go on (false), where one is given.
    void pauseHost(bool stop) const {
        if (host_)
            kill(host_, stop ? SIGSTOP : SIGCONT);
    }
    void setHost(pid_t pid) {
        host_ = pid;
        pids_.push_back(pid);
    }
    // From now on.
    void start() {
        if (!host_)
            return;
        last_ = times();
        lastWall_ = 0;
        lost_ = lostServer_ = carry_ = carryServer_ = 0;
        server_ = 0;
        hostCpu0_ = hostCpu();
        busy_ = idle_ = 0;
        grabbed_ = grabbedSeconds;
    }
    // Seconds of CPU the host's threads spent, all together, up to the last reading since start().
    double busy() const { return busy_; }
    // Seconds the host was idle (above) up to the last reading since start().
    double idle() const { return idle_; }
    // The server's clock at the last reading: the wall clock less only what the X server, the window
    // manager, the checker, the host's resize watch, its main thread (the watch waits for its turn
    // while a frame is sent) and Mesa's rasteriser threads (a swap's drawing ends on them) waited,
    // not the host's other threads (its drawing's helpers): the clock of what the X server
    // shows at the watch's word (the last frame scaled, an uncovered part repainted) and of the
    // window manager's answer.
    double server() const { return server_; }
    // The clock's seconds at `wall` seconds of the wall clock since start() (the checker's own
    // pauses, making references, left out by the caller).
    double at(double wall) {
        if (!host_)
            return wall;
        const auto now = times();
        double waited = 0, serverWaited = 0, ran = 0, active = 0;
        bool runnable = false;
        for (const auto& [task, time] : now) {
            const auto before = last_.find(task);
            const Times was = before == last_.end() ? Times{} : before->second;
            const double moreWaited = time.waited - was.waited, moreRan = time.ran - was.ran;
            const bool unraised = std::find(pids_.begin(), pids_.end(), task.first) != pids_.end();
            if (unraised)
                waited += moreWaited;
            if (time.serverSide || (unraised && task.first != host_))
                serverWaited += moreWaited;
            if (task.first == host_)
                ran += moreRan;
            if (task.first == host_ ||
                std::find(drawers_.begin(), drawers_.end(), task.first) != drawers_.end()) {
                active = std::max(active, moreRan + moreWaited);
                runnable = runnable || time.runnable;
            }
        }
        const double interval = std::max(0.0, wall - lastWall_);
        // A thread's wait shows only once it runs again, in one lump: what one interval cannot take
        // is carried to the next ones.
        carry_ += std::max(0.0, waited);
        carryServer_ += std::max(0.0, serverWaited);
        const double taken = std::min(carry_, interval), takenServer = std::min(carryServer_, interval);
        lost_ += taken;
        lostServer_ += takenServer;
        carry_ -= taken;
        carryServer_ -= takenServer;
        if (!runnable)
            idle_ += std::max(0.0, interval - std::max(active, grabbedSeconds - grabbed_));
        grabbed_ = grabbedSeconds;
        server_ = wall - lostServer_;
        busy_ += ran;
        last_ = now;
        lastWall_ = std::max(lastWall_, wall);
        return std::max(hostCpu() - hostCpu0_, wall - lost_);
    }

  private:
    // A thread's seconds on a processor and waiting for one so far; serverSide: the host's resize
    // watch, main thread or Mesa's rasteriser threads, on the server's clock (the watch has the X
    // server paint the scaled frame and repaint exposures, and it waits for its turn while the main
    // thread sends a frame, whose drawing on the swap path ends on the rasteriser's threads).
    // runnable: on a processor or waiting for one as it was read (a thread's wait is added to its
    // schedstat only once it runs again, so a reading alone would not show it waiting now).
    struct Times {
        double ran = 0, waited = 0;
        bool serverSide = false, runnable = false;
    };
    // Every thread of the host, of the processes whose waits are left out and of the X server and
    // window manager, by process and thread.
    std::map<std::pair<pid_t, long>, Times> times() const {
        std::map<std::pair<pid_t, long>, Times> all;
        std::vector<pid_t> read = pids_;
        read.insert(read.end(), drawers_.begin(), drawers_.end());
        std::sort(read.begin(), read.end());
        read.erase(std::unique(read.begin(), read.end()), read.end());
        for (pid_t pid : read) {
            const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
            DIR* dir = opendir(tasks.c_str());
            if (!dir)
                continue;
            while (const dirent* entry = readdir(dir)) {
                if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
                    continue;
                unsigned long long ran = 0, waited = 0;
                if (!readSchedstat(tasks + "/" + entry->d_name + "/schedstat", ran, waited))
                    continue;
                const long tid = std::atol(entry->d_name);
                Times& t = all[{pid, tid}];
                t.ran = ran / 1e9;
                t.waited = waited / 1e9;
                t.runnable = stateOf(tasks + "/" + entry->d_name + "/stat") == 'R';
                if (pid != host_)
                    continue;
                char name[32] = {};
                if (std::FILE* comm = std::fopen((tasks + "/" + entry->d_name + "/comm").c_str(), "r")) {
                    if (!std::fgets(name, sizeof name, comm))
                        name[0] = 0;
                    std::fclose(comm);
                }
                t.serverSide = std::string(name).rfind(kWatchThread, 0) == 0 ||
                               std::string(name).rfind(kRasteriserThread, 0) == 0 || tid == pid;
            }
            closedir(dir);
        }
        return all;
    }
    double hostCpu() const {
        unsigned long long ran = 0, waited = 0;
        return readSchedstat("/proc/" + std::to_string(host_) + "/schedstat", ran, waited) ? ran / 1e9 : 0;
    }
    // The state letter of /proc/.../stat (R: running or runnable), 0 where it cannot be read.
    static char stateOf(const std::string& path) {
        char line[512] = {};
        std::FILE* file = std::fopen(path.c_str(), "r");
        if (!file)
            return 0;
        const size_t n = std::fread(line, 1, sizeof line - 1, file);
        std::fclose(file);
        const char* close = std::strrchr(line, ')');
        return close && close + 2 < line + n ? close[2] : 0;
    }
    static bool readSchedstat(const std::string& path, unsigned long long& ran, unsigned long long& waited) {
        std::FILE* file = std::fopen(path.c_str(), "r");
        if (!file)
            return false;
        const bool read = std::fscanf(file, "%llu %llu", &ran, &waited) == 2;
        std::fclose(file);
        return read;
    }

    static constexpr int kRaisedNice = -10;
    // The name the host gives its resize watch's thread (platform/ui/sdl/X11Resize.cpp).
    static constexpr const char* kWatchThread = "velmora-resize";
    // The names Mesa's software rasteriser gives its threads.
    static constexpr const char* kRasteriserThread = "llvmpipe";
    pid_t host_ = 0;
    std::vector<pid_t> pids_;     // the host, and what could not be raised
    std::vector<pid_t> drawers_;  // the X server and the window manager
    std::map<std::pair<pid_t, long>, Times> last_;
    double lastWall_ = 0, lost_ = 0;
    double hostCpu0_ = 0;
    double busy_ = 0, idle_ = 0, grabbed_ = 0;
    double lostServer_ = 0, server_ = 0;
    double carry_ = 0, carryServer_ = 0;  // waits read but not yet left out
};

LimitClock limitClock;

// What of `window` the screen shows as the window's own, in window coordinates: the window's
// rectangle within the screen and within each of its ancestors (a window manager's frame cuts it
// while it is smaller than the window, between the frame's change of size and the window's),
// less the rectangles of other windows stacked above it or above an ancestor (another program's,
// a frame's decorations). The rest shows the root or other windows: the X server's look, not the
// program's. False where the window is not shown.
bool visiblePart(Display* display, Window window, int& x, int& y, int& w, int& h,
                 std::vector<Area>& covered) {
    XWindowAttributes attributes{};
    Window child = 0, root = DefaultRootWindow(display);
    int rx = 0, ry = 0;
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable ||
        !XTranslateCoordinates(display, window, root, 0, 0, &rx, &ry, &child))
        return false;
    // The part in root coordinates, cut by the screen, then by each ancestor's inside.
    int x0 = std::max(0, rx), y0 = std::max(0, ry);
    int x1 = std::min(rx + attributes.width, DisplayWidth(display, DefaultScreen(display)));
    int y1 = std::min(ry + attributes.height, DisplayHeight(display, DefaultScreen(display)));
    std::vector<Area> above;  // root coordinates
    for (Window current = window;;) {
        Window top = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, current, &top, &parent, &children, &count))
            return false;
        if (children)
            XFree(children);
        if (!parent)
            break;  // the root
        // The parent's inside, in root coordinates (the root's is the screen, cut already).
        int px = 0, py = 0;
        if (parent != root) {
            XWindowAttributes inside{};
            if (!XGetWindowAttributes(display, parent, &inside) ||
                !XTranslateCoordinates(display, parent, root, 0, 0, &px, &py, &child))
                return false;
            x0 = std::max(x0, px);
            y0 = std::max(y0, py);
            x1 = std::min(x1, px + inside.width);
            y1 = std::min(y1, py + inside.height);
        }
        // The siblings stacked above (XQueryTree lists them bottom to top) that draw.
        if (XQueryTree(display, parent, &top, &top, &children, &count)) {
            bool passed = false;
            for (unsigned i = 0; i < count; ++i) {
                XWindowAttributes sibling{};
                if (children[i] == current)
                    passed = true;
                else if (passed && XGetWindowAttributes(display, children[i], &sibling) &&
                         sibling.map_state == IsViewable && sibling.c_class == InputOutput)
                    above.push_back({px + sibling.x, py + sibling.y, sibling.width + 2 * sibling.border_width,
                                     sibling.height + 2 * sibling.border_width});
            }
            if (children)
                XFree(children);
        }
        current = parent;
    }
    if (x1 <= x0 || y1 <= y0)
        return false;
    x = x0 - rx;
    y = y0 - ry;
    w = x1 - x0;
    h = y1 - y0;
    covered.clear();
    for (const Area& r : above)
        if (r.x < x1 && r.y < y1 && r.x + r.w > x0 && r.y + r.h > y0)
            covered.push_back({r.x - rx, r.y - ry, r.w, r.h});
    return true;
}

// The window's size and pixels of one moment: read while no other client's request runs.
Look lookAtOnce(Display* display, Window window, double start);
Look look(Display* display, Window window, double start) {
    const double grabbed = now();
    XGrabServer(display);
    Look l = lookAtOnce(display, window, start);
    XUngrabServer(display);
    XFlush(display);
    grabbedSeconds += now() - grabbed;
    return l;
}

Look lookAtOnce(Display* display, Window window, double start) {
    Look l;
    l.t = now() - start;
    l.c = limitClock.at(l.t);
    l.s = limitClock.hostGiven() ? limitClock.server() : l.t;
    l.idle = limitClock.idle();
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes) ||
        !visiblePart(display, window, l.x, l.y, l.w, l.h, l.covered))
        return l;
    l.size = {attributes.width, attributes.height};
    // A part with no whole block to judge says nothing of the program's picture.
    if (l.w < 8 || l.h < 8)
        return l;
    std::vector<uint32_t> part = reader ? reader->read(window, l.x, l.y, l.w, l.h)
                                        : xwindows::pixelsOf(display, window, l.x, l.y, l.w, l.h);
    if (part.size() != static_cast<size_t>(l.w) * l.h)
        return l;
    // A window wholly on the screen is its part (no copy: a look must be quick to be frequent).
    if (l.x == 0 && l.y == 0 && l.w == l.size.w && l.h == l.size.h) {
        l.shown = {l.size.w, l.size.h, std::move(part)};
        l.ok = true;
        return l;
    }
    l.shown = {l.size.w, l.size.h, std::vector<uint32_t>(static_cast<size_t>(l.size.w) * l.size.h, 0)};
    for (int row = 0; row < l.h; ++row)
        std::copy_n(part.begin() + static_cast<size_t>(row) * l.w, l.w,
                    l.shown.px.begin() + static_cast<size_t>(row + l.y) * l.size.w + l.x);
    l.ok = true;
    return l;
}

void savePicture(const Picture& p, const std::string& path) {
    std::vector<uint32_t> argb(p.px.size());
    for (size_t i = 0; i < argb.size(); ++i)
        argb[i] = p.px[i] | 0xFF000000u;
    if (auto image = platform::Image::fromARGB32(p.w, p.h, argb.data()))
        image->writePNG(path, platform::Image::PngEncoding::Fast);
}

// A few blocks may differ from the reference: the game's clock in the bar runs on in the window.
constexpr int kRightBlocksAllowed = 12;
constexpr double kRightTolerance = 24;
// The scaled picture is filtered another way than the checker's: larger blocks, looser means.
constexpr int kScaledBlock = 16;
static_assert(kScaledBlock == 2 * 8,
              "scaled looks are compared in the blocks coarser() makes of the 8 x 8 ones");
constexpr double kScaledTolerance = 40;
constexpr double kScaledShareAllowed = 0.04;
// How long a window manager may take to answer a request before the size counts as kept.
constexpr double kAnswerWait = 1.0;

// Unseen: the screen shows no whole block of the window as its own (covered or cut by others).
enum class Verdict { Right, Scaled, Wrong, Unseen };

struct Options {
    std::string title = "Velmora Solitaire";
    Size device{768, 1024};
    bool landscapeOnly = false;
    std::vector<Size> sizes;
    int rounds = 3;
    double limit = 2, firstLimit = 0, take = 1, scaled = 0.1, idle = 0.5;
    std::vector<Size> drag;  // from, to; empty: none
    bool maximise = false;
    bool maximiseFirst = false;  // the launch's first size change: maximised, then restored
    double firstAfter = 0;       // seconds after the window shows
    std::string reference;
    std::string references;  // where the references are kept (empty: a temporary folder)
};

struct Judge {
    Display* display = nullptr;
    Window window = 0;
    Options options;
    std::string work;
    Size table;  // what the table is laid out at now
    // The right picture by window size (for the table laid out then), and its blocks.
    struct Reference {
        Picture picture;
        Blocks blocks;
    };
    std::map<Size, Reference> references;
    std::optional<Size> lastRight;  // the size the window last showed its right picture at
    // The right picture of one size fitted to another, in blocks.
    std::map<std::pair<Size, Size>, Blocks> scaled;
    std::vector<std::string> faults;
    double making = 0;  // seconds spent making references, which the times leave out

    // What `make` answers, made with the host stopped (SIGSTOP, with --host) and its seconds
    // counted in `making`: the times leave them out, and the host does nothing meanwhile, so a
    // picture it draws then is not timed early. Another process makes a reference, at the load's
    // priority and with memory of its own, which would slow the host down.
    template <class Make>
    auto paused(Make make) {
        const double began = now();
        limitClock.pauseHost(true);
        auto made = make();
        limitClock.pauseHost(false);
        making += now() - began;
        return made;
    }

    const Reference* referenceFor(Size window) {
        auto found = references.find(window);
        if (found != references.end())
            return &found->second;
        auto made = paused([&] {
            return placedReference(options.reference, table, window,
                                   options.references.empty() ? work : options.references);
        });
        if (!made)
            return nullptr;
        Blocks blocks = blocksOf(*made, 8);
        return &references.emplace(window, Reference{std::move(*made), std::move(blocks)}).first->second;
    }

    Verdict judge(const Look& l, const Reference& right, int* differing) {
        const Blocks shown = blocksOf(l.shown, 8);
        const Differing d = compare(shown, right.blocks, l.x, l.y, l.w, l.h, l.covered, kRightTolerance);
        if (differing)
            *differing = d.blocks;
        if (d.of == 0)
            return Verdict::Unseen;
        // A part of the window (the rest cut by its frame) allows fewer.
        if (d.blocks <= std::min(kRightBlocksAllowed, d.of / 50))
            return Verdict::Right;
        if (lastRight && !(*lastRight == l.size)) {
            auto key = std::pair(*lastRight, l.size);
            auto fitted = scaled.find(key);
            if (fitted == scaled.end())
                fitted =
                    scaled
                        .emplace(key, paused([&] {
                                     return blocksOf(scaledToFit(references.at(*lastRight).picture, l.size),
                                                     kScaledBlock);
                                 }))
                        .first;
            const Differing s = compare(coarser(shown, l.shown.w, l.shown.h), fitted->second, l.x, l.y, l.w,
                                        l.h, l.covered, kScaledTolerance);
            if (s.blocks <= kScaledShareAllowed * s.of)
                return Verdict::Scaled;
        }
        return Verdict::Wrong;
    }

    void fault(const std::string& what, const Look* shown = nullptr) {
        std::string line = what;
        if (shown) {
            const std::string path = work + "/wrong-" + std::to_string(faults.size() + 1) + ".png";
            savePicture(shown->shown, path);
            line += " (" + path + ")";
        }
        faults.push_back(line);
    }
};

std::string seconds(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", s);
    return text;
}

std::string sizeName(Size s) {
    return std::to_string(s.w) + "x" + std::to_string(s.h);
}

// Another window covers the whole screen and goes; what the window shows after is judged until it is
// right, within --scaled (on the host's clock with --host): a window whose uncovered part waits for
// its program to draw it shows the other window's white there. `label` names the moment.
void uncoverAndJudge(Judge& judge, const std::string& label) {
    xwindows::coverAndUncover(judge.display);
    const double start = now();
    // Its own start: a resize it comes in the middle of keeps its clock.
    struct Kept {
        LimitClock clock = limitClock;
        ~Kept() { limitClock = clock; }
    } kept;
    limitClock.start();
    for (;;) {
        const Look l = look(judge.display, judge.window, start);
        const Judge::Reference* reference = l.ok ? judge.referenceFor(l.size) : nullptr;
        const Verdict verdict = reference ? judge.judge(l, *reference, nullptr) : Verdict::Right;
        if (verdict == Verdict::Right || verdict == Verdict::Scaled)
            return;
        // Repainted by the window's side of the X server, not by its program's next frame: before
        // the program has done much (or, without --host, at once).
        if (l.s > judge.options.scaled || l.t > 10) {
            judge.fault(label + ": the part another window uncovered was not repainted at once", &l);
            return;
        }
        sleepFor(0.002);
    }
}

// How a size is asked for: a size (XResizeWindow), or maximised or restored by the window manager
// (the size is then its choice).
enum class Ask { Size, Maximise, Restore };

// Asks for the size (after the sizes of a drag, `through`, each `step` seconds apart) and watches
// the window until it shows the right picture for the size it took (or the limit passes), and for
// at least `hold` seconds. timed: the times count (not in the first round, which makes the
// references). Looks before the last size are not judged.
void resizeAndWatch(Judge& judge, Size asked, bool timed, const std::string& label,
                    const std::vector<Size>& through = {}, double step = 0, Ask how = Ask::Size,
                    bool launch = false) {
    const Options& o = judge.options;
    // The launch's first size change may wait for an item of the work the launch put off (the
    // engine's start), which the size ends the turn after.
    const double limit = launch ? std::max(o.limit, o.firstLimit) : o.limit;
    const Look before = look(judge.display, judge.window, now());
    for (const Size& size : through) {
        XResizeWindow(judge.display, judge.window, static_cast<unsigned>(size.w),
                      static_cast<unsigned>(size.h));
        XFlush(judge.display);
        sleepFor(step);
    }
    // The size the window must take: the asked one within its least size and the screen.
    const Size screenSize{DisplayWidth(judge.display, DefaultScreen(judge.display)),
                          DisplayHeight(judge.display, DefaultScreen(judge.display))};
    const int least = (std::min(o.device.w, o.device.h) + 1) / 2;
    const Size expected = how != Ask::Size ? Size{-1, -1}
                                           : Size{std::clamp(asked.w, least, screenSize.w),
                                                  std::clamp(asked.h, least, screenSize.h)};
    const double start = now();
    limitClock.start();
    const double making = judge.making;
    const double hold = 0.3;
    if (how == Ask::Size)
        XResizeWindow(judge.display, judge.window, static_cast<unsigned>(asked.w),
                      static_cast<unsigned>(asked.h));
    else
        askMaximised(judge.display, judge.window, how == Ask::Maximise);
    XFlush(judge.display);
    // taken: when the window took the size the window manager gave it (or kept its own); sized:
    // when it last took a size (the window may ask for another one itself), on the server's clock.
    double taken = -1, sized = -1, right = -1, scaled = -1;
    double rightWall = -1;  // right on the wall clock
    // shown: the first scaled or right look since the window last took a size; early: wrong looks
    // before it, what the X server shows by itself (judged against --scaled below); late: a wrong
    // look before it later than that.
    double shown = -1, late = -1;
    std::optional<Look> lateLook;
    int early = 0;
    // The first look at another size than before the request, and the last at the size before.
    double changed = -1, unchanged = -1;
    // The last look at the window's size that was not its right picture. The limits are judged by
    // what a look showed, not by when the next one came: a look is taken every few milliseconds,
    // but judging one (a new size's first) may take longer.
    double notRight = -1, notRightIdle = 0;
    std::optional<Look> wrong;
    int wrongLooks = 0;
    bool exposed =
        !timed || !through.empty() || DoesBackingStore(DefaultScreenOfDisplay(judge.display)) == NotUseful;
    int looks = 0, differing = 0;
    double clock = 0;
    Size size = before.size;
    for (;;) {
        const double elapsed = now() - start - (judge.making - making);
        // A size that must change is waited for (a loaded window manager answers late: the host's
        // clock says whether the host held it up); one that may stay, for the window manager's answer.
        const bool settled =
            !(size == before.size) || !through.empty() ||
            elapsed >= (limitClock.hostGiven() && !(expected == before.size) ? 60 : kAnswerWait);
        if (right >= 0 && elapsed >= hold && settled)
            break;
        if (right < 0 && (timed ? (clock > limit && elapsed > hold) || elapsed > 120 : elapsed > 60))
            break;
        Look l = look(judge.display, judge.window, start + (judge.making - making));
        if (!l.ok) {
            sleepFor(0.005);
            continue;
        }
        ++looks;
        clock = l.c;
        if (changed < 0 && l.size == before.size)
            unchanged = l.s;
        if (!(l.size == size) || sized < 0) {
            // A new size: the table is laid out for it (or keeps its layout) from now on.
            judge.table = tableFor(l.size, o.device, o.landscapeOnly, judge.table);
            size = l.size;
            sized = l.s;
            right = -1;
            notRight = -1;
            notRightIdle = 0;
            if (taken < 0 || !(l.size == before.size))
                taken = l.c;
            shown = -1;
            if (changed < 0 && !(l.size == before.size))
                changed = l.s;
        }
        const Judge::Reference* reference = judge.referenceFor(l.size);
        if (!reference) {
            judge.fault(label + ": no reference picture");
            return;
        }
        const Verdict verdict = judge.judge(l, *reference, &differing);
        switch (verdict) {
            case Verdict::Right:
                if (right < 0) {
                    right = l.c;
                    rightWall = l.t;
                }
                if (shown < 0)
                    shown = l.c;
                judge.lastRight = l.size;
                break;
            case Verdict::Scaled:
                if (right < 0) {
                    notRight = l.c;
                    notRightIdle = l.idle;
                }
                if (scaled < 0)
                    scaled = l.s;
                if (shown < 0)
                    shown = l.c;
                break;
            case Verdict::Unseen:
                break;
            case Verdict::Wrong:
                if (right < 0) {
                    notRight = l.c;
                    notRightIdle = l.idle;
                }
                // After a drag the window may show a frame of a size it passed through, scaled.
                if (timed && through.empty() && shown < 0 && !(size == before.size)) {
                    if (l.s - sized <= o.scaled)
                        ++early;
                    else if (late < 0) {
                        late = l.s;
                        lateLook = l;
                    }
                } else if (timed && through.empty()) {
                    ++wrongLooks;
                    if (!wrong)
                        wrong = std::move(l);
                }
                break;
        }
        // Uncovered while it lays the new size out.
        if (!exposed && verdict != Verdict::Wrong && !(size == before.size) && right < 0) {
            exposed = true;
            uncoverAndJudge(judge, label + " " + sizeName(size) + " while laid out");
        }
        sleepFor(0.01);
    }
    const std::string askedName = how == Ask::Size       ? sizeName(asked)
                                  : how == Ask::Maximise ? "maximised"
                                                         : "restored";
    std::printf("%s %s (asked %s, table %s): ", label.c_str(), sizeName(size).c_str(), askedName.c_str(),
                sizeName(judge.table).c_str());
    if (right >= 0)
        std::printf("right at %.2f s (%.2f s of the wall clock)", right, rightWall);
    else
        std::printf("never right (%d blocks differ)", differing);
    if (scaled >= 0)
        std::printf(", scaled at %.2f s", scaled);
    if (changed >= 0)
        std::printf(", taken at %.3f s", changed);
    if (notRightIdle > 0)
        std::printf(", idle %.2f s", notRightIdle);
    if (wrongLooks > 0)
        std::printf(", %d wrong looks", wrongLooks);
    if (early > 0)
        std::printf(", %d before the first scaled frame", early);
    if (limitClock.hostGiven())
        std::printf(", the host's CPU %.2f s", limitClock.busy());
    std::printf(", %d looks\n", looks);
    std::fflush(stdout);
    const std::string at = label + " " + sizeName(size);
    const Size screen = screenSize;
    if (size.w > screen.w || size.h > screen.h)
        judge.fault(at + ": the window is larger than its " + sizeName(screen) + " screen");
    if (right < 0) {
        const Look last = look(judge.display, judge.window, start);
        judge.fault(at + ": no right picture within " + seconds(limit) + "; what it shows now",
                    last.ok ? &last : nullptr);
    } else if (timed && notRight > limit)
        judge.fault(at + ": the right picture came at " + seconds(right) + " (another showed at " +
                    seconds(notRight) + "), later than " + seconds(limit));
    if (timed && notRightIdle > o.idle)
        judge.fault(at + ": the host left the right picture owed while idle for " + seconds(notRightIdle) +
                    " (another showed at " + seconds(notRight) + "), longer than " + seconds(o.idle));
    if (late >= 0)
        judge.fault(at + ": no scaled or right picture within " + seconds(o.scaled) +
                        " of the size taken (a wrong one at " + seconds(late) + ", taken at " +
                        seconds(sized) + ")",
                    lateLook ? &*lateLook : nullptr);
    if (wrong)
        judge.fault(at + ": a wrong picture at " + seconds(wrong->t) + ", " + std::to_string(wrongLooks) +
                        " wrong look" + (wrongLooks == 1 ? "" : "s") + " in all",
                    &*wrong);
    if (timed && through.empty() && !(expected == before.size)) {
        if (changed < 0)
            judge.fault(at + ": the asked size " + askedName + " was not taken within " +
                        seconds(std::max(limit, hold)));
        else if (unchanged > o.take)
            judge.fault(at + ": the asked size " + askedName + " was taken at " + seconds(changed) +
                        " (the size before showed at " + seconds(unchanged) + "), later than " +
                        seconds(o.take));
    }
}

std::vector<Size> parseSizes(const std::string& text) {
    std::vector<Size> sizes;
    std::stringstream list(text);
    for (std::string item; std::getline(list, item, ',');) {
        Size s;
        if (std::sscanf(item.c_str(), "%d %d", &s.w, &s.h) == 2 && s.w > 0 && s.h > 0)
            sizes.push_back(s);
    }
    return sizes;
}

std::optional<Options> parseOptions(int argc, char** argv) {
    Options o;
    o.sizes = parseSizes("200 1300,1390 1390,2000 3000,667 375,1334 750,401 333");
    o.drag = parseSizes("600 800,1200 900");
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i], value = argv[i + 1];
        if (name == "--title")
            o.title = value;
        else if (name == "--device" && std::sscanf(value.c_str(), "%dx%d", &o.device.w, &o.device.h) == 2)
            continue;
        else if (name == "--shapes" && (value == "any" || value == "landscape"))
            o.landscapeOnly = value == "landscape";
        else if (name == "--sizes")
            o.sizes = parseSizes(value);
        else if (name == "--rounds")
            o.rounds = std::atoi(value.c_str());
        else if (name == "--limit")
            o.limit = std::atof(value.c_str());
        else if (name == "--first-limit")
            o.firstLimit = std::atof(value.c_str());
        else if (name == "--take")
            o.take = std::atof(value.c_str());
        else if (name == "--scaled")
            o.scaled = std::atof(value.c_str());
        else if (name == "--idle")
            o.idle = std::atof(value.c_str());
        else if (name == "--drag")
            o.drag = parseSizes(value);
        else if (name == "--maximise")
            o.maximise = value == "1";
        else if (name == "--first" && (value == "maximise" || value == "none"))
            o.maximiseFirst = value == "maximise";
        else if (name == "--first-after")
            o.firstAfter = std::atof(value.c_str());
        else if (name == "--reference")
            o.reference = value;
        else if (name == "--references")
            o.references = value;
        else if (name == "--host")
            limitClock.setHost(static_cast<pid_t>(std::atoi(value.c_str())));
        else if (name == "--waits") {
            std::stringstream pids(value);
            for (long pid = 0; pids >> pid;)
                limitClock.watch(static_cast<pid_t>(pid), true);
        } else
            return std::nullopt;
    }
    if (argc % 2 != 1 || o.reference.empty() || o.sizes.empty() || !(o.drag.empty() || o.drag.size() == 2))
        return std::nullopt;
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<Options> options = parseOptions(argc, argv);
    if (!options) {
        std::fprintf(stderr,
                     "usage: window_resizes [--title T] [--device WxH] [--shapes any|landscape] [--sizes \"W "
                     "H,...\"]\n"
                     "                      [--rounds N] [--limit S] [--take S] [--drag \"W H,W H\"] "
                     "--reference CMD\n"
                     "                      [--references DIR]\n");
        return 2;
    }
    // The checker's own looks wait for a processor too.
    if (limitClock.hostGiven())
        limitClock.watch(getpid(), false);
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "window_resizes: no X display\n");
        return 2;
    }
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    auto shared = std::make_unique<Reader>(display);
    reader = shared.get();
    Judge judge;
    judge.display = display;
    judge.options = *options;
    char work[] = "/tmp/window-resizes-XXXXXX";
    if (!mkdtemp(work)) {
        std::fprintf(stderr, "window_resizes: no temporary folder\n");
        return 2;
    }
    judge.work = work;
    // Maximised as its first size change, the window is judged from its first moment on: its
    // launch picture (the device's screen upright) is made before it opens.
    if (options->maximiseFirst) {
        judge.table = options->device;
        if (!judge.referenceFor(options->device))
            return 2;
    }
    for (int i = 0; i < 600 && !judge.window; ++i) {
        judge.window = findWindow(display, DefaultRootWindow(display), options->title.c_str());
        if (!judge.window)
            sleepFor(0.1);
    }
    if (!judge.window) {
        std::fprintf(stderr, "window_resizes: no window named %s\n", options->title.c_str());
        return 2;
    }
    // Resized through the window manager, as a user's drag is: it must have taken the window into
    // a frame of its own first.
    for (int i = 0; i < 300; ++i) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display, judge.window, &root, &parent, &children, &count) && children)
            XFree(children);
        if (parent && parent != root)
            break;
        sleepFor(0.05);
    }
    if (!options->maximiseFirst)
        sleepFor(0.5);
    // The launch's table: the device's screen in the shape of the window as it opened.
    const Look first = look(display, judge.window, now());
    judge.table = tableFor(first.size, options->device, false, first.size);
    std::vector<Size> through;
    const Options& o = *options;
    for (int i = 1; !o.drag.empty() && i < 20; ++i)
        through.push_back({o.drag[0].w + (o.drag[1].w - o.drag[0].w) * i / 20,
                           o.drag[0].h + (o.drag[1].h - o.drag[0].h) * i / 20});
    if (o.maximiseFirst) {
        // The launch's picture first (the scaled looks are judged against it), then the first size
        // change: what a user who maximises the new window sees.
        for (const double start = now(); now() - start < 60;) {
            const Look l = look(display, judge.window, now());
            const Judge::Reference* reference = l.ok ? judge.referenceFor(l.size) : nullptr;
            if (reference && judge.judge(l, *reference, nullptr) == Verdict::Right) {
                judge.lastRight = l.size;
                break;
            }
            sleepFor(0.05);
        }
        if (!judge.lastRight)
            judge.fault("launch: no right picture within 60 s");
        sleepFor(o.firstAfter);
        resizeAndWatch(judge, {}, true, "first maximised", {}, 0, Ask::Maximise, true);
        resizeAndWatch(judge, {}, true, "first restored", {}, 0, Ask::Restore, true);
    }
    for (int round = 0; round <= o.rounds; ++round) {
        const bool timed = round > 0;
        const std::string label = "round " + std::to_string(round);
        for (const Size& size : o.sizes)
            resizeAndWatch(judge, size, timed, label);
        if (!o.drag.empty())
            resizeAndWatch(judge, o.drag[1], timed, label + " drag", through, 0.02);
        if (o.maximise) {
            resizeAndWatch(judge, {}, timed, label + " maximised", {}, 0, Ask::Maximise);
            resizeAndWatch(judge, {}, timed, label + " restored", {}, 0, Ask::Restore);
        }
        if (timed && DoesBackingStore(DefaultScreenOfDisplay(display)) != NotUseful)
            uncoverAndJudge(judge, label + " idle");
    }
    reader = nullptr;
    shared.reset();
    XCloseDisplay(display);
    for (const auto& fault : judge.faults)
        std::printf("fault: %s\n", fault.c_str());
    if (judge.faults.empty())
        std::system(("rm -rf " + std::string(work)).c_str());
    else
        std::printf("pictures of the faults: %s\n", work);
    return judge.faults.empty() ? 0 : 1;
}
