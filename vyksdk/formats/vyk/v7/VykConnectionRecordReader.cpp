// The "Connections" section: one "C" field per connection, its ends found
// through the id map of the objects section.
#include "vyksdk/formats/vyk/v7/VykConnectionRecordReader.h"

#include "vyksdk/formats/vyk/v7/VykNativeReader7Impl.h"

#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/scene/materials/VykLayeredTexture.h"
#include "vyksdk/scene/materials/VykSurfaceMaterial.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykDocument.h"

#include <cstring>
#include <unordered_map>

namespace vyk_connection_record_reader_detail {

// Which ends of a connection are given as a property rather than a whole object, the source named
// first. DocumentProperty has the document itself as its source.
enum class Kind { None, ObjectObject, PropertyObject, ObjectProperty, PropertyProperty, DocumentProperty };

Kind KindOf(const char* text)
{
    if (!text || std::strlen(text) != 2)
        return Kind::None;
    // "OD" takes the same path as "OO": both ends are read as object ids.
    if (std::strcmp(text, "OO") == 0 || std::strcmp(text, "OD") == 0)
        return Kind::ObjectObject;
    if (std::strcmp(text, "PO") == 0)
        return Kind::PropertyObject;
    if (std::strcmp(text, "OP") == 0)
        return Kind::ObjectProperty;
    if (std::strcmp(text, "PP") == 0)
        return Kind::PropertyProperty;
    if (std::strcmp(text, "EP") == 0)
        return Kind::DocumentProperty;
    return Kind::None;
}

// Pairs whose source may be connected twice to the same destination: a
// texture used twice by a layered texture, a material in two slots of a node.
bool AllowsRepeat(const VykObject* source, const VykObject* destination)
{
    const VykClassId sourceClass = source->GetClassId();
    const VykClassId destinationClass = destination->GetClassId();
    return (destinationClass.Is(VykLayeredTexture::ClassId) && sourceClass.Is(VykTexture::ClassId)) ||
           (destinationClass.Is(VykNode::ClassId) && sourceClass.Is(VykSurfaceMaterial::ClassId));
}

} // namespace vyk_connection_record_reader_detail

// Reads from each "C" field the kind text, then the source, then the destination; the values are
// consumed in that order, so the calls in each case must keep it. The values "OP", 12, 34,
// "Visibility" connect object 12 to the property "Visibility" of object 34. A record with an end
// that is not found makes no connection, and the reading goes on.
bool VykConnectionRecordReader::ReadConnections(VykDocument* document)
{
    using namespace vyk_connection_record_reader_detail;
    VykFieldIO& io = *mRecords.fieldIO;
    if (!io.BeginReadField("Connections"))
        return true;
    // A missing section or one without a block means no connections, not a failed read.
    if (!io.BeginReadBlock()) {
        io.EndReadField();
        return true;
    }
    // An end given as an owner id and a property name; the owner counts only
    // when the property exists.
    const auto readPropertyEnd = [&](VykObject*& owner, VykProperty& property) {
        const int64_t id = io.GetRemainingValueCount() > 0 ? io.ReadInt64() : 0;
        owner = mRecords.FindObjectById(id);
        if (!owner)
            return;
        const char* name = io.GetRemainingValueCount() > 0 ? io.ReadString() : "";
        property = owner->GetRootProperty().FindHierarchical(name, "|", true);
        // Were the owner kept, the tests below would see an object without a property and connect
        // the object itself.
        if (!property.IsValid())
            owner = nullptr;
    };
    const auto readObjectEnd = [&]() -> VykObject* {
        return io.GetRemainingValueCount() > 0 ? mRecords.FindObjectById(io.ReadInt64()) : nullptr;
    };
    const int32_t count = io.GetFieldInstanceCount("C");
    for (int32_t i = 0; i < count; ++i) {
        if (!io.BeginReadFieldInstance("C", i))
            continue;
        const Kind kind = KindOf(io.GetRemainingValueCount() > 0 ? io.ReadString() : "");
        VykObject* source = nullptr;
        VykObject* destination = nullptr;
        VykProperty sourceProperty;
        VykProperty destinationProperty;
        switch (kind) {
        case Kind::ObjectObject:
            source = readObjectEnd();
            destination = readObjectEnd();
            break;
        case Kind::PropertyObject:
            readPropertyEnd(source, sourceProperty);
            destination = readObjectEnd();
            break;
        case Kind::ObjectProperty:
            source = readObjectEnd();
            readPropertyEnd(destination, destinationProperty);
            break;
        case Kind::PropertyProperty:
            readPropertyEnd(source, sourceProperty);
            readPropertyEnd(destination, destinationProperty);
            break;
        case Kind::DocumentProperty:
            // No id is read for the source here; the value after the kind text is already the
            // owner id of the destination.
            source = document;
            readPropertyEnd(destination, destinationProperty);
            break;
        case Kind::None: break;
        }
        // Noted for every kind, also when an end is a property of a node, and before the tests for
        // repeats. Such extra pairs can only make HierarchyMayCycle answer true more often, never
        // hide a cycle.
        if (source && destination && source->GetClassId().Is(VykNode::ClassId) &&
            destination->GetClassId().Is(VykNode::ClassId))
            mNodeConnections.emplace_back(source, destination);
        if (source && destination) {
            // The kind is not asked again: which of the two properties is valid tells the four
            // ways to connect apart.
            if (sourceProperty.IsValid() && destinationProperty.IsValid()) {
                // A record that repeats a connection already made is passed over, here and in the
                // two branches below.
                if (!destinationProperty.IsConnectedSrcProperty(sourceProperty))
                    destinationProperty.ConnectSrcProperty(sourceProperty);
            } else if (sourceProperty.IsValid()) {
                const VykProperty root = destination->GetRootProperty();
                if (!root.IsConnectedSrcProperty(sourceProperty))
                    destination->GetRootProperty().ConnectSrcProperty(sourceProperty);
            } else if (destinationProperty.IsValid()) {
                if (!destinationProperty.IsConnectedSrcObject(source))
                    destinationProperty.ConnectSrcObject(source, 0);
                // A property driven by a curve node is animated, also where
                // its record holds no flags (the camera switcher's index).
                if (source->GetClassId().Is(VykAnimCurveNode::ClassId))
                    destinationProperty.ModifyFlag(eVykPropertyAnimated, true);
            } else {
                VykProperty root = destination->GetRootProperty();
                // For the pairs AllowsRepeat names, a second record makes a second connection, so
                // that a material in two slots keeps both; other repeats are dropped.
                if (!root.IsConnectedSrcObject(source) || AllowsRepeat(source, destination))
                    root.ConnectSrcObject(source, 0);
            }
        }
        io.EndReadField();
    }
    io.EndReadBlock();
    io.EndReadField();
    return true;
}

// Follows the parent links upwards from each child and looks for a walk that meets itself. The
// answer errs towards true: false is given only when the noted connections prove that there is no
// cycle.
bool VykConnectionRecordReader::HierarchyMayCycle() const
{
    // In these cases the hierarchy may hold links that mNodeConnections does not list, so the walk
    // below could prove nothing.
    if (!mRecords.sceneEmptied || mRecords.clonedReferences)
        return true;
    // Each node's one parent, and how far the walk up from it has gone:
    // 1 while on the walk being made, 2 once its way up is known to end.
    struct Up
    {
        const VykObject* parent = nullptr;
        int state = 0;
    };
    std::unordered_map<const VykObject*, Up> up;
    up.reserve(mNodeConnections.size());
    for (const auto& [child, parent] : mNodeConnections) {
        // The map has room for one parent per child, so a child listed twice ends the test with
        // true, even when both records name the same parent.
        if (!up.try_emplace(child, Up{parent, 0}).second)
            return true;
    }
    // The pointers lead into the map's elements and stay valid because nothing is inserted once
    // the walks begin.
    std::vector<Up*> walk;
    for (auto& entry : up) {
        walk.clear();
        Up* at = &entry.second;
        // With the links 1 to 2, 2 to 3 and 3 to 1, the walk from 1 marks all three with state 1
        // and arrives at 1 again, which is a cycle. Without the last link, 3 is not found as a
        // child and the walk ends with a null pointer.
        while (at && at->state == 0) {
            at->state = 1;
            walk.push_back(at);
            const auto next = up.find(at->parent);
            at = next == up.end() ? nullptr : &next->second;
        }
        if (at && at->state == 1)
            return true;
        // Later walks stop when they reach a node of state 2, so each link is followed just once
        // however many children share an ancestor.
        for (Up* done : walk)
            done->state = 2;
    }
    return false;
}
