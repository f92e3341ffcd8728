// Elements written straight as text, byte for byte as libxml2's formatted
// save of the same elements writes them at their nesting level: each child
// element on its own line, indented two blanks per level (thirty levels at
// most), an element without content closed as "<name/>", texts and attribute
// values escaped as that save escapes them in a document encoded in UTF-8.
// The first element opened is written without the indentation before it or
// a newline after it, as the save of one element writes it.
#pragma once

#include "vyksdk/formats/collada/VykColladaWriterOutput.h"

#include <string>
#include <vector>

class VykColladaWriterTextOutput : public VykColladaWriterOutput
{
public:
    // Appends to text; level: the nesting level of the first element.
    VykColladaWriterTextOutput(std::string& text, int level) : mText(text), mLevel(level) {}

    void Open(const char* name) override;
    void Attribute(const char* name, const char* value) override;
    void Text(std::string_view text, bool plain) override;
    void Close() override;
    bool Failed() const override { return false; }
    // The deepest nesting written, counted from the first element's parent
    // (the first element is at 1, its text or children at 2).
    size_t Deepest() const { return mDeepest; }

private:
    enum class Content { eNone, eText, eElements };
    struct Element
    {
        const char* name;
        Content content;
    };
    void Indent(size_t depth);

    std::string& mText;
    int mLevel = 0;
    std::vector<Element> mOpen;
    size_t mDeepest = 0;
};
