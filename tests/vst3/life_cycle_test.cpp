// The component's life cycle: what each host call answers in each stage,
// where it leaves the component, what the effect is told, and which check
// refused it; and whether process runs the effect or gives silence.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/life_cycle.h"
#include "host_fakes.h"
#include "test_effect.h"
#include "vst3/boundary.h"

namespace zalt::testing {
namespace {

using zalt::Stage;

// Where a case starts, reached by the calls a host makes.
enum class Start { kFresh, kInitialised, kSetUp, kActiveUnset, kActive, kProcessing, kReactivated, kTerminated };

// The order of the names must follow the Start enumerators, because the enum value is used as the
// index.
const char* Name(Start s) {
    static const char* const names[] = {"fresh",  "initialised", "set up",      "active without set-up",
                                        "active", "processing",  "reactivated", "terminated"};
    return names[static_cast<int>(s)];
}

// A TestEffect brought to a starting stage by the calls a host would make, with the host context
// kept alive beside it.
struct Component {
    explicit Component(Start start) {
        const bool initialise = start != Start::kFresh;
        // kActiveUnset is activated with no set-up. kTerminated goes through set-up, activation
        // and processing before it is terminated.
        const bool setUp = start == Start::kSetUp || start == Start::kActive || start == Start::kProcessing ||
                           start == Start::kReactivated || start == Start::kTerminated;
        const bool activate = start == Start::kActiveUnset || start == Start::kActive || start == Start::kProcessing ||
                              start == Start::kReactivated || start == Start::kTerminated;
        if (initialise) {
            EXPECT_EQ(fx->initialize(&app), kResultOk);
        }
        // The buses are switched on in every start, fresh included, and their answers are not
        // checked.
        fx->activateBus(media_type::kAudio, bus_direction::kInput, 0, 1);
        fx->activateBus(media_type::kAudio, bus_direction::kOutput, 0, 1);
        if (setUp) {
            EXPECT_EQ(SetUp(), kResultOk);
        }
        if (activate) {
            EXPECT_EQ(fx->setActive(1), kResultOk);
        }
        if (start == Start::kProcessing || start == Start::kTerminated) fx->setProcessing(1);
        // Deactivated and activated again after set-up, which tests whether the set-up outlives
        // deactivation.
        if (start == Start::kReactivated) {
            fx->setActive(0);
            fx->setActive(1);
        }
        if (start == Start::kTerminated) {
            EXPECT_EQ(fx->terminate(), kResultOk);
        }
        // Clears what the preparation produced, so each case sees only the activations and broken
        // rules caused by its own call.
        fx->activations.clear();
        ForgetBrokenRules();
    }
    // Terminating again is harmless, since the table expects kResultOk from a second terminate.
    // Release drops the creator's reference, and the check confirms the effect gave back every
    // reference it took on the host context.
    ~Component() {
        fx->terminate();
        fx->release();
        EXPECT_EQ(app.refs, 1);
    }
    // 32-bit samples, at most 64 frames, 44.1 kHz.
    tresult SetUp() {
        ProcessSetup s{process_mode::kRealtime, sample_size::kSample32, 64, 44100.0};
        return fx->setupProcessing(&s);
    }

    FakeHostApp app;
    // Allocated with new and given up only through release in the destructor.
    TestEffect* fx = new TestEffect;
};

enum class Call { kInitialize, kTerminate, kSetUp, kActivate, kDeactivate, kStartProcessing, kStopProcessing };

tresult Make(Component& c, Call call) {
    switch (call) {
        case Call::kInitialize:
            return c.fx->initialize(&c.app);
        case Call::kTerminate:
            return c.fx->terminate();
        case Call::kSetUp:
            return c.SetUp();
        case Call::kActivate:
            return c.fx->setActive(1);
        case Call::kDeactivate:
            return c.fx->setActive(0);
        case Call::kStartProcessing:
            return c.fx->setProcessing(1);
        case Call::kStopProcessing:
            return c.fx->setProcessing(0);
    }
    // The switch handles every enumerator, so this is reached only for a value outside the enum.
    return kInternalError;
}

// The order must follow the Call enumerators, because the enum value is used as the index.
const char* Name(Call c) {
    static const char* const names[] = {"initialize",   "terminate",        "setupProcessing", "setActive(1)",
                                        "setActive(0)", "setProcessing(1)", "setProcessing(0)"};
    return names[static_cast<int>(c)];
}

// setProcessing keeps the answer it always had, kNotImplemented, whenever it
// is accepted; down-calls that change nothing are accepted quietly.
TEST(Vst3LifeCycle, EachCallInEachStage) {
    constexpr tresult kNotImpl = kNotImplemented;
    struct Case {
        Start start;
        Call call;
        tresult answer;
        Stage after;
        // The words the effect hears, such as "on " or "off ", joined in order; empty when it
        // hears nothing.
        const char* activations;  // what the effect is told
        const char* refusedBy;    // the failed check's text, or null when accepted
    } cases[] = {
        {Start::kFresh, Call::kInitialize, kResultOk, Stage::kInitialised, "", nullptr},
        {Start::kFresh, Call::kTerminate, kResultOk, Stage::kCreated, "", nullptr},
        {Start::kFresh, Call::kSetUp, kResultFalse, Stage::kCreated, "", "setUp != "},
        {Start::kFresh, Call::kActivate, kResultFalse, Stage::kCreated, "", "activation != "},
        {Start::kFresh, Call::kDeactivate, kResultOk, Stage::kCreated, "", nullptr},
        {Start::kFresh, Call::kStartProcessing, kResultFalse, Stage::kCreated, "", "processing != "},
        {Start::kFresh, Call::kStopProcessing, kNotImpl, Stage::kCreated, "", nullptr},

        {Start::kInitialised, Call::kInitialize, kResultFalse, Stage::kInitialised, "", "initialization == "},
        {Start::kInitialised, Call::kSetUp, kResultOk, Stage::kInitialised, "", nullptr},
        {Start::kInitialised, Call::kActivate, kResultOk, Stage::kActive, "on ", nullptr},
        // Ardour's scanner: initialize, setProcessing(0), setActive(0), terminate.
        {Start::kInitialised, Call::kStopProcessing, kNotImpl, Stage::kInitialised, "", nullptr},
        {Start::kInitialised, Call::kDeactivate, kResultOk, Stage::kInitialised, "", nullptr},
        {Start::kInitialised, Call::kStartProcessing, kResultFalse, Stage::kInitialised, "", "processing != "},
        {Start::kInitialised, Call::kTerminate, kResultOk, Stage::kCreated, "", nullptr},

        {Start::kActive, Call::kInitialize, kResultFalse, Stage::kActive, "", "initialization == "},
        {Start::kActive, Call::kSetUp, kResultOk, Stage::kActive, "", nullptr},
        {Start::kActive, Call::kActivate, kResultOk, Stage::kActive, "", nullptr},
        {Start::kActive, Call::kDeactivate, kResultOk, Stage::kInitialised, "off ", nullptr},
        {Start::kActive, Call::kStartProcessing, kNotImpl, Stage::kProcessing, "", nullptr},
        {Start::kActive, Call::kStopProcessing, kNotImpl, Stage::kActive, "", nullptr},
        {Start::kActive, Call::kTerminate, kResultOk, Stage::kCreated, "off ", nullptr},
        {Start::kActiveUnset, Call::kDeactivate, kResultOk, Stage::kInitialised, "off ", nullptr},

        {Start::kProcessing, Call::kInitialize, kResultFalse, Stage::kProcessing, "", "initialization == "},
        {Start::kProcessing, Call::kSetUp, kResultOk, Stage::kProcessing, "", nullptr},
        {Start::kProcessing, Call::kActivate, kResultOk, Stage::kProcessing, "", nullptr},
        {Start::kProcessing, Call::kStartProcessing, kNotImpl, Stage::kProcessing, "", nullptr},
        {Start::kProcessing, Call::kStopProcessing, kNotImpl, Stage::kActive, "", nullptr},
        {Start::kProcessing, Call::kDeactivate, kResultOk, Stage::kInitialised, "off ", nullptr},
        {Start::kProcessing, Call::kTerminate, kResultOk, Stage::kCreated, "off ", nullptr},

        {Start::kTerminated, Call::kTerminate, kResultOk, Stage::kCreated, "", nullptr},
        {Start::kTerminated, Call::kSetUp, kResultFalse, Stage::kCreated, "", "setUp != "},
        {Start::kTerminated, Call::kActivate, kResultFalse, Stage::kCreated, "", "activation != "},
        {Start::kTerminated, Call::kStartProcessing, kResultFalse, Stage::kCreated, "", "processing != "},
        {Start::kTerminated, Call::kInitialize, kResultOk, Stage::kInitialised, "", nullptr},
    };
    // A fresh component for every case, so one case's calls cannot leak into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(Name(c.start)) + ": " + Name(c.call));
        Component component(c.start);
        EXPECT_EQ(Make(component, c.call), c.answer);
        EXPECT_EQ(component.fx->LifeStage(), c.after);
        EXPECT_EQ(component.fx->activations, c.activations);
        // When a call is accepted, no rule may be recorded. When it is refused, the rule text must
        // contain the expected fragment and the check must sit in a file under vst3/.
        const BrokenRule r = LastBrokenRule();
        if (!c.refusedBy) {
            EXPECT_EQ(r.rule, nullptr) << r.rule;
            continue;
        }
        ASSERT_NE(r.rule, nullptr);
        EXPECT_NE(std::string(r.rule).find(c.refusedBy), std::string::npos) << r.rule;
        EXPECT_NE(std::string(r.file).find("vst3/"), std::string::npos) << r.file;
    }
}

// The effect runs only while active and set up; otherwise the call still
// applies its parameter changes, the outputs get silence and the refusing
// check is recorded. A set-up outlives deactivation but not terminate.
TEST(Vst3LifeCycle, ProcessRunsTheEffectOnlyWhileActiveAndSetUp) {
    struct Case {
        Start start;
        bool runs;
        const char* refusedBy;
    } cases[] = {
        {Start::kFresh, false, "audio == "},  {Start::kInitialised, false, "audio == "},
        {Start::kSetUp, false, "audio == "},  {Start::kActiveUnset, false, "session_.Ready()"},
        {Start::kActive, true, nullptr},      {Start::kProcessing, true, nullptr},
        {Start::kReactivated, true, nullptr}, {Start::kTerminated, false, "audio == "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Name(c.start));
        Component component(c.start);
        // Two channels of 16 frames. The outputs are filled with 7.0, so reading 0.0 afterwards
        // shows that the call wrote silence and did not just leave the buffers alone.
        BusBuffers<float> in(2, 16), out(2, 16);
        for (auto& ch : in.data) std::fill(ch.begin(), ch.end(), 0.5f);
        for (auto& ch : out.data) std::fill(ch.begin(), ch.end(), 7.0f);
        ParamChanges changes;
        // Normalised 0.3 for parameter 1, which the test effect reads back as 3.0. It must be
        // applied in every stage, including those where the effect does not run.
        changes.Set(1, 0.3);
        ProcessData d = MakeProcessData(&in, &out, 16, &changes);
        EXPECT_EQ(component.fx->process(&d), kResultOk);
        EXPECT_DOUBLE_EQ(component.fx->ParamAt(1)->Value(), 3.0);
        // blocks counts how many times the effect itself ran.
        EXPECT_EQ(component.fx->blocks > 0, c.runs);
        for (auto& ch : out.data)
            for (float v : ch) ASSERT_EQ(v, c.runs ? 0.25f : 0.0f);
        const BrokenRule r = LastBrokenRule();
        if (!c.refusedBy) {
            EXPECT_EQ(r.rule, nullptr) << r.rule;
            continue;
        }
        ASSERT_NE(r.rule, nullptr);
        EXPECT_NE(std::string(r.rule).find(c.refusedBy), std::string::npos) << r.rule;
    }
}

// Terminating an active object tears it down as deactivate + terminate would:
// the effect hears it, host references go, and the set-up is forgotten.
TEST(Vst3LifeCycle, TerminateWhileProcessingTearsDownCleanly) {
    Component c(Start::kProcessing);
    FakeHandler handler;
    c.fx->setComponentHandler(&handler);
    // Two references: the test's own and the one the effect took when given the handler.
    ASSERT_EQ(handler.refs, 2);
    EXPECT_EQ(c.fx->terminate(), kResultOk);
    EXPECT_EQ(c.fx->activations, "off ");
    // Back to 1, so terminate gave the handler reference back.
    EXPECT_EQ(handler.refs, 1);
    EXPECT_EQ(c.app.refs, 1);
    // Terminate also discards the effect's parameters.
    EXPECT_EQ(c.fx->getParameterCount(), 0);
    // Initialised again and activated without a new set-up: silence, not the old buffers.
    ASSERT_EQ(c.fx->initialize(&c.app), kResultOk);
    ASSERT_EQ(c.fx->setActive(1), kResultOk);
    BusBuffers<float> in(2, 16), out(2, 16);
    for (auto& ch : in.data) std::fill(ch.begin(), ch.end(), 0.5f);
    // No parameter changes this time: the queue pointer is null.
    ProcessData d = MakeProcessData(&in, &out, 16);
    c.fx->process(&d);
    // The set-up was forgotten at terminate, so the effect must not run even though it is active
    // again.
    EXPECT_EQ(c.fx->blocks, 0);
    EXPECT_EQ(out.data[0][0], 0.0f);
}

}  // namespace
}  // namespace zalt::testing
