// A small layer over libxml2: reading documents from files or text, walking
// and searching their elements, typed attribute reads, and VykXmlWriter, which
// builds a document element by element and saves it as indented UTF-8.
// Nodes, documents and parser contexts are libxml2's own types.
#pragma once

#include "vyksdk/foundation/VykString.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstddef>
#include <cstdint>

class VykLogSinkList;
class VykStatus;

// The largest XML file the readers take, in bytes.
constexpr int64_t kVykXmlMaxFileSize = 64 * 1024 * 1024;

// Every read below runs with the caller's libxml2 options, except that the
// network is never used and no external entity, external DTD or XInclude is
// loaded or substituted; with a parser context the parse runs on it.
// libxml2's own messages never reach standard error: they go to log as
// warning and error log messages (at most 32 per parse), unless the options
// silence them (XML_PARSE_NOWARNING, XML_PARSE_NOERROR), or nowhere when log
// is null.

// Parses size bytes from memory (nothing is decompressed); url names them in
// messages and may be null. Null when they are not well-formed or more than
// INT_MAX bytes.
xmlDocPtr VykXmlParseBytes(const char* bytes, size_t size, const char* url, int parseOptions,
                           VykLogSinkList* log = nullptr, xmlParserCtxtPtr context = nullptr);

// VykXmlParseBytes without libxml2's own copy of the bytes: bytes[size] must
// be NUL, and the bytes may not change until the parse returns. The callbacks
// of a context then receive the texts and attribute values that need no
// rewriting (no reference, no line end or blank to normalise) as pointers
// into the bytes themselves. A document that libxml2 would convert from an
// encoding other than UTF-8 (a byte order mark or signature of another
// encoding, or a declaration naming one) is parsed from a copy instead.
xmlDocPtr VykXmlParseBytesInPlace(const char* bytes, size_t size, const char* url, int parseOptions,
                                  VykLogSinkList* log = nullptr, xmlParserCtxtPtr context = nullptr);

// Whether libxml2 reads the size bytes as UTF-8 as they are, without
// converting them: false (to be safe) when they begin with the byte order
// mark or signature of another encoding, or with an XML declaration naming
// an encoding that it cannot be sure is UTF-8.
bool VykXmlIsReadAsUtf8(const char* bytes, size_t size);

// Reads the regular file at path with the SDK's file layer (never standard
// input, a FIFO or a device; at most kVykXmlMaxFileSize bytes) and parses its
// bytes from memory. Null, quietly, when it cannot be read or parsed.
xmlDocPtr VykXmlReadDocumentFile(const char* path, int parseOptions, VykLogSinkList* log = nullptr,
                                 xmlParserCtxtPtr context = nullptr);

// VykXmlReadDocumentFile, giving the document's root element, or null (with
// "Error: Cannot read file <path>" on standard error) when there is none.
xmlNodePtr VykXmlReadFile(const char* path, int parseOptions, xmlParserCtxtPtr context = nullptr,
                          VykLogSinkList* log = nullptr);

// The same from NUL-terminated text, silently null on failure.
xmlNodePtr VykXmlReadMemory(const char* text, int parseOptions, xmlParserCtxtPtr context = nullptr,
                            VykLogSinkList* log = nullptr);

// The options a read actually uses for the caller's parseOptions.
int VykXmlSafeParseOptions(int parseOptions);

// Routes libxml2's messages of the calling thread to log for the scope's life,
// as the reads above do (nowhere when log is null): its structured and
// generic handlers, and a parser context's own handler when given. The
// caller's handlers are put back afterwards. Every SDK call that has libxml2
// parse or save holds one, so libxml2 never prints on standard error.
class VykXmlMessageScope
{
public:
    explicit VykXmlMessageScope(VykLogSinkList* log = nullptr, int parseOptions = 0,
                                xmlParserCtxtPtr context = nullptr);
    ~VykXmlMessageScope();
    VykXmlMessageScope(const VykXmlMessageScope&) = delete;
    VykXmlMessageScope& operator=(const VykXmlMessageScope&) = delete;

    struct Route
    {
        VykLogSinkList* log;
        int options;
        int posted;
    };

private:
    Route mRoute;
    Route* mPreviousRoute;
    xmlParserCtxtPtr mContext;
    xmlStructuredErrorFunc mContextHandler = nullptr;
    xmlStructuredErrorFunc mStructured;
    void* mStructuredContext;
    xmlGenericErrorFunc mGeneric;
    void* mGenericContext;
};

// Saves the document as indented UTF-8 through the SDK's file layer, the
// earlier file replaced only by a whole new one; false when it is null or the
// file could not be created or written whole, with status (when given) set
// to "File not created: <path>: <cause>" or "File not written: <path>: <cause>".
bool VykXmlSaveDocument(xmlDocPtr document, const char* path, VykStatus* status = nullptr);

// Frees the document that owns the element; null is ignored.
void VykXmlFreeDocumentOf(xmlNodePtr element);
void VykXmlFreeDocument(xmlDocPtr document);

// Called for each node of a walk; a false result skips that node's children.
using VykXmlWalkCallback = bool (*)(xmlNodePtr node, void* userData);

// Visits node and then, depth first in document order, the children of every
// node for which the callback returned true. Nodes of every type are visited.
void VykXmlWalk(xmlNodePtr node, VykXmlWalkCallback callback, void* userData);

// The first child element whose name equals name, ignoring case; null when none.
xmlNodePtr VykXmlFindChild(xmlNodePtr node, const char* name);
// The node itself when it is an element of that name, else VykXmlFindChild.
xmlNodePtr VykXmlFindSelfOrChild(xmlNodePtr node, const char* name);
// Whether the node's name equals name, ignoring case.
bool VykXmlIsNamed(xmlNodePtr node, const char* name);

bool VykXmlHasAttribute(xmlNodePtr node, const char* name);
// The attribute's value; when it is absent, defaultText (the empty text for null).
VykString VykXmlGetAttributeString(xmlNodePtr node, const char* name, const char* defaultText = nullptr);
// The value read as one decimal number (leading blanks skipped, trailing text
// ignored), independent of the process locale; the default when the attribute
// is absent or holds no number.
float VykXmlGetAttributeFloat(xmlNodePtr node, const char* name, float defaultValue);
int VykXmlGetAttributeInt(xmlNodePtr node, const char* name, int defaultValue);
// True for "true", "on", "yes", "enabled"; false for "false", "off", "no",
// "disabled", ignoring case; the default for any other value or none.
bool VykXmlGetAttributeBool(xmlNodePtr node, const char* name, bool defaultValue);
// Sets (adds or replaces) the attribute; true when libxml2 accepted it.
bool VykXmlSetAttribute(xmlNodePtr node, const char* name, const char* value);

// Prints "Error: ", the formatted message and a line feed on standard error.
void VykXmlPrintError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Builds a document element by element. The first failure makes the writer
// invalid for good: every later operation and Save return false, so callers
// check Save (or IsValid) once at the end.
class VykXmlWriter
{
public:
    VykXmlWriter();
    ~VykXmlWriter();
    VykXmlWriter(const VykXmlWriter&) = delete;
    VykXmlWriter& operator=(const VykXmlWriter&) = delete;

    // Creates the element (a child of the open element, or of the root when
    // none is open; the first element becomes the root) and opens it.
    bool BeginElement(const char* name);
    // Creates the element with text as its content (escaped; null for none)
    // without opening it.
    bool AddElement(const char* name, const char* text);
    // Closes the open element; closing with none open makes the writer invalid.
    bool EndElement();
    // Sets an attribute of the open element.
    bool AddAttribute(const char* name, const char* value);
    // Adds a text node to the open element.
    bool AddText(const char* text);
    // Makes element the root when the document has none yet; null makes the
    // writer invalid.
    bool SetRootElement(xmlNodePtr element);
    bool IsValid() const;
    // Saves the document as VykXmlSaveDocument does; false when invalid,
    // without a root or when the file could not be written whole.
    bool Save(const char* path, VykStatus* status = nullptr);

private:
    struct Record;
    bool CreateElement(const char* name, const char* text, xmlNodePtr& created);
    bool Fail();

    Record* mRecord;
};
