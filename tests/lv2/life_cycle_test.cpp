// LV2's calls on the life-cycle table every format shares: instantiation
// initialises and sets up, activate and deactivate move the instance, and
// run plays the effect only while active (silence otherwise).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "effect/zalt.h"
#include "lv2/lv2_plugin.h"

namespace {

using namespace zalt;

const lv2::EffectHooks kHooks{[]() -> std::unique_ptr<PluginBase> { return std::make_unique<Zalt>(); },
                              [](PluginBase&) { return 0.0; }};

TEST(Lv2LifeCycle, EachCallInEachStage) {
    enum class Call { kActivate, kDeactivate };
    struct Case {
        std::vector<Call> calls;
        Stage after;
        bool runs;  // a run afterwards plays the effect rather than silence
    } const cases[] = {
        {{}, Stage::kInitialised, false},
        {{Call::kActivate}, Stage::kActive, true},
        {{Call::kActivate, Call::kActivate}, Stage::kActive, true},
        {{Call::kActivate, Call::kDeactivate}, Stage::kInitialised, false},
        {{Call::kDeactivate}, Stage::kInitialised, false},
        {{Call::kActivate, Call::kDeactivate, Call::kActivate}, Stage::kActive, true},
    };
    for (const Case& c : cases) {
        std::unique_ptr<lv2::Lv2Plugin> p(lv2::Lv2Plugin::Create(lv2::kVariants[1], 48000.0, nullptr, kHooks));
        ASSERT_NE(p, nullptr);
        std::vector<float> in(256, 0.5f), out(256, 9.0f);
        const float driveValue = 6.0f;
        p->ConnectPort(lv2::kFirstParamPort + kDrive, const_cast<float*>(&driveValue));
        p->ConnectPort(lv2::kFirstAudioPort, in.data());
        p->ConnectPort(lv2::FirstOutputPort(lv2::kVariants[1]), out.data());
        for (Call call : c.calls) {
            if (call == Call::kActivate)
                p->Activate();
            else
                p->Deactivate();
        }
        EXPECT_EQ(p->LifeStage(), c.after) << c.calls.size();
        p->Run(256);
        const bool silent = std::all_of(out.begin(), out.end(), [](float v) { return v == 0.0f; });
        EXPECT_EQ(!silent, c.runs) << c.calls.size();
        // Silence or not, nothing that was written is left over from before.
        EXPECT_EQ(std::count(out.begin(), out.end(), 9.0f), 0);
    }
}

}  // namespace
