#include "vyksdk/foundation/VykXml.h"

#include "vyksdk/foundation/VykAscii.h"

#include "vyksdk/foundation/VykNumberText.h"

#include "vyksdk/foundation/VykAlloc.h"

#include <libxml/entities.h>
#include <libxml/globals.h>
#include <libxml/xmlsave.h>

#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <limits>
#include <new>

namespace vyk_xml_detail {

// Options that would make libxml2 fetch or expand content from outside the
// document.
constexpr int kUnsafeOptions =
    XML_PARSE_NOENT | XML_PARSE_DTDLOAD | XML_PARSE_DTDATTR | XML_PARSE_DTDVALID | XML_PARSE_XINCLUDE;

struct BoolWord {
    const char* word;
    bool value;
};
constexpr BoolWord kBoolWords[] = {
    {"true", true},   {"on", true},   {"yes", true}, {"enabled", true},
    {"false", false}, {"off", false}, {"no", false}, {"disabled", false},
};

// The attribute's value in a libxml2 block, or null when it is absent.
class AttributeValue
{
public:
    AttributeValue(xmlNodePtr node, const char* name)
        : mValue(node && name ? xmlGetProp(node, reinterpret_cast<const xmlChar*>(name)) : nullptr)
    {
    }
    ~AttributeValue()
    {
        if (mValue)
            xmlFree(mValue);
    }
    AttributeValue(const AttributeValue&) = delete;
    AttributeValue& operator=(const AttributeValue&) = delete;

    const char* Text() const { return reinterpret_cast<const char*>(mValue); }

private:
    xmlChar* mValue;
};

// Reads one number the way "%f" does; the rest of the text is ignored.
// Values beyond the float range become infinity or zero.
bool ParseFloat(const char* text, float& out)
{
    double value = 0.0;
    if (!VykScanDouble(text, value))
        return false;
    out = static_cast<float>(value);
    return true;
}

xmlNodePtr RootOrFree(xmlDocPtr document)
{
    if (!document)
        return nullptr;
    xmlNodePtr root = xmlDocGetRootElement(document);
    if (!root)
        xmlFreeDoc(document);
    return root;
}

} // namespace vyk_xml_detail

int VykXmlSafeParseOptions(int parseOptions)
{
    return (parseOptions & ~vyk_xml_detail::kUnsafeOptions) | XML_PARSE_NONET;
}

xmlNodePtr VykXmlReadFile(const char* path, int parseOptions, xmlParserCtxtPtr context)
{
    xmlNodePtr root = nullptr;
    if (path && *path) {
        const int options = VykXmlSafeParseOptions(parseOptions);
        xmlDocPtr document = context ? xmlCtxtReadFile(context, path, nullptr, options)
                                     : xmlReadFile(path, nullptr, options);
        root = vyk_xml_detail::RootOrFree(document);
    }
    if (!root)
        VykXmlPrintError("Cannot read file %s", path ? path : "");
    return root;
}

xmlNodePtr VykXmlReadMemory(const char* text, int parseOptions, xmlParserCtxtPtr context)
{
    if (!text)
        return nullptr;
    const int options = VykXmlSafeParseOptions(parseOptions);
    const xmlChar* xmlText = reinterpret_cast<const xmlChar*>(text);
    xmlDocPtr document = context ? xmlCtxtReadDoc(context, xmlText, nullptr, nullptr, options)
                                 : xmlReadDoc(xmlText, nullptr, nullptr, options);
    return vyk_xml_detail::RootOrFree(document);
}

void VykXmlFreeDocumentOf(xmlNodePtr element)
{
    if (element && element->doc)
        xmlFreeDoc(element->doc);
}

void VykXmlFreeDocument(xmlDocPtr document)
{
    if (document)
        xmlFreeDoc(document);
}

void VykXmlWalk(xmlNodePtr node, VykXmlWalkCallback callback, void* userData)
{
    if (!node || !callback)
        return;
    // Iterative, so deep documents cannot exhaust the call stack.
    xmlNodePtr current = node;
    for (;;) {
        // An entity reference's children belong to the entity declaration, not
        // to this tree: walking them would lead up into the DTD and never return.
        if (callback(current, userData) && current->children && current->type != XML_ENTITY_REF_NODE &&
            current->children->parent == current) {
            current = current->children;
            continue;
        }
        while (current != node && !current->next)
            current = current->parent;
        if (current == node)
            return;
        current = current->next;
    }
}

bool VykXmlIsNamed(xmlNodePtr node, const char* name)
{
    if (!node || !node->name || !name)
        return false;
    return xmlStrcasecmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

xmlNodePtr VykXmlFindChild(xmlNodePtr node, const char* name)
{
    if (!node)
        return nullptr;
    for (xmlNodePtr child = node->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE && VykXmlIsNamed(child, name))
            return child;
    }
    return nullptr;
}

xmlNodePtr VykXmlFindSelfOrChild(xmlNodePtr node, const char* name)
{
    if (node && node->type == XML_ELEMENT_NODE && VykXmlIsNamed(node, name))
        return node;
    return VykXmlFindChild(node, name);
}

bool VykXmlHasAttribute(xmlNodePtr node, const char* name)
{
    if (!node || !name)
        return false;
    return xmlHasProp(node, reinterpret_cast<const xmlChar*>(name)) != nullptr;
}

VykString VykXmlGetAttributeString(xmlNodePtr node, const char* name, const char* defaultText)
{
    const vyk_xml_detail::AttributeValue value(node, name);
    if (!value.Text())
        return VykString(defaultText);
    return VykString(value.Text());
}

float VykXmlGetAttributeFloat(xmlNodePtr node, const char* name, float defaultValue)
{
    const vyk_xml_detail::AttributeValue value(node, name);
    float result = 0.0f;
    if (!value.Text() || !vyk_xml_detail::ParseFloat(value.Text(), result))
        return defaultValue;
    return result;
}

int VykXmlGetAttributeInt(xmlNodePtr node, const char* name, int defaultValue)
{
    const vyk_xml_detail::AttributeValue value(node, name);
    int result = 0;
    if (!value.Text() || !VykScanInt(value.Text(), result))
        return defaultValue;
    return result;
}

bool VykXmlGetAttributeBool(xmlNodePtr node, const char* name, bool defaultValue)
{
    const vyk_xml_detail::AttributeValue value(node, name);
    if (!value.Text())
        return defaultValue;
    for (const auto& entry : vyk_xml_detail::kBoolWords) {
        if (VykCompareNoCase(value.Text(), entry.word) == 0)
            return entry.value;
    }
    return defaultValue;
}

bool VykXmlSetAttribute(xmlNodePtr node, const char* name, const char* value)
{
    if (!node || !name)
        return false;
    return xmlSetProp(node, reinterpret_cast<const xmlChar*>(name), reinterpret_cast<const xmlChar*>(value))
        != nullptr;
}

void VykXmlPrintError(const char* format, ...)
{
    std::fputs("Error: ", stderr);
    if (format) {
        va_list args;
        va_start(args, format);
        std::vfprintf(stderr, format, args);
        va_end(args);
    }
    std::fputc('\n', stderr);
}

struct VykXmlWriter::Record {
    xmlDocPtr document = nullptr;
    xmlNodePtr root = nullptr;
    // The open elements; the back is the one that receives children and attributes.
    std::deque<xmlNodePtr> stack;
    bool ok = false;
};

VykXmlWriter::VykXmlWriter()
{
    void* block = VykMalloc(sizeof(Record));
    mRecord = new (block) Record();
    mRecord->document = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
    mRecord->ok = mRecord->document != nullptr;
}

VykXmlWriter::~VykXmlWriter()
{
    if (mRecord->document)
        xmlFreeDoc(mRecord->document);
    mRecord->~Record();
    VykFree(mRecord);
}

bool VykXmlWriter::Fail()
{
    mRecord->ok = false;
    return false;
}

bool VykXmlWriter::CreateElement(const char* name, const char* text, xmlNodePtr& created)
{
    created = nullptr;
    if (!mRecord->ok)
        return false;
    if (!name || !*name)
        return Fail();
    xmlChar* encoded = text ? xmlEncodeEntitiesReentrant(mRecord->document, reinterpret_cast<const xmlChar*>(text))
                            : nullptr;
    if (text && !encoded)
        return Fail();
    xmlNodePtr element = xmlNewDocNode(mRecord->document, nullptr, reinterpret_cast<const xmlChar*>(name), encoded);
    if (encoded)
        xmlFree(encoded);
    if (!element)
        return Fail();
    if (!mRecord->root) {
        xmlDocSetRootElement(mRecord->document, element);
        mRecord->root = element;
    } else {
        xmlNodePtr parent = mRecord->stack.empty() ? mRecord->root : mRecord->stack.back();
        if (!xmlAddChild(parent, element)) {
            xmlFreeNode(element);
            return Fail();
        }
    }
    created = element;
    return true;
}

bool VykXmlWriter::BeginElement(const char* name)
{
    xmlNodePtr element = nullptr;
    if (!CreateElement(name, nullptr, element))
        return false;
    mRecord->stack.push_back(element);
    return true;
}

bool VykXmlWriter::AddElement(const char* name, const char* text)
{
    xmlNodePtr element = nullptr;
    return CreateElement(name, text, element);
}

bool VykXmlWriter::EndElement()
{
    if (!mRecord->ok)
        return false;
    if (mRecord->stack.empty())
        return Fail();
    mRecord->stack.pop_back();
    return true;
}

bool VykXmlWriter::AddAttribute(const char* name, const char* value)
{
    if (!mRecord->ok)
        return false;
    if (mRecord->stack.empty() || !name)
        return Fail();
    if (!xmlSetProp(mRecord->stack.back(), reinterpret_cast<const xmlChar*>(name),
                    reinterpret_cast<const xmlChar*>(value)))
        return Fail();
    return true;
}

bool VykXmlWriter::AddText(const char* text)
{
    if (!mRecord->ok)
        return false;
    if (mRecord->stack.empty())
        return Fail();
    xmlNodePtr node = xmlNewDocText(mRecord->document, reinterpret_cast<const xmlChar*>(text));
    if (!node)
        return Fail();
    if (!xmlAddChild(mRecord->stack.back(), node)) {
        xmlFreeNode(node);
        return Fail();
    }
    return true;
}

bool VykXmlWriter::SetRootElement(xmlNodePtr element)
{
    if (!mRecord->ok)
        return false;
    if (!element)
        return Fail();
    if (!mRecord->root) {
        xmlDocSetRootElement(mRecord->document, element);
        mRecord->root = element;
    }
    return true;
}

bool VykXmlWriter::IsValid() const
{
    return mRecord->ok;
}

bool VykXmlWriter::Save(const char* path)
{
    if (!mRecord->ok || !mRecord->root || !path || !*path)
        return false;
    const int previous = xmlIndentTreeOutput;
    xmlIndentTreeOutput = 1;
    const int written = xmlSaveFormatFileEnc(path, mRecord->document, "utf-8", 1);
    xmlIndentTreeOutput = previous;
    return written > 0;
}
