// The Java side's entry points by their exported names, for the script language's `java NAME` in
// the browser: there is no Java side and no JNI here, so each name leads to the same work its
// entry point in Classes/bridge/JniEntryPoints.cpp forwards to.
#pragma once

#include <string>

namespace web {

// Does what the entry point `name` does (the work lands at the start of the next frame); false
// for a name that is no entry point (nothing happens).
bool callEntryPoint(const std::string& name);

}  // namespace web
