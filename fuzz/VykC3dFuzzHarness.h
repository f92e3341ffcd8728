// What the C3D fuzz target and the damaged-input tests run over a file: the
// header, every parameter record with its values and rows, then the frames
// when they fit the file.
#pragma once

#include "vyksdk/formats/motion/VykC3dParameter.h"
#include "vyksdk/formats/motion/VykC3dStream.h"

#include <cstdio>
#include <vector>

// The number of records read, or -1 when the header is refused.
inline int VykC3dReadEverything(const char* path)
{
    VykC3dStream stream;
    stream.file = std::fopen(path, "rb");
    if (!stream.file)
        return -1;
    int type = stream.ReadProcessorType(stream.file);
    stream.fileProcessorType = type >= 1 && type <= 3 ? type : 1;
    int records = -1;
    if (stream.ReadHeader(stream.file) && stream.SeekBlock(stream.parameterStart - 1, SEEK_SET)) {
        records = 0;
        stream.Skip(4);
        while (VykC3dParameter* parameter = stream.ReadParameter()) {
            ++records;
            if (VykC3dArray* value = parameter->GetValue()) {
                volatile double sink = value->GetDouble() + value->GetInt32() + value->GetUInt32();
                (void)sink;
                for (int32_t i = 0; i < value->GetDimension(0) + 1; ++i) {
                    VykC3dArray row;
                    value->GetRow(row, i);
                    if (const char* text = row.GetText()) {
                        volatile char last = text[row.GetDimension(0) > 0 ? row.GetDimension(0) - 1 : 0];
                        (void)last;
                    }
                }
            }
            delete parameter;
        }
        if (stream.FramesFitFile() && stream.SeekBlock(stream.dataStart - 1, SEEK_SET)) {
            std::vector<VykC3dPoint> points(static_cast<size_t>(stream.pointCount));
            const int64_t analogBytes = static_cast<int64_t>(stream.analogCount) * (stream.scale < 0 ? 4 : 2);
            for (int32_t f = stream.firstFrame; f <= stream.lastFrame; ++f) {
                bool read = true;
                for (VykC3dPoint& point : points)
                    read = read && point.Read(stream, stream.scale, 0, stream.unitFactor);
                if (!read || stream.Skip(static_cast<int32_t>(analogBytes)) != analogBytes)
                    break;
            }
        }
    }
    std::fclose(stream.file);
    return records;
}

