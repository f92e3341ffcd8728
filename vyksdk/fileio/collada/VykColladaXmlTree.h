// The element tree of a COLLADA document as the reader walks it. libxml2
// parses the bytes from memory through the XML layer, with the callbacks of
// this class making the nodes: element, text, CDATA, comment, instruction and
// reference nodes and the attributes are libxml2's own records, laid out in a
// few large blocks instead of one allocation each, and freed at once (the
// thread keeps a few blocks for its next tree). The tree has the shape
// libxml2's own tree would have for the same options (blank text between
// elements left out, adjacent text joined, defaulted attributes left out);
// the document record keeps the DTD, the prolog and epilog, and the names
// the nodes point to.
#pragma once

#include <libxml/tree.h>

#include <cstddef>

class VykColladaXmlTree
{
public:
    VykColladaXmlTree() = default;
    ~VykColladaXmlTree();
    VykColladaXmlTree(const VykColladaXmlTree&) = delete;
    VykColladaXmlTree& operator=(const VykColladaXmlTree&) = delete;

    // Replaces the tree with the one of size bytes (url names them in
    // libxml2's messages, which are not reported). False, with no tree, when
    // they are not a well-formed document, declare entities, or hold a node
    // nested more than maxDepth levels below the root element.
    bool Parse(const char* bytes, size_t size, const char* url, int maxDepth);
    // The root element; null without a tree.
    xmlNodePtr GetRoot() const { return mRoot; }
    // Frees the tree.
    void Clear();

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

    static VykColladaXmlTree* Of(void* context);
    // Stops the parse for good: the document is refused.
    void Refuse(void* context);
    // size bytes (rounded up to 16) from the tree's blocks.
    void* Allocate(size_t size);
    template <class Record>
    Record* NewRecord();
    // A NUL-terminated copy.
    char* CopyText(const xmlChar* text, size_t length);
    // A copy of the NUL-terminated text (empty for null).
    xmlChar* CopyString(const xmlChar* text);
    // A new node of the type as the last child of the parser's open element;
    // null (the parse refused) beyond the deepest level.
    xmlNodePtr AppendChild(void* context, xmlElementType type, const xmlChar* name);
    // Adds the attribute after last, which becomes it.
    void AddAttribute(xmlNodePtr element, xmlAttrPtr& last, const xmlChar* name, const xmlChar* value,
                      const xmlChar* end);
    // Starts a block with room for size bytes, moving the first keep bytes
    // at the cursor to it.
    void NewBlock(size_t size, size_t keep);
    // Ends the open text node's text, gathered at the cursor.
    void FinishText();
    void AppendText(const xmlChar* text, size_t length);

    xmlDocPtr mDocument = nullptr;
    xmlNodePtr mRoot = nullptr;
    // The blocks, each starting with a link to the one made before it.
    char* mBlocks = nullptr;
    char* mCursor = nullptr;
    size_t mLeft = 0;
    // While parsing: the depth of the open element (-1 before the root), the
    // text node that adjacent text joins and the length of its text so far.
    int mDepth = -1;
    int mMaxDepth = 0;
    bool mRefused = false;
    xmlNodePtr mText = nullptr;
    size_t mTextLength = 0;
};
