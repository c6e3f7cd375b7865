/*
 * Keeps a finger's start, previous and current points unconverted and applies the shared converter
 * at each read, so installing another converter also changes what existing touches report.
 */
#include "engine/core/Touch.h"

namespace engine {

namespace {
Touch::PointConverter pointConverter = nullptr;

Vec2 toGL(const Vec2& point) {
    return pointConverter ? pointConverter(point) : point;
}
}  // namespace

void Touch::setPointConverter(PointConverter converter) {
    pointConverter = converter;
}

Vec2 Touch::getLocation() const {
    return toGL(point_);
}

Vec2 Touch::getPreviousLocation() const {
    return toGL(prevPoint_);
}

Vec2 Touch::getStartLocation() const {
    return toGL(startPoint_);
}

void Touch::setTouchInfo(int id, float x, float y, float force, float maxForce) {
    id_ = id;
    // Must run before point_ is overwritten. Updates to (10, 20) and then (15, 20) leave previous
    // and start at (10, 20).
    prevPoint_ = point_;
    point_ = Vec2(x, y);
    curForce_ = force;
    maxForce_ = maxForce;
    if (!startPointCaptured_) {
        startPoint_ = point_;
        startPointCaptured_ = true;
        prevPoint_ = point_;
    }
}

}  // namespace engine
