// The VYK 6 "Takes" section: a scene's takes in the pre-7 take form with key
// layout 4005; another document gets the section with its current take only.
#include "vyksdk/formats/vyk/v6/VykNativeWriter6.h"

#include "vyksdk/formats/vyk/v7/VykNativeWriter7Impl.h"
#include "vyksdk/formats/vyk/common/VykPre7Takes.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/scene/document/VykDocument.h"
#include "vyksdk/scene/document/VykScene.h"

bool VykNativeWriter6::WriteTakes(VykDocument* document)
{
    if (!document)
        return false;
    if (document->GetClassId().Is(VykScene::ClassId)) {
        VykPre7TakeFormat format;
        format.keyVersion = 4005;
        format.layout6 = true;
        return VykWritePre7Takes(*mRecords, static_cast<VykScene*>(document), format);
    }
    VykFieldIO& io = *mRecords->fieldIO;
    mRecords->WriteSectionBanner("Takes and animation section");
    io.BeginWriteField("Takes");
    io.BeginWriteBlock();
    io.WriteStringField("Current", document->ActiveAnimStackName.GetString().Buffer());
    io.EndWriteBlockAndField();
    return true;
}
