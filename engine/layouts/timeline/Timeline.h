// Timeline: the key frames of one property of one node, in ascending frame index, and which of
// them is current. Playing forward walks from the current key frame (entering the frames that
// want to be entered when passed); jumps find the key frame by binary search. Retains its frames;
// its node and action are plain pointers. Main thread only. Frames entered may call out (frame
// events): a listener may insert or remove frames, and the next step then finds its key frame
// by binary search instead of walking from positions that no longer hold.
#pragma once

#include "engine/core/Ref.h"
#include "engine/core/Vector.h"
#include "engine/layouts/timeline/Frame.h"

namespace authoring::timeline {

class Timeline : public engine::Ref {
  public:
    static Timeline* create();

    // Jump (binary search for the key frame).
    virtual void gotoFrame(int frameIndex);
    // Forward play (walk from the current key frame).
    virtual void stepToFrame(int frameIndex);

    virtual const engine::Vector<Frame*>& getFrames() const { return frames_; }
    virtual void addFrame(Frame* frame);
    virtual void insertFrame(Frame* frame, int index);
    virtual void removeFrame(Frame* frame);

    virtual void setActionTag(int tag) { actionTag_ = tag; }
    virtual int getActionTag() const { return actionTag_; }
    virtual void setNode(engine::Node* node);
    virtual engine::Node* getNode() const { return node_; }
    virtual void setActionTimeline(ActionTimeline* action) { actionTimeline_ = action; }
    virtual ActionTimeline* getActionTimeline() const { return actionTimeline_; }

    // Same tag and cloned frames; no node, action or current key frame.
    virtual Timeline* clone();

    Frame* getCurrentKeyFrame() const { return currentKeyFrame_; }

  protected:
    Timeline() = default;
    virtual void apply(unsigned int frameIndex);
    virtual void binarySearchKeyFrame(unsigned int frameIndex);
    virtual void updateCurrentKeyFrame(unsigned int frameIndex);

    engine::Vector<Frame*> frames_;
    Frame* currentKeyFrame_ = nullptr;  // not retained; one of frames_
    unsigned int currentKeyFrameIndex_ = 0;
    unsigned int fromIndex_ = 0;
    unsigned int toIndex_ = 0;
    unsigned int betweenDuration_ = 0;
    // Set when frames were inserted or removed: fromIndex_ and toIndex_ no longer hold.
    bool cursorStale_ = false;
    int actionTag_ = 0;
    ActionTimeline* actionTimeline_ = nullptr;  // not retained
    engine::Node* node_ = nullptr;              // not retained
};

}  // namespace authoring::timeline
