/*
 * Detects a document owned by a different manager and reports it.
 */
#include "vyksdk/io/VykForeignDocument.h"

#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/document/VykDocument.h"

bool VykRefuseForeignDocument(const VykDocument* document, const VykManager* manager, VykStatus* status)
{
    // A missing document or manager is no mismatch, so callers handle null themselves.
    if (!document || !manager || document->GetManager() == manager)
        return false;
    if (status)
        status->SetCodeMessage(VykStatus::UnknownError, "Document not supported: it belongs to another manager");
    return true;
}
