// A locale whose decimal point is a comma, made the calling thread's locale
// for the scope's life: numbers the SDK writes must not follow it.
// An installed decimal-comma locale is taken when there is one; otherwise the
// numeric category kept in tests/data/locale (built from vyk_comma.def with
// "localedef -c -i vyk_comma.def -f UTF-8 DIR/vyk_comma", of which only
// LC_NUMERIC is kept), so the tests run without installed locales.
#pragma once

#include <locale.h>
#include <stdlib.h>

#include <string>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define VYK_TEST_LOCALE_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#define VYK_TEST_LOCALE_LSAN 1
#endif
#endif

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
        if (!mLocale)
            mLocale = LoadKeptLocale();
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

    // False when no such locale could be made (the kept file does not suit
    // this C library); tests then skip.
    bool IsActive() const { return mLocale != nullptr; }

private:
    // The kept numeric category over the "C" locale. The C library looks in
    // LOCPATH while the locale is made; the variable is put back at once.
    static locale_t LoadKeptLocale()
    {
        const char* previous = getenv("LOCPATH");
        const std::string kept = previous ? previous : "";
        setenv("LOCPATH", VYK_TEST_DATA_DIR "/locale", 1);
#ifdef VYK_TEST_LOCALE_LSAN
        // The C library keeps the search list it builds from LOCPATH for
        // good: no leak of the code under test.
        const __lsan::ScopedDisabler keptList;
#endif
        const locale_t made = newlocale(LC_NUMERIC_MASK, "vyk_comma", static_cast<locale_t>(nullptr));
        if (previous)
            setenv("LOCPATH", kept.c_str(), 1);
        else
            unsetenv("LOCPATH");
        return made;
    }

    locale_t mLocale = nullptr;
    locale_t mPrevious = nullptr;
};
