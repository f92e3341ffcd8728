// Documents whose numbers are written with decimal commas ("0,5 1,25"), as
// some exporters write them under a locale that uses them: found from the
// float arrays, and rewritten in place in the point form, so that every
// number parser reads them as they are meant.
#pragma once

#include <libxml/tree.h>

class VykColladaTextDecimalCommas
{
public:
    // Whether the document writes its decimals with commas: some float array
    // holds a comma between two digits, and none a point between two digits.
    static bool IsUsedIn(xmlNodePtr root);
    // Writes a point for each comma between two digits in the document's
    // number texts (those of nothing but digits, signs, exponents, points,
    // commas and white space) and "meter" attributes of <unit>. Left as they
    // are: the texts of <asset> (names, comments), name and id arrays and
    // file names. The count of texts changed.
    static int ReplaceIn(xmlNodePtr root);
    // The same for one text, when it is a number text; whether it changed.
    static bool ReplaceInText(char* text);
};
