/*
 * Holds the version tables of two writers and picks one by major version and request. For each
 * writer the three lists run in parallel: one index names the same version in all of them, and a
 * null entry ends each. An added or removed version must therefore change all three at the same
 * position.
 */
#include "vyksdk/io/VykNativeVersions.h"

#include "vyksdk/io/VykFormatRegistry.h"

// Index 3, for example, pairs VYK201600 with the label VYK 2016/2017 and the compatibility text
// for 2016/2017.
const char* const kVykNative7Versions[] = {
    "VYK202000", "VYK201900", "VYK201800", "VYK201600", "VYK201400", "VYK201300", "VYK201200", "VYK201100", nullptr,
};

const char* const kVykNative7UILabels[] = {
    "VYK 2020", "VYK 2019", "VYK 2018", "VYK 2016/2017", "VYK 2014/2015", "VYK 2013", "VYK 2012", "VYK 2011", nullptr,
};

const char* const kVykNative7CompatibilityTexts[] = {
    "Compatible with Quorvane 2020 applications/VYK plug-ins",
    "Compatible with Quorvane 2019 applications/VYK plug-ins",
    "Compatible with Quorvane 2018 applications/VYK plug-ins",
    "Compatible with Quorvane 2016/2017 applications/VYK plug-ins",
    "Compatible with Quorvane 2014/2015 applications/VYK plug-ins",
    "Compatible with Quorvane 2013 applications/VYK plug-ins",
    "Compatible with Quorvane 2012 applications/VYK plug-ins",
    "Compatible with Quorvane 2011 applications/VYK plug-ins",
    nullptr,
};

// Index 2 pairs VYK200611 with the label VYK 2006.
const char* const kVykNative6Versions[] = {"VYK201000", "VYK200900", "VYK200611", nullptr};

const char* const kVykNative6UILabels[] = {"VYK 2010", "VYK 2009", "VYK 2006", nullptr};

const char* const kVykNative6CompatibilityTexts[] = {
    "Compatible with Quorvane 2010 applications/VYK plug-ins and Cinemorph 2009",
    "Compatible with Quorvane 2009 applications/VYK plug-ins",
    "Compatible with Quorvane 2006 VYK plug-ins and Cinemorph 7.5, 7.0 and 6.0",
    nullptr,
};

const char* const* VykGetNativeVersionList(int major, int request)
{
    // Other majors must leave here, because the flag below treats whatever is not 7 as 6.
    if (major != 6 && major != 7)
        return nullptr;
    const bool seven = major == 7;
    switch (request) {
    case eVersions:
        // The result points to a static array, which the caller must not free.
        return seven ? kVykNative7Versions : kVykNative6Versions;
    case eCompatibilityTexts:
        return seven ? kVykNative7CompatibilityTexts : kVykNative6CompatibilityTexts;
    case eUILabels:
        return seven ? kVykNative7UILabels : kVykNative6UILabels;
    default:
        // Here the list pointer itself is null, unlike the null entry that ends a list, so callers
        // must test it before walking.
        return nullptr;
    }
}
