// Bounds on what a file or script may ask of the engine: where a path it names may lead, how much
// a document may build (depth, nodes, bytes, particles), and the range of numbers it gives.
// Every reader and builder of outside input uses these, so a crafted file is refused with one log
// line instead of overflowing the stack, running for minutes, taking gigabytes or naming a file
// outside its folder. Main thread only (the current budget is per thread).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace engine {

// ---- Paths ----------------------------------------------------------------------------------

// True when `path`, a name taken from a file or script, names an entry strictly inside the folder
// it is resolved against: not empty, relative (no leading '/' or '\\'), no ".." step (either
// separator counts), no NUL byte, and not the folder itself ("." or "./"). It is a lexical check
// and does not look at the disk; callers that decode a path first (percent escapes in a URL)
// check the decoded form. Every reader that takes a path from outside input calls this before
// joining the path to its folder.
[[nodiscard]] bool isPathInsideFolder(std::string_view path);

// `folder` joined with `path` when `isPathInsideFolder(path)`, else nullopt. An empty folder
// gives `path` itself; a '/' is added between them when the folder does not end with one.
[[nodiscard]] std::optional<std::string> joinInsideFolder(std::string_view folder, std::string_view path);

// ---- Names in log lines -----------------------------------------------------------------------

// A name taken from a file or script made fit for a log line: control bytes, bytes past ASCII,
// quotes and backslashes written as \xNN, and a long name cut at 64 characters with "...", so
// a crafted name can neither forge a line nor drive the terminal. The application's one rule
// (platform::printableName), so engine and application lines show a name alike.
[[nodiscard]] std::string printableName(std::string_view name);

// ---- Document budget --------------------------------------------------------------------------

// Limits of one document with everything it pulls in (nested layouts, armature files, scripts).
struct DocumentLimits {
    std::size_t maxDepth = 256;           // nesting of objects, arrays, nodes, bones
    std::size_t maxNodes = 200000;        // nodes, bones, keyframes, emitters built
    std::size_t maxBytes = 64u << 20;     // bytes read or allocated on the document's behalf
    std::size_t maxParticles = 1u << 20;  // particle quota summed over every technique
    // When not 0, the bytes a document may spend grow with the bytes of the files it reads
    // (chargeSource): `baseBytes`, and this many for each byte read, never past maxBytes. Copies
    // of what a file shares (one string named by every entry) then cost at most a fixed multiple
    // of its size, however often they are reached.
    std::size_t bytesPerSourceByte = 0;
    std::size_t baseBytes = 0;
};

// What a document has spent against its limits. A reader or builder charges it as it goes and
// stops (returning its null/false) as soon as a charge is refused. The first refusal logs one
// line "<module>: <document> refused: <what> over <limit>"; later charges stay refused without
// logging again, so a loop that keeps charging ends quickly and quietly.
//
// A budget made with `DocumentScope` becomes the thread's current one; code deep inside a
// build (a nested layout, an armature created from a layout node) charges `current()` and so
// shares the outermost document's budget instead of starting a fresh one.
class DocumentBudget {
  public:
    DocumentBudget(std::string module, std::string document, DocumentLimits limits = {});

    // Depth + 1; false (and refused) past maxDepth. Pair with leave(), or use DepthGuard.
    [[nodiscard]] bool enter();
    void leave();
    // For structure measured without recursion (a parsed JSON tree): true when `levels` more
    // levels fit below the current depth, refused otherwise. Changes no counter.
    [[nodiscard]] bool fitsDepth(std::size_t levels);
    [[nodiscard]] bool chargeNodes(std::size_t count = 1);
    [[nodiscard]] bool chargeBytes(std::size_t count);
    // The bytes of a file the document reads (itself or one it includes): charged as chargeBytes,
    // after raising the byte allowance by bytesPerSourceByte for each of them.
    [[nodiscard]] bool chargeSource(std::size_t count);
    [[nodiscard]] bool chargeParticles(std::size_t count);

    // The document's build asked for more memory than the machine gave (an allocation threw):
    // refused like a charge, with the one line "<module>: <document> refused: out of memory".
    void refuseOutOfMemory();

    // True once any charge was refused.
    bool exhausted() const { return exhausted_; }
    std::size_t depth() const { return depth_; }
    std::size_t nodes() const { return nodes_; }
    std::size_t bytes() const { return bytes_; }
    // What chargeBytes may spend in all at present: maxBytes, or with bytesPerSourceByte what the
    // files read so far allow.
    std::size_t byteAllowance() const { return byteAllowance_; }
    std::size_t particles() const { return particles_; }
    const DocumentLimits& limits() const { return limits_; }

    // The budget of the document being read on this thread, or null.
    static DocumentBudget* current();

  private:
    bool refuse(const char* what, std::size_t limit);

    std::string module_;
    std::string document_;
    DocumentLimits limits_;
    std::size_t depth_ = 0;
    std::size_t nodes_ = 0;
    std::size_t bytes_ = 0;
    std::size_t byteAllowance_ = 0;
    std::size_t particles_ = 0;
    bool exhausted_ = false;
};

// Makes a budget current for its lifetime. When one is already current (a nested document),
// that one stays in charge and this scope makes none of its own; either way `budget()` is the
// one to charge.
class DocumentScope {
  public:
    DocumentScope(const char* module, const std::string& document, DocumentLimits limits = {});
    // Makes `standing`, a budget that outlives the scope, current: one charged across several
    // calls (an effect whose techniques fill their pools one after another). As above, a budget
    // already current stays in charge.
    explicit DocumentScope(DocumentBudget& standing);
    ~DocumentScope();
    DocumentScope(const DocumentScope&) = delete;
    DocumentScope& operator=(const DocumentScope&) = delete;
    DocumentBudget& budget() { return *active_; }
    // True for the scope that made its budget current (the outermost document).
    bool owns() const { return installed_; }

  private:
    std::optional<DocumentBudget> owned_;
    DocumentBudget* active_ = nullptr;
    DocumentBudget* previous_ = nullptr;
    bool installed_ = false;
};

// One level of depth for a scope; `ok()` is false when the level was refused. Leaves on
// destruction only when it entered.
class DepthGuard {
  public:
    explicit DepthGuard(DocumentBudget* budget) : budget_(budget), ok_(!budget || budget->enter()) {}
    ~DepthGuard() {
        if (budget_ && ok_)
            budget_->leave();
    }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
    bool ok() const { return ok_; }

  private:
    DocumentBudget* budget_;
    bool ok_;
};

// ---- Numbers ----------------------------------------------------------------------------------

// A number read from a file, clamped to its field's range [low, high]. NaN gives `low`; infinities
// clamp to the nearer end. Works for any arithmetic source and integer or floating field type, so
// a 64-bit or double value never overflows the narrower field (no undefined conversion).
template <typename Field, typename Source>
[[nodiscard]] constexpr Field clampToField(Source value, Field low, Field high) {
    static_assert(std::is_arithmetic_v<Field> && std::is_arithmetic_v<Source>);
    if constexpr (std::is_floating_point_v<Source>) {
        if (value != value)
            return low;
        if (value <= static_cast<long double>(low))
            return low;
        if (value >= static_cast<long double>(high))
            return high;
        return static_cast<Field>(value);
    } else if constexpr (std::is_floating_point_v<Field>) {
        const long double v = static_cast<long double>(value);
        return v <= low ? low : v >= high ? high : static_cast<Field>(value);
    } else {
        if (std::cmp_less_equal(value, low))
            return low;
        if (std::cmp_greater_equal(value, high))
            return high;
        return static_cast<Field>(value);
    }
}

// Clamped to the whole range of `Field`: an int field fed 1e300 gets INT_MAX, NaN gets the lowest
// value.
template <typename Field, typename Source>
[[nodiscard]] constexpr Field clampToType(Source value) {
    return clampToField<Field>(value, std::numeric_limits<Field>::lowest(),
                               std::numeric_limits<Field>::max());
}

// The value as a float when it is finite and fits a float; nullopt for NaN, infinities and
// magnitudes beyond FLT_MAX (narrowing those is undefined).
[[nodiscard]] inline std::optional<float> finiteFloat(double value) {
    if (!std::isfinite(value) || std::fabs(value) > static_cast<double>(std::numeric_limits<float>::max()))
        return std::nullopt;
    return static_cast<float>(value);
}

// The value as a float when finite and in float range, else `fallback`.
[[nodiscard]] inline float finiteFloatOr(double value, float fallback) {
    return finiteFloat(value).value_or(fallback);
}

}  // namespace engine
