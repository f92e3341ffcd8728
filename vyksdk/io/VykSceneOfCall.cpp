#include "vyksdk/io/VykSceneOfCall.h"

#include "vyksdk/io/VykFileOpenFailure.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/document/VykScene.h"

VykScene* VykSceneOfCall(VykDocument* document, bool fileOpen, VykStatus* status)
{
    const char* refusal = !document                                     ? "Invalid document handle"
                          : !document->GetClassId().Is(VykScene::ClassId) ? "Document not supported"
                                                                          : nullptr;
    if (refusal) {
        if (status)
            status->SetCodeMessage(1, "%s", refusal);
        return nullptr;
    }
    if (!fileOpen) {
        VykFailWithoutFile(status);
        return nullptr;
    }
    return static_cast<VykScene*>(document);
}
