/*
 * Builds the stream functions for both header widths by expanding one function list twice, each
 * entry becoming a free function that forwards to the same-named static member of
 * qxIffLayer<int32_t> or qxIffLayer<int64_t>.
 */
#include "components/iff/qxIffStream.h"

#include "components/iff/qxIffLayer.h"

#define STREAM qxIffStream
#define SIZE int32_t
#define QX_IFF_FUNCTION(Result, Name, Parameters, Arguments) \
    Result qxIff##Name Parameters { return qxIffLayer<int32_t>::Name Arguments; }
#include "components/iff/qxIffStreamFunctions.inc"
#undef QX_IFF_FUNCTION
#undef STREAM
#undef SIZE

#define STREAM qxIffStream64
#define SIZE int64_t
#define QX_IFF_FUNCTION(Result, Name, Parameters, Arguments) \
    Result qxIff##Name##64 Parameters { return qxIffLayer<int64_t>::Name Arguments; }
#include "components/iff/qxIffStreamFunctions.inc"
#undef QX_IFF_FUNCTION
#undef STREAM
#undef SIZE
