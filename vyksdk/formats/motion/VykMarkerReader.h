// The importer of the marker formats (TRC, AOA, MCD, C3D): one node with an
// optical marker per marker of the file, under a "<format>:optical" (or
// ":reference") segment node, with translation and occlusion curves in a
// take named after the file. A format adds its marker file and its options.
#pragma once

#include "vyksdk/io/VykFileReader.h"
#include "vyksdk/io/VykWorkProgress.h"
#include "vyksdk/foundation/VykString.h"

#include <cstdint>

class VykMarkerFile;

class VykMotionReader : public VykFileReader
{
public:
    VykMotionReader(VykManager* manager, int readerId, VykStatus* status);
    ~VykMotionReader() override;

    using VykFileReader::FileOpen;
    bool FileOpen(const char* fileName) override;
    bool FileClose() override;
    bool IsFileOpen() override;
    // Reads the header and publishes its start, frame count and rate (the rate
    // through the import motion settings, which then time the keys), then
    // sets the format's options.
    bool GetReadOptions(bool parseFileAsNeeded) override;
    // Runs the options step first when it has not run since FileOpen. A read
    // makes at most 65535 marker nodes and no more keys than the file has
    // bytes: beyond either the file is taken as corrupted.
    // Advances the progress per frame; a cancel stops the read before the
    // scene is touched.
    bool Read(VykDocument* document) override;
    void SetProgressHandler(VykProgressTracker* progress) override { mProgress = progress; }

    // The format's marker file opened for reading; null when it cannot be opened.
    virtual VykMarkerFile* CreateMarkerFile(const char* fileName) = 0;
    virtual bool ReadFormatOptions() = 0;

    const VykString& GetDescription() const { return mDescription; }
    const VykString& GetShortName() const { return mShortName; }

protected:
    VykMarkerFile* mMarkerFile = nullptr;
    VykString mFileName;
    VykString mDescription;
    VykString mShortName;

private:
    bool Fail(const char* message);

    bool mOptionsRead = false;
    int64_t mFileSize = 0;
    VykProgressTracker* mProgress = nullptr;
};
