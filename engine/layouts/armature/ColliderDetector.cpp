/*
 * Keeps one body per contour and writes the contour's transformed vertices into it. addContourData
 * fills the list, and updateTransform then recomputes the bodies, but only while the detector is
 * active. The source contour is never changed, so each pass starts from the original vertices and
 * errors don't build up.
 */
#include "engine/layouts/armature/ColliderDetector.h"

#include <new>

#include "engine/core/AffineTransform.h"

namespace authoring {

ColliderBody::ColliderBody(ContourData* contour) : contourData_(contour) {
    if (contourData_) {
        contourData_->retain();
        // Sized once, because updateTransform overwrites slots and never adds any; vertices added
        // to the contour later get no result.
        calculatedVertexList_.assign(contourData_->vertexList.size(), engine::Vec2(0.0f, 0.0f));
    }
}

ColliderBody::~ColliderBody() {
    if (contourData_)
        contourData_->release();
}

ColliderDetector* ColliderDetector::create(Bone* bone) {
    auto* detector = new (std::nothrow) ColliderDetector();
    if (detector && detector->init(bone)) {
        detector->autorelease();
        return detector;
    }
    delete detector;
    return nullptr;
}

bool ColliderDetector::init() {
    colliderBodyList_.clear();
    return true;
}

bool ColliderDetector::init(Bone* bone) {
    init();
    setBone(bone);
    return true;
}

void ColliderDetector::addContourData(ContourData* contour) {
    if (!contour)
        return;
    auto* body = new (std::nothrow) ColliderBody(contour);
    if (!body)
        return;
    colliderBodyList_.pushBack(body);
    body->release();  // the list holds the only reference
}

void ColliderDetector::addContourDataList(const engine::Vector<ContourData*>& contours) {
    for (ContourData* contour : contours)
        addContourData(contour);
}

void ColliderDetector::updateTransform(const engine::Mat4& transform) {
    // While inactive, bodies keep the results of the last active pass. Switching on doesn't
    // refresh them; the next call here does.
    if (!active_)
        return;
    for (ColliderBody* body : colliderBodyList_) {
        const auto& vertices = body->getContourData()->vertexList;
        auto& calculated = body->getCalculatedVertexList();
        for (size_t i = 0; i < vertices.size() && i < calculated.size(); ++i)
            calculated[i] = engine::pointApplyTransform(vertices[i], transform);
    }
}

}  // namespace authoring
