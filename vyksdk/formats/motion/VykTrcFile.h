// The tab-separated TRC marker file: a three-line header (version 3 or 4),
// the names and X/Y/Z label lines, then one line per frame with the frame
// number, the time and three fields per marker, an empty field being a
// missing value. Written in millimetres as version 4.
#pragma once

#include "vyksdk/formats/motion/VykMarkerFile.h"
#include "vyksdk/formats/motion/VykMotionFile.h"

class VykTrcFile : public VykMotionFile, public VykMarkerFile
{
public:
    VykTrcFile();
    ~VykTrcFile() override;

    bool Open(const char* fileName, const char* mode) override { return VykMotionFile::Open(fileName, mode); }
    bool Close() override { return VykMotionFile::Close(); }
    // Version 4 gives the start (OrigDataStartFrame - 1) / DataRate seconds.
    // False also when the names could not fit in the bytes left.
    bool ReadMarkerHeader(int32_t& markerCount, VykTime& start, int32_t& frameCount, double& frameRate,
                          double& unitScale) override;
    // Blanks become underscores; a name holding "Unnamed" becomes
    // "*Unnamed_<column>". Names and labels may continue on following lines.
    bool ReadMarkerNames(VykArray<VykString*>& names, bool actorPrefix) override;
    bool ReadMarkerFrame(std::vector<VykVector4>& points, int32_t markerCount, VykTime& frameTime, int32_t& frameIndex,
                         VykTime period, bool exactZeroAsOccluded) override;
    bool FinishRead() override { return true; }
    bool EndsInsideLastLine() const override { return !LastLineEnded(); }
    bool EndedEarly() const override { return VykMotionFile::EndedEarly(); }
    bool WriteMarkerHeader(int32_t markerCount, VykTime start, int32_t frameCount, double frameRate,
                           double realFormat) override;
    bool WriteMarkerNames(const VykArray<VykString*>& names) override;
    bool WriteMarkerFrame(const VykVector4* points, int32_t count, VykTime time, int32_t frameNumber) override;
    bool FinishWrite() override { return true; }

private:
    // The next word, going on to following lines when the line has ended.
    bool ReadWordAcrossLines(VykString& word);
    bool ExpectWord(const char* word);
    bool ReadFrameField(double& value, bool& empty);
};
