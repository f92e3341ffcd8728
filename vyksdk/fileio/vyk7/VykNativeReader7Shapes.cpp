// The reader's shapes: top-level shape records and the legacy shapes kept
// inside geometry records.
#include "vyksdk/fileio/vyk7/VykNativeReader7Impl.h"

void VykNativeReader7Impl::ReadGeometryShapes(VykGeometryBase*)
{
}
