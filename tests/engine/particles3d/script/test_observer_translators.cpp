/*
 * Translates particle scripts with observers, event handlers and behaviours, and checks what was
 * built. The fixture compiles text to a node list and turns it into a new system; describe
 * functions then flatten a technique's observers and handlers into text lines, so a whole script
 * is compared with one ordered list. One test also runs a technique frame by frame to see the
 * handlers act. The last test calls translators directly on nodes whose contexts were set to the
 * wrong kind of object. Node lists come from the fixture's compiler and are used while it lives.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "../ParticleTestSupport.h"
#include "engine/particles3d/PUBehaviour.h"
#include "engine/particles3d/PUEventHandlers.h"
#include "engine/particles3d/PUObservers.h"
#include "engine/particles3d/script/PUEventHandlerTranslator.h"
#include "engine/particles3d/script/PUObserverTranslator.h"
#include "engine/particles3d/script/PUScriptTranslator.h"

namespace engine::testing {
namespace {

// Compiles script text in memory and translates it into a new top-level system.
class ObserverScripts : public ParticleSystemTest {
  protected:
    // Each text gets a name of its own: the compiler adds the nodes of a name it has seen.
    const PUAbstractNodeList* compile(const std::string& text) {
        // Required by the compiler's signature; the tests here make no use of the answer.
        bool first = false;
        // The counter goes up before it is used, so the names run observers1.pu, observers2.pu and
        // so on within one test.
        return compiler_.compileText(text, "observers" + std::to_string(++compiled_) + ".pu", first);
    }
    PUParticleSystem3D* translateScript(const std::string& text) { return translateNodes(compile(text)); }
    // Kept apart from compiling so that one node list can be translated more than once. Null nodes
    // give a null system, which the tests assert on before going further.
    static PUParticleSystem3D* translateNodes(const PUAbstractNodeList* nodes) {
        if (!nodes)
            return nullptr;
        PUParticleSystem3D* system = PUParticleSystem3D::create();
        PUTranslateManager::getInstance()->translateParticleSystem(system, nodes);
        return system;
    }
    // Does not check that the child exists, so a test has to be sure of the system and of its
    // techniques before calling it.
    static PUParticleSystem3D* technique(PUParticleSystem3D* system, int index = 0) {
        return static_cast<PUParticleSystem3D*>(system->getChildren().at(index));
    }

    // A member and not a local, because the tests hold on to node lists after compile() returns
    // and also pass the compiler to translators they call themselves.
    PUScriptCompiler compiler_;
    int compiled_ = 0;
};

// Anything that is neither less-than nor equals prints as ">", so the greater-than case has no
// test of its own.
const char* observerComparisonWord(int compare) {
    return compare == CO_LESS_THAN ? "<" : compare == CO_EQUALS ? "=" : ">";
}

// One line per observer: its type, name, shared settings and its type's own settings.
std::string describeScriptedObserver(PUObserver* observer) {
    // Optional parts are printed when the observer reports them as set. An expected line without
    // "every" or "kind" therefore also states that the script left that setting alone or that its
    // value was refused.
    std::ostringstream out;
    out << observer->getObserverType() << " '" << observer->getName() << "'";
    if (!observer->isEnabled())
        out << " off";
    // Asks whether an interval was set, not what it is, so a refused "observe_interval nan" leaves
    // no trace in the line.
    if (observer->isObserveIntervalSet())
        out << " every " << observer->getObserveInterval();
    if (observer->isObserveUntilEvent())
        out << " until-event";
    if (observer->isParticleTypeToObserveSet())
        out << " kind " << observer->getParticleTypeToObserve();
    // The type-specific parts come from independent dynamic_casts. An observer of a type without a
    // part here, such as OnExpire, shows the shared settings and its handler count alone.
    if (auto* count = dynamic_cast<PUOnCountObserver*>(observer))
        out << " count " << observerComparisonWord(count->getCompare()) << ' ' << count->getThreshold();
    if (auto* velocity = dynamic_cast<PUOnVelocityObserver*>(observer))
        out << " speed " << observerComparisonWord(velocity->getCompare()) << ' ' << velocity->getThreshold();
    if (auto* time = dynamic_cast<PUOnTimeObserver*>(observer))
        out << " time " << observerComparisonWord(time->getCompare()) << ' ' << time->getThreshold()
            << (time->isSinceStartSystem() ? " since-start" : "");
    // The tested axes are printed as one number: 2 when a y test alone is set, 0 when none is. The
    // y operator and threshold appear in either case, so the defaults show as "y < 0".
    if (auto* position = dynamic_cast<PUOnPositionObserver*>(observer))
        out << " axes " << position->getTestedAxes() << " y "
            << observerComparisonWord(position->getCompareY()) << ' ' << position->getPositionThreshold().y;
    if (auto* flag = dynamic_cast<PUOnEventFlagObserver*>(observer))
        out << " flags " << flag->getEventFlag();
    if (auto* random = dynamic_cast<PUOnRandomObserver*>(observer))
        out << " chance " << random->getThreshold();
    // The count is printed for every observer, which reveals handler blocks that were refused even
    // in tests that do not list the handlers.
    out << " handlers " << observer->getEventHandlers().size();
    return out.str();
}

// Describes one handler in one line. Types without a part of their own, such as DoFreeze and
// DoExpire, print only type and name, and an unnamed one shows empty quotes.
std::string describeScriptedHandler(PUEventHandler* handler) {
    std::ostringstream out;
    out << handler->getEventHandlerType() << " '" << handler->getName() << "'";
    if (auto* affector = dynamic_cast<PUDoAffectorEventHandler*>(handler))
        out << " affector " << affector->getAffectorName() << (affector->getPrePost() ? " pre-post" : "");
    if (auto* enable = dynamic_cast<PUDoEnableComponentEventHandler*>(handler))
        out << " component " << enable->getComponentType() << " '" << enable->getComponentName() << "' "
            << (enable->isComponentEnabled() ? "on" : "off");
    // The two inherit flags print as 0 or 1, as the stream is not set to write bools as words. An
    // empty emitter name leaves two spaces in a row, and expected lines have to contain them.
    if (auto* placement = dynamic_cast<PUDoPlacementParticleEventHandler*>(handler))
        out << " emitter " << placement->getForceEmitterName() << " x" << placement->getNumberOfParticles()
            << " position " << placement->getInheritPosition() << " colour " << placement->getInheritColour();
    // The stream's usual six digits print a float fraction of 0.2 as "0.2", so the expected text
    // needs no rounding.
    if (auto* scale = dynamic_cast<PUDoScaleEventHandler*>(handler))
        out << " scale " << scale->getScaleType() << ' ' << scale->getScaleFraction();
    return out.str();
}

std::vector<std::string> describeScriptedObservers(PUParticleSystem3D* technique) {
    std::vector<std::string> lines;
    for (PUObserver* observer : technique->getObservers())
        lines.push_back(describeScriptedObserver(observer));
    return lines;
}

// Joins the handlers of all observers in one list, observer by observer. The prefix is the
// observer's name, so lines from an unnamed observer begin with a bare colon.
std::vector<std::string> describeScriptedHandlers(PUParticleSystem3D* technique) {
    std::vector<std::string> lines;
    for (PUObserver* observer : technique->getObservers()) {
        for (PUEventHandler* handler : observer->getEventHandlers()) {
            // Checks the link back from handler to observer on the way, so every test that lists
            // handlers covers it too. A mismatch is reported without cutting the list short.
            EXPECT_EQ(handler->getPUObserver(), observer);
            lines.push_back(observer->getName() + ": " + describeScriptedHandler(handler));
        }
    }
    return lines;
}

const char* kObserverEffect = R"(system Observed
{
    technique Main
    {
        observer OnCount Counter
        {
            count_threshold equals 5
            observe_interval 0.5
            observe_until_event true
            enabled false
            handler DoEnableComponent Switch
            {
                enable_component observer_component Watch false
            }
            handler DoAffector
            {
                force_affector Push
                pre_post true
            }
        }
        observer OnCount Loose
        {
            count_threshold most 7
            observe_particle_type technique_particle
        }
        observer OnVelocity
        {
            velocity_threshold greater_than 2.5
            observe_particle_type emitter_particle
        }
        observer OnTime
        {
            on_time less_than 1.5
            since_start_system true
        }
        observer OnPosition
        {
            position_y greater_than 4
        }
        observer OnEventFlag
        {
            event_flag 4
        }
        observer OnRandom Pair
        {
            random_threshold 0.25 0.5
        }
        observer OnRandom Single
        {
            random_threshold 0.75
        }
        observer OnExpire Watch
        {
            observe_particle_type plasma_particle
            observe_until_event maybe
            handler DoPlacementParticle Placer
            {
                force_emitter Source
                number_of_particles 3
                inherit_colour true
                inherit_position false
            }
            handler DoScale
            {
                scale_fraction 0.5
                scale_type st_velocity
            }
            handler DoScale Kept
            {
                scale_type speed
            }
            handler DoFreeze
            {
                force_emitter Source
            }
            handler DoNothing
            {
            }
            handler DoEnableComponent Other
            {
                enable_component plasma_component Other true
            }
            handler DoExpire
            {
                handler DoStopSystem Nested
                {
                }
            }
        }
        observer OnClear
        {
        }
        observer onclear
        {
            handler DoExpire Lost
            {
            }
        }
        observer
        {
        }
        behaviour Slave
        {
            anything 1
        }
        behaviour Master
        {
        }
    }
}
)";

// Compares a broad script with complete lists. Ten of the twelve observer blocks make an observer:
// the lower-case "onclear" and the block without a type make none, and the handler inside
// "onclear" is lost with it.
TEST_F(ObserverScripts, EachObserverAndHandlerTypeTakesItsSettings) {
    // Compiled once, outside the loop, so both rounds read the very same nodes. Anything the first
    // translation left behind in them would change the second result.
    const PUAbstractNodeList* nodes = compile(kObserverEffect);
    for (int round = 0; round < 2; ++round) {  // the cached nodes translate again the same way
        PUParticleSystem3D* system = translateNodes(nodes);
        ASSERT_NE(system, nullptr);
        // Stops here unless there is exactly one child, because technique() below takes the first
        // one without looking.
        ASSERT_EQ(system->getChildrenCount(), 1);
        PUParticleSystem3D* main = technique(system);
        EXPECT_THAT(
            describeScriptedObservers(main),
            ::testing::ElementsAre(
                "OnCount 'Counter' off every 0.5 until-event count = 5 handlers 2",
                "OnCount 'Loose' kind 1 count < 7 handlers 0",  // an unknown operator word
                "OnVelocity '' kind 2 speed > 2.5 handlers 0", "OnTime '' time < 1.5 since-start handlers 0",
                "OnPosition '' axes 2 y > 4 handlers 0",  // only the y test
                "OnEventFlag '' flags 4 handlers 0",
                "OnRandom 'Pair' chance 0.5 handlers 0",  // two numbers: refused
                "OnRandom 'Single' chance 0.75 handlers 0",
                "OnExpire 'Watch' handlers 6",  // unknown kind word; "maybe" reads as false
                "OnClear '' handlers 0"));
        // Eight handlers are expected, two from Counter and six from Watch. Watch has seven
        // blocks, but DoNothing is no handler type. The component numbers are the enum's values: 5
        // for the observer word, 3 for the emitter default.
        EXPECT_THAT(describeScriptedHandlers(main),
                    ::testing::ElementsAre(
                        "Counter: DoEnableComponent 'Switch' component 5 'Watch' off",
                        "Counter: DoAffector '' affector Push pre-post",
                        "Watch: DoPlacementParticle 'Placer' emitter Source x3 position 0 colour 1",
                        "Watch: DoScale '' scale 1 0.5",
                        "Watch: DoScale 'Kept' scale 0 0.2",  // "speed" is no scale type
                        "Watch: DoFreeze ''",
                        // an unknown component word keeps the emitter type
                        "Watch: DoEnableComponent 'Other' component 3 'Other' on",
                        "Watch: DoExpire ''"));  // a handler inside a handler is not made

        // "enabled false" is also the state every start returns to.
        PUObserver* counter = main->getObservers().at(0);
        // Switched on by hand first, so that the start has something to undo. If notifyStart left
        // the flag alone, the check after it would see true.
        counter->setEnabled(true);
        counter->notifyStart();
        EXPECT_FALSE(counter->isEnabled());

        ASSERT_EQ(main->getBehaviourTemplates().size(), 1u);  // only "Slave" is a behaviour type
        EXPECT_EQ(main->getBehaviourTemplates().at(0)->getBehaviourType(), "Slave");
        // The type string alone could be right on an object of another class, so the class is
        // checked as well.
        EXPECT_NE(dynamic_cast<PUSlaveBehaviour*>(main->getBehaviourTemplates().at(0)), nullptr);
        drainPool();  // the first effect is gone before the second is translated
    }
}

// Runs a script whose emitters have a rate of 0, so particles come from forceEmission and from the
// placement handler alone. That makes exact counts possible.
TEST_F(ObserverScripts, AScriptedObserversHandlersFireInTheParticlePass) {
    PUParticleSystem3D* system = translateScript(R"(system Live
{
    technique Main
    {
        visual_particle_quota 10
        emitter Point Source
        {
            emission_rate 0
            time_to_live 0.3
        }
        emitter Point Burst
        {
            emission_rate 0
            time_to_live 100
        }
        observer OnExpire Watcher
        {
            handler DoPlacementParticle
            {
                force_emitter Burst
                number_of_particles 3
            }
        }
        observer OnTime
        {
            on_time greater_than 1
            since_start_system true
            observe_until_event true
            handler DoEnableComponent
            {
                enable_component observer_component Watcher false
            }
        }
    }
}
)");
    ASSERT_NE(system, nullptr);
    top_ = system;
    PUParticleSystem3D* main = technique(system);
    PUEmitter* source = main->getEmitter("Source");
    PUEmitter* burst = main->getEmitter("Burst");
    ASSERT_NE(source, nullptr);
    ASSERT_NE(burst, nullptr);
    // Counts the live particles of one emitter by their parentEmitter, which tells the particles
    // placed through Burst from the one emitted by Source. A matching comparison adds 1 and any
    // other adds 0.
    auto countFrom = [&](PUEmitter* emitter) {
        int count = 0;
        for (PUParticle3D* particle : active(main->getParticlePool()))
            count += particle->parentEmitter == emitter;
        return count;
    };
    start(main);
    // One particle with a lifetime of 0.3 seconds. The five passes of 0.1 that follow take it past
    // its end, so its expiry falls within them.
    main->forceEmission(source, 1);
    for (int pass = 0; pass < 5; ++pass)
        main->update(0.1f);
    EXPECT_EQ(countFrom(source), 0);
    EXPECT_EQ(countFrom(burst), 3);  // three placed where the observed particle expired
    // About 0.5 seconds have passed, so the on-time observer, which waits for more than 1, has not
    // switched the watcher off yet.
    EXPECT_TRUE(main->getObserver("Watcher")->isEnabled());

    // Seven more passes bring the time since the start to about 1.2 seconds.
    for (int pass = 0; pass < 7; ++pass)  // past one second the on-time handler switches it off
        main->update(0.1f);
    EXPECT_FALSE(main->getObserver("Watcher")->isEnabled());
    // Repeats the first stage with the watcher disabled. Burst particles live for 100 seconds, so
    // the first three are still there: a working watcher would bring the count to 6.
    main->forceEmission(source, 1);
    for (int pass = 0; pass < 5; ++pass)
        main->update(0.1f);
    EXPECT_EQ(countFrom(source), 0);
    EXPECT_EQ(countFrom(burst), 3);  // the second expiry places nothing
}

// The expected lines are mostly defaults: the threshold is 0, the operator less-than, the random
// chance 0.5 and the scale fraction 0.2.
TEST_F(ObserverScripts, PropertiesCutShortOrNotFiniteOrNegativeAreRefused) {
    // Each property stops at the end of its own values: an operator without its number keeps
    // the operator only, and a switch without its name or value keeps what was read before.
    // "nan" and "inf" never become thresholds, intervals or fractions; negative counts never
    // wrap to huge ones.
    PUParticleSystem3D* system = translateScript(R"(system Faults
{
    technique
    {
        observer OnCount Short
        {
            count_threshold greater_than
            observe_interval nan
        }
        observer OnCount Empty
        {
            count_threshold
            observe_until_event
            enabled
        }
        observer OnCount Negative
        {
            count_threshold equals -1
        }
        observer OnTime
        {
            on_time equals
            observe_interval -inf
        }
        observer OnTime Infinite
        {
            on_time less_than inf
        }
        observer OnVelocity
        {
            velocity_threshold greater_than nan
        }
        observer OnPosition
        {
            position_x greater_than
            position_z
        }
        observer OnRandom
        {
            random_threshold inf
        }
        observer OnEventFlag
        {
            event_flag -1
            handler DoEnableComponent A
            {
                enable_component affector_component
            }
            handler DoEnableComponent B
            {
                enable_component observer_component Named
            }
            handler DoEnableComponent C
            {
                enable_component
            }
            handler DoEnableComponent D
            {
                enable_component technique_component T false extra
            }
            handler DoPlacementParticle
            {
                number_of_particles -3
            }
            handler DoScale
            {
                scale_fraction nan
            }
        }
    }
}
)");
    ASSERT_NE(system, nullptr);
    PUParticleSystem3D* main = technique(system);
    // "Short" shows ">" with 0, since the operator was read and no number followed. "Negative"
    // keeps "equals" but has 0, where -1 as an unsigned count would be huge. "Empty" has no "off",
    // so a bare "enabled" does not disable it. A missing "every" shows that nan and -inf set no
    // interval.
    EXPECT_THAT(
        describeScriptedObservers(main),
        ::testing::ElementsAre("OnCount 'Short' count > 0 handlers 0", "OnCount 'Empty' count < 0 handlers 0",
                               "OnCount 'Negative' count = 0 handlers 0", "OnTime '' time = 0 handlers 0",
                               "OnTime 'Infinite' time < 0 handlers 0", "OnVelocity '' speed > 0 handlers 0",
                               "OnPosition '' axes 0 y < 0 handlers 0", "OnRandom '' chance 0.5 handlers 0",
                               "OnEventFlag '' flags 0 handlers 6"));
    // The position observer is the seventh block of the script, hence index 6. Its x and z
    // operators are not part of the described line and are read here.
    auto* position = static_cast<PUOnPositionObserver*>(main->getObservers().at(6));
    // The x operator is stored although its number is missing, while the axes value of 0 above
    // shows that the test on x was not switched on.
    EXPECT_EQ(position->getCompareX(), CO_GREATER_THAN);
    EXPECT_EQ(position->getCompareZ(), CO_LESS_THAN);
    // Values are kept as far as they were read: A has the affector type (4) without a name, B has
    // type and name, and both stay "on" by default. C has nothing to read and keeps type 3. D has
    // one value too many, so the whole line is dropped and not even its type word counts.
    EXPECT_THAT(describeScriptedHandlers(main),
                ::testing::ElementsAre(": DoEnableComponent 'A' component 4 '' on",
                                       ": DoEnableComponent 'B' component 5 'Named' on",
                                       ": DoEnableComponent 'C' component 3 '' on",
                                       ": DoEnableComponent 'D' component 3 '' on",  // four values
                                       ": DoPlacementParticle '' emitter  x1 position 1 colour 0",
                                       ": DoScale '' scale 0 0.2"));
}

// Has two parts: a script with objects nested under unsuitable parents, and then single nodes
// whose contexts are set to misleading kinds by hand.
TEST_F(ObserverScripts, ObjectsUnderTheWrongKindOfParentAreRefusedNotCast) {
    // A top-level alias is taken for the system, so its context holds the system: an observer,
    // a handler or a behaviour in it must not treat that as a technique or an observer.
    PUParticleSystem3D* system = translateScript(R"(alias Shared
{
    observer OnCount Lost
    {
        handler DoExpire Stray
        {
        }
    }
    handler DoFreeze Orphan
    {
    }
    behaviour Slave
    {
    }
    technique Real
    {
        alias Inner
        {
            handler DoFreeze Hidden
            {
            }
        }
        observer OnCount Kept
        {
        }
    }
}
)");
    ASSERT_NE(system, nullptr);
    // Neither the observer nor the behaviour directly inside the alias may be attached to the
    // system that the alias stands for.
    EXPECT_TRUE(system->getObservers().empty());
    EXPECT_TRUE(system->getBehaviourTemplates().empty());
    // The technique in the same alias is still made, so refusing its neighbours does not end the
    // translation of the block.
    ASSERT_EQ(system->getChildrenCount(), 1);
    // "Kept" comes after the inner alias and has no handlers, so the hidden handler was neither
    // attached to it nor did it stop the blocks that follow.
    EXPECT_THAT(describeScriptedObservers(technique(system)),
                ::testing::ElementsAre("OnCount 'Kept' count < 0 handlers 0"));

    // Translated on their own, with a context left from elsewhere on the parent and on the
    // node itself: a refused node keeps no link, and the stale parent is not cast.
    const PUAbstractNodeList* nodes =
        compile("technique T\n{\n observer OnCount\n {\n  handler DoExpire\n  {\n  }\n }\n}\n");
    ASSERT_NE(nodes, nullptr);
    // The unchecked casts follow the nesting of the text above: technique, its first child the
    // observer, and in that the handler.
    auto* techniqueNode = static_cast<PUObjectAbstractNode*>((*nodes)[0].get());
    auto* observerNode = static_cast<PUObjectAbstractNode*>(techniqueNode->children[0].get());
    PUAbstractNode* handlerNode = observerNode->children[0].get();
    // One particle system stands in for every wrong object below. Treating it as an observer or a
    // handler would be a cast to an unrelated class.
    PUParticleSystem3D* notAnObserver = PUParticleSystem3D::create();
    // The observer node is the handler's parent, and a handler needs a parent of the observer
    // kind. Here it finds the Technique kind, and the handler node itself also carries an old
    // Handler link.
    observerNode->context.set(PUContextKind::Technique, notAnObserver);
    handlerNode->context.set(PUContextKind::Handler, notAnObserver);
    PUEventHandlerTranslator handlers;
    handlers.translate(&compiler_, handlerNode);
    // The old link has to be gone as well. If it stayed, later code reading the Handler kind would
    // take the particle system for a handler.
    EXPECT_EQ(handlerNode->context.kind, PUContextKind::None);
    // The same one level up: the observer's parent says System, not Technique. The observer node
    // still has the Technique link set above, and that is the stale link which must be cleared
    // this time.
    techniqueNode->context.set(PUContextKind::System, notAnObserver);
    PUObserverTranslator observers;
    observers.translate(&compiler_, observerNode);
    EXPECT_EQ(observerNode->context.kind, PUContextKind::None);
    // The stored object really is a particle system and could have taken an observer, so its empty
    // list shows that the decision was made by the context's kind.
    EXPECT_TRUE(notAnObserver->getObservers().empty());
}

}  // namespace
}  // namespace engine::testing
