/*
 * Answers the layout questions that depend on more than the version 6 switch: the open file's kind
 * or the property block style.
 */
#include "vyksdk/formats/vyk/v7/VykNativeWriteLayout.h"

#include "vyksdk/iocore/field/VykFieldIO.h"

bool VykNativeWriteLayout::EmbedsMediaIn(const VykFieldIO& io) const
{
    return !mVersion6 || io.IsBinary();
}

VykNativeWriteLayout::SubtypeNames VykNativeWriteLayout::PropertySubtypes() const
{
    if (!mVersion6)
        return SubtypeNames::Exact;
    return properties70 ? SubtypeNames::IgnoringCase : SubtypeNames::None;
}
