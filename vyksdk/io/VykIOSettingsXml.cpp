// Presets: an option tree saved as XML, one element per saved node, and read
// back onto an existing tree. A preset is hostile input: reading never creates
// a node and changes only what an element validly names.
#include "vyksdk/io/VykIOSettings.h"

#include "vyksdk/foundation/VykFileUtils.h"
#include "vyksdk/foundation/VykNumberText.h"
#include "vyksdk/foundation/VykPathUtils.h"
#include "vyksdk/foundation/VykTextEncoding.h"
#include "vyksdk/foundation/VykXml.h"
#include "vyksdk/io/VykClashTable.h"
#include "vyksdk/iocore/base/VykFileErrorReport.h"
#include "vyksdk/io/VykXmlAttributeBound.h"

#include <libxml/SAX2.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vyk_io_settings_xml_detail {

// The flag attributes a preset reads, in the order they are applied.
struct FlagAttribute
{
    // An attribute that is absent leaves its flag alone, and one with text other than "1" clears
    // it. The not-saved flag is not among them, so a preset cannot change which nodes are saved.
    const char* name;
    uint32_t bit;
};
constexpr FlagAttribute kReadFlags[] = {
    {"UIG", eVykIOSGroup},  {"UIBG", eVykIOSBoolGroup}, {"UID", eVykIOSDisabled},
    {"UIH", eVykIOSHidden}, {"UIX", eVykIOSExpanded},   {"UIP", eVykIOSPresetsGroup},
};

// How a "v" attribute is read, chosen by the element's "dt".
enum class ValueKind { Text, Bool, Integer, Number, Time, Enum, Ignored };

struct DataTypeKind
{
    const char* name;
    ValueKind kind;
};
// The names are those MakeXmlElement writes as "dt", compared with case. A new data type needs an
// entry here, or its values are read as text.
constexpr DataTypeKind kDataTypeKinds[] = {
    {"Bool", ValueKind::Bool},        {"Number", ValueKind::Number},       {"KString", ValueKind::Text},
    {"Integer", ValueKind::Integer},  {"Time", ValueKind::Time},           {"Enum", ValueKind::Enum},
    {"Alias", ValueKind::Enum},       {"Warning", ValueKind::Text},        {"Presets", ValueKind::Ignored},
    {"Statistics", ValueKind::Ignored}, {"Units", ValueKind::Ignored},
};

ValueKind KindOf(const char* dataType)
{
    // A missing or unknown "dt" falls back to Text, which NodeHolds then lets through to string
    // nodes only.
    if (dataType) {
        for (const DataTypeKind& entry : kDataTypeKinds) {
            if (std::strcmp(entry.name, dataType) == 0)
                return entry.kind;
        }
    }
    return ValueKind::Text;
}

// Whether the node's own type holds values of the kind: a preset value of
// another type (a number on a text option, a selection on a switch) is not
// converted but left out.
bool NodeHolds(const VykProperty& node, ValueKind kind)
{
    const int type = node.GetPropertyType();
    switch (kind) {
    case ValueKind::Text: return type == eVykString;
    case ValueKind::Bool: return type == eVykBool;
    case ValueKind::Integer: return type == eVykInt;
    case ValueKind::Number: return type == eVykDouble;
    case ValueKind::Time: return type == eVykTime;
    case ValueKind::Enum: return type == eVykEnum || type == eVykEnumM;
    case ValueKind::Ignored: return false;
    }
    return false;
}

// Truncated toward zero, clamped to the int range (NaN gives 0).
int CutToInt(double value)
{
    // NaN has to be caught first: it fails both range tests below and would reach the cast, which
    // is undefined for it as for values outside the int range. 2.9 gives 2, -2.9 gives -2 and 3e9
    // gives INT32_MAX.
    if (!(value == value))
        return 0;
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int>(value);
}

bool HasBlank(const char* name) { return std::strchr(name, ' ') != nullptr; }

const xmlChar* X(const char* text) { return reinterpret_cast<const xmlChar*>(text); }

// An attribute's value while it is needed; null when absent.
class Attribute
{
public:
    // xmlGetProp returns an allocated copy that the destructor frees, so a pointer from Get() is
    // valid only while this object lives. Copying is deleted because two objects would free the
    // same text.
    Attribute(xmlNode* element, const char* name) : mText(xmlGetProp(element, X(name))) {}
    ~Attribute() { xmlFree(mText); }
    Attribute(const Attribute&) = delete;
    Attribute& operator=(const Attribute&) = delete;

    bool IsPresent() const { return mText != nullptr; }
    const char* Get() const { return reinterpret_cast<const char*>(mText); }

private:
    xmlChar* mText;
};

// "%g" independent of the process locale.
void FormatNumber(double value, char (&buffer)[100])
{
    // The array is taken by reference so that sizeof gives its 100 bytes, not a pointer's size;
    // one byte is held back for the NUL, which to_chars does not write. Six significant digits are
    // kept: 0.25 gives "0.25" and 1234567 gives "1.23457e+06".
    const std::to_chars_result result =
        std::to_chars(buffer, buffer + sizeof(buffer) - 1, value, std::chars_format::general, 6);
    *result.ptr = '\0';
}

void SetIntAttribute(xmlNode* element, const char* name, int value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%d", value);
    VykIOSettings::SetXmlAttribute(element, name, buffer);
}

void SetNumberAttribute(xmlNode* element, const char* name, double value)
{
    char buffer[100];
    FormatNumber(value, buffer);
    VykIOSettings::SetXmlAttribute(element, name, buffer);
}

// Written as "0" too, not left out, so that reading the preset can clear a flag as well as set it.
void SetFlagAttribute(xmlNode* element, const char* name, const VykProperty& node, uint32_t bit)
{
    VykIOSettings::SetXmlAttribute(element, name, node.GetFlag(bit) ? "1" : "0");
}

// Picks the text form by data type name; it must stay in step with what ReadValue parses for the
// same name. Limits are written only where the node has them.
void WriteValue(xmlNode* element, const VykProperty& node, const char* dataType)
{
    if (std::strcmp(dataType, "Bool") == 0) {
        VykIOSettings::SetXmlAttribute(element, "v", node.GetBool() ? "1" : "0");
    } else if (std::strcmp(dataType, "Integer") == 0) {
        // Limits are held as doubles, hence the cut to int: a maximum of 1e12 is written as
        // 2147483647.
        SetIntAttribute(element, "v", node.GetInt());
        if (node.HasMinLimit())
            SetIntAttribute(element, "min", CutToInt(node.GetMinLimit()));
        if (node.HasMaxLimit())
            SetIntAttribute(element, "max", CutToInt(node.GetMaxLimit()));
    } else if (std::strcmp(dataType, "Number") == 0) {
        SetNumberAttribute(element, "v", node.GetDouble());
        if (node.HasMinLimit())
            SetNumberAttribute(element, "min", node.GetMinLimit());
        if (node.HasMaxLimit())
            SetNumberAttribute(element, "max", node.GetMaxLimit());
    } else if (std::strcmp(dataType, "Time") == 0) {
        // ReadValue parses this with the same time mode and protocol; a change to one side needs
        // the same change on the other.
        char buffer[100];
        node.GetTime().FormatText(buffer, sizeof(buffer), 5, VykTimeMode::Default, VykTimeProtocol::SMPTE);
        VykIOSettings::SetXmlAttribute(element, "v", buffer);
    } else {
        // Every remaining type goes out as its string, including those such as "Units" whose value
        // is ignored on reading.
        VykIOSettings::SetXmlAttribute(element, "v", node.GetString());
    }
}

void WriteEnum(xmlNode* element, const VykProperty& node)
{
    // Stays -1 when the node gives no selection. Then neither "enumSelected" nor "v" is written,
    // and without "v" the reader leaves the node's items and selection as they are.
    int32_t selected = -1;
    if (!node.Get(selected))
        selected = -1;
    if (selected >= 0) {
        if (const char* item = node.GetEnumValue(selected))
            VykIOSettings::SetXmlAttribute(element, "enumSelected", item);
        SetIntAttribute(element, "v", selected);
    }
    const int count = node.GetEnumCount();
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof(name), "enumItem_%d", i);
        const char* item = node.GetEnumValue(i);
        // A null item is written as an empty text: leaving it out would make a gap in the
        // numbering, and the reader stops at the first gap.
        VykIOSettings::SetXmlAttribute(element, name, item ? item : "");
    }
}

// The index n of an attribute named "enumItem_n" as "enumItem_%d" writes it;
// -1 for any other name.
int ItemIndexOf(const char* name)
{
    constexpr char kPrefix[] = "enumItem_";
    constexpr size_t kPrefixLength = sizeof(kPrefix) - 1;
    if (std::strncmp(name, kPrefix, kPrefixLength) != 0)
        return -1;
    const char* digits = name + kPrefixLength;
    const char* end = digits + std::strlen(digits);
    // Refuses an empty number and leading zeros, which "%d" never writes: "enumItem_0" passes,
    // "enumItem_07" does not, so two spellings cannot claim one index.
    if (digits == end || (*digits == '0' && end - digits > 1))
        return -1;
    int index = -1;
    const std::from_chars_result parsed = std::from_chars(digits, end, index);
    // The whole rest must be the number: "enumItem_12x" stops before the end and
    // "enumItem_99999999999" overflows, so both give -1. The sign is tested because from_chars
    // also accepts a minus.
    return parsed.ec == std::errc() && parsed.ptr == end && index >= 0 ? index : -1;
}

// The item attributes "enumItem_0", "enumItem_1", ... up to the first absent
// one, found in one walk of the element's attributes: asking for each name in
// turn would take time quadratic in the items. Of attributes with one name
// the first counts, as a look-up by name finds it.
std::vector<xmlAttr*> ItemAttributes(xmlNode* element)
{
    // The count bounds the table below, so a single attribute with a huge index cannot make it
    // large.
    size_t attributeCount = 0;
    for (xmlAttr* attribute = element->properties; attribute; attribute = attribute->next)
        ++attributeCount;
    // An index from the attribute count on cannot be reached without a gap.
    std::vector<xmlAttr*> byIndex(attributeCount, nullptr);
    for (xmlAttr* attribute = element->properties; attribute; attribute = attribute->next) {
        const int index = ItemIndexOf(reinterpret_cast<const char*>(attribute->name));
        if (index >= 0 && static_cast<size_t>(index) < attributeCount && !byIndex[static_cast<size_t>(index)])
            byIndex[static_cast<size_t>(index)] = attribute;
    }
    // Cuts at the first gap. Of six attributes, three of them items 0, 1 and 3, slots 0, 1 and 3
    // are filled and the first two are returned.
    byIndex.erase(std::find(byIndex.begin(), byIndex.end(), nullptr), byIndex.end());
    return byIndex;
}

// Merges the items "enumItem_0", "enumItem_1", ... up to the first absent one,
// each unless an item equal to it ignoring case is there already, then
// selects "v" (when it names an item, or -1), or else the item that
// "enumSelected" names byte for byte.
void ReadEnum(xmlNode* element, VykProperty& node, const char* value)
{
    // The steps depend on each other: the items are merged first, because both the range test on
    // "v" and the search for "enumSelected" work on the merged list.
    const std::vector<xmlAttr*> attributes = ItemAttributes(element);
    if (!attributes.empty()) {
        VykClashTable held;
        const int count = node.GetEnumCount();
        held.Reserve(count + static_cast<int>(attributes.size()));
        for (int i = 0; i < count; ++i) {
            if (const char* item = node.GetEnumValue(i))
                held.Add(item);
        }
        // The new items' texts, freed once they are added.
        std::vector<xmlChar*> texts;
        std::vector<const char*> items;
        for (xmlAttr* attribute : attributes) {
            xmlChar* text = xmlNodeGetContent(reinterpret_cast<xmlNode*>(attribute));
            // An attribute without content counts as an empty item, so it still takes part in the
            // merge.
            const char* item = text ? reinterpret_cast<const char*>(text) : "";
            if (held.FindNoCase(item) >= 0) {
                xmlFree(text);
                continue;
            }
            // Entered at once, so that a later attribute of the same preset repeating this text is
            // dropped too.
            held.Add(item);
            texts.push_back(text);
            items.push_back(item);
        }
        node.AddEnumValues(items.data(), static_cast<int>(items.size()));
        for (xmlChar* text : texts)
            xmlFree(text);
    }
    int32_t selected = VykTextToIntC(value);
    // With three items after the merge, "-1" to "2" are kept, while "3" and "-2" fall back to the
    // first item.
    if (selected < -1 || selected >= node.GetEnumCount())
        selected = 0;
    // The text wins over the index because merging can move items. Saved from A, B, C with C
    // selected, "v" is 2; a node holding C, A becomes C, A, B, where 2 would be B, but the text
    // finds C at 0. When an item differs only in case, the search fails and the index stands.
    const Attribute named(element, "enumSelected");
    if (named.IsPresent()) {
        const int index = VykIOSettings::FindEnumItemIn(node, named.Get(), false);
        if (index >= 0)
            selected = index;
    }
    node.Set(selected, true);
}

void ReadValue(xmlNode* element, VykProperty& node, ValueKind kind, const char* value)
{
    // ReadXmlNode takes the kind from the preset and the node has its own type; the two must agree
    // before a typed Set is used.
    if (!NodeHolds(node, kind))
        return;
    switch (kind) {
    case ValueKind::Text:
        node.Set(VykString(value), true);
        return;
    case ValueKind::Bool:
        // Only "1" counts as true; "true" or an empty text switches the option off.
        node.Set(std::strcmp(value, "1") == 0, true);
        return;
    case ValueKind::Integer: {
        node.Set(static_cast<int32_t>(VykTextToIntC(value)), true);
        // A limit missing from the preset leaves the node's own one in place.
        const Attribute minimum(element, "min");
        if (minimum.IsPresent())
            node.SetMinLimit(VykTextToIntC(minimum.Get()));
        const Attribute maximum(element, "max");
        if (maximum.IsPresent())
            node.SetMaxLimit(VykTextToIntC(maximum.Get()));
        return;
    }
    case ValueKind::Number: {
        node.Set(VykTextToDoubleC(value), true);
        const Attribute minimum(element, "min");
        if (minimum.IsPresent())
            node.SetMinLimit(VykTextToDoubleC(minimum.Get()));
        const Attribute maximum(element, "max");
        if (maximum.IsPresent())
            node.SetMaxLimit(VykTextToDoubleC(maximum.Get()));
        return;
    }
    case ValueKind::Time: {
        VykTime time;
        // Text that is no time sets the option to zero; it does not keep the earlier value.
        if (!time.ParseText(value, VykTimeMode::Default, VykTimeProtocol::SMPTE))
            time = VykTime(0);
        node.Set(time, true);
        return;
    }
    case ValueKind::Enum:
        ReadEnum(element, node, value);
        return;
    // NodeHolds has already turned this kind away; the case keeps the switch complete.
    case ValueKind::Ignored:
        return;
    }
}

// Whether the element or one below it holds more than most attributes.
bool HoldsMoreAttributes(const xmlNode* element, int64_t most)
{
    // Only elements are descended into, and the walk ends at the first one past the bound. Exactly
    // most attributes are still accepted, the same limit that ReadPreset applies.
    int64_t count = 0;
    for (const xmlAttr* attribute = element->properties; attribute; attribute = attribute->next)
        ++count;
    if (count > most)
        return true;
    for (const xmlNode* child = element->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE && HoldsMoreAttributes(child, most))
            return true;
    }
    return false;
}

bool SaveDocument(VykManager* manager, const VykProperty& start, const char* path, VykStatus& status)
{
    // The callers pass on a failed path search as an invalid node, so a wrong option path is
    // reported here and not by them.
    if (!start.IsValid() || !path) {
        status.SetCodeMessage(VykStatus::InvalidParameter, "File not created: %s: no such option",
                              path ? path : "");
        return false;
    }
    const VykXmlMessageScope quiet;
    xmlDoc* document = xmlNewDoc(X("1.0"));
    if (!document) {
        status.SetCodeMessage(VykStatus::InsufficientMemory, "File not created: %s: out of memory", path);
        return false;
    }
    VykIOSettings::WriteXmlNode(manager, start, nullptr, document);
    // A file its reader refuses is not written.
    const xmlNode* root = xmlDocGetRootElement(document);
    bool saved = false;
    // The root is null when the start node is marked not saved or its name is no XML name, and the
    // walk needs an element to look at. An Enum option writes an attribute for each item, so a
    // long list is what can pass the bound.
    if (root && HoldsMoreAttributes(root, VykIOSettings::kMaxXmlAttributes))
        status.SetCodeMessage(VykStatus::InvalidParameter,
                              "File not created: %s: an option holds more than %lld attributes", path,
                              static_cast<long long>(VykIOSettings::kMaxXmlAttributes));
    else
        saved = VykXmlSaveDocument(document, path, &status);
    // The document owns the elements attached to it, so this one call frees them whether or not
    // the save worked.
    xmlFreeDoc(document);
    return saved;
}

// Counts the attributes the preset's DTD declares per element; past the
// bound the parse stops.
void AttributeDecl(void* context, const xmlChar* element, const xmlChar* name, int type, int def,
                   const xmlChar* defaultValue, xmlEnumerationPtr values)
{
    // This handler replaces the library's own, which must still run to record the declaration and
    // take over the list of values.
    xmlSAX2AttributeDecl(context, element, name, type, def, defaultValue, values);
    // The private pointer must be the counter that ReadPreset puts there before it starts the
    // parse.
    auto* parser = static_cast<xmlParserCtxtPtr>(context);
    if (!static_cast<VykXmlDeclaredAttributes*>(parser->_private)->Add(element))
        xmlStopParser(parser);
}

// The preset's document, or null when it cannot be read or may hold more
// attributes on one element than a preset holds.
xmlDoc* ReadPreset(const char* path)
{
    char* bytes = nullptr;
    int64_t size = 0;
    if (!VykFileUtils::ReadRegularFile(path, kVykXmlMaxFileSize, &bytes, &size))
        return nullptr;
    const VykAutoFree<char> holder(bytes);
    // Counts what the tags themselves hold, before any tree is built. Attributes that a DTD adds
    // as defaults stand in no tag, so they need the separate count during the parse.
    if (VykXmlMostAttributesInATag(bytes, static_cast<size_t>(size)) > VykIOSettings::kMaxXmlAttributes)
        return nullptr;
    xmlParserCtxtPtr context = xmlNewParserCtxt();
    if (!context)
        return nullptr;
    // The parser context points at this local while it parses, so it has to live until the context
    // is freed.
    VykXmlDeclaredAttributes declared(VykIOSettings::kMaxXmlAttributes);
    context->_private = &declared;
    context->sax->attributeDecl = &AttributeDecl;
    // The file layer ends the bytes with a NUL.
    xmlDoc* document = VykXmlParseBytesInPlace(bytes, static_cast<size_t>(size), path,
                                               XML_PARSE_NOERROR | XML_PARSE_NOWARNING, nullptr, context);
    xmlFreeParserCtxt(context);
    // Stopping the parser does not by itself rule out that a document comes back, so the counter
    // is asked again and such a document is dropped.
    if (document && declared.Exceeded()) {
        xmlFreeDoc(document);
        return nullptr;
    }
    return document;
}

VykString DocumentsPath(const char* folderText, const char* fileName)
{
    // Nothing is put between the documents folder and folderText, so folderText brings its own
    // leading slash: "/Presets" and "a.xml" give "<documents>/Presets//a.xml". The doubled slash
    // names the same file under POSIX. Null parts count as empty.
    VykString path = VykIOSettings::GetDocumentsFolder();
    path += folderText ? folderText : "";
    path += "//";
    path += fileName ? fileName : "";
    return path;
}

} // namespace vyk_io_settings_xml_detail

// ---- Writing

bool VykIOSettings::SaveXml(const VykProperty& start, const char* path)
{
    // Cleared first so that the status tells of this save alone and not of an earlier failure.
    mXmlWriteStatus.Clear();
    if (vyk_io_settings_xml_detail::SaveDocument(GetManager(), start, path, mXmlWriteStatus))
        return true;
    VykPostStatusError(GetManager(), mXmlWriteStatus);
    return false;
}

bool VykIOSettings::WriteXMLFile(const char* path)
{
    return SaveXml(GetRootProperty(), path);
}

bool VykIOSettings::WriteXMLFile(const char* path, const char* optionPath)
{
    return SaveXml(FindProperty(optionPath), path);
}

bool VykIOSettings::WriteXMLFileToDocuments(const char* folderText, const char* fileName, const char* optionPath)
{
    const VykProperty start = FindProperty(optionPath);
    // An unknown option path ends here with no error posted, unlike in WriteXMLFile, where
    // SaveDocument reports it.
    if (!start.IsValid())
        return false;
    return SaveXml(start, vyk_io_settings_xml_detail::DocumentsPath(folderText, fileName));
}

void VykIOSettings::WriteXmlNode(VykManager* manager, const VykProperty& node, xmlNode* parent, xmlDoc* document)
{
    // Returning here leaves out the whole subtree, including children that are not marked
    // themselves.
    if (!node.IsValid() || node.GetFlag(eVykIOSNotSaved))
        return;
    // A name that is no XML name would make the whole file unreadable: such a
    // node stays out with its subtree.
    if (xmlValidateName(vyk_io_settings_xml_detail::X(node.GetName()), 0) != 0)
        return;
    xmlNode* element = MakeXmlElement(manager, node);
    if (!element)
        return;
    // The new element needs an owner: its parent, or the document for the first node of the walk.
    // With neither it is freed, as nothing else would hold it.
    if (parent)
        xmlAddChild(parent, element);
    else if (document)
        xmlDocSetRootElement(document, element);
    else {
        xmlFreeNode(element);
        return;
    }
    // Siblings are visited in tree order, so the elements in the file follow the order of the
    // nodes.
    for (VykProperty child = node.GetChild(); child.IsValid(); child = child.GetSibling())
        WriteXmlNode(manager, child, element, document);
}

// The returned element is attached to nothing yet, so the caller must link it into a document or
// free it.
xmlNode* VykIOSettings::MakeXmlElement(VykManager*, const VykProperty& node)
{
    using namespace vyk_io_settings_xml_detail;
    if (!node.IsValid())
        return nullptr;
    xmlNode* element = xmlNewNode(nullptr, X(node.GetName()));
    if (!element)
        return nullptr;
    const bool group = node.GetFlag(eVykIOSGroup);
    const char* dataType = node.GetPropertyDataType().GetName();
    SetFlagAttribute(element, "UIH", node, eVykIOSHidden);
    SetFlagAttribute(element, "UID", node, eVykIOSDisabled);
    SetFlagAttribute(element, "UIG", node, eVykIOSGroup);
    if (std::strcmp(dataType, "Bool") == 0)
        SetFlagAttribute(element, "UIBG", node, eVykIOSBoolGroup);
    // The expanded state is written only for nodes marked as a group or a switch group.
    if (group || node.GetFlag(eVykIOSBoolGroup))
        SetFlagAttribute(element, "UIX", node, eVykIOSExpanded);
    if (group)
        SetFlagAttribute(element, "UIP", node, eVykIOSPresetsGroup);
    // The first text of the label list is written when there is a list, since that is the slot
    // reading fills again; otherwise the node's label stands in.
    const VykOptionLabels* labels = ReadLabelList(node);
    SetXmlAttribute(element, "lbENU", labels ? labels->texts[0] : node.GetLabel(true));
    // A group ends here without "dt" or "v", so reading it back touches its label, flags and
    // children but no value.
    if (group)
        return element;
    SetXmlAttribute(element, "dt", dataType);
    if (std::strcmp(dataType, "Enum") == 0 || std::strcmp(dataType, "Alias") == 0)
        WriteEnum(element, node);
    else
        WriteValue(element, node, dataType);
    return element;
}

// ---- Reading

bool VykIOSettings::ReadXMLFile(const char* path)
{
    // A folder also exists as a path, so it is ruled out separately before anything is opened.
    if (!path || !VykFileUtils::Exist(path) || VykPathUtils::FolderExists(path))
        return false;
    // A preset that cannot be read is refused quietly: no message is printed.
    xmlDoc* document = vyk_io_settings_xml_detail::ReadPreset(path);
    xmlNode* root = document ? xmlDocGetRootElement(document) : nullptr;
    if (!root) {
        VykXmlFreeDocument(document);
        return false;
    }
    const VykProperty start = FindProperty(reinterpret_cast<const char*>(root->name));
    // An unknown root name changes nothing, yet the result is still true: true means that the
    // preset could be parsed, not that an option was set.
    if (start.IsValid()) {
        // For the start node only the label is taken over; its flags and value in the preset are
        // not applied, unlike those of the nodes below it.
        const vyk_io_settings_xml_detail::Attribute label(root, "lbENU");
        VykOptionLabels* labels = label.IsPresent() ? GetLabelList(start) : nullptr;
        if (labels)
            labels->texts[0] = label.Get();
        for (xmlNode* child = root->children; child; child = child->next)
            ReadXmlNode(GetManager(), this, child, start);
    }
    VykXmlFreeDocument(document);
    return true;
}

bool VykIOSettings::ReadXMLFileFromDocuments(const char* folderText, const char* fileName)
{
    return ReadXMLFile(vyk_io_settings_xml_detail::DocumentsPath(folderText, fileName));
}

void VykIOSettings::ReadXmlNode(VykManager* manager, VykIOSettings* settings, xmlNode* element,
                                const VykProperty& parent)
{
    using namespace vyk_io_settings_xml_detail;
    // Line breaks and comments between elements are nodes of their own in libxml2 and are passed
    // over here.
    if (!element || element->type != XML_ELEMENT_NODE || !parent.IsValid())
        return;
    // Only existing nodes are changed, so the walk goes no deeper than the tree.
    VykProperty node = FindChild(parent, reinterpret_cast<const char*>(element->name));
    // An element that names no child of this parent is skipped together with everything below it.
    if (!node.IsValid())
        return;
    const Attribute label(element, "lbENU");
    if (label.IsPresent()) {
        if (VykOptionLabels* labels = GetLabelList(node))
            labels->texts[0] = label.Get();
    }
    const Attribute dataType(element, "dt");
    // Without "dt" this is Text, so a "v" then reaches string options only.
    const ValueKind kind = KindOf(dataType.Get());
    for (const FlagAttribute& flag : kReadFlags) {
        const Attribute text(element, flag.name);
        if (text.IsPresent())
            node.ModifyFlag(flag.bit, std::strcmp(text.Get(), "1") == 0);
    }
    const Attribute value(element, "v");
    // The value attribute opens the way to all of ReadValue: without it, limits and enum items in
    // the element are not read either.
    if (value.IsPresent())
        ReadValue(element, node, kind, value.Get());
    for (xmlNode* child = element->children; child; child = child->next)
        ReadXmlNode(manager, settings, child, node);
}

// ---- Documents folder

VykString VykIOSettings::GetDocumentsFolder()
{
    // The environment variable comes first, then "Documents" below the home folder. With neither
    // set the result is empty, and DocumentsPath then starts with its folder text.
    const VykString documents = VykPathUtils::GetEnvironmentVariable("XDG_DOCUMENTS_DIR");
    if (!documents.IsEmpty())
        return documents;
    const VykString home = VykPathUtils::GetEnvironmentVariable("HOME");
    if (home.IsEmpty())
        return VykString();
    return home + "/Documents";
}

// Answers false whatever the key is.
bool VykIOSettings::RegistryKeyExists(const char*) { return false; }

// ---- XML helpers

char* VykIOSettings::GetXmlAttribute(xmlNode* element, const char* name)
{
    if (!element || !name)
        return nullptr;
    const vyk_io_settings_xml_detail::Attribute value(element, name);
    // Copied because the Attribute frees its own text on return; the copy is left to the caller to
    // free.
    return value.IsPresent() ? VykStrDup(value.Get()) : nullptr;
}

char* VykIOSettings::GetXmlText(xmlNode* element)
{
    // Looks at the first child alone: text that follows a nested element is not found, and an
    // element without children gives null, not an empty text.
    if (!element || !element->children || element->children->type != XML_TEXT_NODE)
        return nullptr;
    const char* text = reinterpret_cast<const char*>(element->children->content);
    return VykStrDup(text ? text : "");
}

xmlNode* VykIOSettings::FindXmlChild(xmlNode* element, const char* name)
{
    if (!element || !name)
        return nullptr;
    // Searches direct children only and returns the first match in document order.
    for (xmlNode* child = element->children; child; child = child->next) {
        if (child->name && xmlStrcmp(child->name, vyk_io_settings_xml_detail::X(name)) == 0)
            return child;
    }
    return nullptr;
}

xmlNode* VykIOSettings::AddXmlChild(xmlNode* element, const char* name, const char* text)
{
    // A space cannot stand in an XML name, and libxml2 does not check names when it builds a node,
    // so it is refused here.
    if (!element || !name || vyk_io_settings_xml_detail::HasBlank(name))
        return nullptr;
    // The text is stored as given: characters such as '&' are escaped on saving.
    return xmlNewTextChild(element, nullptr, vyk_io_settings_xml_detail::X(name),
                           text ? vyk_io_settings_xml_detail::X(text) : nullptr);
}

xmlAttr* VykIOSettings::SetXmlAttribute(xmlNode* element, const char* name, const char* value)
{
    if (!element || !name || vyk_io_settings_xml_detail::HasBlank(name))
        return nullptr;
    // An attribute that already has this name gets the new value, so setting it twice leaves one.
    // The element owns the returned attribute.
    return xmlSetProp(element, vyk_io_settings_xml_detail::X(name), vyk_io_settings_xml_detail::X(value));
}
