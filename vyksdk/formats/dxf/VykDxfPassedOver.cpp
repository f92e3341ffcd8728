/*
 * Tallies entity kind names in a short list that is searched linearly, then sorts a copy of it by
 * count to word a single notice.
 */
#include "vyksdk/formats/dxf/VykDxfPassedOver.h"

#include <algorithm>

namespace vyk_dxf_passed_over_detail {

constexpr std::string_view kMarkers[] = {"VERTEX", "SEQEND", "ATTRIB", "ENDSEC", "ENDBLK", "EOF", ""};

} // namespace vyk_dxf_passed_over_detail

void VykDxfPassedOver::Count(std::string_view kind)
{
    using namespace vyk_dxf_passed_over_detail;
    if (std::find(std::begin(kMarkers), std::end(kMarkers), kind) != std::end(kMarkers))
        return;
    // Cut before the search, so long names that share their first 32 characters are counted as one
    // kind.
    kind = kind.substr(0, kMaxNameLength);
    for (Kind& known : mKinds) {
        if (known.name == kind) {
            ++known.count;
            return;
        }
    }
    // With a limit of 32, the 32nd distinct kind finds 31 entries here and goes to mOthers.
    if (mKinds.size() + 1 < kMaxKinds)
        mKinds.push_back({std::string(kind), 1});
    else
        ++mOthers;
}

std::string VykDxfPassedOver::Notice() const
{
    std::vector<Kind> kinds = mKinds;
    std::stable_sort(kinds.begin(), kinds.end(), [](const Kind& a, const Kind& b) { return a.count > b.count; });
    std::string text = "Passed over";
    for (size_t i = 0; i < kinds.size(); ++i) {
        text += i == 0 ? " " : ", ";
        text += std::to_string(kinds[i].count);
        text += ' ';
        text += kinds[i].name;
    }
    if (mOthers > 0)
        text += ", " + std::to_string(mOthers) + " other";
    text += " entities";
    return text;
}
