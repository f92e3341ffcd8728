/*
 * Tests for null first because the class check dereferences the document. A null status only drops
 * the message, not the result, and an accepted document leaves the status untouched.
 */
#include "vyksdk/formats/vyk/common/VykSceneDocumentCheck.h"

#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/document/VykScene.h"

bool VykAcceptSceneDocument(const VykDocument* document, VykStatus* status)
{
    if (!document) {
        if (status)
            status->SetCodeMessage(VykStatus::UnknownError, "Invalid document handle");
        return false;
    }
    if (!document->GetClassId().Is(VykScene::ClassId)) {
        if (status)
            status->SetCodeMessage(VykStatus::UnknownError, "Document not supported");
        return false;
    }
    return true;
}
