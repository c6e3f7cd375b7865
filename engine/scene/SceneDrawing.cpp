// The camera's and scene's calls into the renderer: target, viewport, background, drawing.
#include "engine/scene/Camera.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"

namespace engine {

void Camera::apply() {}

void Camera::clearBackground() {}

void Camera::restore() {}

void Scene::drawQueued(Renderer*) {}

void LayerColor::useColorProgram() {}

void LayerColor::draw(Renderer*, const Mat4& transform, uint32_t) {
    // The corners through the model-view transform, for the draw routine.
    for (int i = 0; i < 4; ++i) {
        Vec4 position(squareVertices_[i].x, squareVertices_[i].y, positionZ_, 1.0f);
        Vec4 out;
        modelViewTransform_.transformVector(position, &out);
        noMVPVertices_[i] = Vec3(out.x / out.w, out.y / out.w, out.z / out.w);
    }
    (void)transform;
}

void LayerColor::onDraw(const Mat4&, uint32_t) {}

}  // namespace engine
