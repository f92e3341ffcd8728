#include "vyksdk/objectmodel/document/VykStaticInit.h"

#include "vyksdk/animation/KFCurveNodeDataType.h"

#include <cstdlib>
#include <ctime>

namespace vyk_static_init_detail {

bool gDone = false;

// Runs the start-up steps before main and the exit step after it.
struct StartUp
{
    StartUp() { VykRunStaticInit(); }
    ~StartUp() { KFResetStandardChannelTypes(); }
};

StartUp gStartUp;

} // namespace vyk_static_init_detail

void VykRunStaticInit()
{
    if (vyk_static_init_detail::gDone)
        return;
    vyk_static_init_detail::gDone = true;
    KFRegisterStandardChannelTypes();
    std::srand(static_cast<unsigned>(std::time(nullptr)));
}

bool VykStaticInitDone() { return vyk_static_init_detail::gDone; }
