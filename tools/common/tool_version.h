#pragma once

namespace zalt {

// The project's version ("1.0.0"), as the build states it.
const char* ToolVersion();

}  // namespace zalt
