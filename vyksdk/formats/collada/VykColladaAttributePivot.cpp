/*
 * Tests strictly whether a node element is the marked child that carries another node's attribute,
 * and takes its parts on the way. Read checks the attributes first, then runs the element children
 * through a stage machine that fixes their order, and last checks which combination of parts was
 * found. Fields are filled while the test is still running and are not reset, so start from a
 * fresh object and use them only when Read returns true.
 */
#include "vyksdk/formats/collada/VykColladaAttributePivot.h"

#include "vyksdk/formats/collada/VykColladaDom.h"
#include "vyksdk/formats/collada/VykColladaNodeChild.h"
#include "vyksdk/formats/collada/VykColladaText.h"

#include <cmath>
#include <cstring>

namespace vyk_collada_attribute_pivot_detail {

const char* NameOf(xmlNodePtr element)
{
    return reinterpret_cast<const char*>(element->name);
}

// The numbers of a transform element: exactly count of them, finite.
bool ReadNumbers(xmlNodePtr element, double* values, int count)
{
    if (element->properties)
        return false;
    VykColladaTextCursor text(element);
    const char* cursor = text.GetText();
    for (int i = 0; i < count; ++i) {
        if (!VykColladaText::ParseDouble(cursor, values[i], &cursor) || !std::isfinite(values[i]))
            return false;
    }
    // One number more than count refuses the element, so a translate with four numbers fails just
    // as one with two does.
    double extra = 0.0;
    return !VykColladaText::ParseDouble(cursor, extra, &cursor);
}

// Whether the <extra> holds only the "VYK" technique with only the mark.
bool IsMark(xmlNodePtr extra)
{
    xmlNodePtr technique = nullptr;
    for (xmlNodePtr child = extra->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        if (technique || !VykColladaDom::IsNamed(child, "technique"))
            return false;
        technique = child;
    }
    const char* profile = technique ? VykColladaDom::PeekAttribute(technique, "profile") : nullptr;
    if (!profile || std::strcmp(profile, "VYK") != 0)
        return false;
    int marks = 0;
    for (xmlNodePtr child = technique->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        if (!VykColladaDom::IsNamed(child, kVykColladaAttributePivotMark))
            return false;
        ++marks;
    }
    return marks == 1;
}

} // namespace vyk_collada_attribute_pivot_detail

bool VykColladaAttributePivot::Read(xmlNodePtr element, const std::string& ownerName, const std::string& legalName)
{
    using namespace vyk_collada_attribute_pivot_detail;
    if (!element || element->type != XML_ELEMENT_NODE || !VykColladaDom::IsNamed(element, "node"))
        return false;
    // The attributes: "id", "name" and for a joint "type", nothing else.
    const char* name = nullptr;
    // A type other than JOINT falls through to the last test and refuses the node just like an
    // unknown attribute.
    for (xmlAttrPtr attribute = element->properties; attribute; attribute = attribute->next) {
        const char* attributeName = reinterpret_cast<const char*>(attribute->name);
        const char* value = VykColladaDom::PeekAttribute(element, attributeName);
        if (std::strcmp(attributeName, "name") == 0)
            name = value;
        else if (std::strcmp(attributeName, "type") == 0 && value && std::strcmp(value, "JOINT") == 0)
            joint = true;
        else if (std::strcmp(attributeName, "id") != 0)
            return false;
    }
    // For an owner Lamp the name must be Lamp-Pivot or equal legalName as a whole; no suffix is
    // added to legalName here.
    if (!name || (ownerName + "-Pivot" != name && legalName != name))
        return false;

    // translate, rotate and scale of the geometric transform (when it
    // starts with translate), the turn's rotations, the instances, the mark.
    enum Stage { Start, Translated, Rotated, Scaled, Turning, Instances, Marked };
    // Stages never move back. A full node runs translate, rotate, scale, turn rotations,
    // instances, mark; a translate must be followed by a rotate, while the scale, the turns and
    // the instances may be missing.
    Stage stage = Start;
    int lastTurnAxis = -1;
    for (xmlNodePtr child = element->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        const VykColladaNodeChild kind = VykClassifyNodeChild(child);
        if (stage == Marked)
            return false;
        if (kind == VykColladaNodeChild::Translate && stage == Start) {
            double v[3];
            if (!ReadNumbers(child, v, 3))
                return false;
            translation = VykVector4(v[0], v[1], v[2], 0.0);
            geometric = true;
            stage = Translated;
        } else if (kind == VykColladaNodeChild::Rotate && stage == Translated) {
            if (!ReadNumbers(child, rotation, 4))
                return false;
            stage = Rotated;
        } else if (kind == VykColladaNodeChild::Scale && stage == Rotated) {
            double v[3];
            if (!ReadNumbers(child, v, 3))
                return false;
            scaling = VykVector4(v[0], v[1], v[2], 0.0);
            stage = Scaled;
        } else if (kind == VykColladaNodeChild::Rotate && (stage == Start || stage == Rotated || stage == Scaled ||
                                                           stage == Turning)) {
            // A turn about one axis of the frame, the axes in order X, Y, Z.
            double r[4];
            if (!ReadNumbers(child, r, 4) || r[3] == 0.0)
                return false;
            int axis = -1;
            for (int a = 0; a < 3; ++a) {
                if (r[a] == 1.0 && r[(a + 1) % 3] == 0.0 && r[(a + 2) % 3] == 0.0)
                    axis = a;
            }
            // One test covers three cases: axis stays -1 for a direction such as 0 -1 0, and a
            // repeated or earlier axis is not above the last one. X then Z passes as 0 then 2; Z
            // then X fails, as 0 is below 2. Past it axis is a valid index into turn.
            if (axis <= lastTurnAxis)
                return false;
            lastTurnAxis = axis;
            turn[axis] = r[3];
            stage = Turning;
        } else if ((kind == VykColladaNodeChild::InstanceGeometry || kind == VykColladaNodeChild::InstanceCamera ||
                    kind == VykColladaNodeChild::InstanceLight || kind == VykColladaNodeChild::InstanceController) &&
                   stage != Translated) {
            // The pointers stay owned by the XML tree and are valid only while it lives.
            instances.push_back(child);
            stage = Instances;
        } else if (kind == VykColladaNodeChild::Extra && stage != Translated && IsMark(child)) {
            stage = Marked;
        } else {
            return false;
        }
    }
    if (stage != Marked)
        return false;
    // One attribute (lines beside a mesh come as more geometry instances), or
    // none: a joint, or a node with only a geometric transform.
    if (instances.empty())
        return joint || geometric;
    // The first instance may be of any of the four kinds; from the second on each must be a
    // geometry, so a mesh with two more geometries passes and two cameras do not.
    for (size_t i = 1; i < instances.size(); ++i) {
        if (VykClassifyNodeChild(instances[i]) != VykColladaNodeChild::InstanceGeometry)
            return false;
    }
    // A joint with an instance is refused, though a joint without one was accepted above.
    return !joint;
}
