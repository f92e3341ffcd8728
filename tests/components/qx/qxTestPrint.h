// Readable test messages for the qx strings: their UTF-8 text.
#pragma once

#include "components/qx/base/utility/qxNarrowString.h"
#include "components/qx/base/utility/qxString.h"

#include <ostream>

inline void PrintTo(const qxString& text, std::ostream* out)
{
    *out << '"' << text.GetUtf8() << '"';
}

inline void PrintTo(const qxNarrowString& text, std::ostream* out)
{
    *out << '"' << text.GetText() << '"';
}
