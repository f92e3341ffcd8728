// The read-options pass that the VYK 7, 6 and 5 readers share: the summary
// section in front of the main one when the version has one, else a scan of
// the main section for the counts the import options show.
#pragma once

#include <functional>

class VykFieldIO;
class VykIOSettings;
class VykStatus;

// What the versions' passes differ in.
struct VykNativeOptionsPass
{
    // Reads the summary section of a VYK 6 or 5 file; true when the file has
    // one. Null for VYK 7, which has none.
    std::function<bool()> readSummary;
    // Runs once the pass opened the main section itself.
    std::function<void()> mainSectionOpened;
    // Reads the options from the open main section.
    std::function<void()> scanMainSection;
};

// With no section open: the summary when read, else, when parseAll asks, the
// main section opened, scanned and closed. With the main section open: a scan
// when parseAll asks. Returns whether the options were read; false, with code
// UnknownError "File not opened", for no io. A VYK 6 or 5 file read without
// its summary keeps no error from the scan: reading never adds the missing
// summary to the file.
bool VykRunNativeOptionsPass(VykFieldIO* io, bool parseAll, VykStatus* status, const VykNativeOptionsPass& pass);

// The options every version's scan sets from the open main section, when
// settings are given: whether the file has a password, the model and device
// counts, and whether it was saved as a template (a model named
// "~vykexport~").
void VykScanNativeOptionCounts(VykFieldIO& io, VykIOSettings* settings);
