#include "vyksdk/foundation/platform/VykPlatformLocale.h"

namespace vyk_platform_locale_detail {

// Made once for the process and never freed: every scope shares it.
locale_t CLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

} // namespace vyk_platform_locale_detail

VykPlatformCLocaleScope::VykPlatformCLocaleScope()
{
    const locale_t c = vyk_platform_locale_detail::CLocale();
    if (c)
        mPrevious = uselocale(c);
}

VykPlatformCLocaleScope::~VykPlatformCLocaleScope()
{
    if (mPrevious)
        uselocale(mPrevious);
}
