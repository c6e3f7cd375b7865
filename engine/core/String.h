// String: a reference-counted, clonable holder of one UTF-8 text, for engine code that needs
// a string as an engine object (for example an error text formatted into an autoreleased
// object). Create functions return autoreleased objects.
#pragma once

#include <functional>
#include <string>

#include "engine/core/Ref.h"

namespace engine {

class String;

// Receives visited string objects (acceptVisitor).
class StringVisitor {
  public:
    virtual ~StringVisitor() = default;
    virtual void visit(const String* value) = 0;
};

class String : public Ref, public Clonable {
  public:
    explicit String(std::string text = {});
    ~String() override;

    static String* create(const std::string& text);
    // Formats with printf rules; the result is cut to 102399 bytes.
    static String* createWithFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

    const char* getCString() const { return text_.c_str(); }
    const std::string& getString() const { return text_; }
    void setString(std::string text) { text_ = std::move(text); }
    std::size_t length() const { return text_.size(); }

    // True for another String with the same bytes.
    virtual bool isEqual(const Ref* object) const;
    virtual void acceptVisitor(StringVisitor& visitor) const;
    String* clone() const override;

  private:
    std::string text_;
};

}  // namespace engine
