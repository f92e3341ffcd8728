// The "C" locale for the calling thread: numbers read and written by the
// run-time's formatting use '.' as the decimal point and no grouping, whatever
// the process locale is. Other threads are not affected.
#pragma once

#include <locale.h>

// Switches the calling thread to the "C" locale until the scope ends, then
// back to the thread's previous locale. Scopes nest.
class VykPlatformCLocaleScope
{
public:
    VykPlatformCLocaleScope();
    ~VykPlatformCLocaleScope();
    VykPlatformCLocaleScope(const VykPlatformCLocaleScope&) = delete;
    VykPlatformCLocaleScope& operator=(const VykPlatformCLocaleScope&) = delete;

private:
    locale_t mPrevious = nullptr;
};
