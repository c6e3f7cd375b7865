/*
 * Keeps one shared object holding the engine's build keys and the limits and features of the GL
 * driver. The build keys are filled in when the object is first asked for, while the GL part stays
 * at zero and false until gatherGPUInfo runs with a context current. That step stores the
 * extension string first, since the later feature checks search it, and writes each result both to
 * a typed member and to a "gl." key. resetGPUInfo undoes the step by clearing those members and
 * erasing the keys by their prefix.
 */
#include "engine/platform/Configuration.h"

#include <cstdlib>
#include <new>

#include "engine/core/Event.h"
#include "engine/platform/GLFunctions.h"

namespace engine {

namespace {

Configuration* sharedConfiguration = nullptr;

// GL_MAX_SAMPLES of ES 3 and of the ES 2 multisample extensions (the same enum value).
constexpr GLenum kMaxSamples = 0x8D57;

// GL returns null for a string it can't give, for instance after an error, and a std::string must
// not be built from null. Callers therefore see an empty string, which makes every later extension
// check false.
std::string glString(GLenum name) {
    const GLubyte* text = gl::getString(name);
    return text ? reinterpret_cast<const char*>(text) : "";
}

}  // namespace

// Created on first use and filled by init before the caller sees it. If the allocation of the
// object fails the result is null, and the next call tries again.
Configuration* Configuration::getInstance() {
    if (!sharedConfiguration) {
        sharedConfiguration = new (std::nothrow) Configuration();
        if (sharedConfiguration)
            sharedConfiguration->init();
    }
    return sharedConfiguration;
}

// Gives up the reference taken at creation and clears the pointer, so a later getInstance starts
// afresh with the build keys only and GPU data has to be gathered again.
void Configuration::destroyInstance() {
    if (sharedConfiguration) {
        sharedConfiguration->release();
        sharedConfiguration = nullptr;
    }
}

Configuration::Configuration() : loadedEvent_(new EventCustom("config_file_loaded")) {}

Configuration::~Configuration() {
    loadedEvent_->release();
}

bool Configuration::init() {
    valueDict_["engine.version"] = Value("engine-3.12");
    valueDict_["engine.compiled_with_profiler"] = Value(false);
    valueDict_["engine.compiled_with_gl_state_cache"] = Value(true);
    valueDict_["engine.build_type"] = Value("RELEASE");
    return true;
}

// A plain substring search, not a match of whole names, so a part of a name is enough and a name
// that is the start of a longer one matches too. Before gatherGPUInfo the string is empty and the
// answer is false.
bool Configuration::checkForGLExtension(const std::string& searchName) const {
    return !glExtensions_.empty() && glExtensions_.find(searchName) != std::string::npos;
}

void Configuration::gatherGPUInfo() {
    valueDict_["gl.vendor"] = Value(glString(GL_VENDOR));
    valueDict_["gl.renderer"] = Value(glString(GL_RENDERER));
    std::string version = glString(GL_VERSION);
    valueDict_["gl.version"] = Value(version);

    // Has to be stored before the checks below, which all search this member.
    glExtensions_ = glString(GL_EXTENSIONS);

    gl::getIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize_);
    valueDict_["gl.max_texture_size"] = Value(maxTextureSize_);
    gl::getIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &maxTextureUnits_);
    valueDict_["gl.max_texture_units"] = Value(maxTextureUnits_);

    // "OpenGL ES 3.1 Mesa ..." or "OpenGL ES 2.0 ..."; the samples limit is not an ES 2.0 query.
    int major = 0;
    // "OpenGL ES 3.1 Mesa" leaves "3.1 Mesa" after the prefix, which atoi reads as 3. A version
    // string without the prefix keeps major at 0, so only the extensions can then allow the
    // samples query.
    const std::string prefix = "OpenGL ES ";
    if (version.compare(0, prefix.size(), prefix) == 0)
        major = std::atoi(version.c_str() + prefix.size());
    // Cleared first so that a second gathering on a context without multisampling does not keep
    // the earlier limit.
    maxSamplesAllowed_ = 0;
    if (major >= 3 || checkForGLExtension("GL_EXT_multisampled_render_to_texture") ||
        checkForGLExtension("GL_APPLE_framebuffer_multisample") ||
        checkForGLExtension("GL_ANGLE_framebuffer_multisample") ||
        checkForGLExtension("GL_NV_framebuffer_multisample")) {
        gl::getIntegerv(kMaxSamples, &maxSamplesAllowed_);
    }
    valueDict_["gl.max_samples_allowed"] = Value(maxSamplesAllowed_);

    // The flag and its key record what the driver lists; supportsETC() and supportsS3TC() in the
    // header return false whatever is stored here.
    supportsETC1_ = checkForGLExtension("GL_OES_compressed_ETC1_RGB8_texture");
    valueDict_["gl.supports_ETC1"] = Value(supportsETC1_);
    supportsS3TC_ = checkForGLExtension("GL_EXT_texture_compression_s3tc");
    valueDict_["gl.supports_S3TC"] = Value(supportsS3TC_);
    supportsATITC_ = checkForGLExtension("GL_AMD_compressed_ATC_texture");
    valueDict_["gl.supports_ATITC"] = Value(supportsATITC_);
    supportsPVRTC_ = checkForGLExtension("GL_IMG_texture_compression_pvrtc");
    valueDict_["gl.supports_PVRTC"] = Value(supportsPVRTC_);
    // Set without asking the driver, so it is true after any gathering and false before one or
    // after a reset.
    supportsNPOT_ = true;
    valueDict_["gl.supports_NPOT"] = Value(supportsNPOT_);
    // The shorter spelling also finds a listed name ending in "BGRA8888", because the search
    // accepts substrings.
    supportsBGRA8888_ = checkForGLExtension("GL_IMG_texture_format_BGRA888");
    valueDict_["gl.supports_BGRA8888"] = Value(supportsBGRA8888_);
    supportsDiscardFramebuffer_ = checkForGLExtension("GL_EXT_discard_framebuffer");
    valueDict_["gl.supports_discard_framebuffer"] = Value(supportsDiscardFramebuffer_);
    // Left without a vendor prefix so that the OES and ARB spellings both match.
    supportsShareableVAO_ = checkForGLExtension("vertex_array_object");
    valueDict_["gl.supports_vertex_array_object"] = Value(supportsShareableVAO_);
    supportsOESMapBuffer_ = checkForGLExtension("GL_OES_mapbuffer");
    valueDict_["gl.supports_OES_map_buffer"] = Value(supportsOESMapBuffer_);
    supportsOESDepth24_ = checkForGLExtension("GL_OES_depth24");
    valueDict_["gl.supports_OES_depth24"] = Value(supportsOESDepth24_);
    supportsOESPackedDepthStencil_ = checkForGLExtension("GL_OES_packed_depth_stencil");
    valueDict_["gl.supports_OES_packed_depth_stencil"] = Value(supportsOESPackedDepthStencil_);
}

// Light counts, animation quality and keys outside "gl." are left alone. A value stored through
// setValue under a "gl." key is erased with the rest.
void Configuration::resetGPUInfo() {
    maxTextureSize_ = maxTextureUnits_ = maxSamplesAllowed_ = 0;
    supportsPVRTC_ = supportsETC1_ = supportsS3TC_ = supportsATITC_ = supportsNPOT_ = false;
    supportsBGRA8888_ = supportsDiscardFramebuffer_ = supportsShareableVAO_ = false;
    supportsOESMapBuffer_ = supportsOESDepth24_ = supportsOESPackedDepthStencil_ = false;
    glExtensions_.clear();
    // erase returns the next entry, so the iterator moves on only when nothing was removed. Keys
    // shorter than three characters simply compare unequal.
    for (auto it = valueDict_.begin(); it != valueDict_.end();) {
        if (it->first.compare(0, 3, "gl.") == 0)
            it = valueDict_.erase(it);
        else
            ++it;
    }
}

// Returns a reference, either to the stored entry or to the caller's own default. A temporary
// passed as default is gone after the full expression, and a stored "gl." entry is gone after
// resetGPUInfo, so copy the value to keep it.
const Value& Configuration::getValue(const std::string& key, const Value& defaultValue) const {
    auto it = valueDict_.find(key);
    return it != valueDict_.end() ? it->second : defaultValue;
}

void Configuration::setValue(const std::string& key, const Value& value) {
    valueDict_[key] = value;
}

// Works on a copy because the map is moved into the Value that formats it; the dictionary itself
// stays intact.
std::string Configuration::getInfo() const {
    ValueMap copy = valueDict_;
    return Value(std::move(copy)).getDescription();
}

}  // namespace engine
