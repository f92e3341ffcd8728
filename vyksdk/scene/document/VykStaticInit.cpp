#include "vyksdk/scene/document/VykStaticInit.h"

#include "vyksdk/scene/animation/KFCurveNodeDataType.h"

#include <atomic>
#include <cstdlib>
#include <ctime>

namespace vyk_static_init_detail {

constinit std::atomic<bool> gDone{false};

// The start-up steps, run once, and the exit step, run after main (or after
// the exit functions of whatever ran the steps first).
struct StartUp
{
    StartUp()
    {
        KFRegisterStandardChannelTypes();
        std::srand(static_cast<unsigned>(std::time(nullptr)));
        gDone.store(true, std::memory_order_release);
    }
    ~StartUp() { KFResetStandardChannelTypes(); }
};

// Runs the steps before main as well. Everything that needs them runs them
// on first use too, so nothing depends on when this runs.
const bool gRanBeforeMain = (VykRunStaticInit(), true);

} // namespace vyk_static_init_detail

void VykRunStaticInit()
{
    // Function-local: thread-safe, and made whenever first needed (a program's
    // own static initialiser may come first).
    static vyk_static_init_detail::StartUp startUp;
}

bool VykStaticInitDone() { return vyk_static_init_detail::gDone.load(std::memory_order_acquire); }
