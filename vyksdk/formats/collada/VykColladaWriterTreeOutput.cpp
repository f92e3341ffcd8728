#include "vyksdk/formats/collada/VykColladaWriterTreeOutput.h"

#include "vyksdk/formats/collada/VykColladaElementWriter.h"

#include <libxml/parserInternals.h>

void VykColladaWriterTreeOutput::Open(const char* name)
{
    using W = VykColladaElementWriter;
    // An element that could not be made takes its children with it.
    xmlNodePtr element = nullptr;
    if (!mOpen.empty())
        element = mOpen.back() ? W::AddChild(mOpen.back(), name) : nullptr;
    else if (mParent)
        element = W::AddChild(mParent, name);
    else if (!mFirst)
        element = mFirst = W::NewElement(name);
    if (!element)
        mFailed = true;
    mOpen.push_back(element);
}

void VykColladaWriterTreeOutput::Attribute(const char* name, const char* value)
{
    if (!mOpen.empty())
        VykColladaElementWriter::SetAttribute(mOpen.back(), name, value);
}

void VykColladaWriterTreeOutput::Text(std::string_view text, bool plain)
{
    xmlNodePtr element = mOpen.empty() ? nullptr : mOpen.back();
    if (!element || text.empty())
        return;
    // A text node keeps the bytes as they are; the save escapes them. Plain
    // text is marked the way libxml2 marks text written without escaping, so
    // that the save copies it whole instead of testing it byte by byte.
    xmlNodePtr node = xmlNewTextLen(reinterpret_cast<const xmlChar*>(text.data()), static_cast<int>(text.size()));
    if (!node) {
        mFailed = true;
        return;
    }
    if (plain && !element->children)
        node->name = xmlStringTextNoenc;
    xmlAddChild(element, node);
}

void VykColladaWriterTreeOutput::Close()
{
    if (mOpen.empty())
        return;
    mLastClosed = mOpen.back();
    mOpen.pop_back();
}
