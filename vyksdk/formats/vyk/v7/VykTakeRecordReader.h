// The "Takes" section of a VYK read: the take list of the read options, the
// take files beside the file, and the takes handed to the scene after a read.
#pragma once
#include <functional>

class VykDocument;
class VykFieldIO;
class VykNativeReader7Impl;

class VykTakeRecordReader
{
public:
    explicit VykTakeRecordReader(VykNativeReader7Impl& records) : mRecords(records) {}

    // The section's takes into the reading state's take list (the earlier
    // list destroyed), and the current take's name into the settings: the
    // named one when listed, else the first, else none.
    void ReadTakeInfos();
    // Hands the selected takes of the file to the document.
    void ApplyTakeInfos(VykDocument* document);

private:
    VykNativeReader7Impl& mRecords;
};

// A take file lies beside the file it belongs to: false for an empty name, a
// name with a folder separator or a drive, "." and "..".
bool VykIsPlainTakeFileName(const char* name);
// Opens the take file (a narrow-record file of the older layouts or of
// version 7) at its main section, runs read on it and closes it; false when
// it does not open.
bool VykReadTakeFile(const char* path, const std::function<void(VykFieldIO&)>& read);
// Runs read on the fields of a take record whose block is entered: on the
// take file its "FileName" names when that is a plain name and opens, else
// on the record itself (one with a "FileName" only from version 2 on).
void VykReadTakeRecordFields(VykFieldIO& io, const std::function<void(VykFieldIO&)>& read);
