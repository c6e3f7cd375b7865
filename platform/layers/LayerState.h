#pragma once
// The animatable properties of a layer as one value (model or presentation), and the key paths
// that name them. Units are points and radians; colours are optional (none draws nothing).

#include <optional>
#include <string_view>
#include <variant>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/layers/Transform3D.h"

namespace platform {

// A value carried by an animation: a number, a point, a size, a rectangle, a transform or a
// colour; monostate is "unset" (or "no colour").
using AnimationValue = std::variant<std::monostate, double, Point, Size, Rect, Transform3D, Color>;

struct LayerState {
    Rect bounds;
    Point position;
    Point anchorPoint{0.5, 0.5};
    double zPosition = 0;
    Transform3D transform;
    Transform3D sublayerTransform;
    double opacity = 1;
    std::optional<Color> backgroundColor;
    std::optional<Color> borderColor = Color::black();
    double borderWidth = 0;
    double cornerRadius = 0;
};

// Key paths: "bounds", "bounds.origin", "bounds.size", "position", "position.x", "position.y",
// "anchorPoint", "zPosition", "transform", "transform.scale", "transform.rotation" (also
// "transform.rotation.z"), "sublayerTransform", "opacity", "backgroundColor", "borderColor",
// "borderWidth", "cornerRadius". An unknown key path or a value of the wrong kind answers false
// and changes nothing.
bool readKeyPath(const LayerState& state, std::string_view keyPath, AnimationValue& out);
bool writeKeyPath(LayerState& state, std::string_view keyPath, const AnimationValue& value);
// The property an implicit animation of that key path animates ("transform.scale" animates
// "transform", "position.x" animates "position"); empty for an unknown key path.
std::string_view actionKeyForKeyPath(std::string_view keyPath);

// Blend from a to b at t (0..1). Values of different kinds jump to b at t = 1; an unset colour
// blends as a clear one.
AnimationValue interpolateValues(const AnimationValue& a, const AnimationValue& b, double t);

}  // namespace platform
