// Where the writer puts the elements of a part of the document, in document
// order: an element is opened, given its attributes, then its text or its
// child elements, and closed. An element holds either text or elements.
// One output builds them as an XML tree, another as the text a formatted
// save of that tree would write.
#pragma once

#include <cstdint>
#include <string_view>

class VykColladaWriterOutput
{
public:
    virtual ~VykColladaWriterOutput() = default;

    // Opens name as the last child of the open element (a literal: the name
    // is kept until the element is closed).
    virtual void Open(const char* name) = 0;
    // An attribute of the element just opened, before its text or children.
    virtual void Attribute(const char* name, const char* value) = 0;
    void IntAttribute(const char* name, int64_t value);
    // The text of the open element, given once; plain: only digits, signs, points,
    // letters, blanks and newlines, which need no escaping.
    virtual void Text(std::string_view text, bool plain) = 0;
    virtual void Close() = 0;
    // Whether an element or a text could not be made (memory ran out).
    virtual bool Failed() const = 0;
};
