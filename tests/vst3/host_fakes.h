// Host-side objects a test drives the plug-in with: streams, parameter
// queues, a component handler with context menus, a host context. They count
// references but never delete themselves, so a test can check the balance.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "vst3/abi/abi.h"

namespace zalt::testing {

using namespace zalt::vst3::abi;

// The count starts at 1 for the creator's own reference and reaching zero deletes nothing, so
// stack objects survive a full release and tests can compare refs against 1.
template <typename Interface>
class Counted : public Interface {
public:
    uint32 addRef() override { return ++refs; }
    uint32 release() override { return --refs; }
    int refs = 1;
};

// A growable byte stream. Knobs make it refuse or cut writes and reads.
class MemoryStream : public Counted<IBStream> {
public:
    MemoryStream() = default;
    explicit MemoryStream(std::vector<std::uint8_t> data) : bytes(std::move(data)) {}

    // Answers only IBStream and FUnknown. *obj is cleared first so a refused query leaves null,
    // and a successful one adds a reference the caller must release.
    tresult queryInterface(const TUID queried, void** obj) override {
        *obj = nullptr;
        if (!IidEquals(queried, IBStream::iid) && !IidEquals(queried, FUnknown::iid)) return kNoInterface;
        addRef();
        *obj = static_cast<IBStream*>(this);
        return kResultOk;
    }
    // Every call is counted, refused ones included, so with readsAllowed = 2 the third read fails.
    // A read at or past the end still answers kResultOk, with *got set to the shorter count,
    // possibly 0.
    tresult read(void* buffer, int32 n, int32* got) override {
        ++reads;
        if (reads > readsAllowed) return kResultFalse;
        // After a seek beyond the end, pos exceeds the size and avail goes negative; the clamp
        // below turns that into zero bytes read.
        const int32 avail = static_cast<int32>(bytes.size()) - static_cast<int32>(pos);
        const int32 take = std::max(0, std::min(n, avail));
        if (take > 0) std::memcpy(buffer, bytes.data() + pos, static_cast<std::size_t>(take));
        pos += static_cast<std::size_t>(take);
        if (got) *got = take;
        return kResultOk;
    }
    // Writes always append at the end, whatever pos is. With writeLimit 10 and 8 bytes held, a
    // 5-byte write stores 2 and reports 2, still with kResultOk.
    tresult write(void* buffer, int32 n, int32* written) override {
        if (failWrites) return kResultFalse;
        const int32 take = std::max(0, std::min(n, writeLimit - static_cast<int32>(bytes.size())));
        const auto* p = static_cast<const std::uint8_t*>(buffer);
        bytes.insert(bytes.end(), p, p + take);
        if (written) *written = take;
        return kResultOk;
    }
    // The seek mode is ignored and `to` is taken as an absolute position, with no bound check;
    // reads past the end then return nothing.
    tresult seek(int64 to, int32, int64* result) override {
        pos = static_cast<std::size_t>(to);
        if (result) *result = to;
        return kResultOk;
    }
    tresult tell(int64* at) override {
        if (at) *at = static_cast<int64>(pos);
        return kResultOk;
    }

    // Read from position pos, written only at the end; tests inspect it directly after getState.
    std::vector<std::uint8_t> bytes;
    std::size_t pos = 0;
    bool failWrites = false;
    int32 writeLimit = 1 << 30;  // bytes the stream takes before it is "full"
    // Counts every read call, including the refused ones.
    int reads = 0;
    int readsAllowed = 1 << 30;  // reads after this many answer kResultFalse
};

// A read-only queue: addPoint refuses and queryInterface answers no interface, not even FUnknown.
class ParamQueue final : public Counted<IParamValueQueue> {
public:
    ParamQueue(ParamID id, std::vector<std::pair<int32, double>> points) : id_(id), points_(std::move(points)) {}
    tresult queryInterface(const TUID, void** obj) override {
        *obj = nullptr;
        return kNoInterface;
    }
    ParamID getParameterId() override { return id_; }
    int32 getPointCount() override { return static_cast<int32>(points_.size()); }
    // An index out of range or a null output pointer gives kResultFalse and leaves both outputs
    // untouched.
    tresult getPoint(int32 index, int32* offset, ParamValue* value) override {
        if (index < 0 || index >= getPointCount() || !offset || !value) return kResultFalse;
        *offset = points_[static_cast<std::size_t>(index)].first;
        *value = points_[static_cast<std::size_t>(index)].second;
        return kResultOk;
    }
    tresult addPoint(int32, ParamValue, int32*) override { return kResultFalse; }

private:
    ParamID id_;
    std::vector<std::pair<int32, double>> points_;
};

class ParamChanges : public Counted<IParameterChanges> {
public:
    // emplace_back can reallocate, so a pointer returned by getParameterData is invalid after any
    // later Add.
    void Add(ParamID id, std::vector<std::pair<int32, double>> points) { queues_.emplace_back(id, std::move(points)); }
    // Sets one parameter with a single point at offset 0.
    void Set(ParamID id, double value) { Add(id, {{0, value}}); }
    tresult queryInterface(const TUID, void** obj) override {
        *obj = nullptr;
        return kNoInterface;
    }
    int32 getParameterCount() override { return static_cast<int32>(queues_.size()); }
    // Out-of-range indices give null rather than a queue.
    IParamValueQueue* getParameterData(int32 index) override {
        return index >= 0 && index < getParameterCount() ? &queues_[static_cast<std::size_t>(index)] : nullptr;
    }
    // Returns null, so the plug-in cannot report output parameter changes through this object.
    IParamValueQueue* addParameterData(const ParamID*, int32*) override { return nullptr; }

private:
    std::vector<ParamQueue> queues_;
};

// A menu that stays empty: add and remove report success without storing anything, and each popup
// records its coordinates.
class FakeMenu : public Counted<IContextMenu> {
public:
    tresult queryInterface(const TUID, void** obj) override {
        *obj = nullptr;
        return kNoInterface;
    }
    int32 getItemCount() override { return 0; }
    tresult getItem(int32, IContextMenuItem*, IContextMenuTarget**) override { return kResultFalse; }
    tresult addItem(const IContextMenuItem*, IContextMenuTarget*) override { return kResultOk; }
    tresult removeItem(const IContextMenuItem*, IContextMenuTarget*) override { return kResultOk; }
    tresult popup(UCoord x, UCoord y) override {
        popups.emplace_back(x, y);
        return kResultOk;
    }
    std::vector<std::pair<int, int>> popups;
};

// A component handler that records what it is told. With `offersMenus` it
// also answers IComponentHandler3 and hands out `menu`.
class FakeHandler : public Counted<IComponentHandler> {
public:
    // A second interface object whose queries and reference counting all forward to the owner, so
    // references taken through it land on FakeHandler::refs.
    class Menus : public IComponentHandler3 {
    public:
        explicit Menus(FakeHandler& owner) : owner_(owner) {}
        tresult queryInterface(const TUID queried, void** obj) override { return owner_.queryInterface(queried, obj); }
        uint32 addRef() override { return owner_.addRef(); }
        uint32 release() override { return owner_.release(); }
        // Logs "menu <id>", or "menu -1" for a null id, remembers the view, and adds a reference
        // to `menu` that the caller's release balances.
        IContextMenu* createContextMenu(IPlugView* view, const ParamID* id) override {
            owner_.log.push_back("menu " + std::to_string(id ? static_cast<long long>(*id) : -1LL));
            owner_.menuView = view;
            owner_.menu.addRef();
            return &owner_.menu;
        }

    private:
        FakeHandler& owner_;
    };

    // IComponentHandler3 is answered only while offersMenus is set, and then with &menus_, a
    // different pointer from this. Every successful query adds one reference to the owner.
    tresult queryInterface(const TUID queried, void** obj) override {
        *obj = nullptr;
        if (IidEquals(queried, IComponentHandler::iid) || IidEquals(queried, FUnknown::iid)) {
            *obj = static_cast<IComponentHandler*>(this);
        } else if (offersMenus && IidEquals(queried, IComponentHandler3::iid)) {
            *obj = &menus_;
        } else {
            return kNoInterface;
        }
        addRef();
        return kResultOk;
    }
    tresult beginEdit(ParamID id) override {
        log.push_back("begin " + std::to_string(id));
        return kResultOk;
    }
    tresult performEdit(ParamID id, ParamValue v) override {
        // std::to_string prints doubles with six decimals, so performEdit(1, 0.3) logs "perform 1
        // 0.300000".
        log.push_back("perform " + std::to_string(id) + " " + std::to_string(v));
        return kResultOk;
    }
    tresult endEdit(ParamID id) override {
        log.push_back("end " + std::to_string(id));
        return kResultOk;
    }
    tresult restartComponent(int32 flags) override {
        // flags are logged as one decimal number, not split into bits.
        log.push_back("restart " + std::to_string(flags));
        return kResultOk;
    }

    bool offersMenus = false;
    FakeMenu menu;
    IPlugView* menuView = nullptr;
    std::vector<std::string> log;

private:
    // Constructed with *this, so it must stay in the same object as its owner; a copied
    // FakeHandler would forward to the original.
    Menus menus_{*this};
};

class FakeHostApp : public Counted<IHostApplication> {
public:
    tresult queryInterface(const TUID queried, void** obj) override {
        *obj = nullptr;
        if (!IidEquals(queried, IHostApplication::iid) && !IidEquals(queried, FUnknown::iid)) return kNoInterface;
        addRef();
        *obj = static_cast<IHostApplication*>(this);
        return kResultOk;
    }
    // "test host" is 9 characters plus the terminator, which fits in a String128.
    tresult getName(String128 name) override {
        const char* text = "test host";
        int i = 0;
        for (; text[i]; ++i) name[i] = static_cast<char16>(text[i]);
        name[i] = 0;
        return kResultOk;
    }
    // Creates nothing: *obj is null and the answer is kNoInterface for every class.
    tresult createInstance(TUID, TUID, void** obj) override {
        *obj = nullptr;
        return kNoInterface;
    }
};

// Asks `object` for Interface; null when it does not answer.
template <typename Interface>
Interface* Query(FUnknown* object) {
    // On success the reference added by queryInterface belongs to the caller, who must release it.
    void* p = nullptr;
    if (!object || object->queryInterface(Interface::iid, &p) != kResultOk) return nullptr;
    return static_cast<Interface*>(p);
}

// Stops at the first zero or after kString128Length units, whichever comes first. Each unit is cut
// to a char, so only ASCII survives unchanged.
inline std::string Narrow(const char16* text) {
    std::string out;
    for (int i = 0; i < kString128Length && text[i]; ++i) out.push_back(static_cast<char>(text[i]));
    return out;
}

inline std::u16string Wide(const char* text) {
    std::u16string out;
    // Goes through unsigned char so a byte such as 0xE9 becomes U+00E9 rather than a sign-extended
    // value.
    for (; *text; ++text) out.push_back(static_cast<char16>(static_cast<unsigned char>(*text)));
    return out;
}

// Buffers for one process call: `channels` channels per bus of `frames` samples.
template <typename Sample>
struct BusBuffers {
    // Each channel vector is zero-filled, and the pointers are taken only after all channels
    // exist. bus points into pointers, and pointers into data, so none of these vectors may
    // reallocate afterwards, and a copied BusBuffers would still point at the original's samples.
    BusBuffers(int channels, int frames) : data(static_cast<std::size_t>(channels), std::vector<Sample>(frames)) {
        for (auto& c : data) pointers.push_back(c.data());
        bus.numChannels = channels;
        bus.silenceFlags = 0;
        SetPointers();
    }
    // Call again whenever `pointers` is rebuilt, so bus points at its current storage.
    void SetPointers() {
        // Chosen by sample size: float fills the 32-bit buffer field and double the 64-bit one.
        // The other field stays null from bus{}.
        if constexpr (sizeof(Sample) == 4)
            bus.channelBuffers32 = pointers.data();
        else
            bus.channelBuffers64 = pointers.data();
    }
    std::vector<std::vector<Sample>> data;
    std::vector<Sample*> pointers;
    AudioBusBuffers bus{};
};

// A null `in` or `out` gives zero buses on that side. The result holds raw pointers into the
// buffers and the changes, so all of them must outlive the process call. Fields not set here stay
// zero or null from d{}.
template <typename Sample>
ProcessData MakeProcessData(BusBuffers<Sample>* in, BusBuffers<Sample>* out, int frames,
                            IParameterChanges* changes = nullptr) {
    ProcessData d{};
    d.processMode = process_mode::kRealtime;
    d.symbolicSampleSize = sizeof(Sample) == 4 ? sample_size::kSample32 : sample_size::kSample64;
    d.numSamples = frames;
    d.numInputs = in ? 1 : 0;
    d.numOutputs = out ? 1 : 0;
    d.inputs = in ? &in->bus : nullptr;
    d.outputs = out ? &out->bus : nullptr;
    d.inputParameterChanges = changes;
    return d;
}

}  // namespace zalt::testing
