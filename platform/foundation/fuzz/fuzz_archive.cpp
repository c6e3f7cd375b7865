// libFuzzer target: the archive decoder must refuse or accept any bytes without crashing, and what it
// accepts as a plain value must re-encode stably.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "platform/foundation/Archive.h"

namespace {

// Reads every kind of key, including objects, so the fuzzer reaches the whole reader.
struct Probe : platform::Archivable {
    std::shared_ptr<platform::Archivable> child;
    std::vector<std::shared_ptr<platform::Archivable>> children;
    std::string archiveClassName() const override { return "Probe"; }
    void encode(platform::ArchiveWriter&) const override {}
    bool decode(platform::ArchiveReader& r) override {
        (void)r.decodeBool("b");
        (void)r.decodeInt32("i");
        (void)r.decodeInt64("l");
        (void)r.decodeDouble("d");
        (void)r.decodeString("s");
        (void)r.decodeData("data");
        (void)r.decodeDate("date");
        (void)r.decodeValue("v");
        child = r.decodeObject("o");
        children = r.decodeObjects("a");
        return !r.contains("refuse");
    }
};

// Every probe made for the current input, so that reference cycles the input builds can be broken
// afterwards and the leak check keeps its meaning.
std::vector<std::weak_ptr<Probe>>& made() {
    static std::vector<std::weak_ptr<Probe>> probes;
    return probes;
}

std::shared_ptr<platform::Archivable> makeProbe() {
    auto p = std::make_shared<Probe>();
    made().push_back(p);
    return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool registered = [] {
        auto& reg = platform::ArchiveRegistry::shared();
        reg.registerClass("Probe", makeProbe);
        reg.registerClass("P", makeProbe);
        return true;
    }();
    (void)registered;

    (void)platform::unarchiveObject(data, size);
    for (auto& weak : made()) {
        if (auto p = weak.lock()) {
            p->child.reset();
            p->children.clear();
        }
    }
    made().clear();
    if (auto value = platform::unarchiveValue(data, size)) {
        auto once = platform::archiveValue(*value);
        auto again = platform::unarchiveValue(once);
        if (!again || platform::archiveValue(*again) != once) {
            std::abort();
        }
    }
    return 0;
}
