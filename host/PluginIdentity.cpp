// What the host sees of this module: the effect "Vyr Tessivaline", ID "Z9T4", FFGL 2.1,
// version 1.0, and the factory that makes its plug-in objects.
#include "effects/Qelt_Tessivaline.h"
#include "ffgl/FFGLPluginInfo.h"

namespace {
const CFFGLPluginInfo pluginInfo(CreateInstance<Qelt_Tessivaline>, "Z9T4", "Vyr Tessivaline",
                                 /*API*/ 2, 1, /*plug-in version*/ 1, 0, FF_EFFECT, "", "");
}  // namespace
