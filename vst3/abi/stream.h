// Byte streams used for state and presets.
// A stream handed to setState may be a read-only window onto a larger file:
// read until the byte count comes back short, and do not assume position 0
// is the start of a file.
#pragma once

#include "vst3/abi/funknown.h"

namespace zalt::vst3::abi {

class IAttributeList;

class IBStream : public FUnknown {
public:
    static constexpr Tuid iid = MakeTuid(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);

    // The count pointers may be null.
    virtual tresult read(void* buffer, int32 numBytes, int32* numBytesRead) = 0;
    virtual tresult write(void* buffer, int32 numBytes, int32* numBytesWritten) = 0;
    virtual tresult seek(int64 pos, int32 mode, int64* result) = 0;  // seek_mode
    virtual tresult tell(int64* pos) = 0;
};

class ISizeableStream : public FUnknown {
public:
    static constexpr Tuid iid = MakeTuid(0x04F9549E, 0xE02F4E6E, 0x87E86A87, 0x47F4E17F);

    virtual tresult getStreamSize(int64* size) = 0;
    virtual tresult setStreamSize(int64 size) = 0;
};

class IStreamAttributes : public FUnknown {
public:
    static constexpr Tuid iid = MakeTuid(0xD6CE2FFC, 0xEFAF4B8C, 0x9E74F1BB, 0x12DA44B4);

    virtual tresult getFileName(String128 name) = 0;
    virtual IAttributeList* getAttributes() = 0;
};

}  // namespace zalt::vst3::abi
