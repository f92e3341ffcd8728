// Reader and writer plug-ins for the importer and exporter tests: they do no
// real work, follow a script the test sets, and log every call they receive.
#pragma once

#include "vyksdk/io/VykExporter.h"
#include "vyksdk/io/VykFileReader.h"
#include "vyksdk/io/VykFileWriter.h"
#include "vyksdk/formats/VykFormatsStartup.h"
#include "vyksdk/formats/vyk/VykNativeFormat.h"
#include "vyksdk/io/VykFormatRegistry.h"
#include "vyksdk/io/VykImporter.h"
#include "vyksdk/io/VykProgressTracker.h"
#include "vyksdk/foundation/VykIOStream.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/document/VykDocumentInfo.h"
#include "vyksdk/scene/document/VykStatistics.h"
#include "vyksdk/scene/document/VykTakeInfo.h"
#include "vyksdk/kernel/VykManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vyk_fake_formats {

// What the fakes do, and what they were asked. One script per test.
struct Script
{
    // Reader
    int version = 7700;
    // When false, every FileOpen override of FakeReader puts openFailCode into the status and
    // returns false.
    bool openOk = true;
    int openFailCode = 7;
    bool readOk = true;
    bool readOptionsOk = true;
    bool readerStreams = true;
    // Filled with objects made by new, since the destructor deletes them. Readers hand out the
    // address of this array, not a copy.
    VykArray<VykTakeInfo*> takes;
    VykDocumentInfo* sceneInfo = nullptr;
    // What the read puts into the document it is given, when set.
    std::function<void(VykDocument*)> onRead;
    // Writer
    bool createOk = true;
    bool writeOk = true;
    bool writerStreams = true;
    bool writeFile = false;  // FileCreate makes the file, with ".vyk" added as the native writer does
    // Both: a worker waits here until the test opens the gate.
    std::atomic<bool> gateOpen{true};
    // Raised in the fakes' constructors and lowered in their destructors; FakeFormatTest::TearDown
    // expects both counts back at zero.
    std::atomic<int> liveReaders{0};
    std::atomic<int> liveWriters{0};
    // This and the next two are overwritten by each FakeWriter::Write, so they hold the values of
    // the latest write, or these defaults if none ran.
    int lastOptionInt = -1;
    double lastOptionDouble = -1.0;
    std::string lastVersion;
    // The writer constructed last, or null once that one is destroyed.
    VykFileWriter* lastWriter = nullptr;

    // One entry per logged call, in order, such as "open a.tst flags 0" or "read", so a test can
    // compare the whole sequence.
    std::vector<std::string> calls;

    void Log(const std::string& call) { calls.push_back(call); }
    // Spins, yielding its time slice, until gateOpen is true. The gate starts open, so only a test
    // that closes it holds a worker here, and that test must open it again before it waits for the
    // worker to end.
    void WaitForGate() const
    {
        while (!gateOpen.load())
            std::this_thread::yield();
    }
    // Runs when the fixture object is destroyed, which is after TearDown, so the takes outlive the
    // manager and its readers. The sceneInfo object is not deleted here and stays with whoever set
    // it.
    ~Script()
    {
        for (VykTakeInfo* take : takes)
            delete take;
    }
};

// The creator functions have no parameter for a script, so the fakes reach it through this
// pointer. They use it unchecked, even in their destructors, so it must be set before the first
// fake is made and stay set until the last is gone.
inline Script* gScript = nullptr;

// A stream that only answers its reader and writer ids.
class IdStream : public VykIOStream
{
public:
    int GetState() override { return 1; }
    bool Open(void*) override { return true; }
    bool Close() override { return true; }
    bool Release() override { return true; }
    // Claims the full size as written but keeps nothing; Read in turn yields 0 bytes.
    int Write(const void*, int size) override { return size; }
    int Read(void*, int) override { return 0; }
    int GetReaderID() override { return id; }
    int GetWriterID() override { return id; }
    void Seek(const int64_t&, const int&) override {}
    int64_t GetPosition() override { return 0; }
    void SetPosition(int64_t) override {}
    int GetError() override { return 0; }
    void ClearError() override {}
    // Set by the test to the reader or writer id that the stream should answer with.
    int id = -1;
};


// The FileOpen overrides differ only in what they log and share Opened for the outcome. Failures
// travel two ways at once: the false return value, and a code with text in mStatus.
class FakeReader : public VykFileReader
{
public:
    FakeReader(VykManager* manager, int readerId, VykStatus* status) : VykFileReader(manager, readerId, status)
    {
        ++gScript->liveReaders;
    }
    ~FakeReader() override { --gScript->liveReaders; }

    bool FileOpen(const char* name, int flags) override
    {
        gScript->Log("open " + std::string(name) + " flags " + std::to_string(flags));
        return Opened();
    }
    bool FileOpen(VykIOStream*, void*) override
    {
        gScript->Log("open stream");
        return Opened();
    }
    // Logged without flags, so the log shows which overload was called.
    bool FileOpen(const char* name) override
    {
        gScript->Log("open " + std::string(name));
        return Opened();
    }
    using VykFileReader::FileOpen;
    bool FileClose() override { return true; }
    bool IsFileOpen() override { return true; }
    bool GetVersion(int& major, int& minor, int& revision) override
    {
        // Splits the number by decimal places: 7700 gives 7, 7, 0 and 7512 gives 7, 5, 12.
        major = gScript->version / 1000;
        minor = gScript->version % 1000 / 100;
        revision = gScript->version % 100;
        return true;
    }
    bool GetStatistics(VykStatistics* statistics) override
    {
        // Fixed counts that do not depend on the script, for tests to look up by name.
        statistics->AddItem("Model", 3);
        statistics->AddItem("Light", 2);
        return true;
    }
    bool GetFrameRate(VykTimeMode& mode) override
    {
        mode = static_cast<VykTimeMode>(6);
        return true;
    }
    bool GetReadOptions(bool parse) override
    {
        gScript->Log(std::string("options ") + (parse ? "parse" : "no-parse"));
        return gScript->readOptionsOk;
    }
    VykArray<VykTakeInfo*>* GetTakeInfo() override { return &gScript->takes; }
    VykDocumentInfo* GetSceneInfo() override { return gScript->sceneInfo; }
    bool Read(VykDocument* document) override
    {
        // The wait comes before the log entry, so "read" shows up in calls only once the gate has
        // been opened.
        gScript->WaitForGate();
        gScript->Log("read");
        // Runs before the outcome is decided, so the document is filled even when readOk is false.
        // That lets a test see what happens to content from a failed read.
        if (gScript->onRead)
            gScript->onRead(document);
        // A progress handler must have been set before Read, as it is used here without a check.
        mProgress->Advance(2.0f, "reading");
        if (!gScript->readOk)
            mStatus->SetCodeMessage(8, "Read failed");
        return gScript->readOk;
    }
    void SetProgressHandler(VykProgressTracker* progress) override
    {
        gScript->Log("progress");
        mProgress = progress;
    }
    void SetEmbeddingExtractionFolder(const char* folder) override { gScript->Log(std::string("folder ") + folder); }
    void SetEmbeddedFileCallback(VykEmbeddedFileCallback* callback) override
    {
        gScript->Log(callback ? "callback" : "callback null");
    }
    bool SupportsStreams() const override { return gScript->readerStreams; }

private:
    // Only a successful open sets the default render resolution, so its values also tell a test
    // that the open got through.
    bool Opened()
    {
        if (!gScript->openOk) {
            mStatus->SetCodeMessage(gScript->openFailCode, "Cannot open");
            return false;
        }
        SetDefaultRenderResolution("Producer Perspective", "Fixed Ratio", 640.0, 480.0);
        return true;
    }

    VykProgressTracker* mProgress = nullptr;
};

class FakeWriter : public VykFileWriter
{
public:
    FakeWriter(VykManager* manager, int writerId, VykStatus* status) : VykFileWriter(manager, writerId, status)
    {
        ++gScript->liveWriters;
        gScript->lastWriter = this;
    }
    ~FakeWriter() override
    {
        --gScript->liveWriters;
        // Destroying an older writer must not wipe the pointer to a newer one: with A made before
        // B, deleting A leaves lastWriter at B.
        if (gScript->lastWriter == this)
            gScript->lastWriter = nullptr;
    }

    bool FileCreate(const char* name) override
    {
        gScript->Log("create " + std::string(name));
        if (!gScript->createOk) {
            mStatus->SetCodeMessage(7, "Cannot create");
            return false;
        }
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before FileCreate returns. The name "out" produces "out.vyk".
        if (gScript->writeFile)
            std::ofstream(std::string(name) + ".vyk") << "written";
        return true;
    }
    // A refusal here shows in the return value alone; no status code is set, unlike in the
    // overload that takes a name.
    bool FileCreate(VykIOStream*, void*) override
    {
        gScript->Log("create stream");
        return gScript->createOk;
    }
    bool FileClose() override { return true; }
    bool IsFileOpen() override { return true; }
    void GetWriteOptions() override { gScript->Log("write options"); }
    bool Write(VykDocument*) override
    {
        gScript->WaitForGate();
        gScript->Log("write");
        // Copied into a std::string, so the test can still read the version after the writer is
        // destroyed.
        gScript->lastVersion = GetFileExportVersion().Buffer();
        gScript->lastOptionInt = GetExportOptionInt();
        gScript->lastOptionDouble = GetExportOptionDouble();
        // Here the handler is optional, and a write without one reports nothing.
        if (mProgress)
            mProgress->Advance(50.0f, "writing");
        if (!gScript->writeOk)
            mStatus->SetCodeMessage(8, "Write failed");
        return gScript->writeOk;
    }
    bool PreprocessScene(VykScene&) override { return true; }
    bool PostprocessScene(VykScene&) override { return true; }
    void SetProgressHandler(VykProgressTracker* progress) override
    {
        gScript->Log("progress");
        mProgress = progress;
    }
    void SetEmbeddedFileCallback(VykEmbeddedFileCallback* callback) override
    {
        gScript->Log(callback ? "callback" : "callback null");
    }
    bool SupportsStreams() const override { return gScript->writerStreams; }

private:
    VykProgressTracker* mProgress = nullptr;
};

// The reader is given the importer's own status object, so a code set by the fake can be read from
// the importer. The two unnamed arguments are ignored.
inline VykFileReader* CreateFakeReader(VykManager* manager, VykImporter* importer, int, int readerId)
{
    return new FakeReader(manager, readerId, importer ? &importer->GetStatus() : nullptr);
}

inline VykFileWriter* CreateFakeWriter(VykManager* manager, VykExporter* exporter, int, int writerId)
{
    return new FakeWriter(manager, writerId, exporter ? &exporter->GetStatus() : nullptr);
}

// A foreign format "tst", and a native one that takes the place of the VYK rows.
inline const char* const kTestExtensions[] = {"tst", nullptr};
// Runs parallel to the extensions: entry i describes extension i, and a null pointer ends each
// list.
inline const char* const kTestDescriptions[] = {"Test (*.tst)", nullptr};
inline const char* const kNativeExtensions[] = {"vyk", nullptr};
inline const char* const kNativeDescriptions[] = {"Fake VYK (*.vyk)", nullptr};
// A variable rather than a literal because NativeInfo has to return an address.
inline const unsigned char kNativeFlag = 1;

// The const_casts are there because the callback returns a plain void pointer. Requests not
// handled get null, among them eNativeFlag, which is what sets this format apart from the one
// NativeInfo describes.
inline void* TestInfo(int request, int)
{
    if (request == eExtensions)
        return const_cast<char**>(kTestExtensions);
    if (request == eDescriptions)
        return const_cast<char**>(kTestDescriptions);
    return nullptr;
}

inline void* NativeInfo(int request, int)
{
    if (request == eExtensions)
        return const_cast<char**>(kNativeExtensions);
    if (request == eDescriptions)
        return const_cast<char**>(kNativeDescriptions);
    if (request == eNativeFlag)
        return const_cast<unsigned char*>(&kNativeFlag);
    return nullptr;
}

// A manager whose registry holds the fakes: the "tst" reader and writer
// appended, and the native reader and writer in place of the VYK rows (so at
// index 0).
class FakeFormatTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Comes before anything that could create a fake, since their constructors use gScript at
        // once.
        gScript = &mScript;
        mManager = VykManager::Create(VykFormatsKernelRoles());
        VykFormatRegistry* registry = mManager->GetIOPluginRegistry();
        int count = 0;
        registry->RegisterReader(&CreateFakeReader, &TestInfo, mTestReader, count);
        registry->RegisterWriter(&CreateFakeWriter, &TestInfo, mTestWriter, count);
        // Starts at an invalid index, so the first check below shows that the registration really
        // assigned 0.
        int native = -1;
        registry->RegisterReader(&CreateFakeReader, &NativeInfo, native, count, &VykFillVykImportOptions, true);
        EXPECT_EQ(native, 0);
        registry->RegisterWriter(&CreateFakeWriter, &NativeInfo, native, count, nullptr, true);
        EXPECT_EQ(native, 0);
    }
    void TearDown() override
    {
        // The manager goes first, so that the counts show whether any fake outlived it. gScript is
        // cleared last because destructors run by Destroy still count down through it.
        mManager->Destroy();
        EXPECT_EQ(mScript.liveReaders.load(), 0);
        EXPECT_EQ(mScript.liveWriters.load(), 0);
        gScript = nullptr;
    }

    // GoogleTest builds a new fixture object for each test, so every test starts from the script's
    // defaults.
    Script mScript;
    VykManager* mManager = nullptr;
    // Filled in by SetUp with what registration assigned to the "tst" reader and writer.
    int mTestReader = -1;
    int mTestWriter = -1;
};

} // namespace vyk_fake_formats
