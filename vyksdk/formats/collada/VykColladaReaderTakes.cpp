// The takes of a document: one animation stack per <animation_clip>, named
// by the clip and spanning start..end, and the default take "Take 001" for
// the animations no clip instances. Read into a scene that already has
// stacks, the document's current take joins the scene's current stack, so
// that it plays with what the scene plays, and each other take joins a stack
// of its name or gets one of its own; the issue log says which.
#include "vyksdk/formats/collada/VykColladaReader.h"

#include "vyksdk/formats/collada/VykColladaRenamer.h"
#include "vyksdk/formats/collada/VykColladaSampler.h"
#include "vyksdk/formats/collada/VykColladaText.h"
#include "vyksdk/kernel/VykNameRecord.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/scene/document/VykTakeInfo.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_set>

namespace vyk_collada_reader_takes_detail {

constexpr const char* kDefaultTakeName = "Take 001";

// The name as the scene will hold it once the read decodes its names.
VykString Decoded(const VykString& name)
{
    // The renamer decodes the name inside the record, so the result is read back from the record,
    // not from the argument.
    VykNameRecord record(name.Buffer());
    VykColladaRenamer().DecodeName(record);
    return VykString(record.GetCurrentName());
}

VykString Quoted(const VykString& text)
{
    return VykString("\"") + text + "\"";
}

// A number attribute of the clip; false when absent or not a finite number.
bool ReadSeconds(xmlNodePtr clip, const char* name, double& seconds)
{
    const char* text = VykColladaDom::PeekAttribute(clip, name);
    const char* end = nullptr;
    if (!text || !VykColladaText::ParseDouble(text, seconds, &end) || !std::isfinite(seconds))
        return false;
    // Blanks after the number are allowed, other text is not: "2.5 " gives 2.5, while "2.5s" is
    // refused. The caller must not use seconds after a false return, as the number may have been
    // stored already.
    while (end && VykColladaText::IsSpace(*end))
        ++end;
    return end && !*end;
}

// Whether the clip carries the VYK technique's mark of the current take.
bool IsMarkedCurrent(xmlNodePtr clip)
{
    for (xmlNodePtr extra = VykColladaDom::FindChild(clip, "extra"); extra;
         extra = VykColladaDom::FindChild(clip, "extra", extra)) {
        xmlNodePtr current = VykColladaDom::FindChild(VykColladaDom::FindTechnique(extra, "VYK"), "current");
        if (!current)
            continue;
        // libxml2 splits the text around a comment or a child element, so the pieces are joined
        // before the word is compared.
        VykString word;
        for (xmlNodePtr text = current->children; text; text = text->next) {
            if (text->type == XML_TEXT_NODE && text->content)
                word += reinterpret_cast<const char*>(text->content);
        }
        word = word.Trim();
        if (word == "true" || word == "1")
            return true;
    }
    return false;
}

} // namespace vyk_collada_reader_takes_detail

// Fills mClips and mTakeInfos from the document alone; no scene object is touched here.
// PrepareTakes later binds the clips to stacks, so it has to run after this.
void VykColladaReader::ReadClips()
{
    using namespace vyk_collada_reader_takes_detail;
    // The list holds plain pointers that this class deletes itself, so the infos of an earlier
    // read must go before Clear drops the pointers to them.
    for (int i = 0; i < mTakeInfos.GetCount(); ++i)
        delete mTakeInfos[i];
    mTakeInfos.Clear();
    mClips.clear();
    std::vector<xmlNodePtr> libraries;
    VykColladaDom::CollectChildren(mRoot, "library_animation_clips", libraries);
    // Both lists are empty by now, which PrepareTakes understands as a document with nothing but
    // the default take.
    if (libraries.empty())
        return;
    // The ids of the document's animations, nested ones too.
    std::unordered_set<std::string> animationIds;
    std::vector<xmlNodePtr> animations;
    std::vector<xmlNodePtr> animationLibraries;
    VykColladaDom::CollectChildren(mRoot, "library_animations", animationLibraries);
    for (xmlNodePtr library : animationLibraries)
        VykColladaDom::CollectDescendants(library, "animation", animations);
    for (xmlNodePtr animation : animations) {
        const char* id = VykColladaDom::PeekAttribute(animation, "id");
        if (id && *id)
            animationIds.insert(id);
    }
    // Holds decoded names, because two names that are written differently may decode to the same
    // stack name.
    std::unordered_set<std::string> names;
    for (xmlNodePtr library : libraries) {
        for (xmlNodePtr element = VykColladaDom::FindChild(library, "animation_clip"); element;
             element = VykColladaDom::FindChild(library, "animation_clip", element)) {
            Clip clip;
            clip.id = VykColladaDom::GetAttribute(element, "id");
            clip.name = VykColladaDom::GetAttribute(element, "name");
            if (clip.name.IsEmpty())
                clip.name = clip.id;
            // The number counts the clips kept so far, not the elements met: after two kept clips
            // and one dropped clip, a nameless clip becomes "Clip 3".
            if (clip.name.IsEmpty())
                clip.name = VykString(("Clip " + std::to_string(mClips.size() + 1)).c_str());
            // Taken before the name can get a number, so the warnings below quote the name the
            // document gives.
            const VykString label = Quoted(Decoded(clip.name));
            for (xmlNodePtr instance = VykColladaDom::FindChild(element, "instance_animation"); instance;
                 instance = VykColladaDom::FindChild(element, "instance_animation", instance)) {
                const VykString url = VykColladaDom::GetUrlId(instance);
                // Only the bad instance is dropped. The clip lives on with its other animations,
                // and is given up below if none is left.
                if (animationIds.count(url.Buffer()) == 0) {
                    ReportWarning(VykString("The animation clip ") + label + " instances " +
                                  Quoted(VykColladaDom::GetAttribute(instance, "url")) +
                                  ", which names no animation of the document; it is passed over.");
                    continue;
                }
                clip.animations.insert(url.Buffer());
            }
            // This comes before the name is registered, so a dropped clip uses up no name and
            // causes no numbering of a later one.
            if (clip.animations.empty()) {
                ReportWarning(VykString("The animation clip ") + label +
                              " instances no animation of the document: no take is made for it.");
                continue;
            }
            double start = 0.0;
            double end = 0.0;
            // "start" may be left out: the clip then starts at 0.
            const bool hasStart =
                !VykColladaDom::PeekAttribute(element, "start") || ReadSeconds(element, "start", start);
            // A start that is present but unreadable spoils the span, unlike one left out, and an
            // end is required. With no start and end="4" the span is 0..4; start="2" end="1" gives
            // none; equal times are accepted.
            clip.hasSpan = hasStart && ReadSeconds(element, "end", end) && start <= end;
            if (clip.hasSpan) {
                VykTime first;
                VykTime last;
                first.SetSecondDouble(start);
                last.SetSecondDouble(end);
                clip.span.Set(first, last);
            } else {
                ReportWarning(VykString("The animation clip ") + label +
                              " has no usable start and end: its take spans its keys.");
            }
            clip.current = IsMarkedCurrent(element);
            // Stacks of one name could not be told apart: a later clip's
            // name gets a number.
            VykString decoded = Decoded(clip.name);
            if (!names.insert(decoded.Buffer()).second) {
                const VykString written = clip.name;
                // The numbered name must be free as well. With clips "Walk", "Walk_2" and "Walk",
                // the third finds "Walk_2" taken and becomes "Walk_3". The loop ends because the
                // set of names is finite.
                for (int n = 2;; ++n) {
                    const VykString suffix(("_" + std::to_string(n)).c_str());
                    if (names.insert((decoded + suffix).Buffer()).second) {
                        // The suffix goes on both forms: clip.name stays as written, since other
                        // methods decode it again, and the decoded form goes to the take info.
                        clip.name = written + suffix;
                        decoded = decoded + suffix;
                        break;
                    }
                }
                ReportWarning(VykString("Several animation clips are named ") + label + ": the take of clip " +
                              Quoted(clip.id) + " is named " + Quoted(decoded) + ".");
            }
            VykTakeInfo* take = new VykTakeInfo();
            take->name = decoded;
            if (clip.hasSpan) {
                take->localTimeSpan = clip.span;
                take->referenceTimeSpan = clip.span;
            }
            // The clip is moved from here, so whatever the take info needs has to be copied out
            // before. Both lists grow in the same step, which keeps entry i of one matched to
            // entry i of the other.
            mClips.push_back(std::move(clip));
            mTakeInfos.Add(take);
        }
    }
}

// Decides for each take whether it joins a stack of the scene or gets a new one. It must run
// before keys are applied, because GetAnimationLayers relies on the index and the targets set
// here.
void VykColladaReader::PrepareTakes(VykScene* scene)
{
    using namespace vyk_collada_reader_takes_detail;
    ResetTakes();
    mClipsByAnimation.clear();
    // The index stores positions in mClips. An animation instanced by several clips lists each of
    // them, and its keys then go to the layer of each.
    for (size_t c = 0; c < mClips.size(); ++c) {
        for (const std::string& id : mClips[c].animations)
            mClipsByAnimation[id].push_back(c);
    }
    mDefaultTake = Clip();
    mDefaultTake.name = kDefaultTakeName;
    // The default take keeps a name of its own beside the clips'.
    std::unordered_set<std::string> names;
    for (const Clip& clip : mClips)
        names.insert(Decoded(clip.name).Buffer());
    // A clip called "Take 001" pushes the default take to "Take 001_2", or to "Take 001_3" if a
    // clip has that name too.
    for (int n = 2; names.count(mDefaultTake.name.Buffer()); ++n)
        mDefaultTake.name = VykString((std::string(kDefaultTakeName) + "_" + std::to_string(n)).c_str());

    // The document's current take: the clip marked so, else its first clip.
    mCurrentTake = mClips.empty() ? &mDefaultTake : &mClips.front();
    for (Clip& clip : mClips) {
        if (clip.current) {
            mCurrentTake = &clip;
            break;
        }
    }
    const VykCriteria stacks = VykCriteria::ObjectType(VykAnimStack::ClassId);
    // Has to be counted before TakeLayer creates any stack; FinishTakes reads the flag to decide
    // whether the scene's current stack may be changed.
    mSceneHadStacks = scene->GetMemberCount(stacks) > 0;
    if (mSceneHadStacks) {
        VykAnimStack* current = scene->GetActiveAnimStack();
        mCurrentTake->into = current;
        // Sets the target of a take other than the current one. Say the scene's current stack is
        // "Run" and the document has "Walk", its current take, and "Run": "Walk" joins the stack
        // "Run", and the clip "Run" is renamed "Run_2" to get a stack of its own.
        const auto place = [&](Clip& take) {
            if (&take == mCurrentTake)
                return;
            const VykString decoded = Decoded(take.name);
            VykAnimStack* named = scene->FindAnimStack(decoded.Buffer());
            if (named && named != current) {
                take.into = named;
                return;
            }
            if (!named)
                return;
            // The current stack plays the document's current take already.
            for (int n = 2;; ++n) {
                const VykString suffix(("_" + std::to_string(n)).c_str());
                // The new name must be unused both in the scene and among the takes, otherwise two
                // takes could end in one stack.
                if (!scene->FindAnimStack((decoded + suffix).Buffer()) && !names.count((decoded + suffix).Buffer())) {
                    take.name = take.name + suffix;
                    names.insert((decoded + suffix).Buffer());
                    break;
                }
            }
        };
        for (Clip& clip : mClips)
            place(clip);
        place(mDefaultTake);
    }
    // The new stacks of the clips, in the document's order; a scene without
    // any and a document without clips gets the default take's, so that
    // every document read gets a stack.
    for (Clip& clip : mClips) {
        // Takes that join a stack are left alone here. They get their layer when an animation
        // first asks for it, so a stack to which nothing is added stays unchanged.
        if (!clip.into)
            TakeLayer(clip);
    }
    if (mClips.empty() && !mDefaultTake.into)
        TakeLayer(mDefaultTake);
}

// Gives the layer that holds the keys of a take, making stack and layer on the first call and
// returning the stored one afterwards. The result is null when the stack or layer cannot be
// created, so callers test it.
VykAnimLayer* VykColladaReader::TakeLayer(Clip& take)
{
    if (take.layer)
        return take.layer;
    take.stack = take.into ? take.into
                           : VykAnimStack::Create(static_cast<VykObject*>(mScene), take.name.Buffer());
    if (!take.stack)
        return nullptr;
    // Keys that join a stack go to its first layer; a layer is created only for a stack that has
    // none.
    take.layer = take.stack->GetLayer(0);
    if (!take.layer)
        take.layer = VykAnimLayer::Create(static_cast<VykObject*>(take.stack), "Layer0");
    return take.layer;
}

// Climbs from the animation through its enclosing animations and gathers the layers of the clips
// that instance them. If "elbow" is nested in "arm", and one clip instances "elbow" and another
// "arm", the keys of "elbow" go to both layers, each listed once.
std::vector<VykAnimLayer*> VykColladaReader::GetAnimationLayers(xmlNodePtr animation)
{
    std::vector<VykAnimLayer*> layers;
    // A clip instancing an animation takes the animations nested in it too.
    for (xmlNodePtr element = animation; element && VykColladaDom::IsNamed(element, "animation");
         element = element->parent) {
        const char* id = VykColladaDom::PeekAttribute(element, "id");
        const auto found = id && *id ? mClipsByAnimation.find(id) : mClipsByAnimation.end();
        if (found == mClipsByAnimation.end())
            continue;
        for (size_t c : found->second) {
            VykAnimLayer* layer = TakeLayer(mClips[c]);
            if (layer && std::find(layers.begin(), layers.end(), layer) == layers.end())
                layers.push_back(layer);
        }
    }
    // No clip gave a layer, so the keys go to the default take, whose stack may be created at this
    // point.
    if (layers.empty()) {
        if (VykAnimLayer* layer = TakeLayer(mDefaultTake))
            layers.push_back(layer);
    }
    return layers;
}

void VykColladaReader::NoteKeys(VykAnimLayer* layer, const VykColladaSampler& sampler)
{
    // The times are not assumed to be sorted: keys at 1, 3 and 0.5 give the span 0.5..3. A NaN has
    // to be skipped, since as the first entry it would survive every later min and max.
    for (double t : sampler.GetTimes()) {
        if (!std::isfinite(t))
            continue;
        const auto [entry, added] = mKeySpans.try_emplace(layer, t, t);
        if (!added) {
            entry->second.first = std::min(entry->second.first, t);
            entry->second.second = std::max(entry->second.second, t);
        }
    }
}

// Runs after the last keys are noted, since it turns mKeySpans into stack spans. A span given by
// the clip comes before the one of its keys.
void VykColladaReader::FinishTakes()
{
    using namespace vyk_collada_reader_takes_detail;
    const VykAnimStack* current = mSceneHadStacks ? mScene->GetActiveAnimStack() : nullptr;
    const auto finish = [&](Clip& take) {
        // No layer was ever asked for, so there is no stack of this take to change.
        if (!take.layer)
            return;
        const auto keys = mKeySpans.find(take.layer);
        const bool keyed = keys != mKeySpans.end();
        VykTimeSpan span = take.span;
        if (!take.hasSpan && keyed) {
            VykTime first;
            VykTime last;
            first.SetSecondDouble(keys->second.first);
            last.SetSecondDouble(keys->second.second);
            span.Set(first, last);
        }
        if (!take.into) {
            if (take.hasSpan || keyed) {
                take.stack->SetLocalTimeSpan(span);
                take.stack->SetReferenceTimeSpan(span);
            }
        } else if (keyed) {
            // A stack that has a span of its own is widened to the take's.
            const VykTimeSpan held = take.stack->GetLocalTimeSpan();
            // A held span of 0..2 and a take of 1..5 give 0..5. An empty held span is replaced,
            // not widened, so that its position does not stretch the result. The reference span of
            // a joined stack is left as it was.
            if (held.GetStart() < held.GetStop())
                span.Set(std::min(held.GetStart(), span.GetStart()), std::max(held.GetStop(), span.GetStop()));
            take.stack->SetLocalTimeSpan(span);
        }
        // The notices below speak of added animation, so a take without keys gives none, even if
        // its stack got a span.
        if (!keyed)
            return;
        const VykString name = Quoted(Decoded(take.name));
        const VykString stack = Quoted(VykString(take.stack->GetName()));
        if (take.into) {
            ReportWarning(VykString("The animation of take ") + name + " is added to the stack " + stack +
                          " the scene held" + (take.stack == current ? ", its current stack." : "."));
        } else if (mSceneHadStacks) {
            ReportWarning(VykString("The animation of take ") + name + " is in the new stack " + stack +
                          ", which is not the scene's current stack.");
        } else if (&take == &mDefaultTake && !mClips.empty()) {
            ReportWarning(VykString("Animations that no animation clip instances are in the stack ") + stack +
                          ", which is not the current one.");
        }
    };
    for (Clip& clip : mClips)
        finish(clip);
    finish(mDefaultTake);
    // A scene that had stacks keeps its current one. Otherwise the document's current take is made
    // active, with the name property and the active stack set together so that they agree.
    if (!mSceneHadStacks && mCurrentTake && mCurrentTake->stack) {
        mScene->ActiveAnimStackName.Set(mCurrentTake->stack->GetName());
        mScene->SetActiveAnimStack(mCurrentTake->stack);
    }
}

// Cuts the links to the scene and keeps what ReadClips found. The stacks and layers are not
// deleted, only forgotten, so that the next PrepareTakes does not reuse pointers from an earlier
// read.
void VykColladaReader::ResetTakes()
{
    const auto reset = [](Clip& take) {
        take.into = nullptr;
        take.stack = nullptr;
        take.layer = nullptr;
    };
    for (Clip& clip : mClips)
        reset(clip);
    reset(mDefaultTake);
    mCurrentTake = nullptr;
    mKeySpans.clear();
}
