/*
 * Gives each texture of an export one short name and copies the file to the export folder under
 * it. Vyk3dsShortTextureName cuts the name, settles clashes and records the result in the context,
 * so the copy made by Vyk3dsCopyTextureFile and other users of the same context agree on it. Names
 * depend on the order of the requests, as the first file to ask for a short name gets it
 * unnumbered. Failures go to the manager's issue log through Post.
 */
#include "vyksdk/formats/3ds/Vyk3dsWriterTextureFiles.h"

#include "vyksdk/formats/3ds/Vyk3dsWriterContext.h"
#include "vyksdk/iocore/base/VykIssueLog.h"
#include "vyksdk/foundation/VykFileUtils.h"
#include "vyksdk/foundation/VykPathUtils.h"
#include "vyksdk/kernel/VykManager.h"

#include <algorithm>
#include <cstdio>

namespace vyk_3ds_texture_files_detail {

constexpr size_t kStemLimit = 8;
constexpr size_t kExtensionLimit = 3;

// Splits at the last dot; the extension excludes it.
void SplitAtLastDot(const std::string& name, std::string& stem, std::string& extension, bool& hasDot)
{
    const size_t dot = name.rfind('.');
    hasDot = dot != std::string::npos;
    stem = hasDot ? name.substr(0, dot) : name;
    extension = hasDot ? name.substr(dot + 1) : std::string();
}

// hasDot keeps "brick." apart from "brick", which both have an empty extension.
std::string Join(const std::string& stem, const std::string& extension, bool hasDot)
{
    return hasDot ? stem + "." + extension : stem;
}

struct FileCloser
{
    std::FILE* file = nullptr;
    ~FileCloser()
    {
        if (file)
            std::fclose(file);
    }
};

} // namespace vyk_3ds_texture_files_detail

bool Vyk3dsMakeShortFileName(std::string& name)
{
    using namespace vyk_3ds_texture_files_detail;
    std::string stem, extension;
    bool hasDot = false;
    SplitAtLastDot(name, stem, extension, hasDot);
    // The stem is tested for dots as well, since only the last dot was taken off. "wall.old.jpeg"
    // fails here and becomes "wall_old.jpe".
    if (stem.size() <= kStemLimit && extension.size() <= kExtensionLimit && stem.find('.') == std::string::npos)
        return true;
    for (char& c : stem)
        c = c == '.' ? '_' : c;
    // The minimum keeps resize from lengthening a short stem with null characters.
    stem.resize(std::min(stem.size(), kStemLimit));
    extension.resize(std::min(extension.size(), kExtensionLimit));
    name = Join(stem, extension, hasDot);
    return false;
}

std::string Vyk3dsShortTextureName(Vyk3dsExportContext& context, const std::string& fileName, bool* changed)
{
    using namespace vyk_3ds_texture_files_detail;
    const std::string part = VykPathUtils::GetFileName(fileName.c_str()).Buffer();
    // This lookup comes before the clash test; otherwise a file asked for twice would find its own
    // name taken and get a second one. The key is the full name, so equal file parts from two
    // folders stay separate.
    if (const auto known = context.shortNames.find(fileName); known != context.shortNames.end()) {
        if (changed)
            *changed = known->second != part;
        return known->second;
    }
    std::string shortName = part;
    Vyk3dsMakeShortFileName(shortName);
    if (context.givenShortNames.count(shortName)) {
        std::string stem, extension;
        bool hasDot = false;
        SplitAtLastDot(shortName, stem, extension, hasDot);
        for (int counter = 1;; ++counter) {
            const std::string suffix = "~" + std::to_string(counter);
            // The suffix takes its room from the stem: "brickwal.tga" becomes "brickw~1.tga", and
            // from the tenth clash on "brick~10.tga". The test keeps the unsigned subtraction from
            // wrapping when the suffix alone fills the stem.
            const size_t room = suffix.size() < kStemLimit ? kStemLimit - suffix.size() : 0;
            const std::string candidate = Join(stem.substr(0, room) + suffix, extension, hasDot);
            if (!context.givenShortNames.count(candidate)) {
                shortName = candidate;
                break;
            }
        }
    }
    context.shortNames.emplace(fileName, shortName);
    context.givenShortNames.insert(shortName);
    if (changed)
        *changed = shortName != part;
    return shortName;
}

namespace vyk_3ds_texture_files_detail {

void Post(VykManager* manager, int entry, const std::string& text)
{
    // Without a manager or a log the text is dropped silently.
    if (VykIssueLog* log = manager ? manager->GetUserNotification() : nullptr)
        log->AddDetail(entry, VykString(text.c_str()));
}

} // namespace vyk_3ds_texture_files_detail

void Vyk3dsPostNotice(VykManager* manager, const std::string& text)
{
    vyk_3ds_texture_files_detail::Post(manager, VykIssueLog::eReadingOrWriting, text);
}

void Vyk3dsPostLimit(VykManager* manager, const std::string& text)
{
    vyk_3ds_texture_files_detail::Post(manager, VykIssueLog::eConversionLimit, text);
}

bool Vyk3dsCopyTextureFile(Vyk3dsExportContext& context, const std::string& fileName)
{
    using namespace vyk_3ds_texture_files_detail;
    const std::string shortName = Vyk3dsShortTextureName(context, fileName, nullptr);
    const std::string destination =
        VykPathUtils::Bind(context.folder.Buffer(), shortName.c_str(), true).Buffer();
    // A file already there counts as success and is neither compared nor overwritten. This also
    // covers a texture that several maps share.
    if (VykFileUtils::Exist(destination.c_str()))
        return true;
    // The source is opened first, so a missing texture leaves no empty file at the destination.
    FileCloser source{std::fopen(fileName.c_str(), "rb")};
    if (!source.file) {
        Vyk3dsPostNotice(context.manager, "Unable to locate texture file \"" + fileName + "\"");
        return false;
    }
    FileCloser target{VykFileUtils::OpenFile(destination.c_str(), "wb")};
    const std::string failure = "Error writing texture file \"" + destination + "\"";
    if (!target.file) {
        Vyk3dsPostNotice(context.manager, failure);
        return false;
    }
    char buffer[1024];
    bool written = true;
    size_t count = 0;
    while (written && (count = std::fread(buffer, 1, sizeof buffer, source.file)) > 0)
        written = std::fwrite(buffer, 1, count, target.file) == count;
    // fread gives 0 both at the end and on an error, so the copy counts as whole only when the end
    // was reached.
    written = written && !std::ferror(source.file) && std::feof(source.file);
    // Closed by hand because buffered bytes may fail to reach the disk only now. The pointer is
    // then cleared so that FileCloser does not close it again.
    const bool closed = std::fclose(target.file) == 0;
    target.file = nullptr;
    if (!written || !closed) {
        // A partial file left here would pass the existence test above on the next call and be
        // taken for the texture.
        std::remove(destination.c_str());
        Vyk3dsPostNotice(context.manager, failure);
        return false;
    }
    return true;
}
