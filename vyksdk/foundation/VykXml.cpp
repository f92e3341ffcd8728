#include "vyksdk/foundation/VykXml.h"

#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/VykAscii.h"
#include "vyksdk/foundation/VykFile.h"
#include "vyksdk/foundation/VykFileUtils.h"
#include "vyksdk/foundation/VykLogMsg.h"
#include "vyksdk/foundation/VykLogSink.h"
#include "vyksdk/foundation/VykNumberText.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/foundation/VykTextEncoding.h"
#include "vyksdk/foundation/VykWriteUnit.h"
#include "vyksdk/foundation/platform/VykPlatformLocale.h"

#include <libxml/entities.h>
#include <libxml/parserInternals.h>
#include <libxml/globals.h>
#include <libxml/xmlsave.h>

#include <algorithm>
#include <charconv>
#include <climits>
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

// Where libxml2's messages go while a parse runs on this thread.
constexpr int kMaxMessagesPerParse = 32;
constexpr size_t kMessageSize = 1024;

thread_local VykXmlMessageScope::Route* tRoute = nullptr;

void PostMessage(bool warning, const char* text)
{
    VykXmlMessageScope::Route* route = tRoute;
    if (!route || !route->log || !text[0] || route->posted >= kMaxMessagesPerParse)
        return;
    if (route->options & (warning ? XML_PARSE_NOWARNING : XML_PARSE_NOERROR))
        return;
    ++route->posted;
    // Called from inside libxml2, which no exception may cross: a message
    // that cannot be made or posted is dropped.
    try {
        route->log->PostAndDestroy(warning ? VykCreateLogMsgWarning(text, nullptr)
                                           : VykCreateLogMsgError(text, nullptr));
    } catch (...) {
    }
}

// Cuts the line ends that libxml2 puts after its messages.
void TrimLineEnds(char* text)
{
    size_t length = std::strlen(text);
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r'))
        text[--length] = '\0';
}

void RouteStructuredMessage(void*, xmlErrorPtr error)
{
    if (!error)
        return;
    char text[kMessageSize];
    VykFormatText(text, sizeof(text), "%s:%d: %s", error->file ? error->file : "XML", error->line,
                  error->message ? error->message : "");
    TrimLineEnds(text);
    PostMessage(error->level == XML_ERR_WARNING, text);
}

void RouteGenericMessage(void*, const char* format, ...)
{
    char text[kMessageSize];
    va_list args;
    va_start(args, format);
    const int length = VykFormatTextV(text, sizeof(text), format, args);
    va_end(args);
    if (length < 0)
        return;
    TrimLineEnds(text);
    PostMessage(false, text);
}

// Whether this libxml2 reads a static input buffer in place. Later versions
// copy it anyway (and changed the internals the in-place read relies on).
constexpr bool kReadsInPlace = LIBXML_VERSION < 21100;

// xmlCtxtReadMemory over a static input buffer: libxml2 reads the bytes where
// they are instead of copying them into a buffer of its own. Only for bytes
// it reads as UTF-8: a static buffer cannot feed its encoding conversion.
xmlDocPtr ReadInPlace(xmlParserCtxtPtr parser, const char* bytes, int size, const char* url, int options)
{
    xmlInitParser();
    xmlCtxtReset(parser);
    xmlParserInputBufferPtr buffer = xmlParserInputBufferCreateStatic(bytes, size, XML_CHAR_ENCODING_NONE);
    if (!buffer)
        return nullptr;
    xmlParserInputPtr input = xmlNewIOInputStream(parser, buffer, XML_CHAR_ENCODING_NONE);
    if (!input) {
        xmlFreeParserInputBuffer(buffer);
        return nullptr;
    }
    // A failed push frees the input.
    if (inputPush(parser, input) < 0)
        return nullptr;
    xmlCtxtUseOptions(parser, options);
    // The whole document is at hand: nothing is grown or dropped while it is
    // read, as in a push parse. (Dropping read bytes from a static buffer
    // moves libxml2's read position back by as many bytes.) The caller's
    // context is left as it was found.
    const int progressive = parser->progressive;
    parser->progressive = 1;
    if (url && !input->filename)
        input->filename = reinterpret_cast<char*>(xmlStrdup(reinterpret_cast<const xmlChar*>(url)));
    xmlParseDocument(parser);
    parser->progressive = progressive;
    xmlDocPtr document = parser->myDoc;
    parser->myDoc = nullptr;
    if (document && !parser->wellFormed && !parser->recovery) {
        xmlFreeDoc(document);
        document = nullptr;
    }
    return document;
}

xmlDocPtr ParseBytes(const char* bytes, size_t size, const char* url, int parseOptions, VykLogSinkList* log,
                     xmlParserCtxtPtr context, bool inPlace)
{
    if (!bytes || size > static_cast<size_t>(INT_MAX))
        return nullptr;
    xmlParserCtxtPtr parser = context ? context : xmlNewParserCtxt();
    if (!parser)
        return nullptr;
    const int options = VykXmlSafeParseOptions(parseOptions);
    xmlDocPtr document = nullptr;
    {
        const VykXmlMessageScope scope(log, options, parser);
        if (inPlace)
            document = ReadInPlace(parser, bytes, static_cast<int>(size), url, options);
        else
            document = xmlCtxtReadMemory(parser, bytes, static_cast<int>(size), url, nullptr, options);
    }
    if (!context)
        xmlFreeParserCtxt(parser);
    return document;
}

// The longest XML declaration VykXmlIsReadAsUtf8 looks through.
constexpr size_t kLongestDeclarationLooked = 1024;

bool IsXmlBlank(unsigned char c)
{
    return c == 0x20 || c == 0x09 || c == 0x0A || c == 0x0D;
}

// Whether the length characters at text spell name, ignoring case.
bool IsNameNoCase(const char* text, size_t length, const char* name)
{
    if (std::strlen(name) != length)
        return false;
    for (size_t i = 0; i < length; ++i) {
        if (VykAsciiLower(text[i]) != VykAsciiLower(name[i]))
            return false;
    }
    return true;
}

// Whether the declaration text from "<?xml" to its first '>' names only
// UTF-8 wherever "encoding" appears in it (libxml2 converts nothing then).
bool DeclaresOnlyUtf8(const char* text, size_t length)
{
    static constexpr char kWord[] = "encoding";
    constexpr size_t kWordLength = sizeof(kWord) - 1;
    const char* end = text + length;
    for (const char* p = text; static_cast<size_t>(end - p) >= kWordLength; ++p) {
        if (std::memcmp(p, kWord, kWordLength) != 0)
            continue;
        const char* q = p + kWordLength;
        while (q < end && IsXmlBlank(static_cast<unsigned char>(*q)))
            ++q;
        if (q == end || *q++ != '=')
            return false;
        while (q < end && IsXmlBlank(static_cast<unsigned char>(*q)))
            ++q;
        if (q == end || (*q != '"' && *q != '\''))
            return false;
        const char quote = *q++;
        const char* close = static_cast<const char*>(std::memchr(q, quote, static_cast<size_t>(end - q)));
        if (!close)
            return false;
        if (!IsNameNoCase(q, static_cast<size_t>(close - q), "UTF-8") &&
            !IsNameNoCase(q, static_cast<size_t>(close - q), "UTF8"))
            return false;
        p = close;
    }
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

VykXmlMessageScope::VykXmlMessageScope(VykLogSinkList* log, int parseOptions, xmlParserCtxtPtr context)
    : mRoute{log, parseOptions, 0}, mPreviousRoute(vyk_xml_detail::tRoute), mContext(context),
      mStructured(xmlStructuredError), mStructuredContext(xmlStructuredErrorContext), mGeneric(xmlGenericError),
      mGenericContext(xmlGenericErrorContext)
{
    vyk_xml_detail::tRoute = &mRoute;
    xmlSetStructuredErrorFunc(nullptr, vyk_xml_detail::RouteStructuredMessage);
    xmlSetGenericErrorFunc(nullptr, vyk_xml_detail::RouteGenericMessage);
    if (mContext && mContext->sax) {
        mContextHandler = mContext->sax->serror;
        mContext->sax->serror = vyk_xml_detail::RouteStructuredMessage;
    }
}

VykXmlMessageScope::~VykXmlMessageScope()
{
    if (mContext && mContext->sax)
        mContext->sax->serror = mContextHandler;
    xmlSetGenericErrorFunc(mGenericContext, mGeneric);
    xmlSetStructuredErrorFunc(mStructuredContext, mStructured);
    vyk_xml_detail::tRoute = mPreviousRoute;
}

int VykXmlSafeParseOptions(int parseOptions)
{
    return (parseOptions & ~vyk_xml_detail::kUnsafeOptions) | XML_PARSE_NONET;
}

xmlDocPtr VykXmlParseBytes(const char* bytes, size_t size, const char* url, int parseOptions, VykLogSinkList* log,
                           xmlParserCtxtPtr context)
{
    return vyk_xml_detail::ParseBytes(bytes, size, url, parseOptions, log, context, false);
}

xmlDocPtr VykXmlParseBytesInPlace(const char* bytes, size_t size, const char* url, int parseOptions,
                                  VykLogSinkList* log, xmlParserCtxtPtr context)
{
    // libxml2 makes no static buffer of no bytes (nor says why): the copy
    // path reports the empty document.
    const bool inPlace = vyk_xml_detail::kReadsInPlace && bytes && size > 0 &&
                         size <= static_cast<size_t>(INT_MAX) && bytes[size] == '\0' &&
                         VykXmlIsReadAsUtf8(bytes, size);
    return vyk_xml_detail::ParseBytes(bytes, size, url, parseOptions, log, context, inPlace);
}

bool VykXmlIsReadAsUtf8(const char* bytes, size_t size)
{
    if (!bytes)
        return false;
    const auto* start = reinterpret_cast<const unsigned char*>(bytes);
    // libxml2 looks at the first four bytes for a byte order mark or the
    // signature of "<?xml" in another encoding; it skips a UTF-8 mark.
    size_t at = 0;
    if (size >= 4) {
        const xmlCharEncoding detected = xmlDetectCharEncoding(start, 4);
        if (detected != XML_CHAR_ENCODING_NONE && detected != XML_CHAR_ENCODING_UTF8)
            return false;
        if (start[0] == 0xEF && start[1] == 0xBB && start[2] == 0xBF)
            at = 3;
    }
    // An XML declaration may name the encoding.
    if (size - at < 6 || std::memcmp(bytes + at, "<?xml", 5) != 0 || !vyk_xml_detail::IsXmlBlank(start[at + 5]))
        return true;
    // A declaration that does not end early (blanks may pad it without
    // bound) is parsed from a copy.
    const char* declaration = bytes + at + 5;
    const size_t rest = std::min<size_t>(size - at - 5, vyk_xml_detail::kLongestDeclarationLooked);
    const char* close = static_cast<const char*>(std::memchr(declaration, '>', rest));
    return close && vyk_xml_detail::DeclaresOnlyUtf8(declaration, static_cast<size_t>(close - declaration));
}

xmlDocPtr VykXmlReadDocumentFile(const char* path, int parseOptions, VykLogSinkList* log, xmlParserCtxtPtr context)
{
    char* bytes = nullptr;
    int64_t size = 0;
    if (!VykFileUtils::ReadRegularFile(path, kVykXmlMaxFileSize, &bytes, &size))
        return nullptr;
    const VykAutoFree<char> holder(bytes);
    // The file layer ends the bytes with a NUL.
    return VykXmlParseBytesInPlace(bytes, static_cast<size_t>(size), path, parseOptions, log, context);
}

xmlNodePtr VykXmlReadFile(const char* path, int parseOptions, xmlParserCtxtPtr context, VykLogSinkList* log)
{
    xmlNodePtr root = vyk_xml_detail::RootOrFree(VykXmlReadDocumentFile(path, parseOptions, log, context));
    if (!root)
        VykXmlPrintError("Cannot read file %s", path ? path : "");
    return root;
}

xmlNodePtr VykXmlReadMemory(const char* text, int parseOptions, xmlParserCtxtPtr context, VykLogSinkList* log)
{
    if (!text)
        return nullptr;
    return vyk_xml_detail::RootOrFree(VykXmlParseBytes(text, std::strlen(text), nullptr, parseOptions, log, context));
}

bool VykXmlSaveDocument(xmlDocPtr document, const char* path, VykStatus* status)
{
    VykStatus local;
    VykStatus& report = status ? *status : local;
    if (!document || !path || !*path) {
        report.SetCodeMessage(VykStatus::InvalidParameter, "File not created: %s: no document or no file name",
                              path ? path : "");
        return false;
    }
    // Dumped to memory and written by the SDK's file layer, so the path follows
    // the SDK's rules ("-" is a file name, not standard output) and libxml2
    // opens nothing itself.
    xmlChar* text = nullptr;
    int length = 0;
    {
        const VykXmlMessageScope quiet;
        const int previous = xmlIndentTreeOutput;
        xmlIndentTreeOutput = 1;
        xmlDocDumpFormatMemoryEnc(document, &text, &length, "utf-8", 1);
        xmlIndentTreeOutput = previous;
    }
    if (!text || length <= 0) {
        xmlFree(text);
        report.SetCodeMessage(VykStatus::UnknownError, "File not written: %s: the document could not be formatted",
                              path);
        return false;
    }
    // The file replaces the earlier one only once it is written whole.
    VykWriteUnit unit;
    VykFile file;
    if (!file.Open(path, VykFile::kModeWrite, true)) {
        xmlFree(text);
        VykSetFileError(report, VykStatus::UnknownError, "File not created:", path, file.GetOpenError());
        unit.Finish(false);
        return false;
    }
    bool saved = file.Write(text, static_cast<size_t>(length)) == static_cast<size_t>(length);
    if (!file.Close())
        saved = false;
    xmlFree(text);
    if (unit.Finish(saved))
        return true;
    if (!unit.ReportFailure(report, VykStatus::UnknownError))
        report.SetCodeMessage(VykStatus::UnknownError, "File not written: %s: the write was not complete", path);
    return false;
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
    const VykPlatformCLocaleScope cLocale;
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
    // What libxml2 reports while building (memory running out) is not printed.
    const VykXmlMessageScope quiet;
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
    const VykXmlMessageScope quiet;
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

bool VykXmlWriter::Save(const char* path, VykStatus* status)
{
    return mRecord->ok && mRecord->root && VykXmlSaveDocument(mRecord->document, path, status);
}
