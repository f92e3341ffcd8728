// The end that the VYK 7, 6 and 5 reads share once their sections are read:
// the scene check, the node fix-ups, the media folder and the document-name
// prefixes, and the refusal of a read that left an invalid-file status.
#include "vyksdk/formats/vyk/v7/VykNativeReader7Impl.h"

#include "vyksdk/conversion/VykSceneValidator.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/document/VykDocument.h"
#include "vyksdk/scene/document/VykDocumentInfo.h"
#include "vyksdk/scene/document/VykScene.h"

void VykNativeReader7Impl::ReadStrictness()
{
    strictCheck = !GetBoolOption("Import|AdvOptGrp|FileFormat|Vyk|RelaxedVykCheck", false);
}

bool VykNativeReader7Impl::FinishSections(VykDocument* document, VykScene* scene, VykFieldIO* io, bool ok,
                                          const ReadTail& tail)
{
    // The hierarchy must be free of cycles; the surface checks that follow
    // only report.
    if (ok && scene && strictCheck) {
        VykSceneValidator validator(scene, status, nullptr);
        ok = validator.Validate(VykSceneValidator::kCycles, false);
        if (ok)
            validator.Validate(0xF0000u, true);
    }
    if (ok && scene)
        RunNodeFixups(scene);
    if (!ok)
        return false;
    if (tail.recordsMediaFolder && io) {
        // The folder embedded media went to, for the document's information.
        const VykString preferred = GetStringOption("Import|IncludeGrp|EmbedTexture|ExtractFolder", "");
        const VykString media = io->GetMediaFolder(false, preferred.IsEmpty() ? nullptr : preferred.Buffer());
        if (!media.IsEmpty()) {
            VykDocumentInfo* info = document->GetDocumentInfo();
            if (!info && document->GetManager()) {
                info = VykDocumentInfo::Create(document->GetManager(), "");
                document->SetDocumentInfo(info);
            }
            if (info)
                info->EmbeddedUrl.Set(media);
        }
    }
    if (tail.removesDocumentPrefixes)
        RemoveDocumentNamePrefixes(document);
    return true;
}

bool VykNativeReader7Impl::RefuseInvalidFile(bool ok) const
{
    return ok && !(strictCheck && status && status->GetCode() == VykStatus::InvalidFile);
}
