#include "vyksdk/formats/collada/VykColladaTextDecimalCommas.h"

#include "vyksdk/formats/collada/VykColladaDom.h"
#include "vyksdk/formats/collada/VykColladaText.h"
#include "vyksdk/formats/collada/VykColladaXmlTree.h"

#include <cstring>

namespace vyk_collada_decimal_commas_detail {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The separator at p stands between two digits (text begins the string).
bool BetweenDigits(const char* text, const char* p)
{
    return p > text && IsDigit(p[-1]) && IsDigit(p[1]);
}

bool IsNumberCharacter(char c)
{
    return IsDigit(c) || c == '+' || c == '-' || c == '.' || c == ',' || c == 'e' || c == 'E' ||
           VykColladaText::IsSpace(c);
}

// Elements whose texts are names, ids or file names, or (<asset>) hold such
// texts below them.
bool KeepsItsTexts(xmlNodePtr element)
{
    static const char* const kNames[] = {"asset", "Name_array", "IDREF_array", "init_from"};
    for (const char* name : kNames) {
        if (VykColladaDom::IsNamed(element, name))
            return true;
    }
    return false;
}

// The attribute's text as the tree holds it; null when absent or not one text.
char* AttributeText(xmlNodePtr element, const char* name)
{
    for (xmlAttrPtr attribute = element->properties; attribute; attribute = attribute->next) {
        if (std::strcmp(reinterpret_cast<const char*>(attribute->name), name) != 0)
            continue;
        // The tree's texts stand in its own writable bytes.
        return const_cast<char*>(VykColladaXmlTree::AttributeValue(attribute));
    }
    return nullptr;
}

// The node after node in document order below root (walked without
// recursion: documents may nest deeply), its children left out unless
// descend; null after the last.
xmlNodePtr NextNode(xmlNodePtr node, xmlNodePtr root, bool descend)
{
    if (descend && node->type == XML_ELEMENT_NODE && node->children)
        return node->children;
    while (node != root && !node->next)
        node = node->parent;
    return node == root ? nullptr : node->next;
}

} // namespace vyk_collada_decimal_commas_detail

bool VykColladaTextDecimalCommas::IsUsedIn(xmlNodePtr root)
{
    using namespace vyk_collada_decimal_commas_detail;
    bool commas = false;
    for (xmlNodePtr node = root; node; node = NextNode(node, root, true)) {
        if (!VykColladaDom::IsNamed(node, "float_array"))
            continue;
        VykColladaTextCursor cursor(node);
        const char* const text = cursor.GetText();
        if (!text)
            continue;
        // The first decimal point decides a document written with points:
        // the usual document is known after a few bytes of its first array.
        for (const char* p = std::strpbrk(text, ".,"); p; p = std::strpbrk(p + 1, ".,")) {
            if (!BetweenDigits(text, p))
                continue;
            if (*p == '.')
                return false;
            commas = true;
        }
    }
    return commas;
}

bool VykColladaTextDecimalCommas::ReplaceInText(char* text)
{
    using namespace vyk_collada_decimal_commas_detail;
    if (!text)
        return false;
    const char* comma = nullptr;
    for (const char* p = text; *p; ++p) {
        if (!IsNumberCharacter(*p))
            return false;
        if (!comma && *p == ',' && BetweenDigits(text, p))
            comma = p;
    }
    if (!comma)
        return false;
    for (char* p = text + (comma - text); *p; ++p) {
        if (*p == ',' && BetweenDigits(text, p))
            *p = '.';
    }
    return true;
}

int VykColladaTextDecimalCommas::ReplaceIn(xmlNodePtr root)
{
    using namespace vyk_collada_decimal_commas_detail;
    if (!root)
        return 0;
    int changed = 0;
    xmlNodePtr node = root;
    while (node) {
        bool descend = false;
        if (node->type == XML_ELEMENT_NODE) {
            if (VykColladaDom::IsNamed(node, "asset")) {
                if (xmlNodePtr unit = VykColladaDom::FindChild(node, "unit"))
                    changed += ReplaceInText(AttributeText(unit, "meter"));
            }
            descend = !KeepsItsTexts(node);
        } else if (node->type == XML_TEXT_NODE) {
            changed += ReplaceInText(reinterpret_cast<char*>(node->content));
        }
        node = NextNode(node, root, descend);
    }
    return changed;
}
