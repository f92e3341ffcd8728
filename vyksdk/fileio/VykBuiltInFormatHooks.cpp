#include "vyksdk/fileio/VykBuiltInFormatHooks.h"

namespace {

// Constant-initialised, so installing from another file's static initialiser
// does not depend on the order of initialisation.
constinit VykBuiltInFormatHooks gHooks;

} // namespace

const VykBuiltInFormatHooks& VykGetBuiltInFormatHooks() { return gHooks; }

void VykInstallBuiltInFormatHooks(const VykBuiltInFormatHooks& hooks) { gHooks = hooks; }
