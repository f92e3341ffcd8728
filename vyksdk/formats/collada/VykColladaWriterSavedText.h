// Finished elements of a COLLADA document saved as text, byte for byte as a
// formatted save of their document writes them at their nesting level, so
// that the writer can free them long before the document is written. One
// output buffer serves every element.
#pragma once

#include <libxml/tree.h>
#include <libxml/xmlIO.h>

#include <string>

class VykColladaWriterSavedText
{
public:
    VykColladaWriterSavedText() = default;
    ~VykColladaWriterSavedText();
    VykColladaWriterSavedText(const VykColladaWriterSavedText&) = delete;
    VykColladaWriterSavedText& operator=(const VykColladaWriterSavedText&) = delete;

    // Appends element to text without the indentation before its start tag
    // or a newline after its end tag; false when memory runs out.
    bool Append(std::string& text, xmlDocPtr document, xmlNodePtr element, int level);

private:
    // The buffer's output callback: appends to mTarget; -1 when it cannot.
    static int Write(void* context, const char* bytes, int size);

    xmlOutputBufferPtr mOutput = nullptr;
    std::string* mTarget = nullptr;
};
