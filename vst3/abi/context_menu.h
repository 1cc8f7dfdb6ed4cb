// Host context menus (obtained through IComponentHandler3::createContextMenu).
#pragma once

#include "vst3/abi/funknown.h"
#include "vst3/abi/records.h"

namespace zalt::vst3::abi {

// Plug-in side: receives the tag of the chosen item.
class IContextMenuTarget : public FUnknown {
public:
    static constexpr Tuid iid = MakeTuid(0x3CDF2E75, 0x85D34144, 0xBF86D36B, 0xD7C4894D);

    virtual tresult executeMenuItem(int32 tag) = 0;
};

// Host side.
class IContextMenu : public FUnknown {
public:
    static constexpr Tuid iid = MakeTuid(0x2E93C863, 0x0C9C4588, 0x97DBECF5, 0xAD17817D);

    virtual int32 getItemCount() = 0;
    virtual tresult getItem(int32 index, IContextMenuItem* item, IContextMenuTarget** target) = 0;
    virtual tresult addItem(const IContextMenuItem* item, IContextMenuTarget* target) = 0;
    virtual tresult removeItem(const IContextMenuItem* item, IContextMenuTarget* target) = 0;
    virtual tresult popup(UCoord x, UCoord y) = 0;  // view-relative
};

}  // namespace zalt::vst3::abi
