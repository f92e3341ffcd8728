// What describes a document as a file: where it lives, which application
// wrote it first and last and when, free text fields and a thumbnail picture.
#pragma once

#include "vyksdk/foundation/VykString.h"
#include "vyksdk/kernel/VykObjectClass.h"

class VykThumbnail;

class VykDocumentInfo : public VykObject
{
    VYK_OBJECT_DECLARE(VykDocumentInfo, VykObject)

    VykProperty DocumentUrl;                  // "DocumentUrl"
    VykProperty SrcDocumentUrl;               // "SrcDocumentUrl"
    VykProperty Original;                     // "Original" (compound)
    VykProperty Original_ApplicationVendor;   // children of "Original"
    VykProperty Original_ApplicationName;
    VykProperty Original_ApplicationVersion;
    VykProperty Original_FileName;
    VykProperty Original_DateTime_GMT;
    VykProperty LastSaved;                    // "LastSaved" (compound)
    VykProperty LastSaved_ApplicationVendor;  // children of "LastSaved"
    VykProperty LastSaved_ApplicationName;
    VykProperty LastSaved_ApplicationVersion;
    VykProperty LastSaved_DateTime_GMT;
    VykProperty EmbeddedUrl;                  // "DocumentEmbeddedUrl"

    // Free texts, read and written directly by readers and writers.
    VykString mTitle;
    VykString mSubject;
    VykString mAuthor;
    VykString mKeywords;
    VykString mRevision;
    VykString mComment;

    // Names, property values and the six texts, from another document information.
    VykObject& Copy(const VykObject& other) override;
    void DefineProperties(bool forceSet) override;
    // Lets the thumbnail go (Clear, when listeners or pages instanced from
    // this one can tell the values), then what every object does.
    void Destruct(bool recursive) override;

    // The source of "SceneThumbnail" when it is a thumbnail; null otherwise.
    VykThumbnail* GetSceneThumbnail();
    // Makes the thumbnail the only source of "SceneThumbnail"; null leaves it
    // without one. Nothing when the owner refuses the write.
    void SetSceneThumbnail(VykThumbnail* thumbnail);
    // Empties the texts, the thumbnail and the "Original", "LastSaved" and
    // embedded-media entries; the two document locations stay.
    void Clear();

    // The document that holds this information (null when none); set by the
    // document, so that destroying the information directly clears its pointer.
    VykDocument* GetHoldingDocument() const { return mHoldingDocument; }
    void SetHoldingDocument(VykDocument* document) { mHoldingDocument = document; }

protected:
    VykDocumentInfo(VykManager* manager, const char* name);
    ~VykDocumentInfo() override;

private:
    // The properties as DefineProperties leaves them on a later instance
    // whose class page holds them settled (see the source); false when not.
    bool TakeSettledProperties();
    void RecordSettledProperties(uint64_t definitionStamp) const;

    VykProperty mSceneThumbnail;
    VykDocument* mHoldingDocument = nullptr;
};
