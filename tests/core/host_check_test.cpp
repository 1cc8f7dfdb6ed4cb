// The checking helper every format shares: a refused check answers and
// records its condition and place; the watch notes unpaired gestures and
// main-thread calls from a second thread, without refusing anything.
#include "core/host_check.h"

#include "core/host_link.h"
#include "core/plugin_base.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using zalt::BrokenRule;
using zalt::ForgetBrokenRules;
using zalt::HostWatch;
using zalt::LastBrokenRule;

int Checked(int value) {
    ZALT_HOST_CHECK(value > 0, -1);
    return value;
}

// Checked(3) passes 3 through, while Checked(0) fails the check, so the macro makes Checked return
// its second argument, -1, instead.
TEST(HostCheck, ARefusalAnswersAndRecordsItsConditionAndPlace) {
    // The record is cleared first so the null after Checked(3) shows that a passing check records
    // nothing, rather than showing what an earlier test left behind.
    ForgetBrokenRules();
    EXPECT_EQ(Checked(3), 3);
    EXPECT_EQ(LastBrokenRule().rule, nullptr);
    EXPECT_EQ(Checked(0), -1);
    const BrokenRule r = LastBrokenRule();
    ASSERT_NE(r.rule, nullptr);
    EXPECT_STREQ(r.rule, "value > 0");
    // The file is matched as a substring, so any leading path before the test file's name is
    // accepted.
    EXPECT_NE(std::string(r.file).find("host_check_test.cpp"), std::string::npos);
    EXPECT_GT(r.line, 0);
}

// Each case drives a fresh HostWatch through one call sequence and names the rule it must record,
// or null when none may be recorded.
TEST(HostCheck, WatchNotesUnpairedGesturesASecondMainThreadAndOverlappingCalls) {
    struct Case {
        const char* name;
        void (*calls)(HostWatch&);
        const char* rule;  // null: nothing broken
    } const cases[] = {
        {"paired", [](HostWatch& w) { w.GestureBegin(1), w.GestureEnd(1), w.GestureBegin(1), w.GestureEnd(1); },
         nullptr},
        {"two parameters interleaved",
         [](HostWatch& w) { w.GestureBegin(1), w.GestureBegin(2), w.GestureEnd(1), w.GestureEnd(2); }, nullptr},
        {"begun twice", [](HostWatch& w) { w.GestureBegin(4), w.GestureBegin(4); }, "a gesture begun twice"},
        {"end alone", [](HostWatch& w) { w.GestureEnd(0); }, "a gesture ended without a begin"},
        {"main thread", [](HostWatch& w) { w.MainThreadCall(), w.MainThreadCall(); }, nullptr},
        {"second main thread",
         [](HostWatch& w) {
             w.MainThreadCall();
             // The second call comes from a new thread, which the watch counts as a different main
             // thread; the join keeps w alive until that call ends.
             std::thread([&w] { w.MainThreadCall(); }).join();
         },
         "a main-thread call from another thread"},
        {"calls one after another",
         [](HostWatch& w) {
             { const HostWatch::Alone first(w); }
             // The first Alone is destroyed at the end of its block before this thread starts, so
             // the two do not overlap; in the next case `running` lives through the join, so they
             // do.
             std::thread([&w] { const HostWatch::Alone second(w); }).join();
         },
         nullptr},
        {"a call while another runs",
         [](HostWatch& w) {
             const HostWatch::Alone running(w);
             std::thread([&w] { const HostWatch::Alone second(w); }).join();
         },
         "calls of one instance overlap"},
    };
    for (const Case& c : cases) {
        // Cleared per case, so a rule recorded by the previous case cannot pass for this one's.
        ForgetBrokenRules();
        HostWatch watch;
        c.calls(watch);
        if (c.rule == nullptr) {
            EXPECT_EQ(LastBrokenRule().rule, nullptr) << c.name;
        } else {
            // Asserting first stops the test before EXPECT_STREQ would read a null rule.
            ASSERT_NE(LastBrokenRule().rule, nullptr) << c.name;
            EXPECT_STREQ(LastBrokenRule().rule, c.rule) << c.name;
        }
    }
}

// Every format's gestures go through the effect, which passes on only
// paired ones: an end with no open begin (a right press and release on a
// control) and a second begin never reach any host.
TEST(HostCheck, OnlyPairedGesturesReachTheHost) {
    // Link writes down each call the effect passes on; RequestEditorSize just refuses, since no
    // editor is involved here.
    struct Link : zalt::HostLink {
        std::vector<std::string> calls;
        void BeginEdit(int i) override { calls.push_back("begin " + std::to_string(i)); }
        void PerformEdit(int i, double) override { calls.push_back("edit " + std::to_string(i)); }
        void EndEdit(int i) override { calls.push_back("end " + std::to_string(i)); }
        bool RequestEditorSize(std::int32_t, std::int32_t) override { return false; }
    };
    struct Case {
        const char* name;
        std::vector<std::pair<char, int>> calls;  // 'b'egin, 'e'nd of a parameter
        std::vector<std::string> reached;
    } const cases[] = {
        {"end alone", {{'e', 2}}, {}},
        {"paired", {{'b', 2}, {'e', 2}}, {"begin 2", "end 2"}},
        {"second end", {{'b', 2}, {'e', 2}, {'e', 2}}, {"begin 2", "end 2"}},
        {"second begin", {{'b', 2}, {'b', 2}, {'e', 2}}, {"begin 2", "end 2"}},
        {"other parameter's end", {{'b', 1}, {'e', 3}, {'e', 1}}, {"begin 1", "end 1"}},
        {"past the first word", {{'e', 70}, {'b', 70}, {'e', 70}}, {"begin 70", "end 70"}},
    };
    for (const Case& c : cases) {
        // A new effect and link per case, so no gesture left open by one case changes the next.
        zalt::PluginBase effect;
        Link link;
        effect.SetHostLink(&link);
        // 'b' begins a gesture and any other kind ends one.
        for (const auto& [kind, index] : c.calls) kind == 'b' ? effect.HostEditBegin(index) : effect.HostEditEnd(index);
        EXPECT_EQ(link.calls, c.reached) << c.name;
        // The link is declared after the effect and so is destroyed before it; clearing it here
        // leaves the effect holding no pointer to a destroyed Link.
        effect.SetHostLink(nullptr);
    }
}

}  // namespace
