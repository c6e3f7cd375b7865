// GEUITextInput: one set of accessors for the engine's text inputs, single-line or multi-line, so
// that code driving a text input reads and sets its text, placeholder, text colour, font, secure
// entry and delegate without knowing which kind it holds. Each accessor forwards to the input's
// own property of the same meaning. The delegate is the engine's text-field delegate (declared in
// engine/scene), not owned by the input. Main thread only.
#pragma once

#include <string>

#include "engine/core/Color.h"

namespace engine {

class TextFieldDelegate;

// A font as a text input knows it: a TrueType file or a system font name, and a size in points.
struct GEUIFont {
    std::string name;
    float size = 0;
    bool operator==(const GEUIFont&) const = default;
};

class GEUITextInput {
  public:
    virtual ~GEUITextInput() = default;

    virtual std::string geui_text() const = 0;
    virtual void geui_setText(const std::string& text) = 0;
    virtual std::string geui_placeholder() const = 0;
    virtual void geui_setPlaceholder(const std::string& placeholder) = 0;
    virtual Color4B geui_textColor() const = 0;
    virtual void geui_setTextColor(const Color4B& color) = 0;
    virtual GEUIFont geui_font() const = 0;
    virtual void geui_setFont(const GEUIFont& font) = 0;
    virtual bool geui_secureTextEntry() const = 0;
    virtual void geui_setSecureTextEntry(bool secure) = 0;
    // Set only: there is no reading counterpart.
    virtual void geui_setDelegate(TextFieldDelegate* delegate) = 0;
};

}  // namespace engine
