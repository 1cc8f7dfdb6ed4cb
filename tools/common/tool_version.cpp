#include "tools/common/tool_version.h"

namespace zalt {

const char* ToolVersion() { return ZALT_VERSION; }

}  // namespace zalt
