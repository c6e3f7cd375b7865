/*
 * Gives engine code text as a reference-counted object. Both createWithFormat and clone go through
 * create, which allocates without throwing and autoreleases the result, so a failed allocation of
 * the object comes back as null.
 */
#include "engine/core/String.h"

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <new>

#include "engine/core/StringUtils.h"

namespace engine {

String::String(std::string text) : text_(std::move(text)) {}

String::~String() = default;

String* String::create(const std::string& text) {
    auto* object = new (std::nothrow) String(text);
    if (object)
        object->autorelease();
    return object;
}

String* String::createWithFormat(const char* format, ...) {
    auto* object = create(std::string());
    if (!object || !format)
        return object;
    constexpr size_t kBufferSize = kFormatStringMaxLength + 1;
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kBufferSize]);
    if (!buffer)
        return object;
    va_list args;
    va_start(args, format);
    int length = std::vsnprintf(buffer.get(), kBufferSize, format, args);
    va_end(args);
    // When the text is cut, length is the size it would have had, not what the buffer holds, so
    // the copy runs up to the terminator. A negative length leaves the object empty.
    if (length >= 0)
        object->text_.assign(buffer.get());
    return object;
}

bool String::isEqual(const Ref* object) const {
    const auto* other = dynamic_cast<const String*>(object);
    return other && other->text_ == text_;
}

void String::acceptVisitor(StringVisitor& visitor) const {
    visitor.visit(this);
}

String* String::clone() const {
    return create(text_);
}

}  // namespace engine
