// Storing a KFCurve as VYK fields and reading it back: the key arrays of key
// versions 4007 and 4009, the key list of older versions, extrapolation and
// colour. Readers treat the fields as hostile: damaged keys are dropped and
// reported, never trusted.
#include "vyksdk/scene/animation/KFCurve.h"

#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/iocore/field/VykFieldWriteValues.h"
#include "vyksdk/foundation/VykOldFileTicks.h"
#include "vyksdk/foundation/VykString.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace kfcurve_store_detail {

constexpr const char* kCorrupted = "Corrupted animation data.";
constexpr size_t kCommentSplit = 2048;

// Only records the error; reading goes on with whatever could be kept. With no status attached to
// io nothing is recorded.
void ReportCorrupt(VykFieldIO& io)
{
    if (VykStatus* status = io.GetStatus())
        status->SetCodeMessage(1, "%s", kCorrupted);
}

// Packed halves are integers in units of 1/9999, so a stored 3333 gives 0.3333.
float HalfValue(float word, int half) { return float(KFCurve::GetWordHalf(word, half)) / 9999.0f; }

// A weight read from a file: clamped, then rounded to the nearest unit so
// that the writer's values come back unchanged.
int16_t StoredWeight(double w)
{
    // NaN is replaced before the clamp, because it would pass through std::clamp and make lround's
    // result meaningless. The default of 1/3 becomes 3333; the clamp's ends become 1 and 9899, so
    // a weight is never stored as 0.
    if (std::isnan(w))
        w = 1.0 / 3.0;
    w = std::clamp(w, 1.0001e-4, 0.99);
    return int16_t(std::lround(w * 9999.0));
}

// Types outside 1 to 5 become '0', which ExtrapolationType turns back into 0.
char ExtrapolationLetter(int32_t type, int version)
{
    switch (type) {
    case 1:
        return 'C';
    case 2:
        return 'R';
    case 3:
        return 'M';
    case 4:
        return 'K';
    case 5:
        // Key versions below 4009 have no letter for type 5. It is written as 'C' there and
        // therefore comes back as type 1.
        return version < 4009 ? 'C' : 'A';
    default:
        return '0';
    }
}

// Inverse of ExtrapolationLetter; an unknown letter counts as no extrapolation.
int32_t ExtrapolationType(char letter)
{
    switch (letter) {
    case 'A':
        return 5;
    case 'C':
        return 1;
    case 'K':
        return 4;
    case 'M':
        return 3;
    case 'R':
        return 2;
    default:
        return 0;
    }
}

// Accumulates comment text and writes it in pieces of about 2048 characters.
class CommentWriter
{
public:
    explicit CommentWriter(VykFieldIO& io) : mIo(io) {}
    void Add(const char* text)
    {
        mText += text;
        // The length is tested after appending, so a piece may run past 2048 characters by the
        // last text added, but a text is never cut in two.
        if (mText.GetLen() > kCommentSplit) {
            mIo.WriteComment(mText.Buffer());
            mText = "";
        }
    }
    // Formats with up to six significant digits, so 1/3 is written as 0.333333. The comment is for
    // human readers; exact values are in the data field.
    void AddNumber(double value)
    {
        char buffer[32];
        // std::to_chars writes no terminator, so one byte of the buffer is held back for the zero
        // set below.
        const auto end = std::to_chars(buffer, buffer + sizeof buffer - 1, value, std::chars_format::general, 6).ptr;
        *end = 0;
        Add(buffer);
    }
    // Has to be called at the end: there is no destructor that writes out the text still held.
    void Finish()
    {
        if (mText.GetLen() > 0)
            mIo.WriteComment(mText.Buffer());
        mText = "";
    }

private:
    VykFieldIO& mIo;
    VykString mText;
};

// An entry applies when the flags under mask equal value. A value of 0 thus names a cleared bit,
// as "ConstantStandard|" does.
struct FlagName {
    int32_t mask;
    int32_t value;
    int32_t interpolation; // 0: any
    const char* name;
};

// Names come out in table order. Bit 0x100 has two meanings, told apart by the interpolation
// column: flags 0x108 give "Cubic|TangeantAuto", while 0x102 gives "Constant|ConstantNext".
// Entries may overlap: 0x6000 on a cubic key matches both the 0x2000 and the 0x6000 row.
const FlagName kFlagNames[] = {
    {0xe, 0x2, 0, "Constant|"},
    {0xe, 0x4, 0, "Linear|"},
    {0xe, 0x8, 0, "Cubic|"},
    {0x100, 0x100, 2, "ConstantNext|"},
    {0x100, 0, 2, "ConstantStandard|"},
    {0x100, 0x100, 8, "TangeantAuto|"},
    {0x200, 0x200, 8, "TangeantTCB|"},
    {0x400, 0x400, 8, "TangeantUser|"},
    {0x800, 0x800, 8, "GenericBreak|"},
    {0x1000, 0x1000, 8, "GenericClamp|"},
    {0x2000, 0x2000, 8, "GenericTimeIndependent|"},
    {0x6000, 0x6000, 8, "GenericClampProgressive|"},
    {0x100000, 0x100000, 8, "TangeantShowLeft|"},
    {0x200000, 0x200000, 8, "TangeantShowRight|"},
    {0x1000000, 0x1000000, 0, "WeightedRight|"},
    {0x2000000, 0x2000000, 0, "WeightedNextLeft|"},
    {0x10000000, 0x10000000, 0, "VelocityRight|"},
    {0x20000000, 0x20000000, 0, "VelocityNextLeft|"},
    {0x20000, 0x20000, 0, "SelectLeft|"},
    {0x40000, 0x40000, 0, "SelectRight|"},
    {0x80000, 0x80000, 0, "Marked4Manipulation|"},
};

// The flag names of one run, the last "|" dropped.
VykString FlagNames(int32_t flags)
{
    VykString names;
    for (const FlagName& f : kFlagNames) {
        if (f.interpolation && (flags & 0xe) != f.interpolation)
            continue;
        if ((flags & f.mask) == f.value)
            names += f.name;
    }
    if (names.GetLen() > 0)
        names = VykString(names.Buffer(), names.GetLen() - 1);
    return names;
}

// Labels the four data words according to the tangent mode, since the same words hold different
// things in each. A key's attribute describes its own right side and the left side of the next
// key, hence the "NextLeft" labels.
void DataComment(CommentWriter& comment, const KFCurveKeyAttr& attr)
{
    static const char* const kTcb[] = {"TCBTension:", ", TCBContinuity:", ", TCBBias:"};
    static const char* const kUser[] = {"RightSlope:", ", NextLeftSlope:", ", RightWeight:",
                                        ", NextLeftWeight:", ", RightVelocity:", ", NextLeftVelocity:"};
    // The whole mode field must equal 0x200, whereas the automatic test below looks at one bit and
    // so accepts 0x900 as well.
    if ((attr.flags & 0x0f00) == 0x200) {
        for (int i = 0; i < 3; ++i) {
            comment.Add(kTcb[i]);
            comment.AddNumber(attr.data[i]);
        }
        return;
    }
    if (attr.flags & 0x100) {
        comment.Add("RightAuto:");
        comment.AddNumber(attr.data[0]);
        comment.Add(", NextLeftAuto:");
        comment.AddNumber(attr.data[1]);
        return;
    }
    // Words 0 and 1 are plain floats; words 2 and 3 each pack two 16-bit halves, right side in
    // half 0 and next left in half 1.
    const double values[] = {attr.data[0], attr.data[1], HalfValue(attr.data[2], 0), HalfValue(attr.data[2], 1),
                             HalfValue(attr.data[3], 0), HalfValue(attr.data[3], 1)};
    for (int i = 0; i < 6; ++i) {
        comment.Add(kUser[i]);
        comment.AddNumber(values[i]);
    }
}

} // namespace kfcurve_store_detail

// ---- Writing ----

bool KFCurve::Store(VykFieldIO& io, bool defaultOnly, bool withColor, int keyVersion)
{
    // The default value is written in each case, as the readers take "Default" as the sign that a
    // curve is there.
    io.WriteDoubleField("Default", mDefaultValue);
    if (mKeyCount > 0 && !defaultOnly) {
        io.WriteIntField("KeyVer", keyVersion);
        // Older versions use the key list, which is written from a substitute curve if
        // CopyHeldByKeyList supplies one and from this curve otherwise. The substitute belongs to
        // this function and is destroyed after use.
        if (keyVersion < 4007) {
            KFCurve* held = CopyHeldByKeyList(keyVersion);
            (held ? held : this)->StoreKeyList(io, keyVersion);
            if (held)
                Destroy(held);
        } else
            StoreArrays(io, keyVersion);
        // Both sides come from this curve, not the substitute, and are written only along with
        // keys.
        StoreExtrapolation(io, "Pre-Extrapolation", mPreType, mPreCount, keyVersion);
        StoreExtrapolation(io, "Post-Extrapolation", mPostType, mPostCount, keyVersion);
    }
    if (withColor && !defaultOnly) {
        io.BeginWriteField("Color");
        const float* color = GetColor();
        for (int c = 0; c < 3; ++c)
            io.WriteDouble(color[c]);
        io.EndWriteField();
    }
    return true;
}

void KFCurve::StoreExtrapolation(VykFieldIO& io, const char* name, int32_t type, int32_t count, int version)
{
    // Type 1 with no repetitions is left out just like type 0. Other types are written even with a
    // count of 0.
    if (type == 0 || (type == 1 && count == 0))
        return;
    io.BeginWriteField(name);
    io.BeginWriteBlock();
    io.WriteCharField("Type", kfcurve_store_detail::ExtrapolationLetter(type, version));
    io.WriteIntField("Repetition", count);
    io.EndWriteBlockAndField();
}

// Writes times and values per key but attributes per run of neighbouring keys. Keys with
// attributes A, A, B, A give run lengths 2, 1, 1, with three flag entries and twelve data words.
// RetrieveArrays depends on the lengths adding up to the key count.
void KFCurve::StoreArrays(VykFieldIO& io, int version)
{
    using namespace kfcurve_store_detail;
    const bool oldFileTicks = io.UsesOldFileTickRate();
    VykArray<int64_t> times;
    VykArray<float> values;
    VykArray<int32_t> flags;
    VykArray<int32_t> data;
    VykArray<int32_t> runs;
    times.Resize(mKeyCount);
    values.Resize(mKeyCount);
    const KFCurveKeyAttr* previous = nullptr;
    for (int i = 0; i < mKeyCount; ++i) {
        const KFCurveKey& key = KeyAt(i);
        times[i] = oldFileTicks ? VykTimeToOldFileTicks(key.time) : key.time;
        values[i] = key.value;
        // Runs are found by comparing attribute pointers, not contents; equal attributes held in
        // separate objects start separate runs. The test on i makes the first key open a run even
        // if its pointer is null.
        if (i > 0 && key.attr == previous) {
            ++runs[runs.GetCount() - 1];
            continue;
        }
        previous = key.attr;
        // A key without an attribute is written with the default one.
        const KFCurveKeyAttr& attr = key.attr ? *key.attr : *GetDefaultAttribute();
        flags.Add(attr.flags);
        // The words are kept as bit patterns because some hold packed halves, which need not be
        // meaningful as floats.
        for (float word : attr.data)
            data.Add(KFCurve::WordBits(word));
        runs.Add(1);
    }
    io.BeginWriteField("KeyTime");
    io.WriteInt64Array(times.GetCount(), times.GetArray());
    io.EndWriteField();
    io.BeginWriteField("KeyValueFloat");
    io.WriteFloatArray(values.GetCount(), values.GetArray());
    io.EndWriteField();
    const bool ascii = !io.IsBinary();
    if (ascii) {
        CommentWriter comment(io);
        comment.Add("KeyAttrFlags: ");
        for (int r = 0; r < flags.GetCount(); ++r) {
            if (r > 0)
                comment.Add(", ");
            comment.Add(FlagNames(flags[r]).Buffer());
        }
        comment.Finish();
    }
    io.BeginWriteField("KeyAttrFlags");
    io.WriteIntArray(flags.GetCount(), flags.GetArray());
    io.EndWriteField();
    if (ascii && version == 4009) {
        CommentWriter comment(io);
        comment.Add("KeyAttrDataFloat: ");
        for (int r = 0; r < flags.GetCount(); ++r) {
            if (r > 0)
                comment.Add("; ");
            // A temporary attribute rebuilt from the collected bits, just for the comment text; it
            // never enters the reference counting.
            KFCurveKeyAttr attr = {flags[r], {}, 1};
            for (int w = 0; w < 4; ++w)
                attr.data[w] = KFCurve::BitsWord(data[r * 4 + w]);
            DataComment(comment, attr);
        }
        comment.Finish();
    }
    io.BeginWriteField("KeyAttrDataFloat");
    // Text files other than version 4007 carry the bit patterns as integers, which keeps packed
    // words exact. Otherwise the same bits are handed over as floats. The condition has to stay
    // the mirror image of the one in RetrieveArrays.
    if (ascii && version != 4007)
        io.WriteIntArray(data.GetCount(), data.GetArray());
    else
        io.WriteFloatArray(data.GetCount(), reinterpret_cast<const float*>(data.GetArray()));
    io.EndWriteField();
    io.BeginWriteField("KeyAttrRefCount");
    io.WriteIntArray(runs.GetCount(), runs.GetArray());
    io.EndWriteField();
}

// Writes each key as a time, a value and a row of letters and numbers whose form depends on the
// version. The values carry no names, so order and number must agree with what RetrieveKeyList
// consumes for that version.
void KFCurve::StoreKeyList(VykFieldIO& io, int version)
{
    using namespace kfcurve_store_detail;
    io.WriteIntField("KeyCount", mKeyCount);
    // The list is gathered and written as one field: a binary file takes it
    // in one write instead of one per value.
    thread_local VykFieldWriteValues values;
    // The buffer outlives the call and is reused on this thread, so it still holds the previous
    // curve's values here.
    values.Clear();
    // Times as the field IO writes them: seconds in sections up to 2000,
    // else ticks (at the older rate where the file asks for it).
    const bool seconds = io.GetCurrentSectionVersion() <= 2000;
    const bool oldFileTicks = io.UsesOldFileTickRate();
    auto weightGroup = [&](const KFCurveKeyAttr& attr) {
        static const char kLetters[] = {'n', 'r', 'l', 'a'};
        // Bits 24 and 25 select the letter: none 'n', right 'r', next left 'l', both 'a'. Flags
        // with 0x3000000 give 'a' and two weights, right one first, the order in which readWeights
        // takes them.
        values.AddChar(kLetters[(attr.flags >> 24) & 3]);
        if (attr.flags & 0x1000000)
            values.AddDouble(HalfValue(attr.data[2], 0));
        if (attr.flags & 0x2000000)
            values.AddDouble(HalfValue(attr.data[2], 1));
    };
    // Nothing is written below 4005, and 4005 knows only 'c' and 'n'. From 4006 on the two-bit
    // case must be tested before the single bits, or 0x3000 would come out as 'c'.
    auto clampLetter = [&](int32_t flags) {
        if (version == 4005)
            values.AddChar((flags & 0x1000) ? 'c' : 'n');
        else if (version >= 4006)
            values.AddChar((flags & 0x3000) == 0x3000 ? 'b' : (flags & 0x1000) ? 'c' : (flags & 0x2000) ? 'i' : 'n');
    };
    for (int i = 0; i < mKeyCount; ++i) {
        const KFCurveKey& key = KeyAt(i);
        const KFCurveKeyAttr& attr = *key.attr;
        if (seconds)
            values.AddDouble(VykTime(key.time).GetSecondDouble());
        else
            values.AddInt64(oldFileTicks ? VykTimeToOldFileTicks(key.time) : key.time);
        values.AddDouble(key.value);
        const int32_t interpolation = attr.flags & 0xe;
        if (interpolation == 2) {
            values.AddChar('C');
            // The second letter exists from 4004 on; the reader uses the same limit to decide
            // whether to expect it.
            if (version >= 4004)
                values.AddChar((attr.flags & 0x100) ? 'n' : 's');
            continue;
        }
        if (interpolation == 4) {
            values.AddChar('L');
            continue;
        }
        if (interpolation != 8)
            continue;
        values.AddChar('U');
        const int32_t mode = attr.flags & 0x0f00;
        if (mode == 0x100 || mode == 0x900) {
            if (version == 4004) {
                // Version 4004 stores no automatic values, only derivatives. The left side of key
                // i is in the previous key's data[1], so both attributes have to be zero for the
                // key to count as flat.
                const bool flat = attr.data[0] == 0.0f && (i == 0 || KeyAt(i - 1).attr->data[1] == 0.0f);
                const bool nextUser = i + 1 < mKeyCount && (KeyAt(i + 1).attr->flags & 0xe) == 8 &&
                                      (KeyAt(i + 1).attr->flags & 0x400);
                // A flat key is a bare 'a' unless the next key has user tangents; then 'd' adds
                // the slope on arriving there. If not flat, the key is written as a user or broken
                // tangent with both derivatives.
                if (flat && !nextUser) {
                    values.AddChar('a');
                } else if (flat) {
                    values.AddChar('d');
                    values.AddDouble(GetLeftDerivative(i + 1));
                    weightGroup(attr);
                } else {
                    values.AddChar(mode == 0x900 ? 'b' : 's');
                    values.AddDouble(GetRightDerivative(i));
                    // The last key has no following segment, so its left slope is written as 0 to
                    // keep the number of values fixed.
                    values.AddDouble(i + 1 < mKeyCount ? GetLeftDerivative(i + 1) : 0.0f);
                    weightGroup(attr);
                }
            } else if (version >= 4005) {
                // From 4005 on the automatic values themselves are stored. Two zeros shorten to
                // 'a'; otherwise 'p', or 'q' for mode 0x900, is followed by both values and the
                // weight group.
                if (attr.data[0] == 0.0f && attr.data[1] == 0.0f) {
                    values.AddChar('a');
                } else {
                    values.AddChar(mode == 0x900 ? 'q' : 'p');
                    values.AddDouble(attr.data[0]);
                    values.AddDouble(attr.data[1]);
                    weightGroup(attr);
                }
                // Follows both forms, and the reader expects it after 'a', 'p' and 'q' alike.
                clampLetter(attr.flags);
            }
        } else if (mode == 0x200) {
            values.AddChar('t');
            for (int w = 0; w < 3; ++w)
                values.AddDouble(attr.data[w]);
        } else if (mode == 0x400 || mode == 0xc00) {
            // Here data[0] and data[1] are already slopes and are written unchanged. No clamp
            // letter follows for user tangents.
            values.AddChar(mode == 0xc00 ? 'b' : 's');
            values.AddDouble(attr.data[0]);
            values.AddDouble(attr.data[1]);
            weightGroup(attr);
        }
    }
    io.WriteField("Key", values);
}

// ---- Reading ----

bool KFCurve::Retrieve(VykFieldIO& io, bool defaultOnly, bool withColor)
{
    // The field opened here is closed by RetrieveBody once it has read the default value. A
    // missing field returns before the curve is touched.
    if (!io.BeginReadField("Default"))
        return false;
    RetrieveBody(io, defaultOnly, withColor);
    return true;
}

KFCurve* KFCurve::CreateFromFields(VykFieldIO& io, bool defaultOnly, bool withColor)
{
    // The test comes before Create, so there is no curve to dispose of when the field is missing.
    if (!io.BeginReadField("Default"))
        return nullptr;
    KFCurve* curve = Create();
    curve->RetrieveBody(io, defaultOnly, withColor);
    return curve;
}

KFCurve* KFCurve::RetrieveInto(VykFieldIO& io, KFCurve* curve, bool defaultOnly, bool withColor)
{
    if (!io.BeginReadField("Default"))
        return nullptr;
    // A curve is created only if none was passed in. On a missing field the result is null even
    // when the caller did pass one.
    if (!curve)
        curve = Create();
    curve->RetrieveBody(io, defaultOnly, withColor);
    return curve;
}

// Adds a key whose attribute pointer is still null. The reading code must give it one, or list it
// as damaged, before the curve is used.
void KFCurve::AppendRawKey(int64_t time, float value)
{
    ReserveStorage(mKeyCount + 1, false);
    KeyAt(mKeyCount++) = {time, nullptr, value};
}

// Reads the keys, then removes the damaged ones, then converts old tangents. That order matters:
// indexes in the damaged list are valid only until the first removal, and the conversion should
// see just the keys that remain.
void KFCurve::RetrieveBody(VykFieldIO& io, bool defaultOnly, bool withColor)
{
    using namespace kfcurve_store_detail;
    // Nothing of the read itself reaches the listeners.
    BeginModify();
    ClearKeys();
    SetDefaultValue(float(io.ReadDouble()));
    // Closes the "Default" field that the caller opened; the fields after it are its siblings.
    io.EndReadField();
    if (!defaultOnly) {
        // A missing version reads as 0 and so leads to the key list.
        const int version = io.ReadIntField("KeyVer", 0);
        VykArray<int32_t> damaged;
        if (version < 4007) {
            const int32_t declared = io.ReadIntField("KeyCount", 0);
            if (declared >= 1)
                RetrieveKeyList(io, version, declared, damaged);
        } else {
            RetrieveArrays(io, version);
            // The arrays may cover fewer keys than there are times. A key that no run reached has
            // no attribute and is treated as damaged.
            for (int i = 0; i < mKeyCount; ++i) {
                if (!KeyAt(i).attr)
                    damaged.Add(i);
            }
        }
        if (withColor && io.BeginReadField("Color")) {
            float color[3];
            for (float& channel : color)
                channel = float(io.ReadDouble());
            SetColor(color[0], color[1], color[2]);
            io.EndReadField();
        }
        if (damaged.GetCount() > 0) {
            ReportCorrupt(io);
            // Damaged keys get the default attribute first so that removing
            // them never meets a key without one.
            for (int i = 0; i < mKeyCount; ++i) {
                if (!KeyAt(i).attr)
                    SetKeyAttrPointer(i, const_cast<KFCurveKeyAttr*>(GetDefaultAttribute()));
            }
            // Indexes were gathered in ascending order. Removing from the back keeps the earlier
            // ones right: with 2 and 5 listed, taking out 2 first would shift key 5 to 4.
            for (int d = damaged.GetCount() - 1; d >= 0; --d)
                RemoveKey(damaged[d]);
        }
        if (version < 4000 && mKeyCount > 0)
            ConvertOldTangents();
    }
    // The record is cleared while modification is still open, so EndModify finds no changes from
    // this read to announce.
    ResetChangeRecord();
    EndModify();
    MergeKeyAttributes(0, mKeyCount);
}

// Reads the counterpart of StoreArrays. Dropped times leave gaps between source entries and keys,
// so the later arrays are walked by source entry and mapped through kept. Length mismatches are
// reported and the read goes on with what is usable.
void KFCurve::RetrieveArrays(VykFieldIO& io, int version)
{
    using namespace kfcurve_store_detail;
    if (VykStatus* status = io.GetStatus())
        status->Clear();
    if (!io.BeginReadField("KeyTime"))
        return;
    int32_t count = 0;
    const int64_t* times = io.ReadInt64Array(&count);
    // A negative count, or a positive one without data, is handled as an empty array.
    if (count < 0 || (count > 0 && !times)) {
        ReportCorrupt(io);
        count = 0;
    }
    const bool oldFileTicks = io.UsesOldFileTickRate();
    ReserveStorage(count, false);
    // Times must increase: a key not later than the last kept one is damaged
    // and its slot is not taken.
    VykArray<uint8_t> kept;
    // Holds 1 for each source entry that became a key. Times 10, 20, 20, 30 give 1, 1, 0, 1 and
    // three keys.
    kept.Resize(count);
    int64_t lastTime = 0;
    for (int32_t i = 0; i < count; ++i) {
        const int64_t time = oldFileTicks ? VykOldFileTicksToTime(times[i]) : times[i];
        // The key count test lets the first entry in whatever its time, since lastTime means
        // nothing until a key is kept.
        if (mKeyCount > 0 && time <= lastTime)
            continue;
        kept[i] = 1;
        AppendRawKey(time, 0.0f);
        lastTime = time;
    }
    io.EndReadField();
    const bool dropped = mKeyCount != count;
    if (dropped)
        ReportCorrupt(io);
    if (count == 0) {
        RetrieveExtrapolation(io);
        return;
    }

    // The counter next moves on only for kept entries, so this has to be called once per source
    // entry, in order.
    auto keyOf = [&](int32_t i, int& next) {
        // Index of source entry i among the kept keys, or -1.
        if (!kept[i])
            return -1;
        return next++;
    };
    if (io.BeginReadField("KeyValueFloat")) {
        int32_t n = 0;
        const float* values = io.ReadFloatArray(&n);
        // The length is compared with the source count, not with the kept keys. On a mismatch the
        // keys keep the value 0 they were appended with.
        if (n == count && values) {
            for (int32_t i = 0, k = 0; i < count; ++i) {
                const int key = keyOf(i, k);
                if (key >= 0)
                    KeyAt(key).value = values[i];
            }
        } else {
            ReportCorrupt(io);
        }
        io.EndReadField();
    } else if (io.BeginReadField("KeyValueDouble")) {
        int32_t n = 0;
        const double* values = io.ReadDoubleArray(&n);
        if (n == count && values) {
            for (int32_t i = 0, k = 0; i < count; ++i) {
                const int key = keyOf(i, k);
                if (key >= 0)
                    KeyAt(key).value = float(values[i]);
            }
        } else {
            ReportCorrupt(io);
        }
        io.EndReadField();
    } else {
        ReportCorrupt(io);
    }

    // Attribute runs.
    int32_t runCount = 0;
    VykArray<KFCurveKeyAttr*> attrs;
    // Without usable flags runCount stays 0 and the data and run lengths are not read. The keys
    // then have no attribute, and RetrieveBody removes them as damaged.
    if (io.BeginReadField("KeyAttrFlags")) {
        const int32_t* flags = io.ReadIntArray(&runCount);
        if (runCount <= 0 || !flags) {
            ReportCorrupt(io);
            runCount = 0;
        }
        for (int32_t r = 0; r < runCount; ++r) {
            KFCurveKeyAttr* attr = NewAttribute();
            attr->flags = flags[r];
            attrs.Add(attr);
        }
        io.EndReadField();
    }
    if (runCount > 0 && io.BeginReadField("KeyAttrDataFloat")) {
        int32_t n = 0;
        // Computed in 64 bits so that a huge run count cannot overflow the product.
        const int64_t expected = int64_t(runCount) * 4;
        // Same choice as in StoreArrays: integers hold bit patterns in text files other than
        // version 4007, floats are used elsewhere.
        if (!io.IsBinary() && version != 4007) {
            const int32_t* words = io.ReadIntArray(&n);
            if (n == expected && words) {
                for (int32_t w = 0; w < n; ++w)
                    attrs[w / 4]->data[w % 4] = KFCurve::BitsWord(words[w]);
            } else {
                ReportCorrupt(io);
            }
        } else {
            const float* words = io.ReadFloatArray(&n);
            if (n == expected && words) {
                for (int32_t w = 0; w < n; ++w)
                    attrs[w / 4]->data[w % 4] = words[w];
            } else {
                ReportCorrupt(io);
            }
        }
        io.EndReadField();
    }
    if (runCount > 0 && io.BeginReadField("KeyAttrRefCount")) {
        int32_t n = 0;
        const int32_t* lengths = io.ReadIntArray(&n);
        const bool matches = n == runCount && lengths;
        int64_t total = 0;
        int source = 0; // entry of the source arrays
        int key = 0;
        for (int32_t r = 0; r < runCount; ++r) {
            // When the lengths do not match the flags, each run covers one entry. Keys beyond the
            // last run are left without an attribute.
            int64_t length = matches ? int64_t(lengths[r]) : 1;
            if (length < 0) {
                ReportCorrupt(io);
                length = 0;
            }
            total += length;
            // Run lengths count source entries, dropped ones included, so source advances where
            // key does not. With times 10, 20, 20, 30 and runs 2, 2 the second run covers entries
            // 2 and 3, but only the last key, index 2, gets its attribute. The bound on count
            // stops oversized lengths.
            for (int64_t j = 0; j < length && source < count; ++j, ++source) {
                if (!kept[source])
                    continue;
                SetKeyAttrPointer(key++, attrs[r]);
            }
        }
        // The total is taken from the stated lengths, so runs that claim too many entries are
        // reported as well as those that claim too few.
        if (!matches || total != count)
            ReportCorrupt(io);
        io.EndReadField();
    }
    // The pool's reference of each attribute is dropped; keys hold the rest.
    for (KFCurveKeyAttr* attr : attrs)
        ReleaseAttribute(attr);
    RetrieveExtrapolation(io);
}

void KFCurve::RetrieveExtrapolation(VykFieldIO& io)
{
    using namespace kfcurve_store_detail;
    static const char* const kNames[] = {"Pre-Extrapolation", "Post-Extrapolation"};
    for (int side = 0; side < 2; ++side) {
        // A missing side leaves the curve's present setting alone, which matches the writer
        // leaving out the trivial cases.
        if (!io.BeginReadField(kNames[side]))
            continue;
        if (io.BeginReadBlock()) {
            const int32_t type = ExtrapolationType(io.ReadCharField("Type", '0'));
            const int32_t count = io.ReadIntField("Repetition", 0);
            if (side == 0) {
                SetPreExtrapolation(type);
                SetPreExtrapolationCount(count);
            } else {
                SetPostExtrapolation(type);
                SetPostExtrapolationCount(count);
            }
            io.EndReadBlock();
        }
        io.EndReadField();
    }
}

// Parses the list written by StoreKeyList, plus older letter forms. Faulty keys are still
// appended, with their index put in damaged, so that later keys can refer to their predecessor;
// RetrieveBody removes them afterwards.
void KFCurve::RetrieveKeyList(VykFieldIO& io, int version, int32_t declared, VykArray<int32_t>& damaged)
{
    using namespace kfcurve_store_detail;
    ClearKeys();
    if (!io.BeginReadField("Key"))
        return;
    const bool binary = io.IsBinary();
    // The values left in the field, counted here: every read below takes
    // exactly one.
    int32_t remaining = io.GetRemainingValueCount();
    // Every key takes at least three values: never reserve more keys than
    // the field can hold.
    const int64_t fits = std::min<int64_t>(declared, remaining / 3);
    if (!IsHeld() && fits > 0)
        ReserveStorage(int(fits), false);
    const char timeType = binary ? io.GetNextValueType() : 0;
    // Binary times of the field's first type are read as the field IO
    // reads a time, without asking again for each key.
    const bool tickTimes = binary && timeType == 'L';
    const bool oldFileTicks = io.UsesOldFileTickRate();
    // Each reading helper lowers remaining by one per value taken. A read that bypassed them would
    // upset the count that bounds the loop.
    auto readTime = [&]() -> int64_t {
        --remaining;
        if (!tickTimes)
            return io.ReadTime().Get();
        const int64_t ticks = io.ReadInt64();
        return oldFileTicks ? VykOldFileTicksToTime(ticks) : ticks;
    };
    // Text files give no type to test, so the answer there is yes and the value is taken as it
    // comes.
    auto nextIs = [&](char type) { return !binary || io.GetNextValueType() == type; };
    // On a missing or wrongly typed value nothing is consumed and 0 is returned, which matches
    // none of the letters tested for.
    auto readLetter = [&](bool& ok) -> char {
        if (remaining <= 0 || !nextIs('C')) {
            ok = false;
            return 0;
        }
        --remaining;
        return io.ReadChar();
    };
    // A field that has run out yields 0 rather than reading past its end.
    auto readDouble = [&]() -> float {
        if (remaining <= 0)
            return 0.0f;
        --remaining;
        return float(io.ReadDouble());
    };
    const KFCurveKeyAttr* defaultAttr = GetDefaultAttribute();
    KFCurveKeyAttr* shared = nullptr; // the attribute given to the previous key
    char previousLetter = 0;
    bool haveGood = false;
    int64_t lastGoodTime = 0;
    // The declared count is only an upper limit; the loop also ends when the values run out.
    for (int64_t n = 0; n < declared && n < INT32_MAX - 1 && remaining > 0; ++n) {
        bool ok = true;
        int64_t time = INT64_MAX;
        // Binary files allow resynchronising: values are discarded until one has the type of the
        // field's first value, a time. After an intact key the next value already fits and nothing
        // is skipped.
        if (binary) {
            while (remaining > 0 && io.GetNextValueType() != timeType) {
                --remaining;
                io.ReadTime();
            }
            if (remaining > 0) {
                time = readTime();
                ok = time != INT64_MIN;
            } else {
                ok = false;
            }
        } else {
            time = readTime();
        }
        float value = 0.0f;
        if (nextIs('D') || nextIs('F'))
            value = readDouble();
        else
            ok = false;
        bool letterOk = true;
        const char letter = readLetter(letterOk);
        ok = ok && letterOk;

        const int k = mKeyCount;
        AppendRawKey(time, value);
        KFCurveKeyAttr* attr = NewAttribute();
        // Weights start at the default, so forms without a weight group leave a usable pair.
        attr->data[2] = DefaultWeights();
        KeyAt(k).attr = attr;
        const bool hasPrevious = k > 0;
        // UniqueAttr gives the previous key an attribute of its own, so that changing it does not
        // alter other keys that shared it.
        auto previous = [&]() { return UniqueAttr(k - 1); };
        const bool previousTcb = hasPrevious && (KeyAt(k - 1).attr->flags & 0x0f00) == 0x200;
        auto readWeights = [&]() {
            // A missing group letter reads as 0 and leaves both weights at their defaults without
            // marking the key as damaged.
            bool letterRead = true;
            const char group = readLetter(letterRead);
            if (group == 'a' || group == 'r') {
                attr->flags |= 0x1000000;
                KFCurve::SetWordHalf(attr->data[2], 0, StoredWeight(readDouble()));
            }
            if (group == 'a' || group == 'l') {
                attr->flags |= 0x2000000;
                KFCurve::SetWordHalf(attr->data[2], 1, StoredWeight(readDouble()));
            }
        };
        // The weight on this key's left side is stored in the previous key's attribute, so
        // resetting it means editing that key.
        auto dropPreviousLeftWeight = [&]() {
            if (!hasPrevious)
                return;
            KFCurveKeyAttr* p = previous();
            p->flags &= ~0x2000000;
            KFCurve::SetWordHalf(p->data[2], 1, kDefaultWeight);
        };
        bool clampFollows = false;
        switch (letter) {
        case 'A':
        case 'C':
        case 'Z':
        case 'L': {
            // 'A', 'C' and 'Z' all become constant interpolation; 'L' alone is linear.
            attr->flags = letter == 'L' ? 4 : 2;
            if (letter != 'L' && version >= 4004) {
                bool nextOk = true;
                if (readLetter(nextOk) == 'n')
                    attr->flags |= 0x100;
            }
            if (version < 4004 && hasPrevious && (KeyAt(k - 1).attr->flags & 0xe) == 8 &&
                (KeyAt(k - 1).attr->flags & 0x100))
                SetLeftAuto(k, 100.0f);
            break;
        }
        case 'U': {
            attr->flags = 8;
            bool tangentOk = true;
            char tangent = 'a';
            // In a binary file the tangent letter may be absent, seen from the next value not
            // being a character. The key then counts as 'a'.
            if (!binary || io.GetNextValueType() == 'C')
                tangent = readLetter(tangentOk);
            switch (tangent) {
            case 'A':
            case 'a':
                attr->flags |= 0x100;
                if (version >= 4002)
                    dropPreviousLeftWeight();
                attr->data[1] = 0.0f;
                attr->data[0] = version <= 4003 && hasPrevious && (KeyAt(k - 1).attr->flags & 0xe) == 4 ? -100.0f : 0.0f;
                if (version < 4004 && hasPrevious && (KeyAt(k - 1).attr->flags & 0xe) == 8 &&
                    (KeyAt(k - 1).attr->flags & 0x400))
                    previous()->data[1] = 0.0f;
                if (version == 4000)
                    attr->data[1] = readDouble();
                clampFollows = version >= 4005;
                break;
            case 'S':
            case 's':
            case 'B':
            case 'b':
                attr->flags |= (tangent == 'B' || tangent == 'b') ? 0xc00 : 0x400;
                attr->data[0] = readDouble();
                attr->data[1] = readDouble();
                // Before 4000 a user slope also applies to the left side of this key, so it is
                // copied into an automatic predecessor's next-left word.
                if (version < 4000 && hasPrevious && (KeyAt(k - 1).attr->flags & 0xe) == 8 &&
                    (KeyAt(k - 1).attr->flags & 0x0f00) == 0x100)
                    previous()->data[1] = attr->data[0];
                if (version >= 4002)
                    readWeights();
                break;
            case 'D':
            case 'd':
                attr->flags |= 0x100;
                attr->data[0] = 0.0f;
                // The counterpart of the writer's 'd': the right side stays automatic at 0 and the
                // one number belongs to the next key's left side.
                attr->data[1] = readDouble();
                if (version >= 4002) {
                    dropPreviousLeftWeight();
                    readWeights();
                }
                clampFollows = version >= 4005;
                break;
            case 'P':
            case 'p':
                attr->flags |= 0x100;
                attr->data[0] = readDouble();
                attr->data[1] = readDouble();
                // 'p' carries no break bit, so it is derived: if the left and right values do not
                // cancel out, the key is broken. 30 and -30 sum to 0 and leave it whole; 30 and 10
                // sum to 40 and set 0x800. The first key has no left side to compare.
                if (hasPrevious && std::fabs(GetLeftAuto(k, false) + GetRightAuto(k, false)) > 0.001f)
                    attr->flags |= 0x800;
                readWeights();
                clampFollows = version >= 4005;
                break;
            case 'Q':
            case 'q':
                // 'q' states the break outright, so no comparison with the previous key is needed.
                attr->flags |= 0x900;
                attr->data[0] = readDouble();
                attr->data[1] = readDouble();
                readWeights();
                clampFollows = version >= 4005;
                break;
            case 'T':
            case 't':
                attr->flags |= 0x200;
                for (int w = 0; w < 3; ++w)
                    attr->data[w] = readDouble();
                break;
            default:
                ok = false;
                break;
            }
            ok = ok && tangentOk;
            break;
        }
        case 'B':
        case 'H':
        case 'I':
        case 'O':
        case 'R':
        case 'T': {
            attr->flags = 8;
            if (letter == 'T') {
                attr->flags |= 0x200;
                for (int w = 0; w < 3; ++w)
                    attr->data[w] = readDouble();
                break;
            }
            bool formOk = true;
            const char form = readLetter(formOk);
            // The form letter says how many numbers follow: none for 'a', two for 'b', one
            // otherwise. A missing or unknown letter also ends up in the last branch.
            if (form == 'A' || form == 'a') {
                attr->flags |= 0x100;
            } else if (form == 'B' || form == 'b') {
                attr->flags |= 0xc00;
                const float left = readDouble();
                // The left slope belongs in the previous attribute, except when that one is in
                // 0x200 mode, where data[1] is the continuity and must not be overwritten.
                if (hasPrevious && !previousTcb)
                    previous()->data[1] = left;
                attr->data[0] = readDouble();
            } else {
                attr->flags |= 0x400;
                const float slope = readDouble();
                if (hasPrevious && !previousTcb)
                    previous()->data[1] = slope;
                attr->data[0] = slope;
            }
            // A 'B' key stores handle values, not slopes, and they can be converted only once the
            // next key gives the interval. A handle of 2 on a key of value 1 with dt 1.5 gives (2
            // - 1) * 3 / 1.5 = 2. The check on dt avoids dividing by zero when times do not
            // increase.
            if (hasPrevious && previousLetter == 'B') {
                const float dt = Seconds(k - 1, k);
                KFCurveKeyAttr* p = previous();
                if (dt > 0.0f) {
                    p->data[0] = (p->data[0] - KeyAt(k - 1).value) * 3.0f / dt;
                    p->data[1] = letter == 'B' ? (p->data[1] - value) * -3.0f / dt : 0.0f;
                }
            }
            break;
        }
        default:
            ok = false;
            break;
        }
        previousLetter = letter;
        // Compared with the last good key, not the last key read, so one damaged time far ahead
        // does not condemn the keys after it. Equal times count as damaged.
        if (haveGood && time <= lastGoodTime)
            ok = false;
        // The clamp letter is consumed even if the key has already failed, so that it is not taken
        // for the start of the next key. In version 4005 'b' and 'i' are not valid and mark the
        // key as damaged.
        if (clampFollows) {
            bool clampOk = true;
            const char clamp = readLetter(clampOk);
            if (clamp == 'c')
                attr->flags |= 0x1000;
            else if (version >= 4006 && clamp == 'b')
                attr->flags |= 0x3000;
            else if (version >= 4006 && clamp == 'i')
                attr->flags |= 0x2000;
            else if (clamp != 'n')
                ok = false;
        }
        if (ok) {
            haveGood = true;
            lastGoodTime = time;
        } else {
            damaged.Add(k);
        }
        // Share the attribute with the previous key's or the default when equal.
        KFCurveKeyAttr* chosen = nullptr;
        if (shared && shared->refCount > 0 && HaveSameContent(*shared, *attr))
            chosen = shared;
        else if (HaveSameContent(*defaultAttr, *attr))
            chosen = const_cast<KFCurveKeyAttr*>(defaultAttr);
        // The slot is emptied before the new attribute is released, so the key never points at a
        // released one; SetKeyAttrPointer then installs the shared one.
        if (chosen) {
            KeyAt(k).attr = nullptr;
            ReleaseAttribute(attr);
            SetKeyAttrPointer(k, chosen);
        } else {
            shared = attr;
        }
        if (chosen && chosen != defaultAttr)
            shared = chosen;
    }
    io.EndReadField();
    RetrieveExtrapolation(io);
}

// Rewrites tangents from files before version 4000 into explicit user slopes where neighbouring
// modes differ. It works in three passes, each relying on the modes the one before left behind.
// There must be at least one key, as the last one is changed at once.
void KFCurve::ConvertOldTangents()
{
    auto isCubic = [&](int i) { return (KeyAt(i).attr->flags & 0xe) == 8; };
    auto mode = [&](int i) { return KeyAt(i).attr->flags & 0x0f00; };
    // Replaces the four mode bits and leaves the rest of the flags, going through UniqueAttr so
    // that other keys are not affected.
    auto setMode = [&](int i, int32_t bits) {
        KFCurveKeyAttr* attr = UniqueAttr(i);
        attr->flags = (attr->flags & ~0x0f00) | bits;
        return attr;
    };
    // Weights are reset only when the interpolation really changes; a key that is already cubic
    // keeps its own.
    auto makeCubic = [&](int i) {
        KFCurveKeyAttr* attr = UniqueAttr(i);
        if ((attr->flags & 0xe) != 8) {
            ResetWeights(*attr);
            attr->flags = (attr->flags & ~0xe) | 8;
        }
        return attr;
    };
    const int last = mKeyCount - 1;
    setMode(last, 0x100);
    makeCubic(last);
    // Runs backwards, so key k + 1 already has its final mode for this pass when its derivative is
    // asked for.
    for (int k = last; k >= 1; --k) {
        const bool pCubic = isCubic(k - 1);
        const int32_t pMode = mode(k - 1);
        if (isCubic(k) && mode(k) == 0x400 && pCubic && pMode == 0x200) {
            setMode(k, 0xc00);
        } else if ((KeyAt(k).attr->flags & 0xe) == 4 && pCubic && pMode == 0x200) {
            // The slope must be taken while the key is still linear; after makeCubic the
            // derivative would be worked out differently. Both sides get it, which keeps the
            // segment straight.
            const float r = GetRightDerivative(k);
            KFCurveKeyAttr* attr = makeCubic(k);
            attr->flags = (attr->flags & ~0x0f00) | 0xc00;
            attr->data[0] = attr->data[1] = r;
        } else if (isCubic(k) && mode(k) == 0x100) {
            // h is the slope with which the segment after k arrives at the next key. If that is
            // the last key, the straight line is used: values 2 and 5 over 1.5 s give 2. The last
            // key itself has no segment and gets 0.
            float h = k < last ? GetRightDerivative(k + 1) : 0.0f;
            if (k + 1 == last)
                h = (KeyAt(k + 1).value - KeyAt(k).value) / Seconds(k, k + 1);
            if (pCubic && (pMode == 0x400 || pMode == 0xc00)) {
                KFCurveKeyAttr* attr = setMode(k, 0x400);
                // The previous key's next-left slope becomes this key's right slope, so the curve
                // passes through k without a kink.
                attr->data[0] = KeyAt(k - 1).attr->data[1];
                attr->data[1] = h;
            } else if (pCubic && pMode == 0x200) {
                // Evaluated before the attribute is overwritten. The parameters of the previous
                // key are copied over, and only the last key keeps them; the others go back to
                // user mode with left and h.
                const float left = GetLeftDerivative(k);
                KFCurveKeyAttr* attr = UniqueAttr(k);
                const KFCurveKeyAttr& p = *KeyAt(k - 1).attr;
                attr->flags = (attr->flags & ~0x7f00) | (p.flags & 0x7f00);
                for (int w = 0; w < 3; ++w)
                    attr->data[w] = p.data[w];
                if (k < last) {
                    attr->flags = (attr->flags & ~0x0f00) | 0x400;
                    attr->data[0] = left;
                    attr->data[1] = h;
                }
            } else if ((KeyAt(k - 1).attr->flags & 0xe) == 2) {
                KFCurveKeyAttr* attr = setMode(k, 0x400);
                attr->data[0] = 0.0f;
                attr->data[1] = h;
            }
        }
    }
    for (int i = 1; i <= last; ++i) {
        // An automatic key followed by one that is not automatic gets fixed slopes, so it no
        // longer depends on its neighbour's mode. Both derivatives are read before the mode
        // changes, as setMode would alter what they return.
        if (isCubic(i - 1) && mode(i - 1) == 0x100 && !(isCubic(i) && mode(i) == 0x100)) {
            const float r0 = GetRightDerivative(i - 1);
            const float r1 = GetRightDerivative(i);
            KFCurveKeyAttr* attr = setMode(i - 1, 0x400);
            attr->data[0] = r0;
            attr->data[1] = r1;
        }
    }
    for (int k = last; k >= 1; --k) {
        // Deals with a key in 0x200 mode that follows a user tangent: it becomes a broken user key
        // holding the slopes its parameters produce.
        if (!(isCubic(k) && mode(k) == 0x200 && isCubic(k - 1) && (mode(k - 1) & 0x400)))
            continue;
        const float r = GetRightDerivative(k);
        float l = GetLeftDerivative(k + 1);
        // When the next key is not in 0x200 mode, the arriving slope is worked out there with this
        // key's own parameters.
        if (k < last && !(isCubic(k + 1) && mode(k + 1) == 0x200)) {
            const KFCurveKeyAttr& attr = *KeyAt(k).attr;
            const float t = attr.data[0], c = attr.data[1], b = attr.data[2];
            const float in = (KeyAt(k + 1).value - KeyAt(k).value) / Seconds(k, k + 1);
            if (k + 2 > last) {
                // No segment follows the next key, so only the incoming slope counts; with t, c
                // and b all 0 the result is in itself.
                l = (1 - t) * (1 + b) * (1 - c) * in;
            } else {
                const float out = (KeyAt(k + 2).value - KeyAt(k + 1).value) / Seconds(k + 1, k + 2);
                // With t, c and b all 0 this is the mean of both slopes: in 2 and out 4 give 3. A
                // t of 1 makes it 0.
                l = (1 - t) / 2 * ((1 + b) * (1 - c) * in + (1 + c) * (1 - b) * out);
            }
        }
        KFCurveKeyAttr* attr = setMode(k, 0xc00);
        attr->data[0] = r;
        attr->data[1] = l;
    }
    // Attributes were edited in place, so results cached for evaluation, including those from the
    // derivative calls above, may no longer hold.
    InvalidateEvaluationCache();
}
