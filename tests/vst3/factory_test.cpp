/*
 * Checks the module's VST 3 factory: the class id's text and byte forms, that AcquirePluginFactory
 * shares one reference-counted factory until its last release, and which result codes
 * createInstance and the class-information calls give. Each factory builds effects through the
 * CreateEffectFn it was acquired with. CountedEffect bumps two file-level counters in its
 * constructor and destructor, so a test can tell whether createInstance built an object and
 * whether that object was destroyed again.
 */
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "host_fakes.h"
#include "test_effect.h"
#include "vst3/plugin_factory.h"

namespace zalt::testing {
namespace {

// Counts every CountedEffect ever built, while alive counts those not yet destroyed; both are
// shared across tests and reset after the factory is acquired.
int constructed = 0;
int alive = 0;

class CountedEffect : public TestEffect {
public:
    CountedEffect() {
        ++constructed;
        ++alive;
    }
    ~CountedEffect() override { --alive; }
};

// Three construction outcomes: a real effect, a null pointer, and a thrown bad_alloc; the last two
// must both reach the host as kOutOfMemory.
vst3::Vst3Plugin* MakeCounted() { return new CountedEffect; }
vst3::Vst3Plugin* MakeNothing() { return nullptr; }
vst3::Vst3Plugin* MakeThrowing() { throw std::bad_alloc(); }

TEST(Vst3Factory, ClassIdHasOneTextFormAndThePlatformsBytes) {
    // 32 hex digits plus the terminating NUL.
    char text[33];
    FormatUid(vst3::kEffectClassWords[0], vst3::kEffectClassWords[1], vst3::kEffectClassWords[2],
              vst3::kEffectClassWords[3], text);
    EXPECT_STREQ(text, "F2AEE70D00DE4F4E4D644C775A616C74");
    // The COM form reverses the first four bytes and each of the next two 2-byte groups; the last
    // eight bytes are the same in both forms.
    const unsigned char windows[16] = {0x0D, 0xE7, 0xAE, 0xF2, 0xDE, 0x00, 0x4E, 0x4F,
                                       'M',  'd',  'L',  'w',  'Z',  'a',  'l',  't'};
    const unsigned char linuxBytes[16] = {0xF2, 0xAE, 0xE7, 0x0D, 0x00, 0xDE, 0x4F, 0x4E,
                                          'M',  'd',  'L',  'w',  'Z',  'a',  'l',  't'};
    const Tuid com = MakeTuid(vst3::kEffectClassWords[0], vst3::kEffectClassWords[1], vst3::kEffectClassWords[2],
                              vst3::kEffectClassWords[3], AbiForm::kCom);
    const Tuid plain = MakeTuid(vst3::kEffectClassWords[0], vst3::kEffectClassWords[1], vst3::kEffectClassWords[2],
                                vst3::kEffectClassWords[3], AbiForm::kPlain);
    EXPECT_EQ(std::memcmp(com.bytes, windows, 16), 0);
    EXPECT_EQ(std::memcmp(plain.bytes, linuxBytes, 16), 0);
    // The exported class id must use the byte form of the target being built.
    EXPECT_EQ(std::memcmp(vst3::kEffectClassId.bytes, kTargetWindows ? windows : linuxBytes, 16), 0);
}

TEST(Vst3Factory, OneFactoryUntilTheLastReferenceGoes) {
    IPluginFactory* a = vst3::AcquirePluginFactory(&MakeCounted);
    IPluginFactory* b = vst3::AcquirePluginFactory(&MakeCounted);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    // Each acquisition added a reference to the same object; release answers the count that
    // remains, so only the second call reaches 0.
    EXPECT_EQ(b->release(), 1u);
    EXPECT_EQ(a->release(), 0u);
    // A new factory, with the same class.
    IPluginFactory* c = vst3::AcquirePluginFactory(&MakeCounted);
    // After the last release, acquiring again must still give a working factory.
    ASSERT_NE(c, nullptr);
    PClassInfo info{};
    EXPECT_EQ(c->getClassInfo(0, &info), kResultOk);
    EXPECT_STREQ(info.name, "Zalt");
    EXPECT_EQ(c->release(), 0u);
}

TEST(Vst3Factory, CreatesOnlyTheEffectAndOnlyWithAFaceItHas) {
    IPluginFactory* f = vst3::AcquirePluginFactory(&MakeCounted);
    // Reset after acquisition, so only the createInstance calls below are counted.
    constructed = alive = 0;
    // Preset to non-null, so each failing call must clear it itself.
    void* obj = reinterpret_cast<void*>(1);

    // Any byte off: no object, nothing constructed.
    for (int i = 0; i < 16; ++i) {
        Tuid wrong = vst3::kEffectClassId;
        // XOR 0x01 flips the lowest bit, so exactly one bit differs, for example 0x0D becomes
        // 0x0C.
        wrong.bytes[i] = static_cast<int8>(wrong.bytes[i] ^ 0x01);
        EXPECT_EQ(f->createInstance(wrong, IComponent::iid, &obj), kNoInterface);
        EXPECT_EQ(obj, nullptr);
    }
    EXPECT_EQ(constructed, 0);

    // A face the effect lacks: constructed, then gone again.
    EXPECT_EQ(f->createInstance(vst3::kEffectClassId, IPlugView::iid, &obj), kNoInterface);
    // One object was built and then released when the interface was missing, so none stays alive.
    EXPECT_EQ(obj, nullptr);
    EXPECT_EQ(constructed, 1);
    EXPECT_EQ(alive, 0);

    for (const Tuid& iid : {IComponent::iid, IAudioProcessor::iid, IEditController::iid, IUnitInfo::iid}) {
        ASSERT_EQ(f->createInstance(vst3::kEffectClassId, iid, &obj), kResultOk);
        ASSERT_NE(obj, nullptr);
        EXPECT_EQ(alive, 1);
        // A result of 0 shows createInstance handed over the only reference.
        EXPECT_EQ(static_cast<FUnknown*>(obj)->release(), 0u);
        EXPECT_EQ(alive, 0);
    }

    EXPECT_EQ(f->createInstance(nullptr, IComponent::iid, &obj), kInvalidArgument);
    EXPECT_EQ(f->createInstance(vst3::kEffectClassId, nullptr, &obj), kInvalidArgument);
    EXPECT_EQ(obj, nullptr);
    EXPECT_EQ(f->createInstance(vst3::kEffectClassId, IComponent::iid, nullptr), kInvalidArgument);
    f->release();

    // A construction that fails reaches the host as a result code.
    for (vst3::CreateEffectFn make : {&MakeNothing, &MakeThrowing}) {
        IPluginFactory* g = vst3::AcquirePluginFactory(make);
        obj = reinterpret_cast<void*>(1);
        EXPECT_EQ(g->createInstance(vst3::kEffectClassId, IComponent::iid, &obj), kOutOfMemory);
        EXPECT_EQ(obj, nullptr);
        g->release();
    }
}

TEST(Vst3Factory, ClassInformationRefusesOtherIndexesAndMissingRecords) {
    IPluginFactory* f = vst3::AcquirePluginFactory(&MakeCounted);
    // The query takes its own reference, so f3 is released separately before f's release can
    // answer 0.
    auto* f3 = Query<IPluginFactory3>(f);
    ASSERT_NE(f3, nullptr);
    PClassInfo i1{};
    PClassInfo2 i2{};
    PClassInfoW iw{};
    // The factory has one class, so only index 0 is valid: 1 is past the end and -1 is negative.
    for (int32 index : {1, -1}) {
        EXPECT_EQ(f3->getClassInfo(index, &i1), kInvalidArgument);
        EXPECT_EQ(f3->getClassInfo2(index, &i2), kInvalidArgument);
        EXPECT_EQ(f3->getClassInfoUnicode(index, &iw), kInvalidArgument);
    }
    EXPECT_EQ(f3->getClassInfo(0, nullptr), kInvalidArgument);
    EXPECT_EQ(f3->getClassInfo2(0, nullptr), kInvalidArgument);
    EXPECT_EQ(f3->getClassInfoUnicode(0, nullptr), kInvalidArgument);
    EXPECT_EQ(f3->getFactoryInfo(nullptr), kInvalidArgument);
    // A null context gives kNotImplemented here, not kInvalidArgument.
    EXPECT_EQ(f3->setHostContext(nullptr), kNotImplemented);
    void* p = nullptr;
    // The factory answers only factory interfaces and leaves p null.
    EXPECT_EQ(f3->queryInterface(IComponent::iid, &p), kNoInterface);
    EXPECT_EQ(p, nullptr);
    f3->release();
    EXPECT_EQ(f->release(), 0u);
}

}  // namespace
}  // namespace zalt::testing
