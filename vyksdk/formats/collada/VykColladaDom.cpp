/*
 * Looks things up in a libxml2 tree by walking its child and attribute lists directly. FindChild
 * carries the lookups of techniques and the collecting of children, and PeekAttribute carries the
 * readers of references and units; pointers they return are borrowed and must not outlive the
 * tree. Beside the lookups, the code names objects made from elements and sorts a node's transform
 * elements into slots by their sid.
 */
#include "vyksdk/formats/collada/VykColladaDom.h"

#include "vyksdk/formats/collada/VykColladaNodeChild.h"
#include "vyksdk/formats/collada/VykColladaText.h"
#include "vyksdk/formats/collada/VykColladaXmlTree.h"
#include "vyksdk/kernel/VykDataType.h"
#include "vyksdk/kernel/VykObject.h"
#include "vyksdk/kernel/VykProperty.h"
#include "vyksdk/kernel/VykSharedPropertyDefinition.h"

#include <cstring>
#include <string_view>

namespace vyk_collada_dom_detail {

// Whether two names are the same text; most names that differ differ in
// their first letter, which is compared without a call.
bool SameName(const xmlChar* text, const char* name)
{
    const char* own = reinterpret_cast<const char*>(text);
    return own[0] == name[0] && std::strcmp(own, name) == 0;
}

bool NameIs(xmlNodePtr node, const char* name)
{
    return node->type == XML_ELEMENT_NODE && SameName(node->name, name);
}

// The text after the first '#', empty without one; the part before it in before.
VykString AfterHash(const char* text, VykString* before)
{
    if (!text)
        return VykString();
    // For file.dae#mesh the result is mesh and before becomes file.dae; a#b#c gives b#c. Without a
    // '#' before is left as it was, so a caller that passes it clears it first.
    const char* hash = std::strchr(text, '#');
    if (!hash)
        return VykString();
    if (before)
        *before = VykString(text, static_cast<size_t>(hash - text));
    return VykString(hash + 1);
}

} // namespace vyk_collada_dom_detail

VykColladaTextCursor::VykColladaTextCursor(xmlNodePtr element)
{
    SetElement(element);
}

VykColladaTextCursor::~VykColladaTextCursor()
{
    if (mOwned)
        xmlFree(mOwned);
}

// Points the cursor at another element and rewinds it. A copy made for the earlier element is
// freed here, so text pointers taken from it before the call must not be used after.
void VykColladaTextCursor::SetElement(xmlNodePtr element)
{
    if (mOwned)
        xmlFree(mOwned);
    mOwned = nullptr;
    mText = nullptr;
    if (element) {
        xmlNodePtr child = element->children;
        if (child && !child->next && child->type == XML_TEXT_NODE) {
            mText = reinterpret_cast<const char*>(child->content);
        } else if (!child) {
            // An empty element gives empty text, which stays distinct from the null of a missing
            // element.
            mText = "";
        } else {
            // Several children, or a single one that is not plain text such as a CDATA section,
            // are joined into a new string, which libxml2 leaves to the caller to free with
            // xmlFree.
            mOwned = xmlNodeGetContent(element);
            mText = reinterpret_cast<const char*>(mOwned);
        }
    }
    mPosition = mText;
}

xmlNodePtr VykColladaDom::FindChild(xmlNodePtr parent, const char* name, xmlNodePtr after)
{
    if (!parent || !name)
        return nullptr;
    // With after given the search goes on from its next sibling, so after must be a child of
    // parent; passing each result back in visits all matches in document order.
    for (xmlNodePtr child = after ? after->next : parent->children; child; child = child->next) {
        if (vyk_collada_dom_detail::NameIs(child, name))
            return child;
    }
    return nullptr;
}

xmlNodePtr VykColladaDom::FindChildByAttribute(xmlNodePtr parent, const char* attribute, const char* value,
                                               const char* valueWhenAbsent)
{
    if (!parent || !attribute || !value)
        return nullptr;
    for (xmlNodePtr child = parent->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        // With the default for valueWhenAbsent a child without the attribute matches an empty
        // value; a null there acts the same.
        const char* text = PeekAttribute(child, attribute);
        if (!text)
            text = valueWhenAbsent ? valueWhenAbsent : "";
        if (std::strcmp(text, value) == 0)
            return child;
    }
    return nullptr;
}

xmlNodePtr VykColladaDom::FindTechnique(xmlNodePtr parent, const char* profile)
{
    for (xmlNodePtr child = FindChild(parent, "technique"); child; child = FindChild(parent, "technique", child)) {
        const char* text = PeekAttribute(child, "profile");
        if (std::strcmp(text ? text : "", profile ? profile : "") == 0)
            return child;
    }
    return nullptr;
}

void VykColladaDom::CollectChildren(xmlNodePtr parent, const char* name, std::vector<xmlNodePtr>& out)
{
    for (xmlNodePtr child = FindChild(parent, name); child; child = FindChild(parent, name, child))
        out.push_back(child);
}

void VykColladaDom::CollectDescendants(xmlNodePtr parent, const char* name, std::vector<xmlNodePtr>& out)
{
    if (!parent || !name)
        return;
    // Walked without recursion: documents may nest deeply.
    xmlNodePtr node = parent->children;
    while (node) {
        if (node->name && std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0)
            out.push_back(node);
        // Only elements are entered: in libxml2 the child of an entity reference is the entity's
        // declaration, whose parent lies outside this subtree, and the climb below would not come
        // back to parent.
        if (node->type == XML_ELEMENT_NODE && node->children) {
            node = node->children;
            continue;
        }
        // Climbs until a node has a next sibling. Reaching parent ends the walk, so parent's own
        // siblings are not visited.
        while (node && !node->next) {
            node = node->parent;
            if (node == parent)
                return;
        }
        if (node)
            node = node->next;
    }
}

bool VykColladaDom::IsNamed(xmlNodePtr element, const char* name)
{
    return element && name && vyk_collada_dom_detail::NameIs(element, name);
}

const char* VykColladaDom::PeekAttribute(xmlNodePtr element, const char* name)
{
    if (!element || !name || element->type != XML_ELEMENT_NODE)
        return nullptr;
    for (xmlAttrPtr attribute = element->properties; attribute; attribute = attribute->next) {
        if (!vyk_collada_dom_detail::SameName(attribute->name, name))
            continue;
        // Entity references in a value are left out rather than expanded.
        const char* value = VykColladaXmlTree::AttributeValue(attribute);
        // An attribute that is present without text gives the empty text, so that callers can tell
        // it from an absent one.
        return value ? value : "";
    }
    return nullptr;
}

VykString VykColladaDom::GetAttribute(xmlNodePtr element, const char* name)
{
    return VykString(PeekAttribute(element, name));
}

bool VykColladaDom::AttributeEquals(xmlNodePtr element, const char* name, const char* text)
{
    // An absent attribute equals nothing, not even empty text, unlike in FindChildByAttribute with
    // its default.
    const char* value = PeekAttribute(element, name);
    return value && text && std::strcmp(value, text) == 0;
}

VykString VykColladaDom::GetUrlId(xmlNodePtr element, VykString& document)
{
    document = VykString();
    return vyk_collada_dom_detail::AfterHash(PeekAttribute(element, "url"), &document);
}

VykString VykColladaDom::GetUrlId(xmlNodePtr element)
{
    return VykString(PeekUrlId(element));
}

const char* VykColladaDom::PeekUrlId(xmlNodePtr element)
{
    const char* text = PeekAttribute(element, "url");
    const char* hash = text ? std::strchr(text, '#') : nullptr;
    return hash ? hash + 1 : "";
}

VykString VykColladaDom::GetSourceId(xmlNodePtr element)
{
    return vyk_collada_dom_detail::AfterHash(PeekAttribute(element, "source"), nullptr);
}

VykString VykColladaDom::GetTargetId(xmlNodePtr element)
{
    const char* text = PeekAttribute(element, "target");
    if (!text)
        return VykString();
    // Unlike a source, a target without '#' counts whole: both #arm/rotateX and arm/rotateX give
    // arm/rotateX.
    const char* hash = std::strchr(text, '#');
    return VykString(hash ? hash + 1 : text);
}

xmlNodePtr VykColladaDom::FindInputSource(xmlNodePtr parent, const char* semantic,
                                          const VykColladaSourceIndex& sources)
{
    if (!parent || !semantic)
        return nullptr;
    xmlNodePtr input = FindChildByAttribute(parent, "semantic", semantic, "");
    if (!input)
        return nullptr;
    const auto found = sources.find(GetSourceId(input).Buffer());
    return found == sources.end() ? nullptr : found->second;
}

VykSystemUnit VykColladaDom::ReadUnit(xmlNodePtr unit)
{
    // The default serves a null element too and gives 100 centimetres; a meter of 0.0254 gives
    // 2.54.
    double meter = 1.0;
    if (const char* text = PeekAttribute(unit, "meter"))
        VykColladaText::ParseDouble(text, meter);
    return VykSystemUnit(meter * 100.0, 1.0);
}

void VykColladaDom::SetObjectNameAndId(VykObject* object, const char* name, const char* id, bool madeNow,
                                       const VykSharedPropertyDefinition* idDefinition)
{
    if (!object)
        return;
    object->SetName(name && *name ? name : (id ? id : ""));
    if (!id || !*id)
        return;
    // A definition given for an object that was not made just now is ignored, and its property
    // goes through the call that looks for an existing one.
    VykProperty property = madeNow && idDefinition
                               ? idDefinition->CreateOnObject(object)
                               : VykProperty::CreateOnObject(object, VykGetStandardDataType(VykStandardDataType::KString),
                                                             kIdProperty, "", !madeNow);
    property.Set(id, false);
}

bool VykColladaDom::IsTransformStackMappable(xmlNodePtr node)
{
    if (!node)
        return false;
    std::vector<VykColladaClassifiedChild> children;
    for (xmlNodePtr child = node->children; child; child = child->next) {
        const VykColladaNodeChild kind = VykClassifyNodeChild(child);
        if (kind == VykColladaNodeChild::Other)
            continue;
        // Only rotations and translations are sorted by sid; a scale has one slot whatever its sid
        // says, so its sid is not looked up.
        const bool sided = kind == VykColladaNodeChild::Rotate || kind == VykColladaNodeChild::Translate;
        children.push_back({child, kind, sided ? PeekAttribute(child, "sid") : nullptr});
    }
    // The slots are written into this local list and lost with it; a caller that needs them must
    // use the other overload.
    return IsTransformStackMappable(children.data(), children.size());
}

// Entries before a refused one have their slots already written, so the slots mean something only
// on true. The order of the elements and the axes of the rotations play no part in the answer.
bool VykColladaDom::IsTransformStackMappable(VykColladaClassifiedChild* children, size_t count)
{
    using Slot = VykColladaTransformSlot;
    struct Kind
    {
        std::string_view sid;
        Slot slot;
    };
    // The sids are all different: the ones exporters write for plain
    // rotations and translations come first, as most stacks hold only those.
    static constexpr Kind kRotations[] = {
        {"rotationX", Slot::Rotation},          {"rotationY", Slot::Rotation},
        {"rotationZ", Slot::Rotation},          {"rotateX", Slot::Rotation},
        {"rotateY", Slot::Rotation},            {"rotateZ", Slot::Rotation},
        {"", Slot::Rotation},                   {"rotation_x", Slot::Rotation},
        {"rotation_y", Slot::Rotation},         {"rotation_z", Slot::Rotation},
        {"RotX", Slot::Rotation},               {"RotY", Slot::Rotation},
        {"RotZ", Slot::Rotation},               {"jointOrientX", Slot::JointOrient},
        {"jointOrientY", Slot::JointOrient},    {"jointOrientZ", Slot::JointOrient},
        {"post-rotationX", Slot::PostRotation}, {"post-rotationY", Slot::PostRotation},
        {"post-rotationZ", Slot::PostRotation}, {"rotateAxisX", Slot::PostRotation},
        {"rotateAxisY", Slot::PostRotation},    {"rotateAxisZ", Slot::PostRotation},
    };
    // The empty row takes a translate without a sid, and the rotation table has the like; both
    // count as the plain kind.
    static constexpr Kind kTranslations[] = {
        {"location", Slot::Translation},
        {"translate", Slot::Translation},
        {"translation", Slot::Translation},
        {"", Slot::Translation},
        {"origin", Slot::Translation},
        {"rotatePivot", Slot::RotationPivot},
        {"scalePivot", Slot::ScalingPivot},
        {"rotatePivotTranslation", Slot::RotationOffset},
        {"scalePivotTranslation", Slot::ScalingOffset},
        {"rotatePivotInverse", Slot::RotationPivotInverse},
        {"scalePivotInverse", Slot::ScalingPivotInverse},
    };
    // How many elements each slot takes, in slot order.
    static constexpr int kLimits[11] = {2, 1, 1, 3, 3, 3, 1, 1, 1, 1, 1};
    // One counter for each slot before None, in enum order like the limits. None is not counted,
    // as each path that leaves it returns or continues first; a slot added to the enum needs both
    // arrays to grow.
    int counters[11] = {};
    for (size_t c = 0; c < count; ++c) {
        const VykColladaNodeChild childKind = children[c].kind;
        Slot slot = Slot::None;
        if (childKind == VykColladaNodeChild::Matrix)
            return false;
        if (childKind == VykColladaNodeChild::Scale) {
            slot = Slot::Scaling;
        } else if (childKind == VykColladaNodeChild::Rotate || childKind == VykColladaNodeChild::Translate) {
            const char* sidText = children[c].sid;
            // Compared by length and last byte before the bytes themselves.
            const std::string_view sid(sidText ? sidText : "");
            const bool rotate = childKind == VykColladaNodeChild::Rotate;
            const Kind* rows = rotate ? kRotations : kTranslations;
            const size_t rowCount = rotate ? std::size(kRotations) : std::size(kTranslations);
            for (size_t i = 0; i < rowCount && slot == Slot::None; ++i) {
                // Checking for an empty sid first keeps back() from being called on an empty view.
                if (rows[i].sid.size() == sid.size() && (sid.empty() || rows[i].sid.back() == sid.back()) &&
                    rows[i].sid == sid)
                    slot = rows[i].slot;
            }
            if (slot == Slot::None)
                return false;
        } else {
            // Children that are no transform elements keep their slot as it was and do not affect
            // the answer.
            continue;
        }
        children[c].slot = slot;
        // Counts first, then compares: location and translate fill the Translation slot's limit of
        // 2, and an origin beside them makes 3 and refuses the stack.
        if (++counters[static_cast<int>(slot)] > kLimits[static_cast<int>(slot)])
            return false;
    }
    return true;
}
