#include "vyksdk/fileio/VykBuiltInFormatHooks.h"

// The registration level's hooks (VykRegistrationHooks.cpp). Weak: the IO
// framework linked without the formats has none, and finding them needs no
// static initialiser of another file.
extern "C" const VykBuiltInFormatHooks* VykBuiltInFormatsHooks() __attribute__((weak));

namespace {

// Constant-initialised: read before and after main alike.
constinit VykBuiltInFormatHooks gHooks;
constinit bool gInstalled = false;

} // namespace

const VykBuiltInFormatHooks& VykGetBuiltInFormatHooks()
{
    if (!gInstalled && VykBuiltInFormatsHooks) {
        if (const VykBuiltInFormatHooks* hooks = VykBuiltInFormatsHooks())
            return *hooks;
    }
    return gHooks;
}

void VykInstallBuiltInFormatHooks(const VykBuiltInFormatHooks& hooks)
{
    gHooks = hooks;
    gInstalled = true;
}
