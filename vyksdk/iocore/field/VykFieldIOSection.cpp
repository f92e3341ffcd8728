// Sections of a VYK file (opening, appending, closing), the field state that
// belongs to the open section, and the section password.
#include "vyksdk/iocore/field/VykFieldIO.h"

#include "vyksdk/iocore/field/VykChainedFile.h"
#include "vyksdk/iocore/field/VykFieldIOConstants.h"
#include "vyksdk/iocore/field/VykFieldList.h"

#include <cstring>

// Opens one section of a file at a time, for reading through a parsed field list or for writing at
// the end of the file, and clears the shared state when the section is closed. OpenSection and
// AppendSection both refuse to start while currentSection is not -1, so CloseSection has to come
// between two sections. Reading builds a list at the section's start and validates it; the list of
// section 0 is kept for reuse. Appending records a start and a version, writes the id fields and
// leaves the footer to CloseSection.
VykFieldList* VykFieldIO::MakeFieldList(int64_t start)
{
    const VykFieldIOCore& core = *mCore;
    return new VykFieldList(core.file, start, core.binary, core.bigEndian, core.is64, nullptr);
}

void VykFieldIO::DestroyFieldList(VykFieldList* list)
{
    delete list;
}

// Runs from CloseSection and also when OpenSection rejects a section. Setting currentSection to -1
// is what lets the next section be opened or appended.
void VykFieldIO::ResetFieldState()
{
    VykFieldIOCore& core = *mCore;
    // The cached list of section 0 outlives the section and is only rewound; any other list
    // belongs to the open section and is deleted. The null test keeps Rewind from being called
    // when neither list exists.
    if (core.sectionFields && core.sectionFields == core.section0Fields)
        core.section0Fields->Rewind();
    else
        DestroyFieldList(core.sectionFields);
    core.sectionFields = nullptr;
    core.currentFields = nullptr;
    core.currentSection = -1;
    core.writeState = 0;
    core.passwordProtected = false;
    core.storedPassword.Clear();
    core.openFieldValues = 0;
    core.recordDepth = 0;
    core.blockDepth = 0;
    core.asciiLineValues = 0;
    core.asciiLineColumn = 0;
    core.SetRecordStart(0, 0);
}

// Section 0 is not counted: three starts give 2, and an empty list gives 0 rather than -1.
int32_t VykFieldIO::GetExtraSectionCount() const
{
    const int32_t count = mCore->sectionStarts.GetCount();
    return count > 1 ? count - 1 : 0;
}

int32_t VykFieldIO::GetCurrentSectionVersion() const
{
    return GetSectionVersion(mCore->currentSection);
}

// An index outside the list, such as the -1 of no open section, gives 0. WriteTime then takes its
// branch for versions up to 2000.
int32_t VykFieldIO::GetSectionVersion(int32_t index) const
{
    const VykFieldIOCore& core = *mCore;
    if (index < 0 || index >= core.sectionVersions.GetCount())
        return 0;
    return core.sectionVersions[index];
}

bool VykFieldIO::OpenSection(int32_t index)
{
    VykFieldIOCore& core = *mCore;
    if (core.currentSection != -1)
        return false;
    if (!IsOpen() || index < 0 || index >= core.sectionStarts.GetCount()) {
        mStatus->SetCode(VykStatus::UnknownError);
        return false;
    }
    core.currentSection = index;
    if (index == 0 && core.section0Cached) {
        core.sectionFields = core.section0Fields;
        core.currentFields = core.section0Fields;
        core.section0Fields->Rewind();
    } else {
        VykFieldList* list = MakeFieldList(core.sectionStarts[index]);
        core.sectionFields = list;
        core.currentFields = list;
        bool valid = list->ParseBlock();
        if (valid && core.binary)
            valid = ValidateSectionId();
        if (!valid) {
            ResetFieldState();
            mStatus->SetCodeMessage(VykStatus::InvalidFile, "File is corrupted %s", core.fileName.Buffer());
            return false;
        }
        // Cached only after parsing and validation, so a rejected list is deleted and not reused.
        // Later opens of section 0 skip both checks.
        if (index == 0) {
            core.section0Fields = list;
            core.section0Cached = true;
        }
    }
    if (core.binary)
        ReadPasswordField();
    core.writeState = 0;
    return true;
}

bool VykFieldIO::AppendSection(bool replaceLast)
{
    VykFieldIOCore& core = *mCore;
    if (!IsOpen() || core.currentSection != -1 || !core.binary || mStatus->GetCode() != 0)
        return false;
    int64_t start = 0;
    bool rewrite = false;
    if (core.openKind == 1) {
        start = core.file->Tell();
    } else if (core.openKind == 2 && !core.encrypted) {
        const int64_t end = FindFileEnd();
        int64_t lastStart = 0;
        int32_t lastVersion = 0;
        if (end < 0 || !core.file->Seek(end, 0)) {
            mStatus->SetCode(VykStatus::UnknownError);
            return false;
        }
        if (ReadFooterAt(end, &lastStart, &lastVersion)) {
            const int32_t last = core.sectionStarts.GetCount() - 1;
            // With starts 0 and 5000 and a footer naming 5000, last is 1: the file is cut at 5000
            // and section 1 is rewritten under its old index. A lastStart of 0 appends at the end
            // instead, even with replaceLast.
            if (replaceLast && lastStart != 0) {
                // Only a section the file's footers name can be rewritten.
                if (last < 1 || core.sectionStarts[last] != lastStart) {
                    mStatus->SetCodeMessage(VykStatus::InvalidFile, "File is corrupted %s", core.fileName.Buffer());
                    return false;
                }
                if (!core.file->Seek(lastStart, 0) || !core.file->Truncate(lastStart)) {
                    mStatus->SetCodeMessage(VykStatus::UnknownError, "Unable to truncate file %s",
                                            core.openedPath.Buffer());
                    return false;
                }
                core.sectionVersions[last] = core.fileVersion;
                core.currentSection = last;
                rewrite = true;
            }
            start = end;
        } else {
            // Content without a footer gets a whole one, so that it stays
            // section 0 and still opens: its footer id must match the
            // section's own creation time.
            if (!ReadSection0CreationTime() || !core.file->Seek(end, 0)) {
                mStatus->SetCodeMessage(VykStatus::InvalidFile, "File is corrupted %s", core.fileName.Buffer());
                return false;
            }
            if (!WriteFooterFor(0, core.fileVersion))
                return false;
            start = core.file->Tell();
        }
    } else {
        return false;
    }
    if (!rewrite) {
        core.sectionStarts.Add(start);
        core.sectionVersions.Add(core.fileVersion);
        core.currentSection = core.sectionStarts.GetCount() - 1;
    }
    core.writeState = 1;
    if (!WriteSectionIdFields()) {
        // After a failed rewrite the old section is already cut from the file, so its entry has to
        // go just like a newly added one.
        core.sectionStarts.RemoveLast();
        core.sectionVersions.RemoveLast();
        core.currentSection = -1;
        core.writeState = 0;
        return false;
    }
    return true;
}

// Parses section 0 through a temporary list and puts the file position and currentFields back
// afterwards. A missing field still returns true; no section, or a block or time that does not
// parse, returns false.
bool VykFieldIO::ReadSection0CreationTime()
{
    VykFieldIOCore& core = *mCore;
    if (core.sectionStarts.GetCount() < 1)
        return false;
    const int64_t position = core.file->Tell();
    VykFieldList* list = MakeFieldList(core.sectionStarts[0]);
    bool parsed = list->ParseBlock();
    if (parsed) {
        VykFieldList* const previous = core.currentFields;
        core.currentFields = list;
        // A section without a creation time keeps the current one: its
        // footer id is then never checked.
        if (BeginReadField("CreationTime")) {
            parsed = ParseCreationTime(ReadString());
            EndReadField();
        }
        // Restored before the list is destroyed, or currentFields would point at freed memory.
        core.currentFields = previous;
    }
    DestroyFieldList(list);
    core.file->Seek(position, 0);
    return parsed;
}

void VykFieldIO::CloseSection()
{
    VykFieldIOCore& core = *mCore;
    // The null record and footer come first, because ResetFieldState clears the section index and
    // write state tested here. Sections opened for reading are only reset.
    if (core.writeState == 1 && core.binary && core.currentSection >= 0) {
        WriteNullRecord();
        WriteFooter();
    }
    ResetFieldState();
}

// ---- Password ----

void VykScramblePassword(const char* text, VykString& out)
{
    out.Clear();
    const size_t length = text ? std::strlen(text) : 0;
    if (length == 0 || !out.AllocBuffer(length))
        return;
    char* scrambled = out.Buffer();
    scrambled[0] = static_cast<char>(static_cast<uint8_t>(text[0]) ^ kVykPasswordByte);
    // Each byte is mixed with the scrambled byte before it, so a change early in the text alters
    // what follows. The key index runs 1 to 4, then wraps to 0 at the sixth byte.
    for (size_t i = 1; i < length; ++i)
        scrambled[i] = static_cast<char>(text[i] ^ scrambled[i - 1] ^ kVykPasswordKey[i % 5]);
}

void VykUnscramblePassword(const char* text, VykString& out)
{
    out.Clear();
    const size_t length = text ? std::strlen(text) : 0;
    if (length == 0 || !out.AllocBuffer(length))
        return;
    char* plain = out.Buffer();
    plain[0] = static_cast<char>(static_cast<uint8_t>(text[0]) ^ kVykPasswordByte);
    // Uses the scrambled neighbour, not the plain one: if s1 = t1 ^ s0 ^ k, then s1 ^ s0 ^ k gives
    // t1 back.
    for (size_t i = 1; i < length; ++i)
        plain[i] = static_cast<char>(text[i] ^ text[i - 1] ^ kVykPasswordKey[i % 5]);
}

// The password must not be null, since its length is taken here; WritePassword tests that
// beforehand.
bool VykFieldIO::ScramblePassword(const char* password, VykString& out)
{
    VykScramblePassword(password, out);
    // A zero byte would end the stored text early.
    return out.GetLen() == std::strlen(password);
}

void VykFieldIO::ReadPasswordField()
{
    VykFieldIOCore& core = *mCore;
    core.storedPassword.Clear();
    core.passwordProtected = false;
    if (!core.sectionFields || core.currentFields != core.sectionFields)
        return;
    static constexpr const char* kNames[] = {"NodeId", "Param2a"};
    // The first name found wins, and NodeId is the one WritePassword writes.
    for (const char* name : kNames) {
        if (!BeginReadField(name))
            continue;
        core.storedPassword = ReadString();
        EndReadField();
        core.passwordProtected = true;
        return;
    }
}

// A match clears passwordProtected, so later calls for the same open section succeed without
// comparing. A mismatch leaves it set and records InvalidPassword in the status.
bool VykFieldIO::CheckPassword(const char* password)
{
    VykFieldIOCore& core = *mCore;
    if (!core.passwordProtected)
        return true;
    VykString plain;
    VykUnscramblePassword(core.storedPassword, plain);
    if (plain != VykString(password)) {
        mStatus->SetCode(VykStatus::InvalidPassword);
        return false;
    }
    core.passwordProtected = false;
    return true;
}

bool VykFieldIO::WritePassword(const char* password)
{
    VykFieldIOCore& core = *mCore;
    // The password goes at the top level of a section being written, and only once: a successful
    // write sets passwordProtected, which blocks a second one.
    if (core.passwordProtected || !core.binary || !password || core.writeState != 1 || core.blockDepth != 0 ||
        core.currentFields != core.sectionFields || mStatus->GetCode() != 0)
        return false;
    VykString scrambled;
    if (!ScramblePassword(password, scrambled))
        return false;
    WriteStringField("NodeId", scrambled);
    if (mStatus->GetCode() != 0)
        return false;
    core.passwordProtected = true;
    return true;
}
