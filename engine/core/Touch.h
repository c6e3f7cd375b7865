// Touch: one tracked finger, made and updated by the GL view (slot id 0-14). Points are in the
// view's design coordinates, origin at the top left. getLocation converts to GL coordinates
// through a converter the director installs (identity until then). Main thread only.
#pragma once

#include "engine/core/Ref.h"
#include "engine/core/Vec2.h"

namespace engine {

class Touch : public Ref {
  public:
    // Maps a design point (top left origin) to GL coordinates; the director's convertToGL.
    using PointConverter = Vec2 (*)(const Vec2&);
    static void setPointConverter(PointConverter converter);

    Touch() = default;

    int getID() const { return id_; }
    Vec2 getLocation() const;
    Vec2 getPreviousLocation() const;
    Vec2 getStartLocation() const;
    Vec2 getLocationInView() const { return point_; }
    Vec2 getPreviousLocationInView() const { return prevPoint_; }
    Vec2 getStartLocationInView() const { return startPoint_; }
    float getCurrentForce() const { return curForce_; }
    float getMaxForce() const { return maxForce_; }

    // The previous point takes the old current point; the first call also sets the start point,
    // so start, previous and current are all the new point then.
    void setTouchInfo(int id, float x, float y, float force = 0.0f, float maxForce = 0.0f);

  private:
    int id_ = 0;
    bool startPointCaptured_ = false;
    Vec2 startPoint_;
    Vec2 point_;
    Vec2 prevPoint_;
    float curForce_ = 0.0f;
    float maxForce_ = 0.0f;
};

}  // namespace engine
