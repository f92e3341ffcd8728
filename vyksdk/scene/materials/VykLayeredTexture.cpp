/*
 * Keeps a list of blend modes and alphas parallel to the texture's texture sources, record i
 * belonging to source i. ConnectNotify adds a record when a new connection leaves the list short,
 * and removes the matching one before a disconnection. SetInputCount can list records ahead of the
 * connections. The accessors go by the list's length, not by the number of sources.
 */
#include "vyksdk/scene/materials/VykLayeredTexture.h"

#include "vyksdk/kernel/VykCriteria.h"

VYK_OBJECT_IMPLEMENT(VykLayeredTexture)

VykLayeredTexture::VykLayeredTexture(VykManager* manager, const char* name)
    : VykTexture(manager, name)
{
}

VykLayeredTexture::~VykLayeredTexture() = default;

VykObject& VykLayeredTexture::Copy(const VykObject& other)
{
    if (&other == this || !IsSameClassAs(&other))
        return *this;
    VykTexture::Copy(other);
    mInputs = static_cast<const VykLayeredTexture&>(other).mInputs;
    return *this;
}

bool VykLayeredTexture::ConnectNotify(const VykConnectEvent& event)
{
    const bool result = VykObject::ConnectNotify(event);
    // Other events leave the list alone: the source must be a property with handle id 0 whose
    // owner is a texture other than this one.
    if (event.direction != 0 || !event.src || event.src->GetHandle().GetId() != 0)
        return result;
    VykObject* owner = event.src->GetOwner();
    if (!owner || owner == this || !owner->GetRuntimeClassId().Is(VykTexture::ClassId))
        return result;
    const VykCriteria textures = VykCriteria::ObjectType(VykTexture::ClassId);
    const VykProperty& root = GetRootProperty();
    if (event.phase == VykConnectPhase::Connected) {
        const int sources = root.GetSrcObjectCountByCriteria(textures);
        // After SetInputCount(2), the first two connections bring the sources to 1 and 2 and add
        // nothing; a third makes 3 against 2 and appends one record.
        if (sources > 0 && mInputs.GetCount() < sources)
            mInputs.Add(Input{kNewInputBlendMode, 1.0});
    } else if (event.phase == VykConnectPhase::BeforeDisconnect) {
        // The source is looked up before it is disconnected, while its position can still be
        // found. The search runs from the end, so the last match is taken.
        for (int i = root.GetSrcObjectCountByCriteria(textures) - 1; i >= 0; --i) {
            if (root.GetSrcObjectByCriteria(textures, i) != owner)
                continue;
            // A source beyond the end of the list has no record to remove.
            if (i < mInputs.GetCount())
                mInputs.RemoveAt(i);
            break;
        }
    }
    return result;
}

void VykLayeredTexture::SetInputCount(int count)
{
    if (count < 0)
        count = 0;
    // Shrinking drops records from the end and growing appends, so the remaining ones keep their
    // mode and alpha.
    while (mInputs.GetCount() > count)
        mInputs.RemoveAt(mInputs.GetCount() - 1);
    while (mInputs.GetCount() < count)
        mInputs.Add(Input{kNewInputBlendMode, 1.0});
}

bool VykLayeredTexture::SetTextureBlendMode(int index, int mode)
{
    if (index < 0 || index >= mInputs.GetCount() || mode < 0)
        return false;
    mInputs[index].blendMode = mode;
    return true;
}

bool VykLayeredTexture::GetTextureBlendMode(int index, int& mode) const
{
    if (index < 0 || index >= mInputs.GetCount())
        return false;
    mode = mInputs[index].blendMode;
    return true;
}

bool VykLayeredTexture::SetTextureAlpha(int index, double alpha)
{
    // Comparisons with NaN are false, so the negated range test rejects it; testing for alpha < 0
    // or alpha > 1 would let it through.
    if (index < 0 || index >= mInputs.GetCount() || !(alpha >= 0.0 && alpha <= 1.0))
        return false;
    mInputs[index].alpha = alpha;
    return true;
}

bool VykLayeredTexture::GetTextureAlpha(int index, double& alpha) const
{
    if (index < 0 || index >= mInputs.GetCount())
        return false;
    alpha = mInputs[index].alpha;
    return true;
}

bool VykLayeredTexture::operator==(const VykLayeredTexture& other) const
{
    const VykCriteria textures = VykCriteria::ObjectType(VykTexture::ClassId);
    const int count = GetRootProperty().GetSrcObjectCountByCriteria(textures);
    if (count != other.GetRootProperty().GetSrcObjectCountByCriteria(textures))
        return false;
    for (int i = 0; i < count; ++i) {
        // Sources are compared by address, so two distinct textures with equal contents still make
        // the stacks differ.
        if (GetRootProperty().GetSrcObjectByCriteria(textures, i) !=
            other.GetRootProperty().GetSrcObjectByCriteria(textures, i))
            return false;
        // Both lists need a record for each source. Records beyond the source count are not
        // compared.
        if (i >= mInputs.GetCount() || i >= other.mInputs.GetCount() ||
            mInputs[i].blendMode != other.mInputs[i].blendMode)
            return false;
    }
    return VykTexture::operator==(other);
}
