// Reads typed values off a fuzzer's byte string; past the end everything is 0.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zalt::fuzz {

class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool Empty() const { return pos_ >= size_; }
    std::uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    std::uint32_t U32() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(Byte()) << (8 * i);
        return v;
    }
    std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
    double Double() {
        std::uint64_t bits = static_cast<std::uint64_t>(U32()) | (static_cast<std::uint64_t>(U32()) << 32);
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    // A value a host may send where 0…1 is expected: mostly in range, sometimes wild.
    double Normalised() {
        const std::uint8_t kind = Byte();
        if (kind < 200) return kind / 199.0;
        return Double();
    }
    const std::uint8_t* Rest(std::size_t& count) {
        count = pos_ < size_ ? size_ - pos_ : 0;
        const std::uint8_t* p = data_ + (pos_ < size_ ? pos_ : size_);
        pos_ = size_;
        return p;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// Stops the run the way the fuzzer notices: a failed property is a finding.
inline void Require(bool condition) {
    if (!condition) __builtin_trap();
}

}  // namespace zalt::fuzz
