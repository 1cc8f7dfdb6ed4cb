/*
 * Returns the version text held by the product identity record.
 */
#include "tools/common/tool_version.h"

#include "core/identity.h"

namespace zalt {

const char* ToolVersion() { return Product().version; }

}  // namespace zalt
