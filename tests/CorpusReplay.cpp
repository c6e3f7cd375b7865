// Corpus replay: feeds each file of the folders (or the files) named on the command line to the
// fuzz target's LLVMFuzzerTestOneInput, in name order, plus the empty input. Linked with a fuzz
// target in the sanitizer build, it makes the checked-in corpus a test that any compiler runs; a
// crash or sanitizer report fails it, as it would fail the fuzzer.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

bool readFile(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <corpus folder or file>...\n", argv[0]);
        return 2;
    }
    std::vector<std::filesystem::path> inputs;
    for (int i = 1; i < argc; ++i) {
        std::filesystem::path arg(argv[i]);
        std::error_code error;
        if (std::filesystem::is_directory(arg, error)) {
            for (const auto& entry : std::filesystem::directory_iterator(arg, error))
                if (entry.is_regular_file())
                    inputs.push_back(entry.path());
        } else if (std::filesystem::is_regular_file(arg, error)) {
            inputs.push_back(arg);
        } else {
            std::fprintf(stderr, "corpus replay: no such folder or file: %s\n", argv[i]);
            return 2;
        }
    }
    std::sort(inputs.begin(), inputs.end());

    // An empty input exercises every reader's first check; the pointer is never read.
    static const std::uint8_t none = 0;
    LLVMFuzzerTestOneInput(&none, 0);
    std::vector<std::uint8_t> bytes;
    for (const auto& path : inputs) {
        if (!readFile(path, bytes)) {
            std::fprintf(stderr, "corpus replay: cannot read %s\n", path.c_str());
            return 2;
        }
        std::fprintf(stderr, "corpus replay: %s (%zu bytes)\n", path.filename().c_str(), bytes.size());
        // A copy of exactly the file's size, so reading one byte past the input is caught.
        std::vector<std::uint8_t> input(bytes);
        LLVMFuzzerTestOneInput(input.empty() ? &none : input.data(), input.size());
    }
    std::printf("corpus replay: %zu inputs passed\n", inputs.size() + 1);
    return 0;
}
