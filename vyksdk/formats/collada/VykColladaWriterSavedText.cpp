#include "vyksdk/formats/collada/VykColladaWriterSavedText.h"

#include <new>

VykColladaWriterSavedText::~VykColladaWriterSavedText()
{
    if (mOutput)
        xmlOutputBufferClose(mOutput);
}

int VykColladaWriterSavedText::Write(void* context, const char* bytes, int size)
{
    auto* self = static_cast<VykColladaWriterSavedText*>(context);
    // The buffer is flushed after every element: the flush of its close has nothing to write.
    if (size <= 0)
        return 0;
    if (!self->mTarget)
        return -1;
    try {
        self->mTarget->append(bytes, static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        return -1;
    } catch (const std::length_error&) {
        return -1;
    }
    return size;
}

bool VykColladaWriterSavedText::Append(std::string& text, xmlDocPtr document, xmlNodePtr element, int level)
{
    // A buffer that failed keeps its error: the next element (of this export,
    // which has failed, or of a later one) gets a new buffer.
    if (mOutput && mOutput->error != 0) {
        xmlOutputBufferClose(mOutput);
        mOutput = nullptr;
    }
    if (!mOutput)
        mOutput = xmlOutputBufferCreateIO(Write, nullptr, this, nullptr);
    if (!mOutput)
        return false;
    mTarget = &text;
    xmlNodeDumpOutput(mOutput, document, element, level, 1, "utf-8");
    const bool saved = xmlOutputBufferFlush(mOutput) >= 0 && mOutput->error == 0;
    mTarget = nullptr;
    return saved;
}
