// Preloaded by scripts/measure-disk-waits.sh: every fsync and fdatasync of the process takes
// SLOW_DISK_MS longer (default 400), as on a slow or busy disk. On the main thread (the process's
// first), each one, and each untimed condition wait (what waits for the save thread) that lasts
// over SLOW_DISK_REPORT_MS (default 100), is written to SLOW_DISK_LOG with its call stack.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

static int envInt(const char* name, int fallback) {
    const char* v = getenv(name);
    return v && *v ? atoi(v) : fallback;
}

static double nowMs(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static int onMainThread(void) {
    return syscall(SYS_gettid) == getpid();
}

static pthread_mutex_t logLock = PTHREAD_MUTEX_INITIALIZER;

static void report(const char* what, int fd, double ms) {
    const char* path = getenv("SLOW_DISK_LOG");
    if (!path)
        return;
    char target[512] = "";
    if (fd >= 0) {
        char link[64];
        snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        ssize_t n = readlink(link, target, sizeof target - 1);
        target[n > 0 ? n : 0] = 0;
    }
    void* frames[48];
    int count = backtrace(frames, 48);
    pthread_mutex_lock(&logLock);
    int out = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (out >= 0) {
        dprintf(out, "EVENT %s %.0f ms %s\n", what, ms, target);
        backtrace_symbols_fd(frames + 1, count - 1, out);
        dprintf(out, "END\n");
        close(out);
    }
    pthread_mutex_unlock(&logLock);
}

static int slowSync(const char* name, int (*real)(int), int fd) {
    const double start = nowMs();
    usleep((useconds_t)envInt("SLOW_DISK_MS", 400) * 1000u);
    const int rc = real(fd);
    if (onMainThread())
        report(name, fd, nowMs() - start);
    return rc;
}

int fsync(int fd) {
    static int (*real)(int);
    if (!real)
        real = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
    return slowSync("fsync", real, fd);
}

int fdatasync(int fd) {
    static int (*real)(int);
    if (!real)
        real = (int (*)(int))dlsym(RTLD_NEXT, "fdatasync");
    return slowSync("fdatasync", real, fd);
}

int pthread_cond_wait(pthread_cond_t* cond, pthread_mutex_t* mutex) {
    static int (*real)(pthread_cond_t*, pthread_mutex_t*);
    if (!real)
        real = (int (*)(pthread_cond_t*, pthread_mutex_t*))dlvsym(RTLD_NEXT, "pthread_cond_wait", "GLIBC_2.3.2");
    if (!onMainThread())
        return real(cond, mutex);
    const double start = nowMs();
    const int rc = real(cond, mutex);
    const double ms = nowMs() - start;
    if (ms > envInt("SLOW_DISK_REPORT_MS", 100))
        report("wait", -1, ms);
    return rc;
}
