#include "vyksdk/scene/animation/evaluation/VykAnimEvalStampSpan.h"

namespace vyk_anim_eval_stamp_span_detail {

// Per thread: a stamp's moves are seen in order only on the thread that
// makes them. Empty while low is 0 (no stamp is 0).
struct Span {
    uint64_t low;
    uint64_t high;
};
thread_local Span tSpan{0, 0};

} // namespace vyk_anim_eval_stamp_span_detail

bool VykAnimEvalStampSpan::Holds(uint64_t madeAt, uint64_t now)
{
    using vyk_anim_eval_stamp_span_detail::tSpan;
    if (madeAt == now)
        return true;
    return madeAt != 0 && now == tSpan.high && tSpan.low != 0 && madeAt >= tSpan.low && madeAt < now;
}

void VykAnimEvalStampSpan::NoteOwnMove(uint64_t before, uint64_t after)
{
    using vyk_anim_eval_stamp_span_detail::tSpan;
    if (before == 0 || after != before + 1)
        return;
    if (tSpan.low == 0 || tSpan.high != before)
        tSpan.low = before;
    tSpan.high = after;
}
