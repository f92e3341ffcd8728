// The reader's legacy shapes and skin links kept inside geometry records.
#include "vyksdk/fileio/vyk7/VykNativeReader7Impl.h"

void VykNativeReader7Impl::ReadGeometryLinks(VykGeometryBase*)
{
}

void VykNativeReader7Impl::ReadGeometryShapes(VykGeometryBase*)
{
}
