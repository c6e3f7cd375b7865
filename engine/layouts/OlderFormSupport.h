// Small helpers shared by the readers of the older layout forms.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/layouts/BinaryLayoutDocument.h"
#include "engine/layouts/JsonDictionaryHelper.h"
#include "engine/layouts/WidgetReader.h"

namespace authoring::older {

inline JsonDictionaryHelper* json() {
    return JsonDictionaryHelper::getInstance();
}
inline bool keyIs(const char* key, const char* name) {
    return std::strcmp(key, name) == 0;
}
// Colour components and opacities keep their low 8 bits.
inline uint8_t byteOf(int value) {
    return static_cast<uint8_t>(value & 0xFF);
}

// Numbers from JSON cut to an integer, held inside the int range (NaN gives 0).
inline int truncatedInt(float value) {
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= 2147483647.0f) {
        return 2147483647;
    }
    if (value <= -2147483648.0f) {
        return -2147483647 - 1;
    }
    return static_cast<int>(value);
}

// Calls each(child, key, value) for the entries of an older binary record in order, stopping at
// the first entry that cannot be read.
template <typename Each>
void forEachBinaryEntry(BinaryLayoutDocument* document, const BinaryLayoutNode* record, Each each) {
    for (int i = 0; i < record->getChildNum(); ++i) {
        const BinaryLayoutNode* child = record->child(document, i);
        if (child == nullptr) {
            break;
        }
        each(child, child->getName(document), child->getValue(document));
    }
}

// Walks one widget's older binary record: the common keys go to the widget reader, the rest to
// `own` (child, key, value).
template <typename Own>
void walkBinary(WidgetReader* reader, engine::ui::Widget* widget, BinaryLayoutDocument* document,
                const BinaryLayoutNode* record, Own own) {
    forEachBinaryEntry(document, record,
                       [&](const BinaryLayoutNode* child, const char* key, const char* value) {
                           if (!reader->readBasicBinaryKey(widget, document, child, key, value)) {
                               own(child, key, value);
                           }
                       });
}

}  // namespace authoring::older
