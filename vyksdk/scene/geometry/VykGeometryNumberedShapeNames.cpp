// The numbered shape names of older files: numbered target names and the
// " (Shape)" properties carrying their animation. With the nodes, since the
// animation lives in the takes of the scene of the geometry's node.
#include "vyksdk/scene/geometry/VykGeometry.h"

#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/geometry/VykBlendShapeChannel.h"
#include "vyksdk/scene/geometry/VykShape.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykDataType.h"

#include <cstdio>
#include <cstring>

namespace {

// The leading space belongs to the suffix, so "Smile" becomes "Smile (Shape)", and a name ending
// in "(Shape)" without that space still gets the suffix.
constexpr const char* kShapeSuffix = " (Shape)";
constexpr int kMeshAttributeType = 4;

// The geometry's property named after the target, else its channel's "DeformPercent".
VykProperty ShapeProperty(const VykGeometry* geometry, const VykShape* shape, const char* name)
{
    // A property of that name wins over the channel's. The result is invalid when the name matches
    // nothing and the shape has no channel, so callers test IsValid before using it.
    VykProperty property = geometry->FindProperty(name, true);
    if (property.IsValid())
        return property;
    const VykBlendShapeChannel* channel = shape->GetBlendShapeChannel();
    return channel ? channel->DeformPercent : VykProperty();
}

// The first layer of the take's stack in the scene of the geometry's first node.
VykAnimLayer* TakeLayer(const VykGeometry* geometry, const char* takeName)
{
    // A missing node, scene or stack ends the search with null.
    const VykNode* node = geometry->GetNode(0);
    VykScene* scene = node ? node->GetScene() : nullptr;
    VykAnimStack* stack = scene ? scene->FindAnimStack(takeName) : nullptr;
    return stack ? stack->GetLayer(0) : nullptr;
}

// The index counts from zero and the text from one, padded to two digits: 0 gives "Shape 01" and
// 99 gives "Shape 100".
VykString Numbered(int i, bool withSuffix)
{
    char text[48];
    std::snprintf(text, sizeof(text), withSuffix ? "Shape %02d (Shape)" : "Shape %02d", i + 1);
    return VykString(text);
}

// The arrays own their strings through raw pointers. An existing entry is overwritten in its own
// string, and only an appended one allocates; ClearNumberedShapeNames frees them.
void SetEntry(VykArray<VykString*>& array, int i, const VykString& text)
{
    if (i < array.GetCount())
        *array[i] = text;
    else
        array.Add(new VykString(text));
}

} // namespace

VykString VykGeometry::MakeNumberedShapeName(int i)
{
    return i < 0 ? VykString("") : Numbered(i, true);
}

// Trailing blanks go first, so that a suffix followed by spaces is still recognised. "Smile "
// gives "Smile (Shape)", and "Smile (Shape) " only loses its last space. Null counts as the empty
// name and gives the suffix alone.
VykString VykGeometry::AppendShapeSuffix(const char* name)
{
    if (!name)
        name = "";
    size_t length = std::strlen(name);
    while (length > 0 && (name[length - 1] == ' ' || name[length - 1] == '\t' || name[length - 1] == '\n' ||
                          name[length - 1] == '\r'))
        --length;
    const VykString trimmed(name, length);
    const size_t suffixLength = std::strlen(kShapeSuffix);
    // The length test keeps the pointer from starting before the text. For "Smile (Shape)" the
    // comparison starts at 13 - 8 = 5, the space after "Smile".
    if (length >= suffixLength && std::strcmp(trimmed.Buffer() + length - suffixLength, kShapeSuffix) == 0)
        return trimmed;
    return VykString::Concat(trimmed.Buffer(), length, kShapeSuffix, suffixLength);
}

const char* VykGeometry::GetNumberedShapeName(int i) const
{
    return i >= 0 && i < mNumberedShapeNames.GetCount() ? mNumberedShapeNames[i]->Buffer() : "";
}

const char* VykGeometry::GetNumberedShapeShortName(int i) const
{
    return i >= 0 && i < mNumberedShapeShortNames.GetCount() ? mNumberedShapeShortNames[i]->Buffer() : "";
}

const char* VykGeometry::GetNumberedShapeFullName(int i) const
{
    return i >= 0 && i < mNumberedShapeFullNames.GetCount() ? mNumberedShapeFullNames[i]->Buffer() : "";
}

// Clearing an array drops only the pointers, so each string is deleted first.
void VykGeometry::ClearNumberedShapeNames()
{
    for (VykArray<VykString*>* array : {&mNumberedShapeNames, &mNumberedShapeShortNames, &mNumberedShapeFullNames}) {
        for (VykString* text : *array)
            delete text;
        array->Clear();
    }
}

// Records three names per shape, then renames the shape and its curve node in the take. For a
// first shape "Smile", a mesh records "Smile", "Smile" and "Smile (Shape)"; another geometry
// records "Smile", "Shape 01" and "Shape 01 (Shape)".
void VykGeometry::SetNumberedShapeNames(const char* takeName)
{
    if (!GetNode(0) || !takeName || !*takeName)
        return;
    const bool mesh = GetAttributeType() == kMeshAttributeType;
    const int total = GetShapeCount();
    for (int i = 0; i < total; ++i) {
        VykShape* shape = GetShapeOverall(i);
        // Held as a string of its own because the shape is renamed below while the original name
        // is still needed for the curve node.
        const VykString name = shape->GetName();
        VykProperty property = ShapeProperty(this, shape, name.Buffer());
        if (!property.IsValid())
            continue;
        const VykString shortName = mesh ? name : Numbered(i, false);
        const VykString fullName = mesh ? AppendShapeSuffix(name.Buffer()) : Numbered(i, true);
        SetEntry(mNumberedShapeNames, i, name);
        SetEntry(mNumberedShapeShortNames, i, shortName);
        SetEntry(mNumberedShapeFullNames, i, fullName);
        shape->SetName(shortName.Buffer());
        if (VykAnimCurveNode* curveNode = property.GetCurveNodeOfLayer(TakeLayer(this, takeName), false))
            curveNode->SetName(name.Buffer());
    }
}

// Gives shapes their recorded names back, and their curve nodes the recorded full names. It relies
// on the lists that SetNumberedShapeNames fills and leaves them as they are.
void VykGeometry::RestoreShapeNames(const char* takeName)
{
    if (!GetNode(0) || !takeName || !*takeName)
        return;
    const int total = GetShapeCount();
    for (int i = 0; i < total; ++i) {
        // Stops at the first index that any of the three lists lacks, since all three are read
        // together.
        if (i >= mNumberedShapeNames.GetCount() || i >= mNumberedShapeShortNames.GetCount() ||
            i >= mNumberedShapeFullNames.GetCount())
            break;
        VykShape* shape = GetShapeOverall(i);
        const VykString name = shape->GetName();
        VykProperty property = ShapeProperty(this, shape, name.Buffer());
        if (!property.IsValid())
            continue;
        VykAnimLayer* layer = TakeLayer(this, takeName);
        // Without a curve node in this take's layer, neither the shape nor anything else is
        // renamed.
        if (VykAnimCurveNode* curveNode = layer ? property.GetCurveNodeOfLayer(layer, false) : nullptr) {
            shape->SetName(mNumberedShapeNames[i]->Buffer());
            curveNode->SetName(mNumberedShapeFullNames[i]->Buffer());
        }
    }
}

// Moves curves from the suffixed property of each shape to the property bearing the shape's plain
// name. Meshes are left alone.
void VykGeometry::MergeNumberedShapeCurves(VykAnimLayer* layer)
{
    if (!GetNode(0) || GetAttributeType() == kMeshAttributeType)
        return;
    const int total = GetShapeCount();
    for (int i = 0; i < total; ++i) {
        const VykShape* shape = GetShapeOverall(i);
        VykProperty property = FindProperty(shape->GetName(), true);
        if (!property.IsValid())
            continue;
        VykAnimCurveNode* target = property.GetCurveNodeOfLayer(layer, false);
        if (!target)
            continue;
        // Two spellings are tried in order: for a first shape "Smile", "Smile (Shape)" and then
        // "Shape 01 (Shape)".
        VykProperty numbered = FindProperty(AppendShapeSuffix(shape->GetName()).Buffer(), true);
        if (!numbered.IsValid())
            numbered = FindProperty(MakeNumberedShapeName(i).Buffer(), true);
        // A shape whose own name already ends in the suffix finds its own property here. Going on
        // would reconnect the curves to the node they came from and then destroy it.
        if (!numbered.IsValid() || numbered == property)
            continue;
        VykAnimCurveNode* old = numbered.GetCurveNodeOfLayer(layer, false);
        // Curves are matched by channel index, so both nodes need the same number of channels.
        if (!old || old->GetChannelCount() != target->GetChannelCount())
            continue;
        for (int channel = 0; channel < old->GetChannelCount(); ++channel) {
            for (int k = 0; k < old->GetCurveCount(channel); ++k)
                target->ConnectCurveToChannel(old->GetCurve(channel, k), channel, false);
        }
        old->Destroy(false);
    }
}

// An existing property counts as success and keeps its value and flags. A new one is a number,
// made animatable and set to 0.
bool VykGeometry::CreateShapeProperty(const char* name)
{
    if (!name)
        return false;
    if (FindProperty(name, true).IsValid())
        return true;
    VykProperty property =
        VykProperty::CreateOnObject(this, VykGetStandardDataType(VykStandardDataType::Number), name);
    if (!property.IsValid())
        return false;
    property.ModifyFlag(eVykPropertyAnimatable, true);
    return property.Set(0.0);
}
