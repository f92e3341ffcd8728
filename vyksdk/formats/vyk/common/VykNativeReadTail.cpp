/*
 * Brings a read to its end once the sections are in: checks the hierarchy, lets the version fix up
 * nodes, then records the media folder and shortens names in nested documents. A failed outcome
 * stops it before those last two steps. The status links the checks to VykRefuseInvalidFile, which
 * fails a strict read on an InvalidFile code even when the steps succeeded.
 */
#include "vyksdk/formats/vyk/common/VykNativeReadTail.h"

#include "vyksdk/conversion/VykSceneValidator.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/document/VykDocument.h"
#include "vyksdk/scene/document/VykDocumentInfo.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykCriteria.h"

#include <set>
#include <utility>
#include <vector>

bool VykNativeReadIsStrict(const VykIOSettings* settings)
{
    return !(settings && settings->GetBool("Import|AdvOptGrp|FileFormat|Vyk|RelaxedVykCheck", false));
}

bool VykFinishNativeRead(const VykNativeReadTail& tail, VykDocument* document, VykScene* scene, VykFieldIO* io,
                         bool ok, VykStatus* status, const VykIOSettings* settings)
{
    // The hierarchy must be free of cycles; the surface checks that follow
    // only report.
    if (ok && scene && tail.strict) {
        VykSceneValidator validator(scene, status, nullptr);
        // A tail marked acyclic skips this first pass. The second pass has its result dropped, so
        // ok stays true whatever it finds.
        ok = tail.acyclic || validator.Validate(VykSceneValidator::kCycles, false);
        if (ok)
            validator.Validate(0xF0000u, true);
    }
    // A relaxed read gets here without a cycle check, so a fix-up that walks the hierarchy cannot
    // count on there being no cycle.
    if (ok && scene && tail.nodeFixups)
        tail.nodeFixups(scene);
    if (!ok)
        return false;
    if (tail.recordsMediaFolder && io) {
        // The folder embedded media went to, for the document's information.
        const VykString preferred =
            settings ? settings->GetString("Import|IncludeGrp|EmbedTexture|ExtractFolder", "") : VykString("");
        const VykString media = io->GetMediaFolder(false, preferred.IsEmpty() ? nullptr : preferred.Buffer());
        if (!media.IsEmpty()) {
            VykDocumentInfo* info = document->GetDocumentInfo();
            // Without a manager no information object can be made, and the folder then goes
            // unrecorded without failing the read.
            if (!info && document->GetManager()) {
                info = VykDocumentInfo::Create(document->GetManager(), "");
                document->SetDocumentInfo(info);
            }
            if (info)
                info->EmbeddedUrl.Set(media);
        }
    }
    if (tail.removesDocumentPrefixes)
        VykRemoveDocumentNamePrefixes(document);
    return true;
}

bool VykRefuseInvalidFile(const VykNativeReadTail& tail, bool ok, const VykStatus* status)
{
    return ok && !(tail.strict && status && status->GetCode() == VykStatus::InvalidFile);
}

void VykRemoveDocumentNamePrefixes(VykDocument* document)
{
    if (!document)
        return;
    // Children before their parent, each document once even when the file
    // connects documents in a cycle.
    std::vector<std::pair<VykDocument*, bool>> pending{{document, false}};
    std::set<VykDocument*> seen{document};
    while (!pending.empty()) {
        // A copy, because emplace_back below may move the stack's storage; the flag is therefore
        // set through back().
        auto [current, expanded] = pending.back();
        if (!expanded) {
            pending.back().second = true;
            // The documents among the members alone: a scene holds many
            // members and seldom a document.
            const VykProperty root = current->GetRootProperty();
            const VykCriteria documents = VykCriteria::ObjectType(VykDocument::ClassId);
            for (int i = root.GetSrcObjectCountByCriteria(documents) - 1; i >= 0; --i) {
                VykObject* object = root.GetSrcObjectByCriteria(documents, i);
                if (object && seen.insert(static_cast<VykDocument*>(object)).second)
                    pending.emplace_back(static_cast<VykDocument*>(object), false);
            }
            continue;
        }
        // Renaming a parent's members can change a nested document's own name, from which its
        // prefix is built, so the nested one has to be finished first.
        pending.pop_back();
        // A document that belongs to no other keeps its members' names.
        if (!current->GetDocument())
            continue;
        VykString prefix = current->GetNameWithoutNamespace();
        prefix += "::";
        const VykProperty root = current->GetRootProperty();
        for (int i = 0; i < root.GetSrcObjectCount(); ++i) {
            VykObject* object = root.GetSrcObject(i);
            if (!object)
                continue;
            const VykString name = object->GetNameWithoutNamespace();
            // In a document "Ref", "Ref::Cube" becomes "Cube" and "Ref::Ref::Cube" becomes
            // "Ref::Cube": one prefix goes, and only from the front.
            if (name.Find(prefix.Buffer(), 0) == 0) {
                const VykString rest(name.Buffer() + prefix.GetLen());
                object->SetInitialName(rest.Buffer());
                object->SetName(rest.Buffer());
            }
        }
    }
}
