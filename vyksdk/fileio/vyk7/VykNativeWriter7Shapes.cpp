// The writer's shape bodies: a shape record's own body and the shapes kept
// inside the geometry records of the oldest target.
#include "vyksdk/fileio/vyk7/VykNativeWriter7Impl.h"

void VykNativeWriter7Impl::WriteShape(VykGeometryBase*)
{
}

void VykNativeWriter7Impl::WriteNestedShapes(VykGeometryBase*)
{
}
