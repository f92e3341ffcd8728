/*
 * Binds the fields of a display layer to named properties and their defaults, on top of those of
 * an exclusive collection. All of the class's own work happens in DefineProperties; the
 * constructor and destructor add nothing, and membership is left to the base.
 */
#include "vyksdk/scene/document/VykDisplayLayer.h"

VYK_OBJECT_IMPLEMENT(VykDisplayLayer)

VykDisplayLayer::VykDisplayLayer(VykManager* manager, const char* name)
    : VykCollectionExclusive(manager, name)
{
}

VykDisplayLayer::~VykDisplayLayer() = default;

void VykDisplayLayer::DefineProperties(bool forceSet)
{
    VykCollectionExclusive::DefineProperties(forceSet);
    const VykDataType& boolType = VykGetStandardDataType(VykStandardDataType::Bool);
    Color = VykProperty::DefineOnObject(this, VykGetStandardDataType(VykStandardDataType::Color), "Color",
                                        VykDouble3(0.8, 0.8, 0.8), forceSet);
    Show = VykProperty::DefineOnObject(this, boolType, "Show", true, forceSet);
    Freeze = VykProperty::DefineOnObject(this, boolType, "Freeze", false, forceSet);
    LODBox = VykProperty::DefineOnObject(this, boolType, "LODBox", false, forceSet);
}
