// Speaker bits and the speaker arrangements built from them.
// An arrangement is a bitset of speakers; its channel count is the number of
// set bits.
#pragma once

#include "vst3/abi/types.h"

namespace zalt::vst3::abi {

namespace speaker {
// Shifts a 64-bit one, so n must be 0..63; for example Bit(19) is 0x80000, the value kMono is
// asserted to have below.
inline constexpr Speaker Bit(int n) { return Speaker{1} << n; }

inline constexpr Speaker kL = Bit(0);
inline constexpr Speaker kR = Bit(1);
inline constexpr Speaker kC = Bit(2);
inline constexpr Speaker kLfe = Bit(3);
inline constexpr Speaker kLs = Bit(4);
inline constexpr Speaker kRs = Bit(5);
inline constexpr Speaker kLc = Bit(6);
inline constexpr Speaker kRc = Bit(7);
inline constexpr Speaker kS = Bit(8);  // surround, also called Cs
// kCs names the same bit 8 as kS, so k30Music and k40Cine, which are written with kCs, use that
// bit.
inline constexpr Speaker kCs = kS;
inline constexpr Speaker kSl = Bit(9);
inline constexpr Speaker kSr = Bit(10);
inline constexpr Speaker kTc = Bit(11);
inline constexpr Speaker kTfl = Bit(12);
inline constexpr Speaker kTfc = Bit(13);
inline constexpr Speaker kTfr = Bit(14);
inline constexpr Speaker kTrl = Bit(15);
inline constexpr Speaker kTrc = Bit(16);
inline constexpr Speaker kTrr = Bit(17);
inline constexpr Speaker kLfe2 = Bit(18);
inline constexpr Speaker kM = Bit(19);  // mono
// ACN0..ACN3 take bits 20..23; ACN() returns these same bits for n below 4.
inline constexpr Speaker kACN0 = Bit(20);
inline constexpr Speaker kACN1 = Bit(21);
inline constexpr Speaker kACN2 = Bit(22);
inline constexpr Speaker kACN3 = Bit(23);
inline constexpr Speaker kTsl = Bit(24);
inline constexpr Speaker kTsr = Bit(25);
inline constexpr Speaker kLcs = Bit(26);
inline constexpr Speaker kRcs = Bit(27);
inline constexpr Speaker kBfl = Bit(28);
inline constexpr Speaker kBfc = Bit(29);
inline constexpr Speaker kBfr = Bit(30);
inline constexpr Speaker kPl = Bit(31);
// From here the bits are 32 and above, which fit only because Speaker is a 64-bit type.
inline constexpr Speaker kPr = Bit(32);
inline constexpr Speaker kBsl = Bit(33);
inline constexpr Speaker kBsr = Bit(34);
inline constexpr Speaker kBrl = Bit(35);
inline constexpr Speaker kBrc = Bit(36);
inline constexpr Speaker kBrr = Bit(37);
// Ambisonic channels 4..24 occupy bits 38..58.
inline constexpr Speaker ACN(int n) { return n < 4 ? Bit(20 + n) : Bit(38 + (n - 4)); }
// kLw and kRw take bits 59 and 60, directly above the highest ambisonic bit, 58.
inline constexpr Speaker kLw = Bit(59);
inline constexpr Speaker kRw = Bit(60);
}  // namespace speaker

namespace arrangement {
using namespace speaker;
inline constexpr SpeakerArrangement kEmpty = 0;
inline constexpr SpeakerArrangement kMono = kM;  // the M bit, not C
inline constexpr SpeakerArrangement kStereo = kL | kR;
inline constexpr SpeakerArrangement kStereoSurround = kLs | kRs;
inline constexpr SpeakerArrangement kStereoCenter = kLc | kRc;
inline constexpr SpeakerArrangement kStereoSide = kSl | kSr;
inline constexpr SpeakerArrangement kStereoCLfe = kC | kLfe;
inline constexpr SpeakerArrangement k30Cine = kL | kR | kC;
inline constexpr SpeakerArrangement k30Music = kL | kR | kCs;
inline constexpr SpeakerArrangement k31Cine = k30Cine | kLfe;
inline constexpr SpeakerArrangement k31Music = k30Music | kLfe;
inline constexpr SpeakerArrangement k40Cine = kL | kR | kC | kCs;
inline constexpr SpeakerArrangement k40Music = kL | kR | kLs | kRs;
inline constexpr SpeakerArrangement k41Cine = k40Cine | kLfe;
inline constexpr SpeakerArrangement k41Music = k40Music | kLfe;
// Here kL, kR, kC, kLs and kRs are 0x1, 0x2, 0x4, 0x10 and 0x20, which OR to 0x37.
inline constexpr SpeakerArrangement k50 = kL | kR | kC | kLs | kRs;
inline constexpr SpeakerArrangement k51 = k50 | kLfe;
// Adding kSl (0x200) and kSr (0x400) to k50's 0x37 gives 0x637.
inline constexpr SpeakerArrangement k70Music = k50 | kSl | kSr;
inline constexpr SpeakerArrangement k71Music = k70Music | kLfe;
inline constexpr SpeakerArrangement k70Cine = k50 | kLc | kRc;
inline constexpr SpeakerArrangement k71Cine = k70Cine | kLfe;
}  // namespace arrangement

// Number of channels in an arrangement.
constexpr int32 ChannelCount(SpeakerArrangement arr) {
    int32 n = 0;
    // arr &= arr − 1 clears the lowest set bit, so the loop runs once per speaker. For k50 it goes
    // 0x37, 0x36, 0x34, 0x30, 0x20, 0 and returns 5; an empty arrangement returns 0 without
    // looping.
    for (; arr != 0; arr &= arr - 1) ++n;
    return n;
}

// The composites are written from speaker names above; these are their
// published numeric values.
static_assert(arrangement::kMono == 0x80000);
// Each composite is pinned to its value, so a wrong speaker bit in a definition above stops the
// build.
static_assert(arrangement::kStereo == 0x3);
static_assert(arrangement::kStereoSurround == 0x30);
static_assert(arrangement::kStereoCenter == 0xC0);
static_assert(arrangement::kStereoSide == 0x600);
static_assert(arrangement::kStereoCLfe == 0xC);
static_assert(arrangement::k30Cine == 0x7);
static_assert(arrangement::k30Music == 0x103);
static_assert(arrangement::k31Cine == 0xF);
static_assert(arrangement::k31Music == 0x10B);
static_assert(arrangement::k40Cine == 0x107);
static_assert(arrangement::k40Music == 0x33);
static_assert(arrangement::k41Cine == 0x10F);
static_assert(arrangement::k41Music == 0x3B);
static_assert(arrangement::k50 == 0x37);
static_assert(arrangement::k51 == 0x3F);
static_assert(arrangement::k70Music == 0x637);
static_assert(arrangement::k71Music == 0x63F);
static_assert(arrangement::k70Cine == 0xF7);
static_assert(arrangement::k71Cine == 0xFF);
// These checks pin the jump in ACN(): channel 3 is bit 23, channel 4 skips to bit 38, and channel
// 24 ends at bit 58.
static_assert(speaker::ACN(3) == Speaker{1} << 23 && speaker::ACN(4) == Speaker{1} << 38 &&
              speaker::ACN(24) == Speaker{1} << 58);
// Checks the bit count against known sizes, including zero for kEmpty.
static_assert(ChannelCount(arrangement::kMono) == 1 && ChannelCount(arrangement::kStereo) == 2 &&
              ChannelCount(arrangement::k71Cine) == 8 && ChannelCount(arrangement::kEmpty) == 0);

}  // namespace zalt::vst3::abi
