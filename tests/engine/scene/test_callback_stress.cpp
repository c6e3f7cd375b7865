// Seeded stress of the engine's callbacks: for every kind of call out covered here (touch
// listeners one by one and all at once, keyboard and acceleration listeners, widget touch and
// click events, custom-event listeners, action callbacks, timeline frame events and last-frame
// callbacks, armature frame and movement events, scheduler timers and per-frame updates,
// component updates, node and component enter and exit, scroll, list, slider, tab and text-field
// events, a text field's delegate (keyboard and visit time), a list's items in view (visit time),
// custom render commands (render time), texture loads, particle observers' event handlers, the
// music's completion callback, the downloader's progress and finish callbacks), a handler that
// removes or destroys its sender, the sender's parent or a sibling, adds children, runs a
// timeline, re-initialises an armature, removes a camera or ends the engine as the host's shutdown
// does (its engine application, then the surface: the overlay's shutdown) (touch, widget and music
// handlers also replace themselves). The engine runs on a surface over a host view as in the
// program, and frames run through the display link's own pass, so handlers end it from inside a
// frame. The rounds are seeded, so a failure replays; the sanitizers do the checking (any use
// after free, leak or undefined behaviour ends the run with a report), and every texture load
// must answer exactly once (at most once when the loader is stopped before its answer). Every other
// round of the enter-and-exit and field-delegate kinds is aimed: its callbacks take away the node
// that only its parent held (the parent adding or removing a child, the field a holding-nothing
// owner visits), so each seed tries the holds around those calls, not only the seeds that happen
// on them. VELMORA_STRESS_SEEDS=N runs N seeds instead of the default few.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "SpriteSheetFixture.h"
#include "engine/audio/AudioFilePlayer.h"
#include "engine/audio/AudioManager.h"
#include "engine/audio/SimpleAudioEngine.h"
#include "engine/audio/SoundEngine.h"
#include "engine/core/AutoreleasePool.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"
#include "engine/core/IMEDispatcher.h"
#include "engine/core/RefPtr.h"
#include "engine/core/Scheduler.h"
#include "engine/core/Touch.h"
#include "engine/host/EngineOverlay.h"
#include "engine/layouts/ComExtensionData.h"
#include "engine/layouts/armature/Armature.h"
#include "engine/layouts/armature/ArmatureAnimation.h"
#include "engine/layouts/armature/ArmatureDataManager.h"
#include "engine/layouts/timeline/ActionTimeline.h"
#include "engine/layouts/timeline/Frame.h"
#include "engine/layouts/timeline/Timeline.h"
#include "engine/particles3d/PUEventHandlers.h"
#include "engine/particles3d/PUObserver.h"
#include "engine/particles3d/PUParticleSystem3D.h"
#include "engine/particles3d/PUShapeEmitters.h"
#include "engine/platform/DownloaderAppleImpl.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/ActionManager.h"
#include "engine/scene/Application.h"
#include "engine/scene/Component.h"
#include "engine/scene/CompositeActions.h"
#include "engine/scene/GEDirectorCaller.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TextFieldTTF.h"
#include "engine/ui/Button.h"
#include "engine/ui/ListView.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TabControl.h"
#include "engine/ui/TextField.h"
#include "platform/ui/View.h"

namespace engine::testing {
namespace {

enum Kind : int {
    kTouch,
    kWidget,
    kCustomEvent,
    kAction,
    kTimeline,
    kArmature,
    kTimer,
    kUpdate,
    kComponent,
    kTextureLoad,
    kParticle,
    kNodeLife,       // node enter and exit callbacks, component enter and exit
    kScroll,         // scroll-view events, fired by moves and jumps
    kList,           // a list's items in view (visit time) and its scroll events
    kSlider,         // slider events
    kTab,            // tab-control selection
    kTextField,      // text-field events, from the keyboard through the widget's update
    kFieldDelegate,  // a text field's delegate, from the keyboard and the field's visit
    kAllAtOnce,      // all-at-once touch listeners
    kKeyboard,       // keyboard listeners
    kAcceleration,   // acceleration listeners
    kCustomDraw,     // a custom render command's function (render time)
    kAudio,          // not a node: its own world of sources
    kDownload,       // not a node: a downloader over a fake session
    kKindCount
};
constexpr std::array<const char*, kKindCount> kKindNames = {
    "touch",          "widget event",    "custom event",     "action callback",   "timeline event",
    "armature event", "scheduler timer", "per-frame update", "component",         "texture load",
    "particle event", "enter and exit",  "scroll event",     "list in view",      "slider event",
    "tab event",      "text field",      "field delegate",   "all-at-once touch", "keyboard",
    "acceleration",   "custom command",  "audio completion", "download callback"};
constexpr int kTimelineTag = 7;
constexpr const char* kStressEvent = "stress_event";

class Stress;

// A node whose every callback hands itself to the harness as the sender.
class StressNode : public Node {
  public:
    static StressNode* create(Stress* stress) {
        auto* node = new StressNode();
        node->init();
        node->stress_ = stress;
        node->autorelease();
        return node;
    }
    void tick(float);
    void update(float delta) override;

  private:
    Stress* stress_ = nullptr;
};

class StressComponent : public Component {
  public:
    explicit StressComponent(Stress* stress) : stress_(stress) { setName("stress"); }
    void update(float) override;

  private:
    Stress* stress_;
};

// Acts on its owner when the owner enters or leaves the tree.
class StressLifeComponent : public Component {
  public:
    explicit StressLifeComponent(Stress* stress) : stress_(stress) { setName("stress"); }
    void onEnter() override;
    void onExit() override;

  private:
    Stress* stress_;
};

// Queues a custom command whose function hands the node to the harness while the frame renders.
class StressDrawNode : public Node {
  public:
    static StressDrawNode* create(Stress* stress) {
        auto* node = new StressDrawNode();
        node->init();
        node->stress_ = stress;
        node->autorelease();
        return node;
    }
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

  private:
    Stress* stress_ = nullptr;
    CustomCommand command_;
};

// Sees every particle it is shown, so its handlers run each pass the technique has particles.
class StressObserver : public PUObserver {
  public:
    static StressObserver* create() {
        auto* observer = new StressObserver();
        observer->setObserverType("Stress");
        observer->autorelease();
        return observer;
    }
    bool observe(PUParticle3D*, float) override { return true; }
};

// Hands the field to the harness from every question it is asked; vetoes nothing.
class StressFieldDelegate : public TextFieldDelegate {
  public:
    explicit StressFieldDelegate(Stress* stress) : stress_(stress) {}
    bool refusesAttach(TextFieldTTF* sender) override { return act(sender); }
    bool refusesDetach(TextFieldTTF* sender) override { return act(sender); }
    bool refusesInsert(TextFieldTTF* sender, const char*, size_t) override { return act(sender); }
    bool refusesDelete(TextFieldTTF* sender, const char*, size_t) override { return act(sender); }
    bool drawsInstead(TextFieldTTF* sender, Renderer*, const Mat4&, uint32_t) override { return act(sender); }

  private:
    bool act(TextFieldTTF* sender);
    Stress* stress_;
};

// Hands its technique to the harness.
class StressHandler : public PUEventHandler {
  public:
    static StressHandler* create(Stress* stress) {
        auto* handler = new StressHandler();
        handler->stress_ = stress;
        handler->setEventHandlerType("Stress");
        handler->autorelease();
        return handler;
    }
    void handle(PUParticleSystem3D* technique, PUParticle3D*, float) override;

  private:
    Stress* stress_ = nullptr;
};

// What the fake URL session knows of its tasks; it outlives the session, which the downloader owns.
struct SessionWorld {
    struct Task {
        bool started = false;
        bool done = false;
        bool file = false;
    };
    std::map<int, Task> tasks;
    network::DownloaderAppleImpl* owner = nullptr;  // while the session lives
    bool completeOnCancel = false;
    std::vector<std::function<void(std::vector<uint8_t>)>> resumeHandlers;  // run after the downloader went
};

// A session that starts what it is asked to and, when told to, reports a cancelled task's
// completion from inside the cancel (as a real session may).
class StressSession : public network::URLSessionBackend {
  public:
    explicit StressSession(SessionWorld* world) : world_(world) {}
    ~StressSession() override { world_->owner = nullptr; }
    TaskId dataTask(const Request&) override { return add(false); }
    TaskId downloadTask(const Request&) override { return add(true); }
    TaskId downloadTaskWithResumeData(const std::vector<uint8_t>&) override { return add(true); }
    void resume(TaskId id) override { world_->tasks[id].started = true; }
    void cancel(TaskId id) override { cancelled(id); }
    void cancelByProducingResumeData(TaskId id, std::function<void(std::vector<uint8_t>)> handler) override {
        world_->resumeHandlers.push_back(std::move(handler));
        cancelled(id);
    }
    int64_t countOfBytesExpectedToReceive(TaskId) const override { return 16; }
    int statusCode(TaskId id) const override { return id % 5 == 0 ? 404 : 200; }
    void invalidateAndCancel() override {}

  private:
    TaskId add(bool file) {
        const TaskId id = static_cast<TaskId>(world_->tasks.size()) + 1;
        world_->tasks[id].file = file;
        return id;
    }
    void cancelled(TaskId id) {
        SessionWorld::Task& task = world_->tasks[id];
        if (!world_->completeOnCancel || task.done || world_->owner == nullptr)
            return;
        task.done = true;
        world_->owner->didCompleteWithError(id,
                                            network::DownloaderAppleImpl::SessionError{-999, "cancelled"});
    }
    SessionWorld* world_;
};

// The program's engine application, which the host ends before the surface.
class StressApplication : public Application {
  public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

// The world the handlers act on: a scene of groups (parents) of senders, refilled every round.
class Stress {
  public:
    Stress(uint32_t seed, const std::string& imageFile, const std::string& folder)
        : random_(seed), imageFile_(imageFile), fieldDelegate_(this), folder_(folder) {
        writeWave(effectFile_ = folder + "/click.wav", 400);
        writeWave(musicFile_ = folder + "/music.wav", 4000);
        writeWave(otherMusicFile_ = folder + "/other.wav", 2000);
    }
    ~Stress() {
        endEngine();
        downloader_.reset();
        sources_.clear();
        audio::SimpleAudioEngine::end();
        audio::CDAudioManager::resetForTesting();
    }

    // What the host does at launch: its engine application, then the engine's surface over the
    // host's view, its frames stepped by the display link.
    void startEngine() {
        application_ = std::make_unique<StressApplication>();
        GEDirectorCaller::sharedDirectorCaller()->setStepMode(true);
        std::string error;
        EXPECT_NE(EngineOverlay::start(hostView_, {1.0f, test::GLTest::sharedContext()}, &error), nullptr)
            << error;
        Director::getInstance()->setProjection(Director::Projection::_2D);
    }

    // What the host's shutdown does: its engine application ends, then the surface with the
    // display link and the engine.
    void endEngine() {
        application_.reset();
        EngineOverlay::shutdown();
    }

    void setUp() {
        ended_ = false;
        startEngine();
        Director* director = Director::getInstance();
        director->setClock([this] { return now_; });
        registerArmature();
        scene_ = Scene::create();
        director->runWithScene(scene_);
        director->setNextScene();
    }

    // A handler ended the director: a new one with a new scene.
    bool ended() const { return ended_; }
    // Rounds aimed at the holds of a parent's child enter and exit and of a field's visit: their
    // callbacks always take the parent or the field away (see act).
    void setAimed(bool aimed) { aimed_ = aimed; }
    void restart() {
        ++restarts_;
        setUp();
    }
    int restarts() const { return restarts_; }

    // What a handler does to the world once it is called by sender.
    void act(Node* sender, Kind kind) {
        ++calls_[kind];
        if (sender == nullptr || sender->getParent() == nullptr)
            return;
        RefPtr<Node> parent = sender->getParent();
        if (aimed_ && (kind == kNodeLife || kind == kFieldDelegate)) {
            // Aimed: an enter or exit callback takes away the parent whose add or removal of a
            // child runs it, a field's question the field it is visited for; each was held by its
            // parent alone, so only the call's own hold keeps it through the rest of the call.
            Node* victim = kind == kNodeLife && parent != scene_ ? parent.get() : sender;
            parent = nullptr;
            victim->removeFromParentAndCleanup(pick(2) == 0);
            return;
        }
        Node* victim = sender;
        switch (pick(3)) {
            case 0:
                break;
            case 1:
                victim = parent == scene_ ? sender : parent.get();
                break;
            default: {
                // A protected child (a scroll view's inner container) has a parent whose children
                // may be none: a scroll view answers its container's.
                const auto& siblings = parent->getChildren();
                if (!siblings.empty())
                    victim =
                        siblings.at(static_cast<ptrdiff_t>(pick(static_cast<uint32_t>(siblings.size()))));
                if (victim == scene_->getDefaultCamera())
                    victim = sender;  // the scene keeps its default camera
                break;
            }
        }
        switch (pick(9)) {
            case 0:
                victim->removeFromParentAndCleanup(true);
                break;
            case 1:
                // Kept by nobody once out of the tree: freed at once unless something holds it.
                victim->removeFromParentAndCleanup(false);
                break;
            case 2:
                victim->removeAllChildrenWithCleanup(true);
                break;
            case 3:
                victim->stopAllActions();
                victim->getScheduler()->unscheduleAllForTarget(victim);
                break;
            case 4:
                if (victim != scene_)
                    victim->removeComponent("stress");
                break;
            case 5:
                // New children from inside a callback (their own enter callbacks run at once): a
                // budget per round keeps chains of them finite.
                if (addsLeft_ > 0) {
                    --addsLeft_;
                    victim->addChild(makeSender());
                }
                break;
            case 6:
                if (auto* armature = dynamic_cast<authoring::Armature*>(victim)) {
                    armature->init("stress");
                    armature->getAnimation()->play("run");
                } else {
                    runTimeline(victim);
                }
                break;
            case 7:
                removeCamera();
                break;
            default:
                // Rarely, and only from callbacks a host's shutdown may run in: the engine ends.
                if (endable(kind) && pick(24) == 0)
                    endDirector();
                else
                    removeCamera();
                break;
        }
    }

    static bool endable(Kind kind) {
        switch (kind) {
            case kTouch:
            case kAllAtOnce:
            case kKeyboard:
            case kUpdate:
            case kTimer:
            case kList:
            case kCustomDraw:
                return true;
            default:
                return false;
        }
    }

    // The host's own shutdown, from inside the handler.
    void endDirector() {
        if (Director::getInstanceIfAny() == nullptr || ended_)
            return;
        ended_ = true;
        endEngine();
    }

    void removeCamera() {
        std::vector<Node*> cameras;
        for (Node* child : scene_->getChildren()) {
            if (dynamic_cast<Camera*>(child) != nullptr && child != scene_->getDefaultCamera())
                cameras.push_back(child);
        }
        if (!cameras.empty())
            cameras[pick(static_cast<uint32_t>(cameras.size()))]->removeFromParent();
    }

    // A particle observer's handler: the effect as a sender, or the technique it runs in.
    void actOnTechnique(PUParticleSystem3D* technique) {
        auto* effect = dynamic_cast<PUParticleSystem3D*>(technique->getParent());
        switch (pick(7)) {
            case 0:
                technique->removeAllObservers();  // the observer whose handler this is
                ++calls_[kParticle];
                break;
            case 1:
                technique->forceStopParticleSystem();  // its pools, while they are walked
                ++calls_[kParticle];
                break;
            case 2:
                technique->removeAllEmitters();
                ++calls_[kParticle];
                break;
            case 3:
                technique->removeFromParentAndCleanup(pick(2) == 0);
                ++calls_[kParticle];
                break;
            case 4:
                if (effect != nullptr)
                    effect->stopParticleSystem();
                ++calls_[kParticle];
                break;
            default:
                act(effect, kParticle);
                break;
        }
    }

    // ---- Audio: completion handlers that end the engine or destroy a source ----

    // The music ends twice a round; the sources of an effect are its siblings, kept here.
    void fireAudio() {
        using namespace audio;
        SimpleAudioEngine* facade = SimpleAudioEngine::sharedEngine();
        while (sources_.size() < 4) {
            std::unique_ptr<CDSoundSource> source = facade->soundSourceForFile(effectFile_);
            if (!source)
                break;
            source->play();
            sources_.push_back(std::move(source));
        }
        for (int i = 0; i < 2; ++i) {
            CDAudioManager* manager = SimpleAudioEngine::sharedEngine()->audioManager();
            listen(manager);
            manager->playBackgroundMusic(pick(2) == 0 ? musicFile_ : otherMusicFile_, false);
            AudioFilePlayer* player = manager->backgroundMusic()->audioSourcePlayer();
            if (player == nullptr)
                break;
            player->finishPlaying();
        }
        // Sources kept past their engine answer neutral values.
        for (auto& source : sources_) {
            source->setGain(0.5f);
            source->stop();
        }
    }

    // The listener reads what it captured after the handler ran: a listener replaced or freed from
    // inside its own call would read freed memory.
    void listen(audio::CDAudioManager* manager) {
        manager->setBackgroundMusicCompletionListener(this, [this, name = std::string(32, 'm')] {
            actOnAudio();
            EXPECT_EQ(name.size(), 32u);
        });
    }

    void actOnAudio() {
        using namespace audio;
        ++calls_[kAudio];
        CDAudioManager* manager = CDAudioManager::existingManager();
        // Ending the engine is the rarer choice: a new engine opens an OpenAL device, the costly
        // part of a round.
        switch (pick(48)) {
            case 0:
                SimpleAudioEngine::end();
                break;
            case 1:
                CDAudioManager::end();  // behind the facade's back
                break;
            case 2:
            case 3:
            case 4:
                if (!sources_.empty())
                    sources_.erase(sources_.begin() +
                                   static_cast<ptrdiff_t>(pick(static_cast<uint32_t>(sources_.size()))));
                break;
            case 5:
                sources_.clear();
                break;
            case 6:
            case 7:
            case 8:
                // Another file on the channel that is finishing: its player goes.
                if (manager != nullptr)
                    manager->playBackgroundMusic(pick(2) == 0 ? otherMusicFile_ : effectFile_, false);
                break;
            case 9:
            case 10:
            case 11:
                // A new listener in place of the one running.
                if (manager != nullptr)
                    listen(manager);
                break;
            case 12:
            case 13:
                if (manager != nullptr)
                    manager->stopBackgroundMusic();
                break;
            default:
                SimpleAudioEngine::sharedEngine()->playEffect(effectFile_, false);
                break;
        }
    }

    // A 16-bit mono wave file of the given length at 8 kHz (a quiet ramp).
    static void writeWave(const std::string& path, uint32_t frames) {
        std::ofstream out(path, std::ios::binary);
        auto u32 = [&out](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
        auto u16 = [&out](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
        out.write("RIFF", 4);
        u32(36 + frames * 2);
        out.write("WAVEfmt ", 8);
        u32(16);
        u16(1);
        u16(1);
        u32(8000);
        u32(16000);
        u16(2);
        u16(16);
        out.write("data", 4);
        u32(frames * 2);
        for (uint32_t i = 0; i < frames; ++i)
            u16(static_cast<uint16_t>(i % 64));
    }

    // ---- Downloader: finish and progress callbacks that destroy it or a sibling task ----

    void fireDownloads() {
        using namespace network;
        world_ = std::make_unique<SessionWorld>();
        world_->completeOnCancel = pick(2) == 0;
        keptTransfers_.clear();
        downloader_ = std::make_unique<DownloaderAppleImpl>(
            std::make_unique<StressSession>(world_.get()), DownloaderHints{2 + pick(2), 30, ".tmp"},
            folder_ + "/documents",
            [this](const DownloadTask&, int64_t, int64_t, int64_t,
                   const DownloaderAppleImpl::Transfer& transfer) { actOnDownload(&transfer); },
            [this](const DownloadTask&, int, int, const std::string&, std::vector<uint8_t>& data) {
                data.assign(3, 7);  // the callable may change what it is given
                actOnDownload(nullptr);
            });
        world_->owner = downloader_.get();
        for (int i = 0; i < 5; ++i)
            addTask(i);
        const std::string location = folder_ + "/body";
        std::ofstream(location) << "body";
        for (int step = 0; step < 60 && downloader_; ++step) {
            const std::optional<int> id = liveTask(true);
            if (!id)
                break;
            switch (pick(4)) {
                case 0:
                    downloader_->didReceiveData(*id, std::vector<uint8_t>(1 + pick(6), 1));
                    break;
                case 1:
                    downloader_->didWriteData(*id, 4, 8, 16);
                    break;
                case 2:
                    if (world_->tasks[*id].file)
                        downloader_->didFinishDownloadingToURL(*id, location);
                    if (downloader_)
                        complete(*id, std::nullopt);
                    break;
                default:
                    complete(*id, DownloaderAppleImpl::SessionError{-1, "lost"});
                    break;
            }
        }
        downloader_.reset();  // cancels what is left, maybe completing it from inside the cancel
        // Resume data arrives after the downloader went; saving it costs a synced write, so only
        // some of it is real.
        for (auto& handler : world_->resumeHandlers)
            handler(pick(8) == 0 ? std::vector<uint8_t>{1, 2, 3} : std::vector<uint8_t>());
        uint8_t buffer[8];
        for (auto& transfer : keptTransfers_)
            EXPECT_EQ(transfer(buffer, sizeof buffer), 0) << "a transfer kept past its task takes nothing";
        keptTransfers_.clear();
    }

    void actOnDownload(const network::DownloaderAppleImpl::Transfer* transfer) {
        ++calls_[kDownload];
        if (!downloader_)
            return;
        switch (pick(6)) {
            case 0:
                downloader_.reset();  // from inside its own callable
                break;
            case 1:
                downloader_->doDestroy();
                break;
            case 2:
                // A sibling task completes while this one is reported.
                if (const std::optional<int> id = liveTask(false))
                    complete(*id, network::DownloaderAppleImpl::SessionError{-2, "sibling"});
                break;
            case 3:
                addTask(static_cast<int>(pick(100)));
                break;
            case 4:
                if (transfer != nullptr && *transfer)
                    keptTransfers_.push_back(*transfer);
                break;
            default:
                if (transfer != nullptr && *transfer) {
                    uint8_t buffer[4];
                    (*transfer)(buffer, sizeof buffer);
                }
                break;
        }
    }

    void addTask(int index) {
        auto task = std::make_shared<network::DownloadTask>();
        task->identifier = "t" + std::to_string(index);
        task->requestURL = "https://example.invalid/" + task->identifier;
        if (pick(2) == 0) {
            task->storagePath = "files/" + task->identifier;
            downloader_->createFileTask(task);
        } else {
            downloader_->createDataTask(task);
        }
    }

    // A task of the session not yet completed (started ones only, when asked).
    std::optional<int> liveTask(bool started) {
        std::vector<int> live;
        for (const auto& [id, task] : world_->tasks)
            if (!task.done && (task.started || !started))
                live.push_back(id);
        if (live.empty())
            return std::nullopt;
        return live[pick(static_cast<uint32_t>(live.size()))];
    }

    void complete(int id, const std::optional<network::DownloaderAppleImpl::SessionError>& error) {
        world_->tasks[id].done = true;
        downloader_->didCompleteWithError(id, error);
    }

    // New groups and senders, so every kind has senders each round.
    // Enter callbacks run while senders are added, so the groups are walked over a retained
    // snapshot; up to two cameras besides the default one, some senders seen by both.
    void refill() {
        addsLeft_ = 8;
        // The scene's other children (its cameras) are not groups.
        std::vector<RefPtr<Node>> groups;
        int cameras = 0;
        for (Node* child : scene_->getChildren()) {
            if (dynamic_cast<StressNode*>(child) != nullptr)
                groups.emplace_back(child);
            else if (dynamic_cast<Camera*>(child) != nullptr)
                ++cameras;
        }
        for (; cameras < 3; ++cameras) {
            Camera* camera = Camera::create();
            camera->setDepth(static_cast<int8_t>(cameras));
            camera->setCameraFlag(CameraFlag::USER1);
            scene_->addChild(camera);
        }
        for (const RefPtr<Node>& group : groups) {
            if (group->getChildrenCount() < 3)
                group->addChild(makeSender());
        }
        for (size_t count = groups.size(); count < 6; ++count) {
            StressNode* group = StressNode::create(this);
            scene_->addChild(group);
            for (int i = 0; i < 5; ++i)
                group->addChild(makeSender());
        }
    }

    // A random node of the type among the groups' children, found afresh (and not held) for each
    // call, so the call's own guard is what keeps it alive.
    template <typename T>
    T* anyOf() {
        std::vector<T*> found;
        for (Node* group : scene_->getChildren()) {
            for (Node* child : group->getChildren()) {
                if (auto* node = dynamic_cast<T*>(child))
                    found.push_back(node);
            }
        }
        return found.empty() ? nullptr : found[pick(static_cast<uint32_t>(found.size()))];
    }

    // One pass of the display link, a twentieth of a second after the last.
    void frame() {
        now_ += 0.05;
        if (GEDirectorCaller* caller = GEDirectorCaller::existingDirectorCaller())
            caller->step();
    }

    RefPtr<Touch> makeTouch() {
        RefPtr<Touch> touch = new Touch();
        touch->release();
        touch->setTouchInfo(static_cast<int>(pick(1000)), static_cast<float>(pick(test::GLTest::kWidth)),
                            static_cast<float>(pick(test::GLTest::kHeight)));
        return touch;
    }

    void fire(Kind kind) {
        if (ended_)
            return;
        switch (kind) {
            case kTouch:
            case kWidget:
            case kAllAtOnce: {
                RefPtr<Touch> touch = makeTouch();
                for (auto code : {EventTouch::EventCode::BEGAN, EventTouch::EventCode::MOVED,
                                  EventTouch::EventCode::ENDED}) {
                    RefPtr<EventTouch> event = new EventTouch();
                    event->release();
                    event->setEventCode(code);
                    event->addTouch(touch);
                    Director::getInstance()->getEventDispatcher()->dispatchEvent(event);
                    if (ended_)
                        return;
                }
                break;
            }
            case kCustomEvent:
                Director::getInstance()->getEventDispatcher()->dispatchCustomEvent(kStressEvent);
                break;
            case kKeyboard:
                for (bool pressed : {true, false}) {
                    RefPtr<EventKeyboard> event =
                        new EventKeyboard(EventKeyboard::KeyCode::KEY_SPACE, pressed);
                    event->release();
                    Director::getInstance()->getEventDispatcher()->dispatchEvent(event);
                    if (ended_)
                        return;
                }
                break;
            case kAcceleration: {
                RefPtr<EventAcceleration> event = new EventAcceleration(Acceleration());
                event->release();
                Director::getInstance()->getEventDispatcher()->dispatchEvent(event);
                break;
            }
            case kAction:
            case kTimeline:
            case kArmature:
            case kTimer:
            case kUpdate:
            case kComponent:
            case kParticle:
            case kList:
            case kCustomDraw:
                frame();
                break;
            case kNodeLife:
                fireNodeLife();
                break;
            case kScroll:
                for (int i = 0; i < 3 && !ended_; ++i)
                    moveScrollView();
                break;
            case kSlider:
                if (ui::Slider* slider = anyOf<ui::Slider>()) {
                    RefPtr<Touch> touch = makeTouch();
                    slider->onTouchMoved(touch, nullptr);
                    if (ui::Slider* other = anyOf<ui::Slider>())
                        other->onTouchCancelled(touch, nullptr);
                }
                break;
            case kTab:
                for (int i = 0; i < 3; ++i) {
                    if (ui::TabControl* tabs = anyOf<ui::TabControl>())
                        tabs->setSelectTab(static_cast<int>(pick(4)) - 1);
                }
                break;
            case kTextField:
                // Typing ends with Return; the widget tells its listeners in its next update.
                if (ui::TextField* field = anyOf<ui::TextField>()) {
                    field->getRenderer()->attachWithIME();
                    IMEDispatcher::getInstance()->dispatchInsertText("ab\n", 3);
                    IMEDispatcher::getInstance()->dispatchDeleteBackward();
                }
                frame();
                break;
            case kFieldDelegate:
                if (aimed_) {
                    visitFieldAsItsOwner();
                    frame();
                    break;
                }
                // Typing into a field and letting it go, then a frame that visits the fields: each
                // question to the delegate may close the field, its group or a sibling.
                if (TextFieldTTF* field = anyOf<TextFieldTTF>())
                    field->attachWithIME();
                IMEDispatcher::getInstance()->dispatchInsertText("ab", 2);
                IMEDispatcher::getInstance()->dispatchDeleteBackward();
                if (TextFieldTTF* field = anyOf<TextFieldTTF>())
                    field->detachWithIME();
                frame();
                break;
            case kTextureLoad:
                fireTextureLoads();
                break;
            case kAudio:
                fireAudio();
                break;
            case kDownload:
                fireDownloads();
                break;
            default:
                break;
        }
    }

    // Aimed: a new field held by its group alone, visited by an owner that draws it itself and
    // holds nothing (as an armature draws its bones' displays); its delegate's question takes the
    // field away (see act).
    void visitFieldAsItsOwner() {
        for (Node* group : scene_->getChildren()) {
            if (dynamic_cast<StressNode*>(group) == nullptr)
                continue;
            Node* field = makeSenderOf(kFieldDelegate);
            group->addChild(field);
            AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
            field->visit(Director::getInstance()->getRenderer(), Mat4::IDENTITY, 0);
            return;
        }
    }

    // Children leave a group and join one (each exit and enter callback may remove the group,
    // the child or a sibling, or add children); nothing here holds the group.
    void fireNodeLife() {
        std::vector<Node*> groups;
        for (Node* child : scene_->getChildren()) {
            if (dynamic_cast<StressNode*>(child) != nullptr)
                groups.push_back(child);
        }
        if (groups.empty())
            return;
        Node* group = groups[pick(static_cast<uint32_t>(groups.size()))];
        if (aimed_) {
            // A child with enter and exit callbacks joins the group (its enter takes the group
            // away), or joins unaimed and then leaves, alone or with its siblings (its exit
            // takes the group away).
            if (pick(2) == 0) {
                group->addChild(makeSenderOf(kNodeLife));
                return;
            }
            const RefPtr<Node> child = makeSenderOf(kNodeLife);
            {
                // Held while it joins unaimed: its enter callback may take the group away.
                const RefPtr<Node> held = group;
                aimed_ = false;
                group->addChild(child.get());
                aimed_ = true;
                if (child->getParent() != group || group->getParent() == nullptr)
                    return;
            }
            if (pick(2) == 0)
                group->removeChild(child.get(), pick(2) == 0);
            else
                group->removeAllChildrenWithCleanup(pick(2) == 0);
            return;
        }
        switch (pick(3)) {
            case 0:
                group->removeAllChildrenWithCleanup(pick(2) == 0);
                break;
            case 1:
                if (group->getChildrenCount() > 0)
                    group->removeChild(group->getChildren().at(static_cast<ptrdiff_t>(
                                           pick(static_cast<uint32_t>(group->getChildrenCount())))),
                                       pick(2) == 0);
                break;
            default:
                group->addChild(makeSender());
                break;
        }
    }

    // A jump, move or resize of a scroll or list view found afresh; its own listeners may close it.
    void moveScrollView() {
        ui::ScrollView* view = anyOf<ui::ScrollView>();
        if (view == nullptr)
            return;
        switch (pick(5)) {
            case 0:
                view->jumpToBottom();
                break;
            case 1:
                view->jumpToTop();
                break;
            case 2:
                view->jumpToPercentVertical(static_cast<float>(pick(101)));
                break;
            case 3:
                view->setInnerContainerSize(Size(100, static_cast<float>(100 + pick(400))));
                break;
            default:
                view->scrollToBottom(0.1f, pick(2) == 0);
                frame();  // the automatic scroll moves in the frame's update
                break;
        }
    }

    const std::array<int, kKindCount>& calls() const { return calls_; }
    Scene* scene() const { return scene_; }

  private:
    uint32_t pick(uint32_t n) { return n == 0 ? 0 : static_cast<uint32_t>(random_() % n); }

    Node* makeSender() {
        const auto kind = static_cast<Kind>(pick(kAudio));  // the kinds that are nodes
        Node* sender = makeSenderOf(kind);
        // Some senders are seen by the extra cameras too, so walks over cameras reach them twice.
        if (pick(2) == 0)
            sender->setCameraMask(static_cast<uint16_t>(CameraFlag::DEFAULT) |
                                  static_cast<uint16_t>(CameraFlag::USER1));
        return sender;
    }

    Node* makeSenderOf(Kind kind) {
        switch (kind) {
            case kWidget:
                return makeWidget();
            case kArmature:
                return makeArmature();
            case kParticle:
                return makeParticleEffect();
            case kScroll:
            case kList:
                return makeScrollView(kind == kList);
            case kSlider: {
                auto* slider = ui::Slider::create();
                slider->addEventListener(
                    [this](Ref* sender, ui::Slider::EventType) { act(static_cast<Node*>(sender), kSlider); });
                return slider;
            }
            case kTab:
                return makeTabControl();
            case kFieldDelegate: {
                TextFieldTTF* field = TextFieldTTF::textFieldWithPlaceholder("name", "", 12);
                field->setDelegate(&fieldDelegate_);
                return field;
            }
            case kTextField: {
                auto* field = ui::TextField::create();
                field->addEventListener([this](Ref* sender, ui::TextField::EventType) {
                    act(static_cast<Node*>(sender), kTextField);
                });
                return field;
            }
            case kCustomDraw:
                return StressDrawNode::create(this);
            default:
                break;
        }
        StressNode* node = StressNode::create(this);
        Director* director = Director::getInstance();
        switch (kind) {
            case kTouch: {
                auto* listener = EventListenerTouchOneByOne::create();
                listener->setSwallowTouches(pick(2) == 0);
                armTouch(listener);
                director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, node);
                break;
            }
            case kCustomEvent: {
                auto* listener = EventListenerCustom::create(kStressEvent, [this](EventCustom* event) {
                    act(static_cast<Node*>(event->getCurrentTarget()), kCustomEvent);
                });
                director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, node);
                break;
            }
            case kAction:
                node->runAction(Sequence::create({DelayTime::create(0.05f * static_cast<float>(pick(3))),
                                                  CallFunc::create([this, node] { act(node, kAction); }),
                                                  CallFunc::create([this, node] { act(node, kAction); })}));
                break;
            case kTimeline:
                runTimeline(node);
                break;
            case kTimer:
                director->getScheduler()->schedule(scheduleSelector(&StressNode::tick), node, 0.0f, false);
                break;
            case kUpdate:
                node->scheduleUpdate();
                break;
            case kComponent: {
                auto* component = new StressComponent(this);
                node->addComponent(component);
                component->release();
                node->scheduleUpdate();
                break;
            }
            case kTextureLoad:
                pendingLoads_.emplace_back(node);
                break;
            case kNodeLife: {
                node->setOnEnterCallback([this, node] { act(node, kNodeLife); });
                node->setOnExitCallback([this, node] { act(node, kNodeLife); });
                auto* component = new StressLifeComponent(this);
                node->addComponent(component);
                component->release();
                break;
            }
            case kAllAtOnce: {
                auto* listener = EventListenerTouchAllAtOnce::create();
                auto handler = [this](const std::vector<Touch*>&, Event* event) {
                    act(static_cast<Node*>(event->getCurrentTarget()), kAllAtOnce);
                };
                listener->onTouchesBegan = handler;
                listener->onTouchesMoved = handler;
                listener->onTouchesEnded = handler;
                director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, node);
                break;
            }
            case kKeyboard: {
                auto* listener = EventListenerKeyboard::create();
                auto handler = [this](EventKeyboard::KeyCode, Event* event) {
                    act(static_cast<Node*>(event->getCurrentTarget()), kKeyboard);
                };
                listener->onKeyPressed = handler;
                listener->onKeyReleased = handler;
                director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, node);
                break;
            }
            case kAcceleration: {
                auto* listener = EventListenerAcceleration::create([this](Acceleration*, Event* event) {
                    act(static_cast<Node*>(event->getCurrentTarget()), kAcceleration);
                });
                director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, node);
                break;
            }
            default:
                break;
        }
        return node;
    }

    // A looping timeline with an event frame on every other frame, acting on the node.
    void runTimeline(Node* node) {
        if (node->getComponent("ComExtensionData") == nullptr) {
            auto* data = authoring::ComExtensionData::create();
            data->setActionTag(kTimelineTag);
            node->addComponent(data);
        }
        auto* action = authoring::timeline::ActionTimeline::create();
        action->setDuration(10);
        auto* events = authoring::timeline::Timeline::create();
        events->setActionTag(kTimelineTag);
        for (unsigned int index = 1; index < 10; index += 2) {
            auto* frame = authoring::timeline::EventFrame::create();
            frame->setFrameIndex(index);
            frame->setEvent("stress");
            events->addFrame(frame);
        }
        action->addTimeline(events);
        action->setFrameEventCallFunc([this, node](authoring::timeline::Frame*) { act(node, kTimeline); });
        action->setLastFrameCallFunc([this, node] { act(node, kTimeline); });
        node->runAction(action);
        action->gotoFrameAndPlay(0, pick(2) == 0);
    }

    // A scroll view (or a list of four items) whose events act on it; a list also acts when the
    // items in view change, while it is visited.
    Node* makeScrollView(bool list) {
        ui::ScrollView* view = nullptr;
        if (list) {
            auto* listView = ui::ListView::create();
            for (int i = 0; i < 4; ++i) {
                auto* item = ui::Widget::create();
                item->ignoreContentAdaptWithSize(false);
                item->setContentSize(Size(100, 50));
                listView->pushBackCustomItem(item);
            }
            listView->setItemsInViewCallback(
                [this](ui::ListView* shown, ptrdiff_t, ptrdiff_t) { act(shown, kList); }, 0);
            view = listView;
        } else {
            view = ui::ScrollView::create();
            view->setInnerContainerSize(Size(100, 400));
        }
        view->setContentSize(Size(100, 100));
        view->addEventListener([this, list](Ref* sender, ui::ScrollView::EventType) {
            act(static_cast<Node*>(sender), list ? kList : kScroll);
        });
        return view;
    }

    Node* makeTabControl() {
        auto* tabs = ui::TabControl::create();
        for (int i = 0; i < 3; ++i)
            tabs->insertTab(i, ui::TabHeader::create(), ui::Layout::create());
        tabs->setTabChangedEventListener([this, tabs](int, ui::TabControl::EventType) { act(tabs, kTab); });
        return tabs;
    }

    // An armature of two bones whose looping three-frame movement raises a frame event on each
    // bone every pass.
    static void registerArmature() {
        using namespace authoring;
        ArmatureDataManager::destroyInstance();
        ArmatureData* armature = ArmatureData::create();
        armature->name = "stress";
        armature->dataVersion = 0.2f;
        AnimationData* animation = AnimationData::create();
        animation->name = "stress";
        MovementData* movement = MovementData::create();
        movement->name = "run";
        movement->duration = 3;
        movement->loop = true;
        for (const char* name : {"root", "arm"}) {
            BoneData* bone = BoneData::create();
            bone->name = name;
            bone->parentName = std::string(name) == "arm" ? "root" : "";
            armature->addBoneData(bone);
            bone->release();
            MovementBoneData* track = MovementBoneData::create();
            track->name = name;
            for (int index : {0, 1, 2}) {
                FrameData* frame = FrameData::create();
                frame->frameIndex = index;
                frame->eventName = index == 1 ? "hit" : "";
                track->addFrameData(frame);
                frame->release();
            }
            movement->addMovementBoneData(track);
            track->release();
        }
        animation->addMovement(movement);
        movement->release();
        ArmatureDataManager::getInstance()->addArmatureData("stress", armature);
        ArmatureDataManager::getInstance()->addAnimationData("stress", animation);
        armature->release();
        animation->release();
    }

    Node* makeArmature() {
        using namespace authoring;
        Armature* armature = Armature::create("stress");
        armature->getAnimation()->setFrameEventCallFunc(
            [this, armature](Bone*, const std::string&, int, int) { act(armature, kArmature); });
        armature->getAnimation()->setMovementEventCallFunc(
            [this](Armature* sender, MovementEventType, const std::string&) { act(sender, kArmature); });
        armature->getAnimation()->play("run");
        return armature;
    }

    // A button over the whole window: every touch reaches it.
    Node* makeWidget() {
        auto* button = ui::Button::create();
        button->ignoreContentAdaptWithSize(false);
        button->setContentSize(Size(4096, 4096));
        button->setAnchorPoint(Vec2(0.5f, 0.5f));
        armWidget(button);
        return button;
    }

    // The callbacks sometimes set themselves again from inside their call (fresh copies in their
    // own place), after acting on the world; what they captured is read after that.
    void armTouch(EventListenerTouchOneByOne* listener) {
        listener->onTouchBegan = [this, listener, tag = std::string(24, 't')](Touch*, Event* event) {
            act(static_cast<Node*>(event->getCurrentTarget()), kTouch);
            if (pick(4) == 0)
                armTouch(listener);
            return !tag.empty();
        };
        listener->onTouchEnded = [this, listener, tag = std::string(24, 't')](Touch*, Event* event) {
            act(static_cast<Node*>(event->getCurrentTarget()), kTouch);
            if (pick(4) == 0)
                armTouch(listener);
            EXPECT_EQ(tag.size(), 24u);
        };
    }

    void armWidget(ui::Widget* widget) {
        widget->addTouchEventListener(
            [this, widget, tag = std::string(24, 'w')](Ref* sender, ui::Widget::TouchEventType) {
                act(static_cast<Node*>(sender), kWidget);
                if (pick(4) == 0)
                    armWidget(widget);
                EXPECT_EQ(tag.size(), 24u);
            });
        widget->addClickEventListener([this, widget, tag = std::string(24, 'w')](Ref* sender) {
            act(static_cast<Node*>(sender), kWidget);
            if (pick(4) == 0)
                armWidget(widget);
            EXPECT_EQ(tag.size(), 24u);
        });
    }

    // An effect of two techniques, each emitting short-lived particles watched by two observers;
    // every observer runs the harness's handler and a stock one.
    Node* makeParticleEffect() {
        PUParticleSystem3D* effect = PUParticleSystem3D::create();
        for (int t = 0; t < 2; ++t) {
            PUParticleSystem3D* technique = PUParticleSystem3D::create();
            technique->setParticleQuota(6);
            effect->addChild(technique);
            PUPointEmitter* emitter = PUPointEmitter::create();
            auto rate = std::make_unique<PUDynamicAttributeFixed>();
            rate->setValue(60.0f);
            emitter->setDynEmissionRate(std::move(rate));
            auto life = std::make_unique<PUDynamicAttributeFixed>();
            life->setValue(0.1f);
            emitter->setDynTotalTimeToLive(std::move(life));
            technique->addEmitter(emitter);
            for (int o = 0; o < 2; ++o) {
                StressObserver* observer = StressObserver::create();
                observer->addEventHandler(StressHandler::create(this));
                observer->addEventHandler(pick(2) == 0
                                              ? static_cast<PUEventHandler*>(PUDoExpireEventHandler::create())
                                              : PUDoStopSystemEventHandler::create());
                technique->addObserver(observer);
            }
        }
        effect->startParticleSystem();
        return effect;
    }

    // Each load answers a sender kept by the request (a loader callback must own what it reaches);
    // some answers also stop the loader or start another load from inside the callback.
    void fireTextureLoads() {
        TextureCache* cache = Director::getInstance()->getTextureCache();
        cache->removeAllTextures();  // so the loads go through the loader thread
        std::vector<RefPtr<Node>> senders;
        senders.swap(pendingLoads_);
        std::vector<int> answers(senders.size(), 0);
        int answered = 0;
        bool stopped = false;  // the loader was stopped, dropping what it had not answered
        for (size_t i = 0; i < senders.size(); ++i) {
            cache->addImageAsync(
                imageFile_, [this, sender = senders[i], cache, &answers, &answered, &stopped, i](Texture2D*) {
                    ++answers[i];
                    ++answered;
                    act(sender, kTextureLoad);
                    if (pick(16) == 0) {
                        stopped = true;
                        cache->waitForQuit();
                    }
                });
        }
        const int expected = static_cast<int>(senders.size());
        for (int i = 0; i < 4000 && answered < expected && cache->getPendingCount() > 0; ++i) {
            cache->addImageAsyncCallBack(0.0f);
            if (answered < expected)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        cache->waitForQuit();
        for (size_t i = 0; i < answers.size(); ++i) {
            EXPECT_LE(answers[i], 1) << "load " << i << " answered twice";
            if (!stopped) {
                EXPECT_EQ(answers[i], 1) << "load " << i << " never answered";
            }
        }
    }

    std::mt19937 random_;
    std::string imageFile_;
    std::shared_ptr<platform::View> hostView_ =
        platform::View::make({0, 0, test::GLTest::kWidth, test::GLTest::kHeight});
    std::unique_ptr<StressApplication> application_;
    StressFieldDelegate fieldDelegate_;
    Scene* scene_ = nullptr;
    std::array<int, kKindCount> calls_{};
    std::vector<RefPtr<Node>> pendingLoads_;
    std::string folder_;
    double now_ = 1000.0;  // the director's clock
    bool ended_ = false;
    bool aimed_ = false;
    int restarts_ = 0;
    int addsLeft_ = 0;
    std::string effectFile_;
    std::string musicFile_;
    std::string otherMusicFile_;
    std::vector<std::unique_ptr<audio::CDSoundSource>> sources_;
    std::unique_ptr<SessionWorld> world_;
    std::unique_ptr<network::DownloaderAppleImpl> downloader_;
    std::vector<network::DownloaderAppleImpl::Transfer> keptTransfers_;
};

void StressNode::tick(float) {
    stress_->act(this, kTimer);
}

void StressNode::update(float delta) {
    Node::update(delta);  // feeds the components
    stress_->act(this, kUpdate);
}

bool StressFieldDelegate::act(TextFieldTTF* sender) {
    stress_->act(sender, kFieldDelegate);
    return false;
}

void StressHandler::handle(PUParticleSystem3D* technique, PUParticle3D*, float) {
    if (technique != nullptr)
        stress_->actOnTechnique(technique);
}

void StressComponent::update(float) {
    stress_->act(getOwner(), kComponent);
}

void StressLifeComponent::onEnter() {
    Component::onEnter();
    stress_->act(getOwner(), kNodeLife);
}

void StressLifeComponent::onExit() {
    Component::onExit();
    stress_->act(getOwner(), kNodeLife);
}

void StressDrawNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (renderer == nullptr)
        return;
    command_.init(globalZOrder_, transform, flags);
    command_.func = [this] { stress_->act(this, kCustomDraw); };
    renderer->addCommand(&command_);
}

using CallbackStressTest = SpriteFilesTest;

TEST_F(CallbackStressTest, HandlersThatRemoveTheirSenderParentOrSibling) {
    putSolidPng("stress.png", 4, 4);
    uint32_t seeds = 4;
    if (const char* value = std::getenv("VELMORA_STRESS_SEEDS"))
        seeds = static_cast<uint32_t>(std::max(1, std::atoi(value)));
    int restarts = 0;
    // The engine starts as the program starts it, for each seed.
    Director::destroyInstance();
    drainPool();
    for (uint32_t seed = 1; seed <= seeds; ++seed) {
        Stress stress(seed, "stress.png", root_);
        stress.setUp();
        for (int round = 0; round < 30 * kKindCount; ++round) {
            stress.refill();
            const auto kind = static_cast<Kind>(round % kKindCount);
            stress.setAimed(round / kKindCount % 2 == 1 && (kind == kNodeLife || kind == kFieldDelegate));
            stress.fire(kind);
            if (stress.ended())
                stress.restart();
            drainPool();
        }
        for (int kind = 0; kind < kKindCount; ++kind)
            EXPECT_GE(stress.calls()[kind], 10) << kKindNames[kind] << " with seed " << seed;
        restarts += stress.restarts();
        // The host's shutdown; a fresh engine for the next seed.
        drainPool();
        stress.endEngine();
        drainPool();
    }
    EXPECT_GT(restarts, 0) << "no handler ended the director";
}

}  // namespace
}  // namespace engine::testing
