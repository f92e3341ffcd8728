// Start-up routines of the cache library, run once in an order derived from
// their declared dependencies (prerequisites first) and finalised in reverse.
// The lists are process-wide and unguarded: use them from one thread at a time.
#pragma once

#include "components/qx/base/utility/qxStatus.h"

#include <cstdint>

class Initializer
{
public:
    Initializer() = default;
    Initializer(const Initializer&) = delete;
    Initializer& operator=(const Initializer&) = delete;

    virtual void initialize(qxStatus& status) = 0;
    virtual void finalize() {}
    virtual ~Initializer() = default;

    // Raised by initializeAll while ordering.
    int32_t rank = 0;

    // Adds an initializer to the registered list (the constructor registers
    // nothing).
    static void registerInitializer(Initializer* initializer);
    // Ranks and sorts the registered initializers and initialises them in
    // that order until one fails, whose status becomes the result. A second
    // call gives code 1; a dependency cycle gives code -1 and runs nothing.
    static void initializeAll(qxStatus& status);
    // Finalises in the reverse of the sorted order, once initializeAll ran.
    static void finalizeAll();
    // Records that dependent needs prerequisite first; only pairs added
    // before initializeAll count.
    static void addDependency(Initializer* dependent, Initializer* prerequisite);
    // Forgets every registration, pair and the call of initializeAll.
    static void reset();
};

// Obtains the process-wide transport registry.
class qxTransportRegistryInitializer : public Initializer
{
public:
    void initialize(qxStatus& status) override;
};
