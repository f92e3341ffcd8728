// The animation records of a VYK write: stacks (with the scene thumbnail
// for the older targets), curves with their keys, curve nodes, layers, audio
// layers and audio clips.
#pragma once

class VykAnimCurve;
class VykAudio;
class VykDocument;
class VykNativeWriter7Impl;
class VykObject;

class VykAnimationRecordWriter
{
public:
    explicit VykAnimationRecordWriter(VykNativeWriter7Impl& records) : mRecords(records) {}

    // Stacks, curves, curve nodes, layers, audio layers, audio clips; false
    // when the stacks were not written (cancelled, no document).
    bool WriteAnimation(VykDocument* document);

private:
    bool WriteAnimStacks(VykDocument* document);
    void WriteAnimCurve(VykAnimCurve* curve);
    void WriteAudio(VykAudio* audio);
    void WritePropertiesOnlyRecord(VykObject* object, const char* recordName);

    VykNativeWriter7Impl& mRecords;
};
