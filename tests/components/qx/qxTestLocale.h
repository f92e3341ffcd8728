// Pins the calling thread's locale (all categories) for a scope, so that the
// locale conversions and classifications of the qx tests do not depend on the
// process's environment.
#pragma once

#include <locale.h>

class qxTestLocale
{
public:
    explicit qxTestLocale(const char* name)
    {
        mLocale = newlocale(LC_ALL_MASK, name, static_cast<locale_t>(nullptr));
        if (mLocale)
            mPrevious = uselocale(mLocale);
    }
    ~qxTestLocale()
    {
        if (!mLocale)
            return;
        uselocale(mPrevious);
        freelocale(mLocale);
    }
    qxTestLocale(const qxTestLocale&) = delete;
    qxTestLocale& operator=(const qxTestLocale&) = delete;

    bool IsActive() const { return mLocale != nullptr; }

private:
    locale_t mLocale = nullptr;
    locale_t mPrevious = nullptr;
};
