/*
 * Writes the "Connections" section, which ties the objects of the file together by id and, where a
 * property is involved, by its hierarchical name. WriteConnections gathers the documents under the
 * root and hands their source objects to WriteObjectConnections, which picks a record form by
 * whether each end is an object or a property. A record is a field "C" with a kind code, then the
 * source end, then the destination end. The four methods that write records filter nothing, so
 * savable and document tests must happen before they are called.
 */
#include "vyksdk/formats/vyk/v7/VykConnectionRecordWriter.h"

#include "vyksdk/formats/vyk/v7/VykNativeWriter7Impl.h"

#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/scene/nodes/VykCharacter.h"
#include "vyksdk/scene/nodes/VykControlSetPlug.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/attribute/VykNodeAttribute.h"
#include "vyksdk/scene/document/VykDocument.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykCriteria.h"
#include "vyksdk/kernel/VykPropertyPage.h"

#include <vector>

namespace vyk_native_writer7_connections_detail {

// Null counts as not savable, so callers can pass the result of a look-up without testing it
// first.
bool IsSavable(const VykObject* object)
{
    return object && object->GetObjectFlags(eVykObjectSavable);
}

VykString PrefixedName(const VykObject* object)
{
    return object ? object->GetNameWithPrefix() : VykString();
}

} // namespace vyk_native_writer7_connections_detail

void VykConnectionRecordWriter::WriteConnectionComment(const char* first, const char* second)
{
    VykFieldIO& io = *mRecords.fieldIO;
    // The names are an aid for people reading text files. The records themselves refer to objects
    // by id, so a binary file loses nothing here.
    if (io.IsBinary())
        return;
    VykString text(first);
    text += ", ";
    text += second;
    // The empty comment sets the pair of names apart from the record before it.
    io.WriteComment("");
    io.WriteComment(text.Buffer());
}

// The position of the two ids carries the direction of the link, so swapping them would reverse
// the connection.
void VykConnectionRecordWriter::WriteConnectionOO(VykObject* source, VykObject* destination)
{
    using namespace vyk_native_writer7_connections_detail;
    WriteConnectionComment(PrefixedName(source).Buffer(), PrefixedName(destination).Buffer());
    VykFieldIO& io = *mRecords.fieldIO;
    io.BeginWriteField("C");
    io.WriteString("OO");
    io.WriteInt64(mRecords.ObjectId(source));
    io.WriteInt64(mRecords.ObjectId(destination));
    io.EndWriteField();
}

void VykConnectionRecordWriter::WriteConnectionOP(VykDocument* target, VykObject* source, VykProperty destination)
{
    using namespace vyk_native_writer7_connections_detail;
    VykObject* owner = destination.GetOwner();
    // A property fed by the document itself gets the kind "EP" and no source id. That record has
    // three values (kind, owner id, property name), whereas "OP" has four.
    const bool fromDocument = source == target;
    WriteConnectionComment(fromDocument ? "" : PrefixedName(source).Buffer(), PrefixedName(owner).Buffer());
    VykFieldIO& io = *mRecords.fieldIO;
    io.BeginWriteField("C");
    io.WriteString(fromDocument ? "EP" : "OP");
    if (!fromDocument)
        io.WriteInt64(mRecords.ObjectId(source));
    io.WriteInt64(mRecords.ObjectId(owner));
    io.WriteString(destination.GetHierarchicalName().Buffer());
    io.EndWriteField();
}

// The property name comes directly after the id of its owner, ahead of the destination id. This is
// the reverse of the "OP" layout, where the name stands last.
void VykConnectionRecordWriter::WriteConnectionPO(VykProperty source, VykObject* destination)
{
    using namespace vyk_native_writer7_connections_detail;
    VykObject* owner = source.GetOwner();
    WriteConnectionComment(PrefixedName(owner).Buffer(), PrefixedName(destination).Buffer());
    VykFieldIO& io = *mRecords.fieldIO;
    io.BeginWriteField("C");
    io.WriteString("PO");
    io.WriteInt64(mRecords.ObjectId(owner));
    io.WriteString(source.GetHierarchicalName().Buffer());
    io.WriteInt64(mRecords.ObjectId(destination));
    io.EndWriteField();
}

void VykConnectionRecordWriter::WriteConnectionPP(VykProperty source, VykProperty destination)
{
    using namespace vyk_native_writer7_connections_detail;
    // A property has no id of its own, so each end is written as the owner's id followed by the
    // hierarchical name, five values in all with the kind.
    VykObject* sourceOwner = source.GetOwner();
    VykObject* destinationOwner = destination.GetOwner();
    WriteConnectionComment(PrefixedName(sourceOwner).Buffer(), PrefixedName(destinationOwner).Buffer());
    VykFieldIO& io = *mRecords.fieldIO;
    io.BeginWriteField("C");
    io.WriteString("PP");
    io.WriteInt64(mRecords.ObjectId(sourceOwner));
    io.WriteString(source.GetHierarchicalName().Buffer());
    io.WriteInt64(mRecords.ObjectId(destinationOwner));
    io.WriteString(destination.GetHierarchicalName().Buffer());
    io.EndWriteField();
}

// Writes the links that end at this object, in three passes: objects connected to the object,
// sources of its properties below the root, and properties connected to the object itself. Links
// in which it is the source are written when their destination is handled.
void VykConnectionRecordWriter::WriteObjectConnections(VykDocument* target, VykObject* object)
{
    using namespace vyk_native_writer7_connections_detail;
    if (!IsSavable(object))
        return;
    const VykProperty root = object->GetRootProperty();
    // A document gets a single link to the document that holds it. Its own source objects are not
    // listed here, since WriteConnections handles the contents of each collected document
    // separately.
    if (object->GetClassId().Is(VykDocument::ClassId)) {
        if (target)
            WriteConnectionOO(object, target);
    } else {
        const bool isNode = object->GetClassId().Is(VykNode::ClassId);
        const int count = root.GetSrcObjectCount();
        // The option matters only for a node's sources.
        const bool models = !isNode || count == 0 || mRecords.GetBoolOption("Export|AdvOptGrp|Vyk|Model", true);
        for (int i = 0; i < count; ++i) {
            VykObject* source = root.GetSrcObject(i);
            // Sources that live in another document are left out, as is a link from the object to
            // itself.
            if (!IsSavable(source) || source == object || source->GetDocument() != target)
                continue;
            // With the model option off, a node's attributes are not linked to it, while its other
            // sources still are.
            if (!models && isNode && source->GetClassId().Is(VykNodeAttribute::ClassId))
                continue;
            WriteConnectionOO(source, object);
        }
    }
    // Sources live on the object's own page: a page without one below the
    // root spares the walk over every property.
    const VykPropertyPage* page = root.GetHandle().GetPage();
    // Without a page nothing can be ruled out, so the full walk is made. Otherwise an invalid
    // start property ends the loop before its first turn.
    const bool sourcesBelowRoot = !page || page->HoldsSourcesBelowRoot();
    for (VykProperty property = sourcesBelowRoot ? root.GetFirstDescendent() : VykProperty(); property.IsValid();
         property = root.GetNextDescendent(property)) {
        // Most properties have no source at all: the plain count says so
        // without the filtered look-ups below.
        if (property.GetSrcCount() == 0 || property.GetFlag(eVykPropertyNotSavable))
            continue;
        const int sourceProperties = property.GetSrcPropertyCount();
        for (int i = 0; i < sourceProperties; ++i) {
            const VykProperty source = property.GetSrcProperty(i);
            // A source property must be savable itself and also belong to a savable object.
            if (source.IsValid() && !source.GetFlag(eVykPropertyNotSavable) && IsSavable(source.GetOwner()))
                WriteConnectionPP(source, property);
        }
        const int sourceObjects = property.GetSrcObjectCount();
        for (int i = 0; i < sourceObjects; ++i) {
            VykObject* source = property.GetSrcObject(i);
            if (IsSavable(source))
                WriteConnectionOP(target, source, property);
        }
    }
    // Properties connected to the root property are connected to the object as a whole, and so
    // they take the "PO" form.
    const int rootSourceProperties = root.GetSrcPropertyCount();
    for (int i = 0; i < rootSourceProperties; ++i) {
        const VykProperty source = root.GetSrcProperty(i);
        if (source.IsValid() && !source.GetFlag(eVykPropertyNotSavable))
            WriteConnectionPO(source, object);
    }
}

// A null root counts as success and writes no section, not even an empty one.
bool VykConnectionRecordWriter::WriteConnections(VykDocument* root)
{
    if (!root)
        return true;
    VykFieldIO& io = *mRecords.fieldIO;
    mRecords.WriteSectionBanner(" Object connections");
    io.BeginWriteField("Connections");
    io.BeginWriteBlock();
    std::vector<VykDocument*> documents;
    VykDocumentRecordWriter::CollectDocuments(documents, root);
    const bool characters = mRecords.GetBoolOption("Export|AdvOptGrp|Vyk|Character", true);
    for (VykDocument* current : documents) {
        const VykProperty property = current->GetRootProperty();
        // Remembers what has been written ahead of the rest, so that the loop over all sources can
        // skip it. Without this, plugs and characters would have their connections written twice.
        // For a document that is not a scene, or with the character option off, the list stays
        // empty and those objects come in their normal place.
        std::vector<VykObject*> first;
        if (characters && current->GetClassId().Is(VykScene::ClassId)) {
            // Control-set plugs, then characters, ahead of everything else.
            const VykCriteria plugs = VykCriteria::ObjectType(VykControlSetPlug::ClassId);
            for (int i = 0; i < mRecords.CountSourcesOfClass(current, VykControlSetPlug::ClassId, plugs); ++i)
                first.push_back(property.GetSrcObjectByCriteria(plugs, i));
            const VykCriteria characterCriteria = VykCriteria::ObjectType(VykCharacter::ClassId);
            for (int i = 0; i < mRecords.CountSourcesOfClass(current, VykCharacter::ClassId, characterCriteria); ++i)
                first.push_back(property.GetSrcObjectByCriteria(characterCriteria, i));
            for (VykObject* object : first)
                WriteObjectConnections(current, object);
        }
        const int count = property.GetSrcObjectCount();
        for (int i = 0; i < count; ++i) {
            VykObject* object = property.GetSrcObject(i);
            if (std::find(first.begin(), first.end(), object) == first.end())
                WriteObjectConnections(current, object);
        }
    }
    io.EndWriteBlockAndField();
    return true;
}
