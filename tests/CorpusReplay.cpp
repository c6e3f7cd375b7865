// Corpus replay: for each TARGET=PATH on the command line, feeds the fuzz target its corpus, each
// file of the folder (or the file) in name order, plus the empty input. Linked with every fuzz
// target in the sanitizer build (CorpusReplay.h), it makes the checked-in corpora a test that any
// compiler runs; a crash or sanitizer report fails it, as it would fail the fuzzer.
//
// Each input also has a limit of processor time (kInputCpuSeconds), so an input that once found
// unbounded work (a file that multiplies what it builds) fails the replay again the day its bound
// stops holding. Processor time, not wall time: a machine busy with a parallel build stretches the
// wall clock, not the work. VELMORA_CORPUS_CPU_SECONDS overrides the limit (0: none, for a run
// under a debugger or valgrind).
//
// A target that builds GL objects only reads its inputs where no GL context can be made; its replay
// then fails at its end by the GL rule of the tests (GLRule.h), so a broken driver never passes.
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "GLRule.h"
#include "tests/CorpusReplay.h"

namespace {

// About three times the slowest checked-in input in the sanitizer build on a machine running three
// times as many jobs as it has cores (a particle effect filling its quotas, 1.0 to 1.8 s as the
// load varies; the first input of a GL target, which starts the driver, 0.4 to 0.9 s). The
// crafted inputs of unbounded work that cost most took 6.6 to 11 s each before their bounds.
constexpr double kInputCpuSeconds = 5.0;

// The message the limit's signal writes: prepared before each input, since the handler may only
// call what is safe in a signal handler.
char overrunMessage[512];
std::size_t overrunLength = 0;

void onOverrun(int) {
    (void)!write(STDERR_FILENO, overrunMessage, overrunLength);
    _exit(1);
}

double cpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Arms the processor-time limit for one input (0 disarms it).
void armLimit(double seconds) {
    itimerval limit{};
    limit.it_value.tv_sec = static_cast<time_t>(seconds);
    limit.it_value.tv_usec =
        static_cast<suseconds_t>((seconds - static_cast<double>(limit.it_value.tv_sec)) * 1e6);
    setitimer(ITIMER_PROF, &limit, nullptr);
}

// Why the target could make no GL context (engine/platform/fuzz/FuzzGLContext.h); empty while it
// could, or never asked.
std::string glMissing;

bool readFile(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

}  // namespace

extern "C" void velmoraCorpusReplayNoGL(const char* why) {
    if (glMissing.empty())
        glMissing = why != nullptr && *why != '\0' ? why : "GL could not start";
}

namespace {

const velmora::test::ReplayTarget* targetNamed(const std::string& name) {
    for (std::size_t i = 0; i < velmoraReplayTargetCount; ++i)
        if (name == velmoraReplayTargets[i].name)
            return &velmoraReplayTargets[i];
    return nullptr;
}

// The files of a corpus folder in name order, or the one file; false where the path is neither.
bool corpusInputs(const std::filesystem::path& path, std::vector<std::filesystem::path>& inputs) {
    std::error_code error;
    inputs.clear();
    if (std::filesystem::is_directory(path, error)) {
        for (const auto& entry : std::filesystem::directory_iterator(path, error))
            if (entry.is_regular_file())
                inputs.push_back(entry.path());
    } else if (std::filesystem::is_regular_file(path, error)) {
        inputs.push_back(path);
    } else {
        return false;
    }
    std::sort(inputs.begin(), inputs.end());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s TARGET=<corpus folder or file>...\n", argv[0]);
        return 2;
    }
    // Every argument is checked before any input runs, so a misspelt one fails at once.
    struct Corpus {
        const velmora::test::ReplayTarget* target;
        std::vector<std::filesystem::path> inputs;
    };
    std::vector<Corpus> corpora;
    for (int i = 1; i < argc; ++i) {
        const std::string arg(argv[i]);
        const std::size_t equals = arg.find('=');
        const velmora::test::ReplayTarget* target =
            equals == std::string::npos ? nullptr : targetNamed(arg.substr(0, equals));
        if (target == nullptr) {
            std::fprintf(stderr, "corpus replay: not TARGET=PATH with a known target: %s\n", argv[i]);
            return 2;
        }
        corpora.push_back({target, {}});
        if (!corpusInputs(arg.substr(equals + 1), corpora.back().inputs)) {
            std::fprintf(stderr, "corpus replay: no such folder or file: %s\n", argv[i]);
            return 2;
        }
    }

    double limit = kInputCpuSeconds;
    if (const char* given = std::getenv("VELMORA_CORPUS_CPU_SECONDS"))
        limit = std::max(0.0, std::strtod(given, nullptr));
    struct sigaction action {};
    action.sa_handler = onOverrun;
    sigaction(SIGPROF, &action, nullptr);

    std::vector<std::uint8_t> bytes;
    for (const Corpus& corpus : corpora) {
        const char* const target = corpus.target->name;
        std::string slowest = "(empty input)";
        double slowestSeconds = 0.0;
        // Runs one input under the limit and keeps the slowest.
        auto replay = [&](const std::string& name, const std::uint8_t* data, std::size_t size) {
            const int length =
                std::snprintf(overrunMessage, sizeof overrunMessage,
                              "corpus replay: %s: %s ran past its limit of %g s of processor time\n", target,
                              name.c_str(), limit);
            overrunLength =
                std::min(static_cast<std::size_t>(std::max(length, 0)), sizeof overrunMessage - 1);
            const double start = cpuSeconds();
            armLimit(limit);
            corpus.target->testOneInput(data, size);
            armLimit(0.0);
            const double spent = cpuSeconds() - start;
            if (spent > slowestSeconds) {
                slowestSeconds = spent;
                slowest = name;
            }
        };

        // An empty input exercises every reader's first check; the pointer is never read.
        static const std::uint8_t none = 0;
        std::fprintf(stderr, "corpus replay: %s: (empty input)\n", target);
        replay("(empty input)", &none, 0);
        for (const auto& path : corpus.inputs) {
            if (!readFile(path, bytes)) {
                std::fprintf(stderr, "corpus replay: %s: cannot read %s\n", target, path.c_str());
                return 2;
            }
            std::fprintf(stderr, "corpus replay: %s: %s (%zu bytes)\n", target, path.filename().c_str(),
                         bytes.size());
            // A copy of exactly the file's size, so reading one byte past the input is caught.
            std::vector<std::uint8_t> input(bytes);
            replay(path.filename().string(), input.empty() ? &none : input.data(), input.size());
        }
        std::printf(
            "corpus replay: %s: %zu inputs passed; the slowest, %s, took %.3f s of processor time (limit %g "
            "s)\n",
            target, corpus.inputs.size() + 1, slowest.c_str(), slowestSeconds, limit);
    }
    const std::string glFailure =
        glMissing.empty() ? std::string() : velmora::test::glMissingFailure(glMissing);
    if (!glFailure.empty()) {
        std::printf("corpus replay: %s\n", glFailure.c_str());
        return 1;
    }
    return 0;
}
