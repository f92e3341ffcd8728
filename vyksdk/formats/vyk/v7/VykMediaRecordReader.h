// The media of a VYK read: video and audio clips, a stereo camera's precomp
// file, container records, and the "Embedding" section, whose files go to
// the media folder of the file read.
#pragma once
#include "vyksdk/foundation/VykString.h"

#include <cstdint>

class VykAudio;
class VykCameraStereo;
class VykClassId;
class VykContainer;
class VykMediaClip;
class VykNativeReader7Impl;
class VykVideo;

class VykMediaRecordReader
{
public:
    explicit VykMediaRecordReader(VykNativeReader7Impl& records) : mRecords(records) {}

    // Clip bodies: properties, then (unless cloned from a referenced clip)
    // the file, see SetMediaClipFile.
    bool ReadVideo(VykVideo* video);
    bool ReadAudio(VykAudio* audio);
    bool ReadContainer(VykContainer* container);
    // The record's "PrecompFileContent" goes to the media folder under the
    // stereo camera's file names, when extraction is on and both are set.
    void ExtractStereoPrecomp(VykCameraStereo* stereo);
    // Extracts the record's "Content" into the media folder; the names
    // become the extracted file's.
    bool ExtractMediaContent(VykString& absolute, VykString& relative, const VykClassId& classId);
    // The relative name beside the file read when the absolute file is
    // missing and that one exists; empty otherwise.
    VykString RepairMissingFile(const VykString& absolute, const VykString& relative);
    // The "Embedding" section; names leading outside the media folder get
    // code 1 and are skipped.
    bool ReadEmbedding();

private:
    // The clip's properties; false for a clip cloned from a referenced one
    // of the class, which keeps its source's file.
    bool ReadClipProperties(VykMediaClip* clip, const VykClassId& classId);
    // The clip takes its file: the stored absolute name kept as the original,
    // the "Content" extracted, then the names set, and the relative name
    // beside the file read when the absolute file is missing.
    void SetMediaClipFile(VykMediaClip* clip, VykString absolute, VykString relative, const VykClassId& classId);
    // The "Content" of one "File" into name (which may hold sub-folders) in
    // the media folder.
    void ReadEmbeddedFile(const VykString& folder, const VykString& name);
    void ReadConsumers(const VykString& fileName);
    // The "Content" instance into the folder of the dotted template name.
    bool ExtractTemplate(const VykString& templateName, int32_t instance, VykString& path);

    VykNativeReader7Impl& mRecords;
};
