/*
 * Maps key-path strings onto the fields of a LayerState and blends the values that animations
 * carry. Reading packs a field into an AnimationValue, and writing unpacks one only if it holds
 * exactly the kind the field needs. The read and write chains are separate lists of the same
 * names, so a new property has to be added to both. The action-key lookup relies on the read chain
 * to decide whether a name exists. Nothing here keeps state between calls.
 */
#include "platform/layers/LayerState.h"

namespace platform {

namespace {

// Null when the variant holds another kind; nothing is converted. The pointer leads into v, so it
// is good only while v lives and keeps its kind.
template <class T>
const T* as(const AnimationValue& v) {
    return std::get_if<T>(&v);
}

// Unlike writeAs, this takes monostate as a real value that clears the colour, so what readKeyPath
// gives for an unset colour can be written back. Any other kind leaves the slot as it was.
bool writeColor(std::optional<Color>& slot, const AnimationValue& value) {
    if (const Color* c = as<Color>(value)) {
        slot = *c;
        return true;
    }
    if (std::holds_alternative<std::monostate>(value)) {
        slot.reset();
        return true;
    }
    return false;
}

template <class T>
bool writeAs(T& slot, const AnimationValue& value) {
    if (const T* v = as<T>(value)) {
        slot = *v;
        return true;
    }
    return false;
}

Color colorOrClear(const AnimationValue& v) {
    if (const Color* c = as<Color>(v)) {
        return *c;
    }
    return Color::clear();
}

}  // namespace

bool readKeyPath(const LayerState& s, std::string_view key, AnimationValue& out) {
    if (key == "bounds") {
        out = s.bounds;
    } else if (key == "bounds.origin") {
        out = s.bounds.origin;
    } else if (key == "bounds.size") {
        out = s.bounds.size;
    } else if (key == "position") {
        out = s.position;
    } else if (key == "position.x") {
        out = s.position.x;
    } else if (key == "position.y") {
        out = s.position.y;
    } else if (key == "anchorPoint") {
        out = s.anchorPoint;
    } else if (key == "zPosition") {
        out = s.zPosition;
    } else if (key == "transform") {
        out = s.transform;
    } else if (key == "transform.scale") {
        // Scale and rotation have no field of their own: they are worked out from the transform at
        // each read.
        out = s.transform.scaleValue();
    } else if (key == "transform.rotation" || key == "transform.rotation.z") {
        out = s.transform.rotationValue();
    } else if (key == "sublayerTransform") {
        out = s.sublayerTransform;
    } else if (key == "opacity") {
        out = s.opacity;
    } else if (key == "backgroundColor") {
        // An unset colour reads as monostate and still counts as success, so a true result does
        // not promise a Color in out.
        out = s.backgroundColor ? AnimationValue(*s.backgroundColor) : AnimationValue();
    } else if (key == "borderColor") {
        out = s.borderColor ? AnimationValue(*s.borderColor) : AnimationValue();
    } else if (key == "borderWidth") {
        out = s.borderWidth;
    } else if (key == "cornerRadius") {
        out = s.cornerRadius;
    } else {
        return false;
    }
    return true;
}

bool writeKeyPath(LayerState& s, std::string_view key, const AnimationValue& value) {
    if (key == "bounds") {
        return writeAs(s.bounds, value);
    }
    if (key == "bounds.origin") {
        // Replaces one part and keeps the other: with bounds {0, 0, 100, 150}, writing Size{200,
        // 300} to "bounds.size" gives {0, 0, 200, 300}.
        return writeAs(s.bounds.origin, value);
    }
    if (key == "bounds.size") {
        return writeAs(s.bounds.size, value);
    }
    if (key == "position") {
        return writeAs(s.position, value);
    }
    if (key == "position.x") {
        return writeAs(s.position.x, value);
    }
    if (key == "position.y") {
        return writeAs(s.position.y, value);
    }
    if (key == "anchorPoint") {
        return writeAs(s.anchorPoint, value);
    }
    if (key == "zPosition") {
        return writeAs(s.zPosition, value);
    }
    if (key == "transform") {
        return writeAs(s.transform, value);
    }
    if (key == "transform.scale") {
        // There is no slot to hand to writeAs, so a new transform is built from the current one
        // and stored whole.
        if (const double* v = as<double>(value)) {
            s.transform = s.transform.withScale(*v);
            return true;
        }
        return false;
    }
    if (key == "transform.rotation" || key == "transform.rotation.z") {
        if (const double* v = as<double>(value)) {
            s.transform = s.transform.withRotation(*v);
            return true;
        }
        return false;
    }
    if (key == "sublayerTransform") {
        return writeAs(s.sublayerTransform, value);
    }
    if (key == "opacity") {
        return writeAs(s.opacity, value);
    }
    if (key == "backgroundColor") {
        return writeColor(s.backgroundColor, value);
    }
    if (key == "borderColor") {
        return writeColor(s.borderColor, value);
    }
    if (key == "borderWidth") {
        return writeAs(s.borderWidth, value);
    }
    if (key == "cornerRadius") {
        return writeAs(s.cornerRadius, value);
    }
    return false;
}

// Part paths answer with string literals, but other known keys come back as the caller's own view,
// which must not outlive the caller's string.
std::string_view actionKeyForKeyPath(std::string_view key) {
    if (key == "bounds.origin" || key == "bounds.size") {
        return "bounds";
    }
    if (key == "position.x" || key == "position.y") {
        return "position";
    }
    if (key == "transform.scale" || key == "transform.rotation" || key == "transform.rotation.z") {
        return "transform";
    }
    // A default state is read just to test the name; the value is thrown away. Unset colours pass
    // too, since readKeyPath answers true for them.
    LayerState probe;
    AnimationValue v;
    return readKeyPath(probe, key, v) ? key : std::string_view();
}

AnimationValue interpolateValues(const AnimationValue& a, const AnimationValue& b, double t) {
    if (a.index() != b.index()) {
        // One colour is enough to blend: from unset to a colour of alpha 1, t = 0.25 gives alpha
        // 0.25. The red, green and blue parts move from those of the clear colour as well.
        if (as<Color>(a) || as<Color>(b)) {
            Color ca = colorOrClear(a), cb = colorOrClear(b);
            return Color{lerp(ca.red, cb.red, t), lerp(ca.green, cb.green, t), lerp(ca.blue, cb.blue, t),
                         lerp(ca.alpha, cb.alpha, t)};
        }
        return t >= 1 ? b : a;
    }
    if (const double* x = as<double>(a)) {
        // The kinds are equal from here on, so std::get on b cannot throw.
        return lerp(*x, std::get<double>(b), t);
    }
    if (const Point* p = as<Point>(a)) {
        const Point& q = std::get<Point>(b);
        return Point{lerp(p->x, q.x, t), lerp(p->y, q.y, t)};
    }
    if (const Size* s = as<Size>(a)) {
        const Size& u = std::get<Size>(b);
        return Size{lerp(s->width, u.width, t), lerp(s->height, u.height, t)};
    }
    if (const Rect* r = as<Rect>(a)) {
        const Rect& u = std::get<Rect>(b);
        return Rect{lerp(r->x(), u.x(), t), lerp(r->y(), u.y(), t), lerp(r->width(), u.width(), t),
                    lerp(r->height(), u.height(), t)};
    }
    if (const Transform3D* m = as<Transform3D>(a)) {
        return Transform3D::interpolate(*m, std::get<Transform3D>(b), t);
    }
    if (const Color* c = as<Color>(a)) {
        const Color& d = std::get<Color>(b);
        return Color{lerp(c->red, d.red, t), lerp(c->green, d.green, t), lerp(c->blue, d.blue, t),
                     lerp(c->alpha, d.alpha, t)};
    }
    // Reached when both values are monostate, where a and b are the same.
    return b;
}

}  // namespace platform
