// The media records of a VYK write: video clips with the names the file
// gives them, the embedded content of videos and audio clips, container
// records with their template files, and the clips made for the write.
#pragma once
#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/foundation/VykString.h"

#include <map>
#include <utility>
#include <vector>

class VykClassId;
class VykContainer;
class VykDocument;
class VykFileTexture;
class VykNativeWriter7Impl;
class VykObject;
class VykVideo;

class VykMediaRecordWriter
{
public:
    explicit VykMediaRecordWriter(VykNativeWriter7Impl& records) : mRecords(records) {}

    // The records of every video, and savable container, until the write is
    // cancelled (videos: false then).
    bool WriteVideos(VykDocument* document);
    void WriteContainers(VykDocument* document);
    void WriteContainer(VykContainer* container);
    // A "Content" field with the file's bytes when a callback is set or the
    // file is found; otherwise a detail of "Embed Media:" and no field.
    bool WriteMediaContent(const VykString& absolute, const VykString& relative, const VykClassId& classId);
    // Video clips for file textures, gobos and binding tables that name a
    // file without one, for the write; taken away again afterwards, with
    // the media names the connections gave the textures.
    void CreateMissingMediaClips(VykDocument* document);
    void RemoveCreatedMediaClips();
    // A file texture's absolute or relative name as its record carries it.
    const char* WrittenTextureName(const VykFileTexture* texture, bool relative) const;

private:
    void WriteVideoContent(VykVideo* video, const VykString& absolute, bool embed);
    // The video's properties with the names the file gives it, the first
    // file texture's names noted for its record; the clip keeps its own.
    void WriteVideoProperties(VykVideo* video, const VykString& absolute, const VykString& relative);

    VykNativeWriter7Impl& mRecords;
    VykArray<VykObject*> mCreatedClips;
    std::vector<std::pair<VykFileTexture*, VykString>> mTextureMediaNames;
    // The names the first file texture of each written video takes from
    // it in the file; the clip and the texture themselves keep their own.
    std::map<const VykObject*, std::pair<VykString, VykString>> mWrittenTextureNames;
};
