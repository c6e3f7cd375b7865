// LabelProtocol: the text interface shared by the label nodes (Label, LabelAtlas), so that widgets
// can set and read a text without knowing which kind draws it.
#pragma once

#include <string>

namespace engine {

class LabelProtocol {
  public:
    virtual ~LabelProtocol() = default;
    virtual void setString(const std::string& text) = 0;
    virtual const std::string& getString() const = 0;
};

}  // namespace engine
