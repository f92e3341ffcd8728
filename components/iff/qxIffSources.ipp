// Opening, reopening and closing streams: names with access prefixes,
// standard streams, descriptors, memory and mapped images, plain files found
// on the search list, spooling of non-seekable inputs, "w+" redirection and
// the compress filters.
#include "components/iff/qxIffLayer.h"
#include "components/iff/qxIffSearch.h"

#include "vyksdk/foundation/platform/VykPlatformDescriptor.h"
#include "vyksdk/foundation/platform/VykPlatformFile.h"
#include "vyksdk/foundation/platform/VykPlatformProcess.h"
#include "vyksdk/foundation/platform/VykPlatformWriteSet.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

void qxIffPumpJoin(qxIffPump* pump);

namespace {

constexpr int kSpoolPiece = 16384;
constexpr int kCopyPiece = 512;
// Regular files up to this size opened for reading are read whole.
constexpr int64_t kWholeReadBytes = int64_t(1) << 20;

template <class S>
struct OpenStreams {
    std::mutex guard;
    qxIffList list;
    OpenStreams() { qxIffListInit(&list); }
};

template <class S>
OpenStreams<S>& Streams()
{
    static OpenStreams<S> streams;
    return streams;
}

const char* StdioMode(int mode, bool update)
{
    if (mode == 1)
        return update ? "r+b" : "rb";
    return update ? "w+b" : "wb";
}

char* Duplicate(const char* text)
{
    return text ? strdup(text) : nullptr;
}

} // namespace

template <class S>
void qxIffLayer<S>::Register(Stream* s)
{
    OpenStreams<S>& streams = Streams<S>();
    std::lock_guard<std::mutex> lock(streams.guard);
    qxIffListAddHead(&streams.list, &s->node);
}

template <class S>
void qxIffLayer<S>::Unregister(Stream* s)
{
    OpenStreams<S>& streams = Streams<S>();
    std::lock_guard<std::mutex> lock(streams.guard);
    qxIffListUnlink(&s->node);
}

template <class S>
int qxIffLayer<S>::ForEachOpen(void (*visit)(Stream*, void*), void* user)
{
    OpenStreams<S>& streams = Streams<S>();
    std::lock_guard<std::mutex> lock(streams.guard);
    int count = 0;
    for (qxIffNode* node = streams.list.head; node->next; node = node->next, ++count)
        visit(reinterpret_cast<Stream*>(node), user);
    return count;
}

namespace {

template <class S>
qxIffStreamT<S>* NewStream(const char* name, const char* mode, int extra)
{
    void* memory = std::calloc(1, sizeof(qxIffStreamT<S>) + size_t(extra));
    if (!memory) {
        qxIffSetError(kQxIffNoMemory);
        return nullptr;
    }
    auto* s = new (memory) qxIffStreamT<S>();
    s->node.name = Duplicate(name);
    s->mode = mode[0] == 'r' ? 1 : 2;
    s->update = std::strchr(mode, '+') != nullptr;
    s->node.id = s->mode;
    s->extraLength = extra;
    qxIffListInit(&s->blocks);
    qxIffListInit(&s->entries);
    s->current = &s->top;
    return s;
}

// Opens the stream's file. One opened for writing outside any write set gets
// a set of the stream's own, so that a failure or a crash before the close
// leaves the earlier file as it was (FinishOwnFiles).
template <class S>
FILE* OpenStreamFile(qxIffStreamT<S>* s, const char* path, VykFileStatus* status)
{
    if (s->mode == 2 && !s->ownFiles && !VykPlatformWriteSet::Current())
        s->ownFiles = new VykPlatformWriteSet();
    const VykPlatformWriteSet::Scope scope(s->ownFiles ? s->ownFiles : VykPlatformWriteSet::Current());
    const char* mode = StdioMode(s->mode, s->update);
    return status ? VykPlatformOpenFileWithStatus(path, mode, *status) : VykPlatformOpenFile(path, mode);
}

// Ends the stream's own write set once its file is closed: with keep, and
// when no write, flush or close failed, the written file replaces its target;
// otherwise it is removed and the target keeps its bytes. 0, or the error
// code when the file could not replace its target.
template <class S>
int FinishOwnFiles(qxIffStreamT<S>* s, bool keep)
{
    VykPlatformWriteSet* files = s->ownFiles;
    if (!files)
        return 0;
    s->ownFiles = nullptr;
    int result = 0;
    if (!keep) {
        files->Abandon();
    } else if (!files->Commit()) {
        errno = files->GetError() != 0 ? files->GetError() : EIO;
        result = qxIffSystemFailure();
    }
    delete files;
    return result;
}

template <class S>
void DeleteStream(qxIffStreamT<S>* s)
{
    // A stream given up before its close leaves the earlier file.
    FinishOwnFiles(s, false);
    qxIffListFreeAll(&s->blocks);
    qxIffListFreeAll(&s->entries);
    std::free(s->node.name);
    std::free(s->directory);
    std::free(s->plainName);
    std::free(s->fileBuffer);
    s->~qxIffStreamT<S>();
    std::free(s);
}

} // namespace

template <class S>
int qxIffLayer<S>::SetWriteCache(Stream* s, S size)
{
    if (!s)
        return qxIffSetError(kQxIffBadMode), kQxIffBadMode;
    const int flushed = FlushCache(s);
    qxIffBlockFree(s->cache);
    s->cache = nullptr;
    s->cacheCapacity = 0;
    s->cacheFill = 0;
    s->cacheIndex = 0;
    if (size > 0) {
        s->cache = static_cast<uint8_t*>(qxIffBlockAlloc(&s->blocks, size + 256));
        if (!s->cache)
            return kQxIffNoMemory;
        s->cacheCapacity = size;
        s->cacheStart = s->current->position;
    }
    return flushed;
}

template <class S>
typename qxIffLayer<S>::Stream* qxIffLayer<S>::OpenSized(const char* name, const char* mode, int recordLength)
{
    if (!name || !mode || (mode[0] != 'r' && mode[0] != 'w')) {
        qxIffSetError(kQxIffBadMode);
        return nullptr;
    }
    const int extra = recordLength > kRecordLength ? recordLength - kRecordLength : 0;
    Stream* s = NewStream<S>(name, mode, extra);
    if (!s)
        return nullptr;
    Register(s);
    if (s->mode == 2 && SetWriteCache(s, kWriteCache) != 0) {
        Unregister(s);
        DeleteStream(s);
        return nullptr;
    }
    if (OpenSource(s, name) != 0) {
        const int error = qxIffGetError() ? qxIffGetError() : kQxIffSystem;
        CloseSource(s);
        Unregister(s);
        DeleteStream(s);
        qxIffSetError(error);
        return nullptr;
    }
    return s;
}

template <class S>
typename qxIffLayer<S>::Stream* qxIffLayer<S>::Open(const char* name, const char* mode)
{
    return OpenSized(name, mode, kRecordLength);
}

template <class S>
typename qxIffLayer<S>::Stream* qxIffLayer<S>::OpenPlain(const char* path, const char* mode)
{
    // Names that come from files or properties: the path is used as it is,
    // never as an access prefix, standard stream, search, driver or filter.
    if (!path || !mode || (mode[0] != 'r' && mode[0] != 'w')) {
        qxIffSetError(kQxIffBadMode);
        return nullptr;
    }
    if (!*path) {
        qxIffSetError(kQxIffNoName);
        return nullptr;
    }
    Stream* s = NewStream<S>(path, mode, 0);
    if (!s)
        return nullptr;
    Register(s);
    if (s->mode == 2 && SetWriteCache(s, kWriteCache) != 0) {
        Unregister(s);
        DeleteStream(s);
        return nullptr;
    }
    s->flags |= kQxIffNoProbe;
    VykFileStatus opened;
    FILE* file = OpenStreamFile(s, path, &opened);
    const bool regular = file && (opened.mode & kVykFileTypeMask) == kVykFileTypeRegular;
    // A small regular file opened only for reading is read whole: one read,
    // then every transfer and chunk pointer works on the image.
    const bool whole = regular && s->mode == 1 && !s->update && opened.size <= kWholeReadBytes;
    // Otherwise a buffer of our own spares the C library asking the file's
    // status again on the first transfer.
    if (regular && !whole) {
        s->fileBuffer = std::malloc(BUFSIZ);
        if (s->fileBuffer && std::setvbuf(file, static_cast<char*>(s->fileBuffer), _IOFBF, BUFSIZ) != 0) {
            std::free(s->fileBuffer);
            s->fileBuffer = nullptr;
        }
    }
    if (!file || AttachFile(s, file, false, path, &opened) != 0) {
        if (!file)
            qxIffSystemFailure();
        const int error = qxIffGetError();
        CloseSource(s);
        Unregister(s);
        DeleteStream(s);
        qxIffSetError(error);
        return nullptr;
    }
    if (whole && ReadWholeImage(s, size_t(opened.size)) != 0) {
        const int error = qxIffGetError();
        CloseSource(s);
        Unregister(s);
        DeleteStream(s);
        qxIffSetError(error);
        return nullptr;
    }
    // Opened just now for reading, the file stands where the stream does, at
    // its start: the first read needs no flush and seek to get there.
    if (s->mode != 2 && s->current && s->current->position == 0)
        s->flags &= ~kQxIffLastWrite;
    return s;
}

template <class S>
int qxIffLayer<S>::ReadWholeImage(Stream* s, size_t size)
{
    // The image takes the place of the stdio buffer: freed with the stream.
    auto* image = static_cast<uint8_t*>(std::malloc(std::max<size_t>(size, 1)));
    if (!image)
        return qxIffSetError(kQxIffNoMemory), kQxIffNoMemory;
    if (size > 0 && !VykPlatformReadFileAt(s->file, 0, image, size)) {
        std::free(image);
        return qxIffSystemFailure();
    }
    std::fclose(s->file);
    s->file = nullptr;
    std::free(s->fileBuffer);
    s->fileBuffer = image;
    s->base = image;
    s->imageEnd = S(size);
    s->flags |= kQxIffMemoryImage;
    return 0;
}

template <class S>
int qxIffLayer<S>::AttachFile(Stream* s, FILE* file, bool borrowed, const char* plainName,
                              const VykFileStatus* opened)
{
    // Steps shared by every C-stream source: its status decides seeking and sizes.
    s->file = file;
    int found = borrowed ? kQxIffBorrowed : 0;
    VykFileStatus status;
    if (opened && opened->mode != 0)
        status = *opened;
    const bool known = status.mode != 0 || VykPlatformStatDescriptor(VykPlatformStreamDescriptor(file), status);
    const uint32_t type = known ? (status.mode & kVykFileTypeMask) : 0;
    S size = -16;
    if (known && !borrowed)
        s->node.id = int(status.inode);
    if (type == 0x1000 || type == 0x2000 || type == 0) {
        found |= kQxIffNotSeekable;
    } else if (type == kVykFileTypeRegular) {
        size = kWide || status.size <= INT32_MAX ? S(status.size) : S(-16);
        if (s->mode == 2 && status.size > 0) {
            s->top.position = S(status.size);
            found |= kQxIffNotSeekable;
        }
    } else if (!borrowed) {
        qxIffSetError(kQxIffNotAFile);
        return kQxIffNotAFile;
    } else {
        found |= kQxIffNotSeekable;
    }
    if (found & kQxIffNotSeekable)
        size = -16;
    s->dataSize = size;
    s->highWater = size;
    s->flags = (s->flags & (kQxIffNoProbe | kQxIffThroughDriver)) | s->mode | found | kQxIffLastRead | kQxIffLastWrite;
    s->cacheStart = s->top.position;
    std::free(s->plainName);
    s->plainName = Duplicate(plainName);
    return 0;
}

template <class S>
int qxIffLayer<S>::OpenSource(Stream* s, const char* name)
{
    std::string text = name;
    if (!text.empty() && text[0] == '|')
        text = "pipe:" + text.substr(1);
    std::string prefix;
    std::string rest = text;
    const size_t colon = text.find(':');
    if (!(text.size() > 1 && text[1] == ':') && colon != std::string::npos) {
        prefix = text.substr(0, colon);
        rest = text.substr(colon + 1);
    }
    bool borrowed = false;
    FILE* file = nullptr;
    std::string directory;
    if (prefix.empty()) {
        if (text == "stdin" || text == "stdout" || text == "stderr") {
            file = text == "stdin" ? stdin : (text == "stdout" ? stdout : stderr);
            borrowed = true;
        } else if (s->mode == 1 && !s->update && qxIffGetOption(2)) {
            prefix = "mmap";
        }
    }
    if (prefix == "pipe") {
        s->flags &= ~kQxIffNoProbe;
        return PipeOrFilter(rest.c_str(), s->mode == 1 ? "r" : "w", s, false) ? 0 : kQxIffSystem;
    }
    if (prefix == "mmap" && s->mode == 1 && !s->update) {
        if (!VykPlatformMapFile(rest.c_str(), s->mapped))
            return qxIffSystemFailure();
        s->base = s->mapped.data;
        s->dataSize = S(s->mapped.size);
        s->highWater = s->dataSize;
        s->imageEnd = s->dataSize;
        s->flags = s->mode | kQxIffMappedImage | kQxIffLastRead | kQxIffLastWrite;
        s->node.id = 0;
        s->plainName = Duplicate(rest.c_str());
        return ProbeAndFilter(s);
    }
    if (prefix == "mem") {
        char* end = nullptr;
        const uint64_t address = std::strtoull(rest.c_str(), &end, 10);
        int64_t size = -16;
        if (end && *end == ',')
            size = std::strtoll(end + 1, nullptr, 10);
        if (address == 0 || size < -16 || (size >= 0 && !kWide && size > INT32_MAX)) {
            qxIffSetError(kQxIffBadMode);
            return kQxIffBadMode;
        }
        s->base = reinterpret_cast<uint8_t*>(uintptr_t(address));
        s->dataSize = S(size < 0 ? -16 : size);
        s->highWater = s->dataSize;
        s->imageEnd = size < 0 ? -1 : S(size);
        s->flags = s->mode | kQxIffMemoryImage | kQxIffLastRead | kQxIffLastWrite;
        s->node.id = 0;
        s->plainName = Duplicate(rest.c_str());
        return ProbeAndFilter(s);
    }
    if (prefix == "fd") {
        char* end = nullptr;
        const long fd = std::strtol(rest.c_str(), &end, 10);
        if (end == rest.c_str() || fd < 0 || fd > INT32_MAX) {
            errno = EBADF;
            return qxIffSystemFailure();
        }
        // A descriptor open in one direction only (a pipe end) is used so;
        // updates then go through spooling or redirection.
        file = VykPlatformOpenDescriptor(int(fd), StdioMode(s->mode, s->update));
        if (!file && s->update)
            file = VykPlatformOpenDescriptor(int(fd), StdioMode(s->mode, false));
        if (!file)
            return qxIffSystemFailure();
        if (s->mode == 1) {
            const int c = std::fgetc(file);
            if (c == EOF) {
                std::fclose(file);
                errno = ENOENT;
                return qxIffSystemFailure();
            }
            std::ungetc(c, file);
        }
    } else if (!prefix.empty() && prefix != "mmap") {
        const size_t at = prefix.find('@');
        const std::string driver = at == std::string::npos ? prefix : prefix.substr(at + 1);
        std::string driverDirectory;
        if (qxIffFindDriver(driver.c_str(), driverDirectory)) {
            const std::string command =
                driverDirectory + driver + " " + (s->mode == 1 ? "read" : "write") + " " + rest;
            s->flags |= kQxIffThroughDriver;
            return PipeOrFilter(command.c_str(), s->mode == 1 ? "r" : "w", s, false) ? 0 : kQxIffSystem;
        }
        qxIffSetError(0);
    }
    if (!file) {
        std::string path = rest;
        if (s->mode == 1) {
            if (!qxIffFindFile(rest.c_str(), s->update ? "r+" : "r", directory))
                return qxIffGetError() ? qxIffGetError() : kQxIffSystem;
            path = directory + rest;
        }
        file = OpenStreamFile(s, path.c_str(), nullptr);
        if (!file)
            return qxIffSystemFailure();
    }
    const int attached = AttachFile(s, file, borrowed, rest.c_str());
    if (attached)
        return attached;
    if ((s->flags & kQxIffNotSeekable) && s->mode == 1 && s->update) {
        const int spooled = Spool(s);
        if (spooled)
            return spooled;
    }
    std::free(s->directory);
    s->directory = Duplicate(directory.c_str());
    const int filtered = ProbeAndFilter(s);
    if (filtered)
        return filtered;
    if ((s->flags & kQxIffNotSeekable) && s->mode == 2 && s->update)
        return Redirect(s);
    return 0;
}

template <class S>
int qxIffLayer<S>::ProbeAndFilter(Stream* s)
{
    if (s->mode == 2) {
        const bool seekable = !(s->flags & (kQxIffNotSeekable | kQxIffMemoryImage | kQxIffMappedImage));
        if (seekable && qxIffGetOption(3) && qxIffHasSuffix(s->plainName, "Z"))
            return Filter("compress", "w", s) ? 0 : kQxIffSystem;
        return 0;
    }
    if (!qxIffGetOption(4) || (s->flags & kQxIffNoProbe))
        return 0;
    uint8_t magic[2] = {};
    const S got = Read(s, magic, 2);
    Unread(s, magic, got);
    if (got == 0) {
        errno = (s->flags & kQxIffMemoryImage) || !s->file ? EPIPE : ENOENT;
        return qxIffSystemFailure();
    }
    if (got == 2 && magic[0] == 0x1F && magic[1] == 0x9D)
        return Filter("zcat", "r", s) ? 0 : kQxIffSystem;
    return 0;
}

template <class S>
int qxIffLayer<S>::Spool(Stream* s)
{
    const int option = qxIffGetOption(1);
    if (option == 0)
        return 0;
    const int fd = qxIffTempFile();
    if (fd < 0)
        return kQxIffSystem;
    uint8_t piece[kSpoolPiece];
    int64_t copied = 0;
    for (;;) {
        const S got = Read(s, piece, kSpoolPiece);
        if (got <= 0)
            break;
        if (qxIffWriteAll(fd, piece, got) != got) {
            VykPlatformCloseDescriptor(fd);
            return kQxIffSystem;
        }
        copied += got;
        if (!kWide && copied > INT32_MAX) {
            VykPlatformCloseDescriptor(fd);
            return qxIffSetError(kQxIffBadSize), kQxIffBadSize;
        }
    }
    if (copied == 0) {
        VykPlatformCloseDescriptor(fd);
        return qxIffSetError(kQxIffShortPipeRead), kQxIffShortPipeRead;
    }
    if (!(s->flags & kQxIffBorrowed))
        std::fclose(s->file);
    s->file = nullptr;
    s->putBackLength = 0;
    if (option == 2) {
        FILE* copy = VykPlatformOpenDescriptor(fd, "r+b");
        if (!copy || VykPlatformSeekStream(copy, 0, 0) != 0) {
            if (copy)
                std::fclose(copy);
            else
                VykPlatformCloseDescriptor(fd);
            return qxIffSystemFailure();
        }
        s->file = copy;
    } else {
        const bool mapped = VykPlatformMapDescriptor(fd, copied, s->mapped);
        VykPlatformCloseDescriptor(fd);
        if (!mapped)
            return qxIffSystemFailure();
        s->base = s->mapped.data;
        s->imageEnd = S(copied);
        s->flags |= kQxIffMappedImage;
    }
    s->flags = (s->flags & ~(kQxIffNotSeekable | kQxIffKeepFile | kQxIffNoProbe | kQxIffBorrowed)) | kQxIffForWriting |
               kQxIffSpooled;
    s->dataSize = S(copied);
    s->highWater = S(copied);
    s->top.position = 0;
    return 0;
}

template <class S>
int qxIffLayer<S>::Redirect(Stream* s)
{
    const int fd = qxIffTempFile();
    FILE* temp = fd >= 0 ? VykPlatformOpenDescriptor(fd, "w+b") : nullptr;
    if (!temp) {
        if (fd >= 0)
            VykPlatformCloseDescriptor(fd);
        return kQxIffSystem;
    }
    s->savedOutput = s->file;
    s->savedOutputBorrowed = (s->flags & kQxIffBorrowed) != 0;
    s->file = temp;
    s->flags &= ~(kQxIffNotSeekable | kQxIffBorrowed);
    s->dataSize = 0;
    s->highWater = 0;
    s->top.position = 0;
    s->cacheStart = 0;
    return 0;
}

template <class S>
int qxIffLayer<S>::CloseSource(Stream* s)
{
    qxIffListFreeAll(&s->entries);
    int result = 0;
    if (s->savedOutput) {
        // A redirected "w+" output reaches its destination now.
        const VykPlatformPipeSignalGuard guard(true);
        FlushCache(s);
        std::fflush(s->file);
        if (VykPlatformSeekStream(s->file, 0, 0) == 0) {
            uint8_t piece[kCopyPiece];
            for (;;) {
                const size_t got = std::fread(piece, 1, sizeof(piece), s->file);
                if (got == 0)
                    break;
                if (std::fwrite(piece, 1, got, s->savedOutput) != got) {
                    result = qxIffSystemFailure();
                    break;
                }
            }
        } else {
            result = qxIffSystemFailure();
        }
        const int fd = VykPlatformStreamDescriptor(s->savedOutput);
        if (s->savedOutputBorrowed || (fd >= 0 && fd <= 2))
            std::fflush(s->savedOutput);
        else if (std::fclose(s->savedOutput) != 0)
            result = qxIffSystemFailure();
        s->savedOutput = nullptr;
    }
    if (s->file) {
        const VykPlatformPipeSignalGuard guard((s->flags & kQxIffNotSeekable) != 0);
        if (s->flags & kQxIffBorrowed) {
            std::fflush(s->file);
        } else if (!s->base) {
            if (s->mode == 2 && !kWide && !(s->flags & kQxIffNotSeekable))
                VykPlatformCommitStream(s->file);
            if (std::fclose(s->file) != 0 && !result)
                result = qxIffSystemFailure();
        }
        s->file = nullptr;
    }
    if (s->mapped.data) {
        VykPlatformUnmapFile(s->mapped);
        s->base = nullptr;
    }
    if (s->child >= 0) {
        VykPlatformWaitProcess(s->child);
        s->child = -1;
    }
    if (s->pump) {
        qxIffPumpJoin(s->pump);
        s->pump = nullptr;
    }
    s->base = nullptr;
    std::free(s->directory);
    s->directory = nullptr;
    return result;
}

namespace {

template <class S>
void FinishOpenChunks(qxIffStreamT<S>* s)
{
    using Layer = qxIffLayer<S>;
    for (;;) {
        qxIffContextT<S>* c = s->current;
        if (c->tag && (c->flags & kQxIffChunkWriting))
            Layer::EndChunk(s);
        if (!c->parent)
            break;
        Layer::EndGroup(s);
    }
}

} // namespace

template <class S>
int qxIffLayer<S>::Close(Stream* s)
{
    if (!s)
        return -1;
    const int saved = qxIffGetError();
    qxIffSetError(0);
    if ((s->flags & kQxIffDeleteOnClose) && s->plainName) {
        const std::string path = std::string(s->directory ? s->directory : "") + s->plainName;
        VykPlatformDeleteFile(path.c_str());
    }
    if (s->mode == 2)
        FinishOpenChunks(s);
    FlushCache(s);
    if (s->file && (s->flags & kQxIffLastWrite))
        std::fflush(s->file);
    PopAll(s);
    int closed = CloseSource(s);
    // The file written replaces its target only when all of it got there;
    // a file to be removed at close is not kept either.
    const int replaced =
        FinishOwnFiles(s, closed == 0 && !qxIffGetError() && !(s->flags & kQxIffDeleteOnClose));
    if (closed == 0)
        closed = replaced;
    Unregister(s);
    const int result = qxIffGetError() ? -1 : closed;
    DeleteStream(s);
    qxIffSetError(saved);
    return result;
}

template <class S>
int qxIffLayer<S>::Abandon(Stream* s)
{
    if (!s)
        return -1;
    s->mode = 1;
    return Close(s);
}

template <class S>
typename qxIffLayer<S>::Stream* qxIffLayer<S>::Reopen(const char* name, const char* mode, Stream* s)
{
    if (!s)
        return Open(name, mode);
    const std::string former = s->node.name ? s->node.name : "";
    const std::string next = name ? name : former;
    if (s->savedOutput) {
        Close(s);
        return Open(next.c_str(), mode);
    }
    if (!mode || (mode[0] != 'r' && mode[0] != 'w')) {
        Close(s);
        qxIffSetError(kQxIffBadMode);
        return nullptr;
    }
    if (s->mode == 2)
        FinishOpenChunks(s);
    PopAll(s);
    const bool plainRead = std::strcmp(mode, "r") == 0 && !s->update && s->mode == 1;
    if (plainRead && !(s->flags & kQxIffNotSeekable) && next == former) {
        Seek(s, 0, 0);
        return s;
    }
    FlushCache(s);
    const int closed = CloseSource(s);
    FinishOwnFiles(s, closed == 0 && !qxIffGetError());
    qxIffBlockFree(s->putBack);
    s->putBack = nullptr;
    s->putBackLength = 0;
    std::free(s->node.name);
    s->node.name = Duplicate(next.c_str());
    s->mode = mode[0] == 'r' ? 1 : 2;
    s->update = std::strchr(mode, '+') != nullptr;
    s->node.id = s->mode;
    s->flags = 0;
    s->base = nullptr;
    s->dataSize = -16;
    s->highWater = -16;
    s->imageEnd = -1;
    s->top = Context();
    s->current = &s->top;
    SetWriteCache(s, s->mode == 2 ? kWriteCache : 0);
    if (OpenSource(s, next.c_str()) != 0) {
        const int error = qxIffGetError() ? qxIffGetError() : kQxIffSystem;
        CloseSource(s);
        Unregister(s);
        DeleteStream(s);
        qxIffSetError(error);
        return nullptr;
    }
    return s;
}
