// The element tree of a COLLADA document as the reader walks it. libxml2
// parses the bytes in place through the XML layer, with the callbacks of
// this class making the nodes: element, text, CDATA, comment, instruction and
// reference nodes and the attributes are libxml2's own records, laid out in a
// few large blocks instead of one allocation each, and freed at once (the
// thread keeps a few blocks for its next tree), or a subtree at a time as the
// reader is done with it (Release). An attribute holds its value
// itself, in the record's application field, instead of in a text node below
// it: read it with AttributeValue. The tree keeps the document's
// bytes: a text or attribute value that libxml2 hands over as it stands in
// them (one run, nothing replaced) is not copied but ended with a NUL where
// it stands: an attribute value at once, a text once the parse is over
// (libxml2 still reads the byte after it). A plain text right after a start tag
// (ASCII only, no reference, no ']' or carriage return, up to the next '<'),
// such as a long list of numbers, is taken by the start tag's callback as it
// stands, found 32 or 64 bytes at a time, and libxml2 is moved past it
// instead of scanning it byte by byte (past the element's end tag too when
// that follows at once: libxml2 then closes the element as an empty one); so
// is the blank text between elements that libxml2 would scan only to drop
// it. The tree has the shape libxml2's own tree would have for the same options (blank text between elements left out, adjacent
// texts and adjacent CDATA sections joined, defaulted attributes left out);
// the document record keeps the DTD, the prolog and epilog, and the names the
// nodes point to.
#pragma once

#include "vyksdk/io/VykXmlAttributeBound.h"

#include <libxml/tree.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class VykWorkProgress;

class VykColladaXmlTree
{
public:
    VykColladaXmlTree() = default;
    ~VykColladaXmlTree();
    VykColladaXmlTree(const VykColladaXmlTree&) = delete;
    VykColladaXmlTree& operator=(const VykColladaXmlTree&) = delete;

    // The most attributes one element may hold, or its DTD declare for it:
    // far above what any element of the format needs (libxml2 takes time
    // quadratic in them before the tree sees the element).
    static constexpr int64_t kMaxAttributes = 256;

    // Replaces the tree with the one of size bytes (url names them in
    // libxml2's messages, which are not reported). False, with no tree, when
    // they are not a well-formed document, declare entities, hold a node
    // nested more than maxDepth levels below the root element, or may hold
    // more than kMaxAttributes attributes on one element (told apart by
    // HadTooManyAttributes). The tree works on a copy of the bytes.
    bool Parse(const char* bytes, size_t size, const char* url, int maxDepth);
    // Parse over a VykMalloc block of size bytes followed by a NUL (as the
    // file layer's ReadRegularFile gives), which the tree takes over whatever
    // the result: the tree's texts point into it, Clear frees it. With
    // progress, the parse reaches the offset of every start tag in it, and
    // stops (no tree, WasCancelled) once that answers that the run is
    // cancelled.
    bool ParseOwned(char* bytes, size_t size, const char* url, int maxDepth, VykWorkProgress* progress = nullptr);
    // Whether the last parse stopped on a cancel.
    bool WasCancelled() const { return mCancelled; }
    // Whether the last parse was refused for the attributes of one element.
    bool HadTooManyAttributes() const { return mTooManyAttributes; }
    // The root element; null without a tree.
    xmlNodePtr GetRoot() const { return mRoot; }
    // Takes the element (not the root) and its subtree out of the tree, and
    // gives the memory of the subtrees released one after the other back to
    // the heap, a block at a time. Nothing may use the subtree afterwards:
    // read the element's next sibling before.
    void Release(xmlNodePtr element);
    // The bytes of the blocks the tree holds its records in.
    size_t GetHeldBytes() const;
    // Frees the tree.
    void Clear();
    // Whether trees take a plain text after a start tag, and pass over blank
    // text libxml2 would drop, themselves (see above; on unless switched
    // off). Process-wide; a switch for the benchmark that measures what this
    // gains on a whole import.
    static void SetTakesTextsDirectly(bool takes);
    // The first array element ("float_array", "Name_array", ...) whose id is
    // id in the tree that holds node; null when there is none, or when node
    // is not in a tree of this class.
    static xmlNodePtr FindArray(xmlNodePtr node, const char* id);
    // Whether the element (of this tree, not released) or an element below
    // it is an array element or an <instance_node>: the parse notes those,
    // so that no walk over the subtree is needed.
    bool HoldsArrayOrNodeInstance(xmlNodePtr element) const;
    // The attribute's value in a tree of this class or in one libxml2 built;
    // null when it is not one text.
    static const char* AttributeValue(xmlAttrPtr attribute);

private:
    static void StartElement(void* context, const xmlChar* name, const xmlChar* prefix, const xmlChar* uri,
                             int namespaceCount, const xmlChar** namespaces, int attributeCount, int defaultedCount,
                             const xmlChar** attributes);
    static void EndElement(void* context, const xmlChar* name, const xmlChar* prefix, const xmlChar* uri);
    static void Characters(void* context, const xmlChar* text, int length);
    static void CData(void* context, const xmlChar* text, int length);
    static void Comment(void* context, const xmlChar* text);
    static void Instruction(void* context, const xmlChar* target, const xmlChar* data);
    static void Reference(void* context, const xmlChar* name);
    static void EntityDecl(void* context, const xmlChar* name, int type, const xmlChar* publicId,
                           const xmlChar* systemId, xmlChar* content);
    static void UnparsedEntityDecl(void* context, const xmlChar* name, const xmlChar* publicId,
                                   const xmlChar* systemId, const xmlChar* notationName);
    static void AttributeDecl(void* context, const xmlChar* element, const xmlChar* name, int type, int def,
                              const xmlChar* defaultValue, xmlEnumerationPtr values);

    static VykColladaXmlTree* Of(void* context);
    // Stops the parse for good: the document is refused.
    void Refuse(void* context);
    // size bytes (rounded up to the records' alignment, 8) from the tree's blocks.
    void* Allocate(size_t size);
    // A NUL-terminated copy.
    char* CopyText(const xmlChar* text, size_t length);
    // A copy of the NUL-terminated text (empty for null).
    xmlChar* CopyString(const xmlChar* text);
    // A new node of the type as the last child of the parser's open element,
    // with extra bytes after its record; null (the parse refused) beyond the
    // deepest level.
    xmlNodePtr AppendChild(void* context, xmlElementType type, const xmlChar* name, size_t extra = 0);
    // Fills the count attribute records after the element's record from
    // libxml2's attribute entries.
    void AddAttributes(xmlParserCtxtPtr parser, xmlNodePtr element, int count, const xmlChar** attributes);
    // A copy of the attribute value from value to end that libxml2 did not
    // hand over as it stands in the document's bytes.
    char* AttributeCopy(xmlDocPtr document, const xmlChar* value, const xmlChar* end);
    // Starts a block with room for size bytes, moving the first keep bytes
    // at the cursor to it.
    void NewBlock(size_t size, size_t keep);
    // Whether the length bytes at text lie in the document's bytes.
    bool InBytes(const xmlChar* text, size_t length) const;
    // The batch first in list (each begins with its link and count), a new
    // one when that is full or there is none.
    template <class Batch>
    Batch* BatchWithRoom(Batch*& list, int capacity);
    // Notes the byte after a text that points into the document's bytes: it
    // becomes the text's NUL once the parse is over.
    void AddTextEnd(const xmlChar* end);
    // Notes what the byte at holds before a start tag's '>' is written there.
    void AddMovedByte(xmlChar* at);
    // Puts the moved bytes back and writes the NULs noted; the parser no
    // longer reads the bytes.
    void EndTextsInPlace();
    // Takes the plain text that follows the start tag the parser stands at
    // the end of (see above) as the element's text, and moves the parser to
    // the '<' after it, or past the element's end tag when that follows;
    // moves it past a blank text that libxml2 would drop. name and prefix
    // are the element's.
    void TakeTextAfterStartTag(void* context, const xmlChar* name, const xmlChar* prefix);
    // Puts the parser's read position at at, where the start tag's '>' is
    // moved (and the byte there noted).
    void MoveParserTo(xmlParserInputPtr input, const xmlChar* at);
    // Moves the parser past the blank text after the end tag it stands
    // after when libxml2 would drop that text.
    void SkipBlankAfterEndTag(void* context);
    // Ends the open text node's text, gathered at the cursor or standing in
    // the document's bytes.
    void FinishText();
    void AppendText(const xmlChar* text, size_t length);

    struct TextEnds;
    struct MovedBytes;

    // Where the next record goes, in the order records are made: the block's
    // number above 32 bits, the offset in it below. An element of the tree
    // keeps the mark before its record in psvi, and the one after its
    // subtree in _private.
    uint64_t Mark() const;

    struct BlockRecord
    {
        // Null once released.
        char* start;
        // The bytes used, the header included (set when the next block starts).
        size_t end;
    };

    xmlDocPtr mDocument = nullptr;
    // The array elements by id, made on the first FindArray.
    std::unique_ptr<std::unordered_map<std::string, xmlNodePtr>> mArrays;
    xmlNodePtr mRoot = nullptr;
    // The document's bytes (a NUL after them), which texts point into.
    char* mBytes = nullptr;
    size_t mSize = 0;
    // The ends of the texts standing in the bytes, latest batch first.
    TextEnds* mTextEnds = nullptr;
    // The bytes a start tag's '>' was moved to, with what they held, put
    // back once the parse is over.
    MovedBytes* mMovedBytes = nullptr;
    // The blocks in the order they were made.
    std::vector<BlockRecord> mBlocks;
    // The runs of released records, between two marks each; they never meet.
    struct Run
    {
        uint64_t from;
        uint64_t to;
    };
    std::vector<Run> mReleased;
    // The marks before the records of the array elements and <instance_node>
    // elements, in document order (so ascending).
    std::vector<uint64_t> mArrayOrNodeInstanceMarks;
    char* mCursor = nullptr;
    size_t mLeft = 0;
    // While parsing: the depth of the open element (-1 before the root), the
    // text node that adjacent text joins, where its text stands in the bytes
    // (null once gathered at the cursor) and the length of its text so far.
    int mDepth = -1;
    int mMaxDepth = 0;
    bool mRefused = false;
    bool mCancelled = false;
    bool mTooManyAttributes = false;
    // The attributes the document's DTD declares per element, while parsing.
    std::unique_ptr<VykXmlDeclaredAttributes> mDeclared;
    VykWorkProgress* mProgress = nullptr;
    xmlNodePtr mText = nullptr;
    const xmlChar* mTextInBytes = nullptr;
    size_t mTextLength = 0;
};
