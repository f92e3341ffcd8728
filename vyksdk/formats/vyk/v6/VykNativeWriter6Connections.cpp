// The VYK 6 writer's "Connections" section: object and property links by
// full name, the scene's root node going by "Model::Scene", inline node
// attributes by their node's name, moved objects of nested documents
// linked to their documents.
#include "vyksdk/formats/vyk/v6/VykNativeWriter6.h"

#include "vyksdk/formats/vyk/v7/VykNativeWriter7Impl.h"
#include "vyksdk/formats/vyk/v7/VykSourcesOfClass.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/scene/nodes/VykConstraint.h"
#include "vyksdk/scene/nodes/VykControlSetPlug.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/attribute/VykNodeAttribute.h"
#include "vyksdk/scene/document/VykDocument.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykPropertyPage.h"

#include <vector>

// Null texts are left out, so the kind decides the length: "OO" is followed by two names, "OP" by
// three and "PP" by four. The source comes before the destination.
void VykNativeWriter6::WriteConnect(const char* kind, const char* first, const char* second, const char* third,
                                    const char* fourth)
{
    VykFieldIO& io = *mRecords->fieldIO;
    io.BeginWriteField("Connect");
    io.WriteString(kind);
    for (const char* text : {first, second, third, fourth}) {
        if (text)
            io.WriteString(text);
    }
    io.EndWriteField();
}

VykString VykNativeWriter6::ConnectionName(VykObject* object) const
{
    return object->GetNameWithPrefix();
}

// The result says whether the pair was a usable link, not whether a line was written: an attribute
// stored in its node's record returns true without one.
bool VykNativeWriter6::WriteObjectLink(VykObject* source, VykObject* destination)
{
    if (!source || !destination || source == destination)
        return false;
    // Settles links from an attribute to a node without a subdivision. A line is written only for
    // separate geometry, and only while models are written. With a subdivision the general link
    // below applies, since the node's further attributes are records of their own.
    if (source->GetClassId().Is(VykNodeAttribute::ClassId) && destination->GetClassId().Is(VykNode::ClassId)) {
        auto* attribute = static_cast<VykNodeAttribute*>(source);
        VykNode* node = attribute->GetNode(0);
        if (node && !node->GetSubdiv()) {
            // An attribute written inside its node's record needs no link.
            if (mWriteModels &&
                VykNativeWriter7Impl::IsSeparateGeometry(attribute))
                WriteConnect("OO", ConnectionName(source).Buffer(), ConnectionName(destination).Buffer());
            return true;
        }
    }
    // An attribute stored inside its node's record has no record to link to, so whatever is
    // connected to it is linked to its node.
    if (destination->GetClassId().Is(VykNodeAttribute::ClassId)) {
        auto* attribute = static_cast<VykNodeAttribute*>(destination);
        if (attribute->GetNode(0) && !VykNativeWriter7Impl::IsSeparateGeometry(attribute))
            destination = attribute->GetNode(0);
    }
    WriteConnect("OO", ConnectionName(source).Buffer(), ConnectionName(destination).Buffer());
    return true;
}

// Writes the incoming links of one object, in the order objects to object, sources of each
// property, then properties to object. Outgoing links appear when the object at the other end is
// visited, so a connection is not written from both sides.
void VykNativeWriter6::WriteObjectConnections(VykDocument* document, VykObject* object)
{
    if (!object || !object->GetObjectFlags(eVykObjectSavable))
        return;
    const VykString objectName = ConnectionName(object);
    const VykProperty root = object->GetRootProperty();
    for (int i = 0; i < root.GetSrcObjectCount(); ++i) {
        VykObject* source = root.GetSrcObject(i);
        // Sources belonging to another document are left out; objects moved out of nested
        // documents pass, as they now belong to this one.
        if (source && source->GetObjectFlags(eVykObjectSavable) && source->GetDocument() == document)
            WriteObjectLink(source, object);
    }
    // Only a property of the object's own page can have a source: a page
    // holding none below the root needs no walk of its properties.
    const bool sourcesBelowRoot = root.IsValid() && root.GetHandle().GetPage()->HoldsSourcesBelowRoot();
    // Without sources below the root the walk starts from an invalid property and ends at once.
    for (VykProperty property = sourcesBelowRoot ? root.GetFirstDescendent() : VykProperty(); property.IsValid();
         property = root.GetNextDescendent(property)) {
        // Most properties have no source at all: the plain count says so
        // without the filtered look-ups below.
        if (property.GetSrcCount() == 0 || property.GetFlag(eVykPropertyNotSavable))
            continue;
        const int propertySources = property.GetSrcPropertyCount();
        const int objectSources = property.GetSrcObjectCount();
        if (propertySources == 0 && objectSources == 0)
            continue;
        const VykString propertyName = property.GetHierarchicalName();
        for (int i = 0; i < propertySources; ++i) {
            const VykProperty source = property.GetSrcProperty(i);
            VykObject* owner = source.IsValid() ? source.GetOwner() : nullptr;
            if (!owner || source.GetFlag(eVykPropertyNotSavable) || !owner->GetObjectFlags(eVykObjectSavable))
                continue;
            // The source's owner and property come first, then this object and its property. With
            // A's "Size" driving B's "Scale", the line is "PP", A, "Size", B, "Scale", where A and
            // B stand for the prefixed names.
            WriteConnect("PP", ConnectionName(owner).Buffer(), source.GetHierarchicalName().Buffer(),
                         objectName.Buffer(), propertyName.Buffer());
        }
        for (int i = 0; i < objectSources; ++i) {
            VykObject* source = property.GetSrcObject(i);
            if (!source || !source->GetObjectFlags(eVykObjectSavable))
                continue;
            // The document itself as the source gets the kind "EP" in place of "OP"; the fields
            // after it are the same.
            const bool fromDocument = source == document;
            WriteConnect(fromDocument ? "EP" : "OP", ConnectionName(source).Buffer(), objectName.Buffer(),
                         propertyName.Buffer());
        }
    }
    // For a property linked straight to an attribute, the destination is the attribute's node
    // whenever it has one, unlike the property links above, which keep the attribute's own name.
    VykObject* destination = object;
    if (object->GetClassId().Is(VykNodeAttribute::ClassId)) {
        if (VykNode* node = static_cast<VykNodeAttribute*>(object)->GetNode(0))
            destination = node;
    }
    const VykString destinationName = ConnectionName(destination);
    for (int i = 0; i < root.GetSrcPropertyCount(); ++i) {
        const VykProperty source = root.GetSrcProperty(i);
        VykObject* owner = source.IsValid() ? source.GetOwner() : nullptr;
        if (!owner || source.GetFlag(eVykPropertyNotSavable))
            continue;
        WriteConnect("PO", ConnectionName(owner).Buffer(), source.GetHierarchicalName().Buffer(),
                     destinationName.Buffer());
    }
}

void VykNativeWriter6::WriteConnections(VykDocument* document)
{
    VykNativeWriter7Impl& records = *mRecords;
    VykFieldIO& io = *records.fieldIO;
    VykScene* scene = records.scene;
    records.WriteSectionBanner(" Object connections");
    io.BeginWriteField("Connections");
    io.BeginWriteBlock();
    // Every link to or from the root node names "Model::Scene".
    VykNode* rootNode = scene ? scene->GetRootNode() : nullptr;
    // The name is copied before the rename, because SetName replaces the text it is read from.
    const VykString rootName = rootNode ? VykString(rootNode->GetName()) : VykString();
    if (rootNode)
        rootNode->SetName("Scene");
    std::vector<VykObject*> constraints;
    for (VykObject* object : VykSourcesOfClass(*document, VykObject::ClassId)) {
        // Control-set plugs are skipped here and constraints set aside, because the scene pass
        // below writes both under their own options.
        if (object->GetClassId().Is(VykControlSetPlug::ClassId))
            continue;
        if (object->GetClassId().Is(VykConstraint::ClassId)) {
            constraints.push_back(object);
            continue;
        }
        WriteObjectConnections(document, object);
    }
    if (scene) {
        const bool characters = records.GetBoolOption("Export|AdvOptGrp|Vyk|Character", true);
        const bool others = records.GetBoolOption("Export|AdvOptGrp|Vyk|Constraint", true);
        // Plugs come before the constraints and follow the same option as the character
        // constraints.
        if (characters) {
            for (int i = 0; i < scene->GetControlSetPlugCount(); ++i)
                WriteObjectConnections(document, scene->GetControlSetPlug(i));
        }
        for (VykObject* object : constraints) {
            const bool character = static_cast<VykConstraint*>(object)->GetConstraintType() ==
                                   static_cast<int32_t>(VykConstraintType::Character);
            // The constraint's type picks its option: a character needs "Character", any other
            // kind needs "Constraint". Turning one off leaves the other's links in the file.
            if (character ? characters : others)
                WriteObjectConnections(document, object);
        }
    }
    // The scene gets its own root name back as soon as the object links are done.
    if (rootNode)
        rootNode->SetName(rootName.Buffer());
    // Records where each moved object came from: one taken from Lib gets an "OD" line naming the
    // object and then Lib. This needs the table still filled and the path names still set, so it
    // must run before the nested objects are restored.
    for (const FlattenedObject& entry : mFlattenedObjects) {
        if (entry.document && entry.document != document)
            WriteConnect("OD", ConnectionName(entry.object).Buffer(), ConnectionName(entry.document).Buffer());
    }
    io.EndWriteBlockAndField();
}
