// A locale whose decimal point is a comma, made the calling thread's locale
// for the scope's life: numbers the SDK writes must not follow it.
#pragma once

#include <locale.h>

class VykDecimalCommaLocale
{
public:
    VykDecimalCommaLocale()
    {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8"}) {
            mLocale = newlocale(LC_ALL_MASK, name, static_cast<locale_t>(nullptr));
            if (mLocale)
                break;
        }
        if (mLocale)
            mPrevious = uselocale(mLocale);
    }
    ~VykDecimalCommaLocale()
    {
        if (!mLocale)
            return;
        uselocale(mPrevious);
        freelocale(mLocale);
    }
    VykDecimalCommaLocale(const VykDecimalCommaLocale&) = delete;
    VykDecimalCommaLocale& operator=(const VykDecimalCommaLocale&) = delete;

    // False when no such locale is installed; tests then skip.
    bool IsActive() const { return mLocale != nullptr; }

private:
    locale_t mLocale = nullptr;
    locale_t mPrevious = nullptr;
};
