#include "vyksdk/formats/collada/VykColladaTextPrecision.h"

#include "vyksdk/formats/collada/VykColladaText.h"

#include <cmath>
#include <cstdlib>

namespace vyk_collada_text_precision_detail {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Half a unit in the last place of the number that starts at p, 0 for an
// integer or a word that is no number; p moves past the word.
double HalfUnit(const char*& p)
{
    if (*p == '+' || *p == '-')
        ++p;
    while (IsDigit(*p))
        ++p;
    bool shown = false;
    int decimals = 0;
    if (*p == '.') {
        shown = true;
        for (++p; IsDigit(*p); ++p)
            ++decimals;
    }
    long exponent = 0;
    if (*p == 'e' || *p == 'E') {
        shown = true;
        char* end = nullptr;
        exponent = std::strtol(p + 1, &end, 10);
        p = end == p + 1 ? p + 1 : end;
        // Far past any double: a word, not a place.
        if (exponent > 400 || exponent < -400)
            return 0.0;
    }
    while (*p && !VykColladaText::IsSpace(*p))
        ++p;
    return shown ? 0.5 * std::pow(10.0, static_cast<double>(exponent - decimals)) : 0.0;
}

} // namespace vyk_collada_text_precision_detail

double VykColladaTextPrecision::LargestHalfUnit(const char* text, int count, unsigned long long keep)
{
    double largest = 0.0;
    const char* p = text;
    for (int k = 0; p && k < count; ++k) {
        while (VykColladaText::IsSpace(*p))
            ++p;
        if (!*p)
            break;
        const double half = vyk_collada_text_precision_detail::HalfUnit(p);
        if (k < 64 && (keep >> k & 1ull) && std::isfinite(half) && half > largest)
            largest = half;
    }
    return largest;
}
