// Streams on pipes to and from child processes, and filters that pass a
// stream through a program. Where the stream's former source or destination
// cannot be handed to the child as a descriptor (memory and mapped images,
// inputs with bytes put back, redirected "w+" outputs), a pump thread copies
// between it and the pipe; closing the stream waits for the child and joins
// the pump.
#include "components/iff/qxIffLayer.h"
#include "components/iff/qxIffSearch.h"

#include "vyksdk/foundation/platform/VykPlatformDescriptor.h"
#include "vyksdk/foundation/platform/VykPlatformProcess.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <thread>

struct qxIffPump {
    std::thread thread;
};

void qxIffPumpJoin(qxIffPump* pump)
{
    if (pump->thread.joinable())
        pump->thread.join();
    delete pump;
}

namespace {

constexpr int kPumpPiece = 512;

// A record holding a stream's former source or destination for a pump.
template <class S>
qxIffStreamT<S>* DetachSource(qxIffStreamT<S>* s)
{
    void* memory = std::calloc(1, sizeof(qxIffStreamT<S>));
    if (!memory)
        return nullptr;
    auto* shadow = new (memory) qxIffStreamT<S>();
    qxIffListInit(&shadow->blocks);
    qxIffListInit(&shadow->entries);
    shadow->current = &shadow->top;
    shadow->mode = s->mode;
    shadow->flags = s->flags & ~kQxIffDeleteOnClose;
    shadow->file = s->file;
    shadow->fileBuffer = s->fileBuffer;
    shadow->base = s->base;
    shadow->dataSize = s->dataSize;
    shadow->highWater = s->highWater;
    shadow->imageEnd = s->imageEnd;
    shadow->top.position = s->current->position;
    shadow->mapped = s->mapped;
    shadow->savedOutput = s->savedOutput;
    shadow->savedOutputBorrowed = s->savedOutputBorrowed;
    shadow->cacheStart = shadow->top.position;
    shadow->child = s->child;
    shadow->pump = s->pump;
    s->child = -1;
    s->pump = nullptr;
    if (s->putBackLength > 0) {
        const S capacity = S(qxIffBlockLength(s->putBack));
        shadow->putBack = static_cast<uint8_t*>(qxIffBlockAlloc(&shadow->blocks, s->putBackLength));
        if (shadow->putBack) {
            std::memcpy(shadow->putBack, s->putBack + capacity - s->putBackLength, size_t(s->putBackLength));
            shadow->putBackLength = s->putBackLength;
        }
    }
    if (s->cache) {
        qxIffLayer<S>::FlushCache(s);
        qxIffLayer<S>::SetWriteCache(shadow, s->cacheCapacity);
    }
    s->file = nullptr;
    s->fileBuffer = nullptr;
    s->base = nullptr;
    s->mapped = VykPlatformMappedFile();
    s->savedOutput = nullptr;
    s->putBackLength = 0;
    return shadow;
}

template <class S>
void EndShadow(qxIffStreamT<S>* shadow)
{
    qxIffLayer<S>::FlushCache(shadow);
    qxIffLayer<S>::CloseSource(shadow);
    qxIffListFreeAll(&shadow->blocks);
    std::free(shadow->fileBuffer);
    shadow->~qxIffStreamT<S>();
    std::free(shadow);
}

void ClosePipe(int fds[2])
{
    for (int i = 0; i < 2; ++i) {
        if (fds[i] >= 0)
            VykPlatformCloseDescriptor(fds[i]);
        fds[i] = -1;
    }
}

} // namespace

template <class S>
typename qxIffLayer<S>::Stream* qxIffLayer<S>::PipeOrFilter(const char* command, const char* mode, Stream* s,
                                                            bool filter)
{
    const bool reading = mode[0] == 'r';
    int data[2] = {-1, -1};  // the stream's own pipe: the child's output (reading) or input (writing)
    int relay[2] = {-1, -1}; // between a pump and the child
    if (!VykPlatformCreatePipe(data)) {
        qxIffSystemFailure();
        return nullptr;
    }
    int childInput = -1;
    int childOutput = -1;
    Stream* shadow = nullptr;
    FILE* handedOver = nullptr;
    if (filter) {
        const bool needPump = reading ? (s->base || (s->flags & kQxIffNotSeekable) || s->putBackLength > 0)
                                      : (s->base || s->savedOutput);
        if (needPump) {
            if (!VykPlatformCreatePipe(relay)) {
                ClosePipe(data);
                qxIffSystemFailure();
                return nullptr;
            }
            shadow = DetachSource(s);
            if (!shadow) {
                ClosePipe(data);
                ClosePipe(relay);
                qxIffSetError(kQxIffNoMemory);
                return nullptr;
            }
        } else {
            FlushCache(s);
            if (s->file)
                std::fflush(s->file);
            const int fd = VykPlatformStreamDescriptor(s->file);
            if (fd < 0 || !VykPlatformSeekDescriptor(fd, s->current->position)) {
                ClosePipe(data);
                qxIffSystemFailure();
                return nullptr;
            }
            handedOver = s->file;
            (reading ? childInput : childOutput) = fd;
        }
    }
    if (reading) {
        if (shadow)
            childInput = relay[0];
        childOutput = data[1];
    } else {
        childInput = data[0];
        if (shadow)
            childOutput = relay[1];
    }
    const int64_t process = qxIffStartProcess(command, childInput, childOutput);
    // The child holds its own copies now.
    VykPlatformCloseDescriptor(reading ? data[1] : data[0]);
    if (shadow)
        VykPlatformCloseDescriptor(reading ? relay[0] : relay[1]);
    if (process < 0) {
        VykPlatformCloseDescriptor(reading ? data[0] : data[1]);
        if (shadow) {
            VykPlatformCloseDescriptor(reading ? relay[1] : relay[0]);
            EndShadow(shadow);
        }
        return nullptr;
    }
    if (handedOver) {
        if (!(s->flags & kQxIffBorrowed))
            std::fclose(handedOver);
        s->file = nullptr;
    }
    if (shadow) {
        auto* pump = new qxIffPump();
        const int end = reading ? relay[1] : relay[0];
        if (reading) {
            pump->thread = std::thread([shadow, end] {
                VykPlatformBlockPipeSignal();
                uint8_t piece[kPumpPiece];
                for (;;) {
                    const S got = qxIffLayer<S>::Read(shadow, piece, kPumpPiece);
                    if (got <= 0 || qxIffWriteAll(end, piece, got) != got)
                        break;
                }
                VykPlatformCloseDescriptor(end);
                EndShadow(shadow);
            });
        } else {
            pump->thread = std::thread([shadow, end] {
                VykPlatformBlockPipeSignal();
                uint8_t piece[kPumpPiece];
                for (;;) {
                    const int64_t got = VykPlatformReadDescriptor(end, piece, kPumpPiece);
                    if (got <= 0 || qxIffLayer<S>::Write(shadow, piece, S(got)) != S(got))
                        break;
                }
                VykPlatformCloseDescriptor(end);
                EndShadow(shadow);
            });
        }
        s->pump = pump;
    }
    // The stream continues on its end of the pipe.
    const int ours = reading ? data[0] : data[1];
    FILE* file = VykPlatformOpenDescriptor(ours, reading ? "rb" : "wb");
    if (!file) {
        VykPlatformCloseDescriptor(ours);
        qxIffSystemFailure();
        s->child = process;
        return nullptr;
    }
    PopAll(s);
    s->child = process;
    s->base = nullptr;
    s->dataSize = -16;
    s->highWater = -16;
    s->imageEnd = -1;
    s->top.position = 0;
    s->flags &= ~(kQxIffMemoryImage | kQxIffMappedImage | kQxIffBorrowed);
    const std::string name = s->plainName ? s->plainName : command;
    if (AttachFile(s, file, false, name.c_str()) != 0)
        return nullptr;
    s->flags |= kQxIffNotSeekable;
    if (reading && s->update && Spool(s) != 0)
        return nullptr;
    if (reading && ProbeAndFilter(s) != 0)
        return nullptr;
    return s;
}

template <class S>
typename qxIffLayer<S>::Stream* qxIffLayer<S>::Filter(const char* program, const char* mode, Stream* s)
{
    if (!s || !program || !mode || (mode[0] != 'r' && mode[0] != 'w')) {
        qxIffSetError(kQxIffBadMode);
        return nullptr;
    }
    return PipeOrFilter(program, mode, s, true);
}

template <class S>
typename qxIffLayer<S>::Stream* qxIffLayer<S>::Pipe(const char* command, const char* mode, Stream* s)
{
    if (!command || !mode || (mode[0] != 'r' && mode[0] != 'w')) {
        qxIffSetError(kQxIffBadMode);
        return nullptr;
    }
    if (!s)
        return OpenPipe(command, mode);
    if (!PipeOrFilter(command, mode, s, false)) {
        Close(s);
        qxIffSetError(kQxIffSystem);
        return nullptr;
    }
    return s;
}

template <class S>
typename qxIffLayer<S>::Stream* qxIffLayer<S>::OpenPipe(const char* command, const char* mode)
{
    if (!command || !mode) {
        qxIffSetError(kQxIffBadMode);
        return nullptr;
    }
    const std::string name = std::string("pipe:") + command;
    return Open(name.c_str(), mode);
}
