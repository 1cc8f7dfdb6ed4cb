// Reference counting and interface queries for the objects the module hands
// to hosts: each such class names the interfaces it derives from and the ids
// it answers, and RefCounted supplies queryInterface, addRef and release.
#pragma once

#include <type_traits>

#include "core/ref_count.h"
#include "vst3/abi/funknown.h"
#include "vst3/boundary.h"

namespace zalt::vst3 {

// One id an object answers: a query for Interface::iid hands out the object
// as `Via` (one of the interfaces it derives from, Interface itself or one
// that extends it). FUnknown and base interfaces such as IPluginBase need a
// `Via`, since the object holds several copies of them.
template <typename Interface, typename Via = Interface>
struct Face {
    static_assert(std::is_base_of_v<Interface, Via>, "a face is handed out through an interface that extends it");
};

// The ids a class answers, in the order they are compared.
template <typename... Entries>
struct Faces;

template <>
struct Faces<> {
    template <typename Self>
    static void* Find(Self*, const abi::int8*) {
        return nullptr;
    }
};

template <typename Interface, typename Via, typename... Rest>
struct Faces<Face<Interface, Via>, Rest...> {
    template <typename Self>
    static void* Find(Self* self, const abi::int8* queried) {
        static_assert(std::is_base_of_v<Via, Self>, "an object answers only for interfaces it derives from");
        if (abi::IidEquals(queried, Interface::iid)) return static_cast<Via*>(self);
        return Faces<Rest...>::Find(self, queried);
    }
};

// The base of every object handed to a host: derives from `Interfaces` in the
// order given (so each keeps its own vtable exactly as declared) and is their
// one FUnknown. It starts with one reference, its creator's, and deletes
// itself when the last goes; the destructor is virtual so the derived class's
// runs. The three operations run on any thread, allocate nothing and take no
// lock (the object's destructor may do more when the last reference goes).
template <typename AnsweredFaces, typename... Interfaces>
class RefCounted : public Interfaces... {
public:
    abi::tresult queryInterface(const abi::TUID queried, void** obj) override {
        ZALT_HOST_CHECK(obj, abi::kInvalidArgument);
        *obj = nullptr;
        ZALT_HOST_CHECK(queried, abi::kInvalidArgument);
        void* found = AnsweredFaces::Find(this, queried);
        if (!found) return abi::kNoInterface;
        refs_.Add();
        *obj = found;
        return abi::kResultOk;
    }
    abi::uint32 addRef() override { return refs_.Add(); }
    abi::uint32 release() override {
        const abi::uint32 n = refs_.Drop();
        if (n == 0) delete this;
        return n;
    }

protected:
    RefCounted() = default;
    virtual ~RefCounted() = default;
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;

    // For a module-wide lookup that must not revive an object on its way out.
    bool AddRefIfAlive() { return refs_.AddIfAlive(); }

private:
    RefCount refs_;
};

// Releases a host object held with one reference and forgets it.
template <typename Interface>
inline void ReleaseAndClear(Interface*& p) {
    if (p) {
        Interface* q = p;
        p = nullptr;
        q->release();
    }
}

}  // namespace zalt::vst3
