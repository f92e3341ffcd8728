#include "vyksdk/formats/collada/VykColladaXmlTree.h"

#include "vyksdk/formats/collada/VykColladaDom.h"

#include "vyksdk/io/VykWorkProgress.h"
#include "vyksdk/io/VykXmlAttributeBound.h"
#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/VykXml.h"
#include "vyksdk/foundation/platform/VykPlatformCpu.h"

#include <libxml/SAX2.h>
#include <libxml/parserInternals.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace vyk_collada_xml_tree_detail {

// The records hold pointers and need no more: a record of 120 bytes takes
// 120, not 128.
constexpr size_t kAlignment = alignof(xmlNode);
static_assert(alignof(xmlAttr) <= kAlignment && (kAlignment & (kAlignment - 1)) == 0);
// A block starts with the link to the block made before it and its size.
constexpr size_t kBlockHeader = 2 * sizeof(size_t);
static_assert(kBlockHeader % kAlignment == 0);
// The size of the common block, below the size the C library serves with
// fresh pages from the system; a longer text gets a block of its own.
constexpr size_t kBlockSize = 64 * 1024;
// The text ends noted in one batch: a batch fills 1 KiB of a block.
constexpr int kTextEndsPerBatch = 126;
// The moved bytes noted in one batch, which fills 1 KiB of a block.
constexpr int kMovedBytesPerBatch = 112;
// The runs of released records the tree keeps apart at most.
constexpr size_t kMostReleasedRuns = 64;
// Common blocks the thread keeps for its next tree, so that one import after
// another reuses the same memory.
constexpr int kKeptBlocks = 4;

char*& NextBlock(char* block)
{
    return *reinterpret_cast<char**>(block);
}

size_t& BlockSize(char* block)
{
    return *reinterpret_cast<size_t*>(block + sizeof(char*));
}

struct KeptBlocks
{
    char* first = nullptr;
    int count = 0;
    ~KeptBlocks()
    {
        while (first) {
            char* next = NextBlock(first);
            VykFree(first);
            first = next;
        }
    }
};

thread_local KeptBlocks tKeptBlocks;

std::atomic<bool> gTakesTextsDirectly{true};

// Blank text between elements is never read: it is not kept.
constexpr int kParseOptions =
    XML_PARSE_HUGE | XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR | XML_PARSE_NOBLANKS;

// The name libxml2's own tree gives an element or attribute: its local name,
// or its whole qualified name when its prefix is bound to no namespace.
const xmlChar* NodeName(xmlParserCtxtPtr parser, const xmlChar* localName, const xmlChar* prefix,
                        const xmlChar* uri)
{
    if (!prefix || uri)
        return localName;
    const xmlChar* qualified = xmlDictQLookup(parser->dict, prefix, localName);
    return qualified ? qualified : localName;
}

// Whether the element name is an array's: "float_array", "Name_array", ...
bool IsArrayName(const char* name, size_t length)
{
    return length > 6 && std::memcmp(name + length - 6, "_array", 6) == 0;
}

// Whether the element name is an array's or "instance_node".
bool IsArrayOrNodeInstanceName(const xmlChar* name)
{
    const char* text = reinterpret_cast<const char*>(name);
    const size_t length = std::strlen(text);
    return IsArrayName(text, length) || (length == 13 && std::memcmp(text, "instance_node", 13) == 0);
}

// Whether the document declares entities in its internal or external subset.
bool DeclaresEntities(xmlDocPtr document)
{
    if (!document)
        return false;
    for (xmlDtdPtr dtd : {document->intSubset, document->extSubset}) {
        if (!dtd)
            continue;
        for (xmlNodePtr child = dtd->children; child; child = child->next) {
            if (child->type == XML_ENTITY_DECL)
                return true;
        }
    }
    return false;
}

// Whether libxml2 hands the byte over as text as it stands: an ASCII
// character other than '<', '&', ']' and DEL, a tab or a line feed (not a
// carriage return, which it rewrites).
bool IsPlainTextByte(unsigned char c)
{
    return (c >= 0x20 && c <= 0x7E && c != '<' && c != '&' && c != ']') || c == '\t' || c == '\n';
}

// The blanks the tree passes over: space, tab and line feed.
bool IsBlank(xmlChar c)
{
    return c == ' ' || c == '\t' || c == '\n';
}

// The first byte from p on, below end, that is not a blank (IsBlank): 16
// bytes a turn, as the indentation between elements is often longer.
const xmlChar* PastBlanks(const xmlChar* p, const xmlChar* end)
{
#if defined(__SSE2__)
    while (end - p >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i blank =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'))),
                         _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\t')));
        const unsigned other = ~static_cast<unsigned>(_mm_movemask_epi8(blank)) & 0xFFFFu;
        if (other != 0)
            return p + std::countr_zero(other);
        p += 16;
    }
#endif
    while (p < end && IsBlank(*p))
        ++p;
    return p;
}

// Whether libxml2 drops the blank text that ends before next, in the parser's
// open element node whose xml:space state is space, as it decides where no
// DTD says which elements hold text: blank text before markup is dropped,
// unless the element keeps its blanks ("preserve", or text seen in it), the
// blank is its whole content, or it holds text.
bool DropsBlankText(xmlParserCtxtPtr parser, xmlNodePtr node, int space, const xmlChar* next)
{
    if (!node || parser->sax->ignorableWhitespace == parser->sax->characters || space == 1 || space == -2)
        return false;
    if (parser->myDoc && parser->myDoc->intSubset)
        return false;
    if (next[0] != '<' || (!node->children && next[1] == '/'))
        return false;
    if (!node->last)
        return node->type == XML_ELEMENT_NODE || !node->content;
    return node->last->type != XML_TEXT_NODE && node->children->type != XML_TEXT_NODE;
}

#if defined(__SSE2__)
// The bytes of the sixteen that are not plain (as IsPlainTextByte), marked.
__attribute__((always_inline)) inline __m128i OtherThanPlain(__m128i bytes)
{
    // One more than the byte, signed, below 0x21: a byte below 0x20, DEL and
    // every byte from 0x80 on; tab and line feed are plain after all.
    const __m128i outside = _mm_andnot_si128(
        _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\t')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'))),
        _mm_cmpgt_epi8(_mm_set1_epi8(0x21), _mm_add_epi8(bytes, _mm_set1_epi8(1))));
    const __m128i special =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('<')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('&'))),
                     _mm_cmpeq_epi8(bytes, _mm_set1_epi8(']')));
    return _mm_or_si128(outside, special);
}
#endif

#if defined(__x86_64__)
// The 32 bytes at, each nonzero where it is not plain (as IsPlainTextByte).
// A byte's high half picks the group of bytes it lies in (0x00-0x0F,
// 0x20-0x2F, ...), its low half the groups in which it is not plain; the
// byte is plain where the two share no group.
__attribute__((target("avx2"))) inline __m256i WideOtherThanPlain(const xmlChar* at)
{
    // Groups: 1 control bytes but tab and line feed, 2 every byte (0x10-0x1F
    // and 0x80-0xFF), 4 '&', 8 '<', 16 ']', 32 DEL.
    const __m256i groupOfHigh =
        _mm256_setr_epi8(1, 2, 4, 8, 0, 16, 0, 32, 2, 2, 2, 2, 2, 2, 2, 2, 1, 2, 4, 8, 0, 16, 0, 32, 2, 2, 2, 2, 2, 2, 2, 2);
    const __m256i groupsOfLow =
        _mm256_setr_epi8(3, 3, 3, 3, 3, 3, 7, 3, 3, 2, 2, 3, 11, 19, 3, 35, 3, 3, 3, 3, 3, 3, 7, 3, 3, 2, 2, 3, 11, 19, 3, 35);
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i halves = _mm256_set1_epi8(0x0F);
    const __m256i high = _mm256_and_si256(_mm256_srli_epi16(bytes, 4), halves);
    const __m256i low = _mm256_and_si256(bytes, halves);
    return _mm256_and_si256(_mm256_shuffle_epi8(groupOfHigh, high), _mm256_shuffle_epi8(groupsOfLow, low));
}

// The count of plain bytes from text on, below end, up to the last 64: 64
// bytes a turn where the processor has the wider registers.
__attribute__((target("avx2"))) size_t WidePlainTextLength(const xmlChar* text, const xmlChar* end)
{
    const xmlChar* p = text;
    while (end - p >= 64) {
        const __m256i low = WideOtherThanPlain(p);
        const __m256i high = WideOtherThanPlain(p + 32);
        const __m256i either = _mm256_or_si256(low, high);
        if (!_mm256_testz_si256(either, either)) {
            const __m256i zero = _mm256_setzero_si256();
            const uint64_t plain = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, zero))) |
                                   (uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, zero)))}
                                    << 32);
            return static_cast<size_t>(p - text) + static_cast<size_t>(std::countr_one(plain));
        }
        p += 64;
    }
    return static_cast<size_t>(p - text);
}
#endif

// The count of plain bytes from text on, below end, as IsPlainTextByte.
size_t PlainTextLength(const xmlChar* text, const xmlChar* end)
{
    const xmlChar* p = text;
#if defined(__SSE2__)
    // The first sixteen bytes alone: most texts between tags are shorter.
    if (end - p >= 16) {
        const auto other = static_cast<unsigned>(
            _mm_movemask_epi8(OtherThanPlain(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)))));
        if (other != 0)
            return static_cast<size_t>(std::countr_zero(other));
    }
#endif
#if defined(__x86_64__)
    if (end - p >= 64 && VykPlatformHasWideVectors()) {
        p += WidePlainTextLength(p, end);
        if (end - p >= 64)
            return static_cast<size_t>(p - text);
    }
#endif
#if defined(__SSE2__)
    // Thirty-two bytes a turn, tested at once.
    while (end - p >= 32) {
        const __m128i low = OtherThanPlain(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
        const __m128i high = OtherThanPlain(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)));
        if (_mm_movemask_epi8(_mm_or_si128(low, high)) != 0) {
            const auto other = static_cast<unsigned>(_mm_movemask_epi8(low)) |
                               (static_cast<unsigned>(_mm_movemask_epi8(high)) << 16);
            return static_cast<size_t>(p - text) + static_cast<size_t>(std::countr_zero(other));
        }
        p += 32;
    }
#endif
    while (p < end && IsPlainTextByte(*p))
        ++p;
    return static_cast<size_t>(p - text);
}

// The '>' of the end tag "</prefix:name>" or "</name>" (blanks may come
// before the '>') that starts at at, as libxml2 matches an end tag to its
// element; null when the bytes there are anything else. The bytes end with
// a NUL.
const xmlChar* EndTagAt(const xmlChar* at, const xmlChar* name, const xmlChar* prefix)
{
    if (at[0] != '<' || at[1] != '/')
        return nullptr;
    at += 2;
    if (prefix) {
        for (; *prefix; ++prefix, ++at)
            if (*at != *prefix)
                return nullptr;
        if (*at++ != ':')
            return nullptr;
    }
    for (; *name; ++name, ++at)
        if (*at != *name)
            return nullptr;
    while (*at == ' ' || *at == '\t' || *at == '\n' || *at == '\r')
        ++at;
    return *at == '>' ? at : nullptr;
}

} // namespace vyk_collada_xml_tree_detail

struct VykColladaXmlTree::TextEnds
{
    TextEnds* next;
    int count;
    const xmlChar* ends[vyk_collada_xml_tree_detail::kTextEndsPerBatch];
};

struct VykColladaXmlTree::MovedBytes
{
    MovedBytes* next;
    int count;
    xmlChar* at[vyk_collada_xml_tree_detail::kMovedBytesPerBatch];
    xmlChar bytes[vyk_collada_xml_tree_detail::kMovedBytesPerBatch];
};

VykColladaXmlTree::~VykColladaXmlTree()
{
    Clear();
}

void VykColladaXmlTree::Clear()
{
    using namespace vyk_collada_xml_tree_detail;
    for (auto block = mBlocks.rbegin(); block != mBlocks.rend(); ++block) {
        if (!block->start)
            continue;
        KeptBlocks& kept = tKeptBlocks;
        if (BlockSize(block->start) == kBlockSize && kept.count < kKeptBlocks) {
            NextBlock(block->start) = kept.first;
            kept.first = block->start;
            ++kept.count;
        } else {
            VykFree(block->start);
        }
    }
    mBlocks.clear();
    mReleased.clear();
    mArrayOrNodeInstanceMarks.clear();
    mArrays.reset();
    mCursor = nullptr;
    mLeft = 0;
    mRoot = nullptr;
    mTextEnds = nullptr;
    mMovedBytes = nullptr;
    mText = nullptr;
    mTextInBytes = nullptr;
    mTextLength = 0;
    // Last: the names of the nodes are the document's.
    if (mDocument)
        xmlFreeDoc(mDocument);
    mDocument = nullptr;
    if (mBytes)
        VykFree(mBytes);
    mBytes = nullptr;
    mSize = 0;
}

void VykColladaXmlTree::SetTakesTextsDirectly(bool takes)
{
    vyk_collada_xml_tree_detail::gTakesTextsDirectly.store(takes, std::memory_order_relaxed);
}

bool VykColladaXmlTree::Parse(const char* bytes, size_t size, const char* url, int maxDepth)
{
    if (!bytes) {
        Clear();
        return false;
    }
    char* copy = static_cast<char*>(VykMalloc(size + 1));
    if (size > 0)
        std::memcpy(copy, bytes, size);
    copy[size] = '\0';
    return ParseOwned(copy, size, url, maxDepth);
}

bool VykColladaXmlTree::ParseOwned(char* bytes, size_t size, const char* url, int maxDepth,
                                   VykWorkProgress* progress)
{
    using namespace vyk_collada_xml_tree_detail;
    Clear();
    mCancelled = false;
    mTooManyAttributes = false;
    if (!bytes)
        return false;
    mBytes = bytes;
    mSize = size;
    // Counted in the bytes before libxml2 parses a start tag.
    mTooManyAttributes = VykXmlMostAttributesInATag(bytes, size) > kMaxAttributes;
    if (mTooManyAttributes) {
        Clear();
        return false;
    }
    xmlParserCtxtPtr context = xmlNewParserCtxt();
    if (!context)
        return false;
    // libxml2's own callbacks build the document record and its DTD; these
    // build the tree below the root.
    xmlSAXHandler* sax = context->sax;
    sax->startElementNs = &StartElement;
    sax->endElementNs = &EndElement;
    sax->characters = &Characters;
    sax->cdataBlock = &CData;
    sax->comment = &Comment;
    sax->processingInstruction = &Instruction;
    sax->reference = &Reference;
    sax->entityDecl = &EntityDecl;
    sax->unparsedEntityDecl = &UnparsedEntityDecl;
    sax->attributeDecl = &AttributeDecl;
    context->_private = this;
    mDeclared = std::make_unique<VykXmlDeclaredAttributes>(kMaxAttributes);
    mDepth = -1;
    mMaxDepth = maxDepth;
    mRefused = false;
    mProgress = progress;
    mDocument = VykXmlParseBytesInPlace(bytes, size, url, kParseOptions, nullptr, context);
    mProgress = nullptr;
    mDeclared.reset();
    xmlFreeParserCtxt(context);
    // Only a document cut short leaves a text open here.
    try {
        FinishText();
    } catch (...) {
        mRefused = true;
    }
    // A document that is not well formed comes back null.
    if (mRefused || !mDocument || !mRoot || DeclaresEntities(mDocument)) {
        Clear();
        return false;
    }
    EndTextsInPlace();
    // The document leads back to its tree (FindArray).
    mDocument->_private = this;
    return true;
}

xmlNodePtr VykColladaXmlTree::FindArray(xmlNodePtr node, const char* id)
{
    if (!node || !node->doc || !node->doc->_private || !id)
        return nullptr;
    VykColladaXmlTree* tree = static_cast<VykColladaXmlTree*>(node->doc->_private);
    if (tree->mDocument != node->doc)
        return nullptr;
    if (!tree->mArrays) {
        tree->mArrays = std::make_unique<std::unordered_map<std::string, xmlNodePtr>>();
        // Walked without recursion: documents may nest deeply.
        for (xmlNodePtr at = tree->mRoot; at;) {
            if (at->type == XML_ELEMENT_NODE) {
                const char* name = reinterpret_cast<const char*>(at->name);
                if (vyk_collada_xml_tree_detail::IsArrayName(name, std::strlen(name))) {
                    if (const char* value = VykColladaDom::PeekAttribute(at, "id"))
                        tree->mArrays->try_emplace(value, at);
                }
                if (at->children) {
                    at = at->children;
                    continue;
                }
            }
            while (at && !at->next && at != tree->mRoot)
                at = at->parent;
            at = at && at != tree->mRoot ? at->next : nullptr;
        }
    }
    const auto found = tree->mArrays->find(id);
    return found == tree->mArrays->end() ? nullptr : found->second;
}

bool VykColladaXmlTree::HoldsArrayOrNodeInstance(xmlNodePtr element) const
{
    // The subtree's records lie between the marks before and after it.
    const auto start = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(element->psvi));
    const auto end = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(element->_private));
    const auto first =
        std::lower_bound(mArrayOrNodeInstanceMarks.begin(), mArrayOrNodeInstanceMarks.end(), start);
    return first != mArrayOrNodeInstanceMarks.end() && *first < end;
}

VykColladaXmlTree* VykColladaXmlTree::Of(void* context)
{
    return static_cast<VykColladaXmlTree*>(static_cast<xmlParserCtxtPtr>(context)->_private);
}

void VykColladaXmlTree::Refuse(void* context)
{
    mRefused = true;
    xmlStopParser(static_cast<xmlParserCtxtPtr>(context));
}

void* VykColladaXmlTree::Allocate(size_t size)
{
    using namespace vyk_collada_xml_tree_detail;
    size = (size + kAlignment - 1) & ~(kAlignment - 1);
    if (size > mLeft)
        NewBlock(size, 0);
    void* result = mCursor;
    mCursor += size;
    mLeft -= size;
    return result;
}

uint64_t VykColladaXmlTree::Mark() const
{
    if (mBlocks.empty())
        return 0;
    return (static_cast<uint64_t>(mBlocks.size() - 1) << 32) |
           static_cast<uint64_t>(mCursor - mBlocks.back().start);
}

void VykColladaXmlTree::Release(xmlNodePtr element)
{
    using namespace vyk_collada_xml_tree_detail;
    if (!element || element == mRoot || !element->parent || mBlocks.empty())
        return;
    // Out of the tree: walks over it no longer reach the subtree.
    xmlNodePtr parent = element->parent;
    if (element->prev)
        element->prev->next = element->next;
    else
        parent->children = element->next;
    if (element->next)
        element->next->prev = element->prev;
    else
        parent->last = element->prev;
    const auto start = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(element->psvi));
    const auto end = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(element->_private));
    if (end <= start)
        return;
    // The runs of released records join where they meet or overlap (a
    // parent released after its children covers theirs).
    uint64_t from = start;
    uint64_t to = end;
    size_t kept = 0;
    for (const Run& run : mReleased) {
        if (run.to >= start && run.from <= end) {
            from = std::min(from, run.from);
            to = std::max(to, run.to);
        } else {
            mReleased[kept++] = run;
        }
    }
    mReleased.resize(kept);
    // Runs that other records keep apart are forgotten, the earliest first:
    // only blocks across their ends stay held (a parent's release covers the
    // runs below it anyway).
    if (mReleased.size() >= kMostReleasedRuns)
        mReleased.erase(std::min_element(mReleased.begin(), mReleased.end(),
                                         [](const Run& a, const Run& b) { return a.to < b.to; }));
    mReleased.push_back({from, to});
    // A block the joined run now covers whole meets the subtree just
    // released: the others were covered, or not, before. The cursor's block
    // stays.
    const size_t lastBlock = mBlocks.size() - 1;
    for (size_t b = static_cast<size_t>(start >> 32); b < lastBlock && b <= (end >> 32); ++b) {
        BlockRecord& block = mBlocks[b];
        const uint64_t blockFrom = (static_cast<uint64_t>(b) << 32) | kBlockHeader;
        const uint64_t blockTo = (static_cast<uint64_t>(b) << 32) | block.end;
        if (block.start && blockFrom >= from && blockTo <= to) {
            VykFree(block.start);
            block.start = nullptr;
        }
    }
}

size_t VykColladaXmlTree::GetHeldBytes() const
{
    using namespace vyk_collada_xml_tree_detail;
    size_t held = 0;
    for (const BlockRecord& block : mBlocks)
        held += block.start ? BlockSize(block.start) : 0;
    return held;
}

void VykColladaXmlTree::NewBlock(size_t size, size_t keep)
{
    using namespace vyk_collada_xml_tree_detail;
    const size_t blockSize = std::max(kBlockSize, size + kBlockHeader);
    char* block = nullptr;
    KeptBlocks& kept = tKeptBlocks;
    if (blockSize == kBlockSize && kept.first) {
        block = kept.first;
        kept.first = NextBlock(block);
        --kept.count;
    } else {
        block = static_cast<char*>(VykMalloc(blockSize));
        BlockSize(block) = blockSize;
    }
    if (!mBlocks.empty())
        mBlocks.back().end = static_cast<size_t>(mCursor - mBlocks.back().start);
    // A block the table cannot take is given back.
    try {
        mBlocks.push_back({block, blockSize});
    } catch (...) {
        VykFree(block);
        throw;
    }
    if (keep > 0)
        std::memcpy(block + kBlockHeader, mCursor, keep);
    mCursor = block + kBlockHeader;
    mLeft = blockSize - kBlockHeader;
}

bool VykColladaXmlTree::InBytes(const xmlChar* text, size_t length) const
{
    const auto start = reinterpret_cast<uintptr_t>(mBytes);
    const auto at = reinterpret_cast<uintptr_t>(text);
    return mBytes && at >= start && at - start <= mSize && length <= mSize - (at - start);
}

template <class Batch>
Batch* VykColladaXmlTree::BatchWithRoom(Batch*& list, int capacity)
{
    if (!list || list->count == capacity) {
        Batch* batch = static_cast<Batch*>(Allocate(sizeof(Batch)));
        batch->next = list;
        batch->count = 0;
        list = batch;
    }
    return list;
}

void VykColladaXmlTree::AddTextEnd(const xmlChar* end)
{
    TextEnds* batch = BatchWithRoom(mTextEnds, vyk_collada_xml_tree_detail::kTextEndsPerBatch);
    batch->ends[batch->count++] = end;
}

void VykColladaXmlTree::AddMovedByte(xmlChar* at)
{
    MovedBytes* batch = BatchWithRoom(mMovedBytes, vyk_collada_xml_tree_detail::kMovedBytesPerBatch);
    batch->at[batch->count] = at;
    batch->bytes[batch->count++] = *at;
}

void VykColladaXmlTree::EndTextsInPlace()
{
    for (MovedBytes* batch = mMovedBytes; batch; batch = batch->next) {
        for (int i = 0; i < batch->count; ++i)
            *batch->at[i] = batch->bytes[i];
    }
    mMovedBytes = nullptr;
    for (TextEnds* batch = mTextEnds; batch; batch = batch->next) {
        for (int i = 0; i < batch->count; ++i)
            mBytes[batch->ends[i] - reinterpret_cast<const xmlChar*>(mBytes)] = '\0';
    }
    mTextEnds = nullptr;
}

char* VykColladaXmlTree::CopyText(const xmlChar* text, size_t length)
{
    char* copy = static_cast<char*>(Allocate(length + 1));
    if (length > 0)
        std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

xmlChar* VykColladaXmlTree::CopyString(const xmlChar* text)
{
    const size_t length = text ? std::strlen(reinterpret_cast<const char*>(text)) : 0;
    return reinterpret_cast<xmlChar*>(CopyText(text, length));
}

xmlNodePtr VykColladaXmlTree::AppendChild(void* context, xmlElementType type, const xmlChar* name, size_t extra)
{
    xmlParserCtxtPtr parser = static_cast<xmlParserCtxtPtr>(context);
    if (mDepth + 1 > mMaxDepth) {
        Refuse(context);
        return nullptr;
    }
    auto* node = static_cast<xmlNodePtr>(Allocate(sizeof(xmlNode) + extra));
    xmlNodePtr parent = parser->node;
    xmlNodePtr previous = parent ? parent->last : nullptr;
    // Every field, as a zeroed record would have it. The root element
    // points to the document, which does not hold it.
    node->_private = nullptr;
    node->type = type;
    node->name = name;
    node->children = nullptr;
    node->last = nullptr;
    node->parent = parent ? parent : reinterpret_cast<xmlNodePtr>(parser->myDoc);
    node->next = nullptr;
    node->prev = previous;
    node->doc = parser->myDoc;
    node->ns = nullptr;
    node->content = nullptr;
    node->properties = nullptr;
    node->nsDef = nullptr;
    node->psvi = nullptr;
    node->line = 0;
    node->extra = 0;
    if (!parent)
        return node;
    if (previous)
        previous->next = node;
    else
        parent->children = node;
    parent->last = node;
    return node;
}

void VykColladaXmlTree::AddAttributes(xmlParserCtxtPtr parser, xmlNodePtr element, int count,
                                      const xmlChar** attributes)
{
    using vyk_collada_xml_tree_detail::NodeName;
    static_assert(sizeof(xmlNode) % alignof(xmlAttr) == 0);
    auto* records = reinterpret_cast<xmlAttrPtr>(element + 1);
    for (int i = 0; i < count; ++i) {
        const xmlChar** entry = attributes + 5 * i;
        const xmlChar* value = entry[3];
        const xmlChar* end = entry[4];
        xmlAttrPtr attribute = records + i;
        // Every field, as a zeroed record would have it.
        attribute->_private = nullptr;
        attribute->type = XML_ATTRIBUTE_NODE;
        attribute->name = NodeName(parser, entry[0], entry[1], entry[2]);
        attribute->children = nullptr;
        attribute->last = nullptr;
        attribute->parent = element;
        attribute->next = nullptr;
        attribute->prev = i > 0 ? attribute - 1 : nullptr;
        attribute->doc = element->doc;
        attribute->ns = nullptr;
        attribute->atype = static_cast<xmlAttributeType>(0);
        attribute->psvi = nullptr;
        if (i > 0)
            attribute[-1].next = attribute;
        // libxml2 hands over a value as it stands in the document only when
        // it holds no reference, and has read past it when it calls back:
        // the byte after it, its closing quote, becomes its NUL at once.
        if (InBytes(value, static_cast<size_t>(end - value))) {
            mBytes[end - reinterpret_cast<const xmlChar*>(mBytes)] = '\0';
            attribute->_private = const_cast<xmlChar*>(value);
        } else {
            attribute->_private = AttributeCopy(element->doc, value, end);
        }
    }
    if (count > 0)
        element->properties = records;
}

char* VykColladaXmlTree::AttributeCopy(xmlDocPtr document, const xmlChar* value, const xmlChar* end)
{
    const size_t length = static_cast<size_t>(end - value);
    if (!std::memchr(value, '&', length))
        return CopyText(value, length);
    // The parser leaves "&#38;" for '&' and the references it could not
    // resolve: they are read as libxml2's own tree builder reads them.
    xmlNodePtr list = xmlStringLenGetNodeList(document, value, static_cast<int>(length));
    char* text = nullptr;
    try {
        // Not one text: the value reads as empty.
        if (list && !list->next && list->type == XML_TEXT_NODE && list->content)
            text = reinterpret_cast<char*>(CopyString(list->content));
    } catch (...) {
        xmlFreeNodeList(list);
        throw;
    }
    xmlFreeNodeList(list);
    return text;
}

const char* VykColladaXmlTree::AttributeValue(xmlAttrPtr attribute)
{
    const xmlNode* text = attribute->children;
    if (!text)
        return static_cast<const char*>(attribute->_private);
    return !text->next && text->type == XML_TEXT_NODE ? reinterpret_cast<const char*>(text->content) : nullptr;
}

void VykColladaXmlTree::FinishText()
{
    if (!mText)
        return;
    using namespace vyk_collada_xml_tree_detail;
    if (mTextInBytes) {
        mText->content = const_cast<xmlChar*>(mTextInBytes);
        AddTextEnd(mTextInBytes + mTextLength);
        mText = nullptr;
        mTextInBytes = nullptr;
        mTextLength = 0;
        return;
    }
    // The text was gathered in place at the free end of the current block,
    // which AppendText keeps longer than the text.
    mCursor[mTextLength] = '\0';
    mText->content = reinterpret_cast<xmlChar*>(mCursor);
    const size_t size = std::min((mTextLength + kAlignment) & ~(kAlignment - 1), mLeft);
    mCursor += size;
    mLeft -= size;
    mText = nullptr;
    mTextLength = 0;
}

void VykColladaXmlTree::TakeTextAfterStartTag(void* context, const xmlChar* name, const xmlChar* prefix)
{
    using namespace vyk_collada_xml_tree_detail;
    xmlParserCtxtPtr parser = static_cast<xmlParserCtxtPtr>(context);
    xmlParserInputPtr input = parser->input;
    // libxml2 calls back with its read position at the start tag's closing
    // '>' ("/>" for an empty element): the element's content follows. Only
    // a document read where its bytes stand is rewritten.
    if (!input || !input->cur || *input->cur != '>' || !InBytes(input->cur, 1))
        return;
    const xmlChar* text = input->cur + 1;
    // Markup right after the tag (the bytes end with a NUL): nothing to take.
    if (!IsBlank(*text) && !IsPlainTextByte(*text))
        return;
    const xmlChar* end = reinterpret_cast<const xmlChar*>(mBytes) + mSize;
    const xmlChar* word = PastBlanks(text, end);
    if (word == end)
        return;
    if (word != text && parser->space && DropsBlankText(parser, parser->node, *parser->space, word)) {
        // A blank text that libxml2 would scan only to drop it: the '>'
        // moves to its last byte, where libxml2 reads it and goes on at the
        // markup after it (the byte is put back after the parse).
        MoveParserTo(input, word - 1);
        return;
    }
    // Any other blank text is libxml2's to keep or drop.
    if (!IsPlainTextByte(*word))
        return;
    // A text not ended by '<' is left to it too.
    const size_t length = static_cast<size_t>(word - text) + PlainTextLength(word, end);
    if (length == static_cast<size_t>(end - text) || text[length] != '<')
        return;
    xmlNodePtr node = AppendChild(context, XML_TEXT_NODE, xmlStringText);
    if (!node)
        return;
    node->content = const_cast<xmlChar*>(text);
    if (const xmlChar* close = EndTagAt(text + length, name, prefix)) {
        // The element ends with its text: the end tag's last two bytes
        // become "/>", where libxml2 goes on and closes the element as an
        // empty one, with the same calls as for its end tag. Nothing reads
        // the bytes from the text's end to there again.
        xmlChar* slash = const_cast<xmlChar*>(close - 1);
        *slash = '/';
        input->cur = slash;
        mBytes[text + length - reinterpret_cast<const xmlChar*>(mBytes)] = '\0';
        return;
    }
    AddTextEnd(text + length);
    // The '>' moves to the text's last byte, where libxml2 reads it and goes
    // on at the '<'; the byte is put back after the parse.
    MoveParserTo(input, text + length - 1);
    // The parser's line count, which only its messages use (silenced here),
    // does not count the text's line feeds.
    // As after libxml2's own text that is not blank: later blank text in the
    // element is kept.
    if (word != text && parser->space && *parser->space == -1 &&
        parser->sax->ignorableWhitespace != parser->sax->characters)
        *parser->space = -2;
}

void VykColladaXmlTree::MoveParserTo(xmlParserInputPtr input, const xmlChar* at)
{
    xmlChar* last = const_cast<xmlChar*>(at);
    AddMovedByte(last);
    *last = '>';
    input->cur = last;
}

void VykColladaXmlTree::SkipBlankAfterEndTag(void* context)
{
    using namespace vyk_collada_xml_tree_detail;
    xmlParserCtxtPtr parser = static_cast<xmlParserCtxtPtr>(context);
    xmlParserInputPtr input = parser->input;
    // libxml2 calls back with its read position after the end tag ("/>" of
    // an empty element), and the closed element's xml:space state still on
    // top of its stack: the parent's is the one below.
    if (mRefused || !input || !input->cur || !InBytes(input->cur, 0) || !IsBlank(*input->cur) || !parser->node ||
        parser->spaceNr < 2)
        return;
    const xmlChar* end = reinterpret_cast<const xmlChar*>(mBytes) + mSize;
    const xmlChar* word = PastBlanks(input->cur, end);
    if (word != input->cur && word != end &&
        DropsBlankText(parser, parser->node, parser->spaceTab[parser->spaceNr - 2], word))
        input->cur = word;
}

void VykColladaXmlTree::AppendText(const xmlChar* text, size_t length)
{
    // A text that does not fit moves to a new block: one that fits it when it
    // comes whole (the parser gives a run of text at once), one with room for
    // twice as much when it grows.
    if (mTextLength + length >= mLeft) {
        const size_t wanted = mTextLength + length;
        NewBlock((mTextLength > 0 ? 2 * wanted : wanted) + 1, mTextLength);
    }
    std::memcpy(mCursor + mTextLength, text, length);
    mTextLength += length;
}

// The callbacks run inside libxml2, which no exception may cross: a failed
// allocation refuses the document.

void VykColladaXmlTree::StartElement(void* context, const xmlChar* name, const xmlChar* prefix, const xmlChar* uri,
                                     int, const xmlChar**, int attributeCount, int defaultedCount,
                                     const xmlChar** attributes)
{
    using vyk_collada_xml_tree_detail::NodeName;
    VykColladaXmlTree* tree = Of(context);
    xmlParserCtxtPtr parser = static_cast<xmlParserCtxtPtr>(context);
    try {
        tree->FinishText();
        if (tree->mProgress && parser->input && parser->input->cur && parser->input->base &&
            !tree->mProgress->ReachPosition(parser->input->cur - parser->input->base)) {
            tree->mCancelled = true;
            tree->Refuse(context);
            return;
        }
        // Attributes defaulted by the DTD are not kept (as without XML_PARSE_DTDATTR).
        if (defaultedCount > 0 && (parser->loadsubset & XML_COMPLETE_ATTRS) == 0)
            attributeCount -= defaultedCount;
        const uint64_t start = tree->Mark();
        // The attributes' records follow the element's in one piece.
        xmlNodePtr element =
            tree->AppendChild(context, XML_ELEMENT_NODE, NodeName(parser, name, prefix, uri),
                              static_cast<size_t>(attributeCount) * sizeof(xmlAttr));
        if (!element)
            return;
        element->psvi = reinterpret_cast<void*>(static_cast<uintptr_t>(start));
        if (!tree->mRoot)
            tree->mRoot = element;
        if (vyk_collada_xml_tree_detail::IsArrayOrNodeInstanceName(element->name))
            tree->mArrayOrNodeInstanceMarks.push_back(start);
        tree->AddAttributes(parser, element, attributeCount, attributes);
        // The open element, which libxml2 reads to decide on blank text; its
        // parent is open again when it ends (libxml2's own stack of open
        // nodes is not needed).
        parser->node = element;
        ++tree->mDepth;
        if (vyk_collada_xml_tree_detail::gTakesTextsDirectly.load(std::memory_order_relaxed))
            tree->TakeTextAfterStartTag(context, name, prefix);
    } catch (...) {
        tree->Refuse(context);
    }
}

void VykColladaXmlTree::EndElement(void* context, const xmlChar*, const xmlChar*, const xmlChar*)
{
    VykColladaXmlTree* tree = Of(context);
    try {
        tree->FinishText();
    } catch (...) {
        tree->Refuse(context);
    }
    xmlParserCtxtPtr parser = static_cast<xmlParserCtxtPtr>(context);
    if (xmlNodePtr element = parser->node) {
        element->_private = reinterpret_cast<void*>(static_cast<uintptr_t>(tree->Mark()));
        parser->node = element == tree->mRoot ? nullptr : element->parent;
    }
    --tree->mDepth;
    if (vyk_collada_xml_tree_detail::gTakesTextsDirectly.load(std::memory_order_relaxed))
        tree->SkipBlankAfterEndTag(context);
}

void VykColladaXmlTree::Characters(void* context, const xmlChar* text, int length)
{
    VykColladaXmlTree* tree = Of(context);
    xmlParserCtxtPtr parser = static_cast<xmlParserCtxtPtr>(context);
    if (!parser->node || length < 0)
        return;
    try {
        // Adjacent text joins the element's last text node. A text that
        // comes in one run of the document's bytes stays where it stands.
        const size_t size = static_cast<size_t>(length);
        if (!tree->mText || parser->node->last != tree->mText || tree->mText->type != XML_TEXT_NODE) {
            tree->FinishText();
            tree->mText = tree->AppendChild(context, XML_TEXT_NODE, xmlStringText);
            if (!tree->mText)
                return;
            if (tree->InBytes(text, size)) {
                tree->mTextInBytes = text;
                tree->mTextLength = size;
                return;
            }
        } else if (tree->mTextInBytes) {
            // A second run: the text is gathered at the cursor after all.
            const xmlChar* first = tree->mTextInBytes;
            const size_t firstLength = tree->mTextLength;
            tree->mTextInBytes = nullptr;
            tree->mTextLength = 0;
            tree->AppendText(first, firstLength);
        }
        tree->AppendText(text, size);
    } catch (...) {
        tree->Refuse(context);
    }
}

void VykColladaXmlTree::CData(void* context, const xmlChar* text, int length)
{
    VykColladaXmlTree* tree = Of(context);
    xmlParserCtxtPtr parser = static_cast<xmlParserCtxtPtr>(context);
    if (!parser->node || length < 0)
        return;
    try {
        // A section right after another joins it, as in libxml2's own tree:
        // the sections are gathered as one text is, in room that doubles.
        xmlNodePtr open = tree->mText;
        if (!open || parser->node->last != open || open->type != XML_CDATA_SECTION_NODE) {
            tree->FinishText();
            tree->mText = tree->AppendChild(context, XML_CDATA_SECTION_NODE, nullptr);
            if (!tree->mText)
                return;
        }
        tree->AppendText(text, static_cast<size_t>(length));
    } catch (...) {
        tree->Refuse(context);
    }
}

void VykColladaXmlTree::Comment(void* context, const xmlChar* text)
{
    VykColladaXmlTree* tree = Of(context);
    xmlParserCtxtPtr parser = static_cast<xmlParserCtxtPtr>(context);
    if (parser->inSubset || !parser->node) {
        // In the DTD, the prolog or the epilog: the document's.
        xmlSAX2Comment(context, text);
        return;
    }
    try {
        tree->FinishText();
        if (xmlNodePtr node = tree->AppendChild(context, XML_COMMENT_NODE, xmlStringComment))
            node->content = tree->CopyString(text);
    } catch (...) {
        tree->Refuse(context);
    }
}

void VykColladaXmlTree::Instruction(void* context, const xmlChar* target, const xmlChar* data)
{
    VykColladaXmlTree* tree = Of(context);
    xmlParserCtxtPtr parser = static_cast<xmlParserCtxtPtr>(context);
    if (parser->inSubset || !parser->node) {
        xmlSAX2ProcessingInstruction(context, target, data);
        return;
    }
    try {
        tree->FinishText();
        const xmlChar* name = tree->CopyString(target);
        if (xmlNodePtr node = tree->AppendChild(context, XML_PI_NODE, name)) {
            if (data)
                node->content = tree->CopyString(data);
        }
    } catch (...) {
        tree->Refuse(context);
    }
}

void VykColladaXmlTree::Reference(void* context, const xmlChar* name)
{
    VykColladaXmlTree* tree = Of(context);
    xmlParserCtxtPtr parser = static_cast<xmlParserCtxtPtr>(context);
    if (!parser->node || !name)
        return;
    try {
        tree->FinishText();
        // An entity the document does not declare: a reference without content.
        tree->AppendChild(context, XML_ENTITY_REF_NODE, tree->CopyString(name));
    } catch (...) {
        tree->Refuse(context);
    }
}

void VykColladaXmlTree::EntityDecl(void* context, const xmlChar* name, int type, const xmlChar* publicId,
                                   const xmlChar* systemId, xmlChar* content)
{
    // A document declaring entities is refused: its parse ends at the first.
    xmlSAX2EntityDecl(context, name, type, publicId, systemId, content);
    if (vyk_collada_xml_tree_detail::DeclaresEntities(static_cast<xmlParserCtxtPtr>(context)->myDoc))
        Of(context)->Refuse(context);
}

void VykColladaXmlTree::UnparsedEntityDecl(void* context, const xmlChar* name, const xmlChar* publicId,
                                           const xmlChar* systemId, const xmlChar* notationName)
{
    xmlSAX2UnparsedEntityDecl(context, name, publicId, systemId, notationName);
    if (vyk_collada_xml_tree_detail::DeclaresEntities(static_cast<xmlParserCtxtPtr>(context)->myDoc))
        Of(context)->Refuse(context);
}

void VykColladaXmlTree::AttributeDecl(void* context, const xmlChar* element, const xmlChar* name, int type, int def,
                                      const xmlChar* defaultValue, xmlEnumerationPtr values)
{
    // libxml2 gives an element the defaults its DTD declares, in time
    // quadratic in their number: past the bound the document is refused.
    xmlSAX2AttributeDecl(context, element, name, type, def, defaultValue, values);
    VykColladaXmlTree* tree = Of(context);
    if (tree->mDeclared && !tree->mDeclared->Add(element)) {
        tree->mTooManyAttributes = true;
        tree->Refuse(context);
    }
}
