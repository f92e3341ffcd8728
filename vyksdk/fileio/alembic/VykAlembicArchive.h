// The Alembic archive as a vertex cache reads it (cache mode): channels with
// names, sample counts, animation ranges and float samples. Until the
// Alembic reader serves this mode, Open answers false, so a cache of that
// format fails cleanly.
#pragma once

#include "vyksdk/foundation/VykString.h"
#include "vyksdk/foundation/VykTime.h"

#include <cstdint>

class VykAlembicArchive
{
public:
    VykAlembicArchive() = default;
    virtual ~VykAlembicArchive() = default;
    VykAlembicArchive(const VykAlembicArchive&) = delete;
    VykAlembicArchive& operator=(const VykAlembicArchive&) = delete;

    // Opens the archive read-only in cache mode.
    virtual bool Open(const char* path);
    virtual int GetChannelCount() const { return 0; }
    virtual bool GetChannelName(int channel, VykString& name) const;
    // -1 when absent.
    virtual int GetChannelIndex(const char* name) const;
    virtual bool GetSampleCount(int channel, unsigned int& count) const;
    virtual bool GetAnimationRange(int channel, VykTime& start, VykTime& stop) const;
    // The value layout of a channel: bytes per value group, components per
    // point, points at a time.
    virtual int GetValueByteSize(int channel) const;
    virtual int GetComponentCount(int channel) const;
    virtual int GetPointCount(int channel, VykTime time) const;
    // Reads the channel's sample at time into buffer (points x components values).
    virtual bool ReadSample(int channel, VykTime time, void* buffer, int points);
};
