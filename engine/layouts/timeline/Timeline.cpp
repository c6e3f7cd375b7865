/*
 * Finds the key frame that covers a frame number, enters it when it becomes current, and applies
 * the progress towards the next one. Jumps, and steps taken after the list was edited, search the
 * whole list; other steps walk on from toIndex_. Both routes leave their result in
 * currentKeyFrame_, currentKeyFrameIndex_ and betweenDuration_, from which apply() works out a
 * percentage. Entering a frame can call out to listeners that edit the list, so the new state is
 * stored before the current frame is entered and the list is checked again afterwards.
 */
#include "engine/layouts/timeline/Timeline.h"

#include <new>

#include "engine/core/RefPtr.h"

namespace authoring::timeline {

// Returns an autoreleased timeline, so a caller that keeps it must retain it; null means memory
// ran out.
Timeline* Timeline::create() {
    auto* timeline = new (std::nothrow) Timeline();
    if (timeline != nullptr) {
        timeline->autorelease();
    }
    return timeline;
}

// Both keep the timeline alive while frames call out; a frame event may remove it from its action.
void Timeline::gotoFrame(int frameIndex) {
    if (frames_.empty()) {
        return;
    }
    const engine::RefPtr<Timeline> hold(this);
    binarySearchKeyFrame(static_cast<unsigned int>(frameIndex));
    if (!frames_.empty()) {
        apply(static_cast<unsigned int>(frameIndex));
    }
}

void Timeline::stepToFrame(int frameIndex) {
    if (frames_.empty()) {
        return;
    }
    const engine::RefPtr<Timeline> hold(this);
    if (cursorStale_) {
        binarySearchKeyFrame(static_cast<unsigned int>(frameIndex));
    } else {
        updateCurrentKeyFrame(static_cast<unsigned int>(frameIndex));
    }
    if (!frames_.empty()) {
        apply(static_cast<unsigned int>(frameIndex));
    }
}

void Timeline::addFrame(Frame* frame) {
    if (frame == nullptr) {
        return;
    }
    frames_.pushBack(frame);  // positions before the end still hold
    frame->setTimeline(this);
}

// An index equal to the list's size appends. Nothing is sorted here, so the caller must pick a
// position that keeps the frame indices ascending, which the search and the walk both rely on.
void Timeline::insertFrame(Frame* frame, int index) {
    if (frame == nullptr || index < 0 || index > frames_.size()) {
        return;
    }
    frames_.insert(index, frame);
    frame->setTimeline(this);
    cursorStale_ = true;
}

void Timeline::removeFrame(Frame* frame) {
    if (frame == nullptr || !frames_.contains(frame)) {
        return;
    }
    // Clear the back pointer first: erasing may release the last reference.
    frame->setTimeline(nullptr);
    // currentKeyFrame_ is not retained, so it has to be dropped before the erase could free the
    // frame. apply() then does nothing until a search picks a new current frame.
    if (frame == currentKeyFrame_) {
        currentKeyFrame_ = nullptr;
    }
    frames_.eraseObject(frame);
    cursorStale_ = true;
}

void Timeline::setNode(engine::Node* node) {
    node_ = node;
    for (Frame* frame : frames_) {
        frame->setNode(node);
    }
}

Timeline* Timeline::clone() {
    Timeline* timeline = Timeline::create();
    if (timeline == nullptr) {
        return nullptr;
    }
    timeline->actionTag_ = actionTag_;
    for (Frame* frame : frames_) {
        // A frame that cannot be cloned is left out of the copy; the others keep their order.
        if (Frame* copy = frame->clone()) {
            timeline->addFrame(copy);
        }
    }
    return timeline;
}

void Timeline::apply(unsigned int frameIndex) {
    if (currentKeyFrame_ == nullptr) {
        return;
    }
    // With a key frame at 10 and the next at 20, frame 13 gives 3 / 10 = 0.3. At the last key
    // frame the duration is 0, and the test keeps that from dividing by zero.
    const float percent = betweenDuration_ == 0 ? 0.0f
                                                : static_cast<float>(frameIndex - currentKeyFrameIndex_) /
                                                      static_cast<float>(betweenDuration_);
    currentKeyFrame_->apply(percent);
}

void Timeline::binarySearchKeyFrame(unsigned int frameIndex) {
    // Cleared before any frame is entered, so an edit made by the frame's event sets it again and
    // the next step searches afresh.
    cursorStale_ = false;
    Frame* from = nullptr;
    Frame* to = nullptr;
    bool needEnterFrame = false;
    const auto length = static_cast<unsigned int>(frames_.size());
    Frame* first = frames_.front();
    Frame* last = frames_.back();

    if (frameIndex < first->getFrameIndex()) {
        // The first key frame also stands for the stretch before it, so currentKeyFrame_ may
        // already be that frame. Jumping back from at or after its index must still enter it, and
        // only this flag brings that about.
        if (currentKeyFrameIndex_ >= first->getFrameIndex()) {
            needEnterFrame = true;
        }
        fromIndex_ = 0;
        toIndex_ = 0;
        from = to = first;
        currentKeyFrameIndex_ = 0;
        // The stretch before the first key frame counts from 0: with the first at 10, frame 4
        // applies 0.4.
        betweenDuration_ = first->getFrameIndex();
    } else if (frameIndex >= last->getFrameIndex()) {
        fromIndex_ = length - 1;
        // Past the end the next position is 0, so a later forward walk starts again at the first
        // key frame, as looping needs.
        toIndex_ = 0;
        from = to = last;
        currentKeyFrameIndex_ = last->getFrameIndex();
        betweenDuration_ = 0;
        needEnterFrame = last->isEnterWhenPassed();
    } else {
        // first <= frameIndex < last, so some i has frames[i] <= frameIndex < frames[i + 1].
        int target = -1;
        int low = 0;
        int high = static_cast<int>(length) - 1;
        while (low <= high) {
            const int mid = (low + high) / 2;
            // The order of the two tests matters: when mid is the last position the first test
            // fails, since frameIndex is below the last index, and at(mid + 1) is never reached.
            if (frameIndex >= frames_.at(mid)->getFrameIndex() &&
                frameIndex < frames_.at(mid + 1)->getFrameIndex()) {
                target = mid;
                break;
            }
            if (frames_.at(mid)->getFrameIndex() > frameIndex) {
                high = mid - 1;
            } else {
                low = mid + 1;
            }
        }
        if (target < 0) {
            return;  // frames out of order: nothing sensible to enter
        }
        fromIndex_ = static_cast<unsigned int>(target);
        toIndex_ = fromIndex_ + 1;
        from = frames_.at(target);
        to = frames_.at(target + 1);
        // Coming from the stretch before the first key frame, currentKeyFrame_ is already this
        // frame, so the pointer comparison below would not enter it.
        if (target == 0 && currentKeyFrameIndex_ < from->getFrameIndex()) {
            needEnterFrame = true;
        }
        currentKeyFrameIndex_ = from->getFrameIndex();
        betweenDuration_ = to->getFrameIndex() - from->getFrameIndex();
    }

    if (needEnterFrame || currentKeyFrame_ != from) {
        currentKeyFrame_ = from;
        const engine::RefPtr<Frame> holdFrom(from), holdTo(to);  // the frame's event may remove them
        from->onEnter(to, static_cast<int>(frameIndex));
    }
}

void Timeline::updateCurrentKeyFrame(unsigned int frameIndex) {
    if (frameIndex >= currentKeyFrameIndex_ && frameIndex < currentKeyFrameIndex_ + betweenDuration_) {
        return;
    }
    Frame* from = nullptr;
    Frame* to = nullptr;
    const auto length = static_cast<unsigned int>(frames_.size());
    Frame* first = frames_.front();
    Frame* last = frames_.back();

    if (frameIndex < first->getFrameIndex()) {
        currentKeyFrameIndex_ = 0;
        betweenDuration_ = first->getFrameIndex();
        currentKeyFrame_ = first;
        const engine::RefPtr<Frame> hold(first);
        first->onEnter(first, static_cast<int>(frameIndex));
        return;
    }
    unsigned int target = frameIndex;
    if (frameIndex >= last->getFrameIndex()) {
        target = last->getFrameIndex();
        // The last key frame is already current, so playing on beyond it does not enter it again.
        if (currentKeyFrameIndex_ >= target) {
            return;
        }
    }
    // Walk forward from the key frame after the current one, entering those passed over that
    // ask for it. Each pass moves one key frame on, so the walk ends within `length` passes.
    for (unsigned int passes = 0; passes <= length; ++passes) {
        // With key frames at 0, 10 and 20 and the first current, a step to 25 has target 20. The
        // walk passes 10, entering it only if it asks for that, then stops at 20.
        fromIndex_ = toIndex_;
        from = frames_.at(fromIndex_);
        currentKeyFrameIndex_ = from->getFrameIndex();
        toIndex_ = fromIndex_ + 1 < length ? fromIndex_ + 1 : 0;
        to = frames_.at(toIndex_);
        if (target == from->getFrameIndex() ||
            (target > from->getFrameIndex() && target < to->getFrameIndex())) {
            break;
        }
        if (from->isEnterWhenPassed()) {
            {
                // The frame's event may remove these frames, or change the frame list.
                const engine::RefPtr<Frame> holdFrom(from), holdTo(to);
                from->onEnter(to, static_cast<int>(from->getFrameIndex()));
            }
            if (cursorStale_) {
                return;  // the positions no longer hold: the next step searches afresh
            }
        }
    }
    // The last key frame has nothing to tween to; pairing it with itself gives a duration of 0 and
    // not a negative distance back to the first.
    if (fromIndex_ == length - 1) {
        to = from;
    }
    betweenDuration_ = to->getFrameIndex() - from->getFrameIndex();
    currentKeyFrame_ = from;
    const engine::RefPtr<Frame> holdFrom(from), holdTo(to);
    from->onEnter(to, static_cast<int>(target));
}

}  // namespace authoring::timeline
