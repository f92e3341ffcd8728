// The stream layer's one implementation, instantiated once for each width.
// Its parts live in the files included below.
#include "components/iff/qxIffLayer.h"

#include "components/iff/qxIffTransfer.ipp"
#include "components/iff/qxIffChunks.ipp"
#include "components/iff/qxIffSources.ipp"
#include "components/iff/qxIffPipes.ipp"

template struct qxIffLayer<int32_t>;
template struct qxIffLayer<int64_t>;
