#include "vyksdk/formats/collada/VykColladaWriterTextOutput.h"

#include <algorithm>
#include <cstring>

namespace vyk_collada_writer_text_output_detail {

// The escape of a byte of text, as libxml2 writes it; null for a byte kept.
const char* TextEscape(char c)
{
    switch (c) {
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '&': return "&amp;";
    case '\r': return "&#13;";
    default: return nullptr;
    }
}

// The escape of a byte of an attribute value; bytes past ASCII are kept
// (the document is encoded in UTF-8).
const char* AttributeEscape(char c)
{
    switch (c) {
    case '\n': return "&#10;";
    case '\r': return "&#13;";
    case '\t': return "&#9;";
    case '"': return "&quot;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '&': return "&amp;";
    default: return nullptr;
    }
}

// Appends the bytes before the first zero byte (where libxml2's copy of a
// text ends), each escaped as Escape gives it. The escape is a template
// argument so that the test of each byte is inlined: ids and names, most
// of what is written, need no escape and are appended in one piece.
template <const char* (*Escape)(char)>
void AppendEscaped(std::string& out, std::string_view text)
{
    const size_t end = std::min(text.size(), text.find('\0'));
    size_t kept = 0;
    for (size_t i = 0; i < end; ++i) {
        const char* replacement = Escape(text[i]);
        if (!replacement)
            continue;
        out.append(text.data() + kept, i - kept);
        out += replacement;
        kept = i + 1;
    }
    out.append(text.data() + kept, end - kept);
}

} // namespace vyk_collada_writer_text_output_detail

void VykColladaWriterTextOutput::Indent(size_t depth)
{
    // libxml2's indentation stops growing at thirty levels.
    const size_t level = std::min<size_t>(static_cast<size_t>(mLevel) + depth, 30);
    mText.append(level * 2, ' ');
}

void VykColladaWriterTextOutput::Open(const char* name)
{
    if (!mOpen.empty()) {
        Element& parent = mOpen.back();
        if (parent.content == Content::eNone)
            mText += ">\n";
        parent.content = Content::eElements;
        Indent(mOpen.size());
    }
    mText += '<';
    mText += name;
    mOpen.push_back({name, Content::eNone});
    mDeepest = std::max(mDeepest, mOpen.size());
}

void VykColladaWriterTextOutput::Attribute(const char* name, const char* value)
{
    using namespace vyk_collada_writer_text_output_detail;
    mText += ' ';
    mText += name;
    mText += "=\"";
    AppendEscaped<AttributeEscape>(mText, value ? std::string_view(value) : std::string_view());
    mText += '"';
}

void VykColladaWriterTextOutput::Text(std::string_view text, bool plain)
{
    using namespace vyk_collada_writer_text_output_detail;
    if (mOpen.empty() || text.empty())
        return;
    Element& element = mOpen.back();
    if (element.content == Content::eNone)
        mText += '>';
    element.content = Content::eText;
    mDeepest = std::max(mDeepest, mOpen.size() + 1);
    if (plain)
        mText.append(text.data(), std::min(text.size(), text.find('\0')));
    else
        AppendEscaped<TextEscape>(mText, text);
}

void VykColladaWriterTextOutput::Close()
{
    if (mOpen.empty())
        return;
    const Element element = mOpen.back();
    mOpen.pop_back();
    if (element.content == Content::eNone) {
        mText += "/>";
    } else {
        if (element.content == Content::eElements)
            Indent(mOpen.size());
        mText += "</";
        mText += element.name;
        mText += '>';
    }
    if (!mOpen.empty())
        mText += '\n';
}
