// What the XML readers check so that no document costs them minutes:
// libxml2 takes time quadratic in the attributes of one start tag, and in
// the attributes a document's DTD declares for one element, before any
// callback of ours sees the element. A reader refuses a document that may
// hold more attributes on one element than any document of its kind needs.
#pragma once

#include <libxml/parser.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

// An upper bound of the attributes any one start tag of the document holds,
// read from its bytes before they are parsed: the most '=' followed by a
// quote (blanks between) found between two '<' (a start tag holds no '<', and
// each of its attributes one such '=' outside its value). The bytes are read in the units of the encoding their start
// shows (8-bit encodings, UTF-16, UCS-4), so that no character of another
// code passes for a '<'. A document in an encoding that may hide those
// marks in other characters (UTF-7, the ISO-2022 family, EBCDIC, any 8-bit
// one not known here) gives the largest count.
int64_t VykXmlMostAttributesInATag(const char* bytes, size_t size);

// The attributes a document's DTD declares, counted per element as the
// parser reports each declaration.
class VykXmlDeclaredAttributes
{
public:
    explicit VykXmlDeclaredAttributes(int64_t most) : mMost(most) {}

    // Counts one more attribute declared for element; false once the
    // element has more than the most.
    bool Add(const xmlChar* element);
    // Whether some element passed the most.
    bool Exceeded() const { return mExceeded; }

private:
    std::unordered_map<std::string, int64_t> mCounts;
    int64_t mMost;
    bool mExceeded = false;
};
