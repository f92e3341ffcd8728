/*
 * Builds the three record layouts from the member defaults of the struct: VYK 7 is the defaults,
 * VYK 5 overrides them one by one, and VYK 6 starts from VYK 5.
 */
#include "vyksdk/formats/vyk/v7/VykNativeReadLayout.h"

VykNativeReadLayout VykNativeReadLayout::Vyk7()
{
    // Changing a default in the struct therefore changes VYK 7, and also VYK 5 and 6 wherever Vyk5
    // does not set that member.
    return {};
}

VykNativeReadLayout VykNativeReadLayout::Vyk5()
{
    VykNativeReadLayout layout;
    layout.propertyEntryName = "Property";
    layout.properties60 = true;
    layout.attributeEntriesInNode = true;
    layout.orphanEntriesKept = true;
    layout.propertyFlagGroups = false;
    layout.blobBytesCheckedFirst = true;
    layout.typedUserLimits = true;
    layout.thumbnailPixelInts = true;
    layout.templatesNeedBlock = true;
    layout.referencesById = false;
    layout.allReferencedDocumentsTold = true;
    layout.producerNodesInScene = true;
    layout.namesMadeUnique = true;
    layout.geometryBodyProperties = false;
    layout.olderNurbsForms = true;
    layout.shapesInGeometry = true;
    layout.shapeWeightByChannel = true;
    layout.textureElementRecords = true;
    layout.layerElementsByIndex = true;
    layout.subdivisionsAttached = true;
    layout.nestedCharacterPoses = true;
    return layout;
}

VykNativeReadLayout VykNativeReadLayout::Vyk6()
{
    // A change made in Vyk5 reaches VYK 6 too; whole shapes are the only difference between them.
    VykNativeReadLayout layout = Vyk5();
    layout.shapesReadWhole = true;
    return layout;
}
