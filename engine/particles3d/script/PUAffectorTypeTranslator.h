// The common ground of the translators of affector types' own script properties (forces,
// colliders, motion and appearance affectors): the affector a property or child object
// belongs to, found through its parent's typed context, and one property's values checked
// and read in the forms the keywords take. Translators hold no state between calls.
#pragma once

#include <memory>
#include <string>

#include "engine/particles3d/PUAffector.h"
#include "engine/particles3d/script/PUScriptTranslator.h"

namespace engine {

class PUDynamicAttribute;

class PUAffectorTypeTranslator : public PUScriptTranslator {
  protected:
    // The affector built from the node's parent object when it is of class T. A parent of
    // another kind (an emitter, a technique) or an affector of another class gives null, so
    // a translator never writes through a pointer of the wrong type.
    template <typename T>
    static T* affectorOf(const PUAbstractNode* node) {
        if (!node || !node->parent)
            return nullptr;
        return dynamic_cast<T*>(node->parent->context.as<PUAffector>(PUContextKind::Affector));
    }

    // One property node and its values. Every reader checks the number of values first, so
    // none reads past the last one; a reader that fails leaves its out value alone.
    class Property {
      public:
        Property(PUScriptCompiler* compiler, const PUPropertyAbstractNode& prop)
            : compiler_(compiler), prop_(prop) {}
        bool is(const char* keyword, const char* alternative = nullptr) const {
            return prop_.name == keyword || (alternative && prop_.name == alternative);
        }
        bool real(float* out) const;
        bool boolean(bool* out) const;
        bool unsignedInt(unsigned int* out) const;
        bool word(std::string* out) const;
        bool vector3(Vec3* out) const;
        // A new fixed attribute holding the property's number; null when it does not read.
        std::unique_ptr<PUDynamicAttribute> fixedAttribute() const;
        const PUPropertyAbstractNode& node() const { return prop_; }

      private:
        PUScriptCompiler* compiler_;
        const PUPropertyAbstractNode& prop_;
    };

    // Runs apply when the value was read; the property is taken exactly then.
    template <typename Apply>
    static bool taken(bool read, Apply&& apply) {
        if (!read)
            return false;
        apply();
        return true;
    }

    static const PUPropertyAbstractNode* asProperty(const PUAbstractNode* node) {
        return node && node->type == ANT_PROPERTY ? static_cast<const PUPropertyAbstractNode*>(node)
                                                  : nullptr;
    }
    static const PUObjectAbstractNode* asObject(const PUAbstractNode* node) {
        return node && node->type == ANT_OBJECT ? static_cast<const PUObjectAbstractNode*>(node) : nullptr;
    }
    // Translates a dynamic-attribute child object and hands over the attribute it built; null
    // when it built none.
    static std::unique_ptr<PUDynamicAttribute> attributeOf(PUScriptCompiler* compiler, PUAbstractNode* node);
};

}  // namespace engine
