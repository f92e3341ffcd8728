// The IFF stream layer: chunk files with 8-byte headers (qxIffStream, the
// functions qxIff...) and 16-byte headers (qxIffStream64, qxIff...64) on files,
// standard streams, descriptors, memory and mapped images, pipes and filters.
// Failures set the error register (qxIffError.h) and are returned.
#pragma once

#include "components/iff/qxIffError.h"
#include "components/iff/qxIffSearch.h"
#include "components/iff/qxIffStreamRecord.h"
#include "components/iff/qxIffTag.h"

#include <cstdint>

#define STREAM qxIffStream
#define SIZE int32_t
#define QX_IFF_FUNCTION(Result, Name, Parameters, Arguments) Result qxIff##Name Parameters;
#include "components/iff/qxIffStreamFunctions.inc"
#undef QX_IFF_FUNCTION
#undef STREAM
#undef SIZE

#define STREAM qxIffStream64
#define SIZE int64_t
#define QX_IFF_FUNCTION(Result, Name, Parameters, Arguments) Result qxIff##Name##64 Parameters;
#include "components/iff/qxIffStreamFunctions.inc"
#undef QX_IFF_FUNCTION
#undef STREAM
#undef SIZE
