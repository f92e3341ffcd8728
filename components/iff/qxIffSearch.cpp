/*
 * Finds files through lists of directories and offers small system services around that: options,
 * project directories, name splitting, temporary files and child processes. The current list, the
 * PATH list and the project directories live in one shared state behind a mutex, and the internal
 * helpers that change this state expect the caller to hold it. File, program and driver look-ups
 * all end in the same search and differ in the list they give it. Options are atomics outside the
 * mutex.
 */
#include "components/iff/qxIffSearch.h"

#include "components/iff/qxIffError.h"
#include "vyksdk/foundation/platform/VykPlatformDescriptor.h"
#include "vyksdk/foundation/platform/VykPlatformProcess.h"
#include "vyksdk/foundation/VykAlloc.h"

#include <algorithm>
#include <cstdint>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

constexpr int kMaxPathText = 4095;
constexpr size_t kMaxEntry = 260;

std::atomic<int> gOptions[5] = {0, 1, 0, 1, 1};
std::atomic<bool> gMoveToFront{false};

// The current search list, the PATH list and the GRAPH/PROJ directories.
struct SearchState {
    // Guards the fields below. It is not recursive, so code that holds it must not call a function
    // that locks it again, such as qxIffDataPath.
    std::mutex guard;
    qxIffSearchList* current = nullptr;
    qxIffSearchList* pathList = nullptr;
    bool projectRead = false;
    std::string graph;
    std::string proj;
};

SearchState& State()
{
    static SearchState state;
    return state;
}

void ReadProjectDirs(SearchState& state)
{
    // The environment is read once; after that, changes have to come through qxIffSetProjectDirs
    // to be seen.
    if (state.projectRead)
        return;
    const char* graph = std::getenv("GRAPH");
    const char* proj = std::getenv("PROJ");
    state.graph = graph ? graph : ".";
    state.proj = proj ? proj : ".";
    state.projectRead = true;
}

void AddEntry(qxIffSearchList* list, std::string entry, int& result)
{
    if (entry.empty())
        return;
    // The length is checked before slashes are trimmed, so 260 characters are refused even when
    // some are trailing slashes; 259 pass.
    if (entry.size() >= kMaxEntry) {
        qxIffSetSystemError(ENAMETOOLONG);
        qxIffSetError(kQxIffSystem);
        result = kQxIffSystem;
        return;
    }
    // Leaves exactly one slash: "img//" becomes "img/", while "/" is emptied and then restored.
    while (!entry.empty() && entry.back() == '/')
        entry.pop_back();
    entry += '/';
    // Zeroed memory gives the null links that qxIffListAddTail reads first. Node and name come
    // from the C heap because the list releases both with free.
    auto* node = static_cast<qxIffNode*>(std::calloc(1, sizeof(qxIffNode)));
    if (!node) {
        qxIffSetError(kQxIffNoMemory);
        result = kQxIffNoMemory;
        return;
    }
    node->name = strdup(entry.c_str());
    qxIffListAddTail(&list->list, node);
}

int AddSplit(qxIffSearchList* list, const char* text, const char* separators)
{
    int result = 0;
    if (!list || !text)
        return result;
    const std::string used(text, strnlen(text, kMaxPathText));
    size_t start = 0;
    // "a;;b" split at ';' gives "a", "" and "b", and AddEntry drops the empty piece. A refused
    // entry does not stop the loop; result keeps the last error.
    while (start <= used.size()) {
        const size_t stop = used.find_first_of(separators, start);
        const size_t end = stop == std::string::npos ? used.size() : stop;
        AddEntry(list, used.substr(start, end - start), result);
        start = end + 1;
    }
    return result;
}

void ReplaceCurrent(SearchState& state, qxIffSearchList* list)
{
    // Setting the list that is already current must not free it, and flag 1 leaves the former list
    // to its holder.
    if (state.current && state.current != list && !(state.current->flags & 1))
        qxIffFreeSearchList(state.current);
    state.current = list;
}

// Readable (and writable for update), existing and not a directory.
bool Usable(const std::string& path, int access)
{
    if (!VykPlatformCheckAccess(path.c_str(), access))
        return false;
    VykFileStatus status;
    if (!VykPlatformStatPath(path.c_str(), status))
        return false;
    if ((status.mode & kVykFileTypeMask) == kVykFileTypeFolder) {
        // FindIn looks at errno after a miss, so a directory gets its own code and cannot be taken
        // for a refused permission.
        errno = EISDIR;
        return false;
    }
    return true;
}

bool FindIn(qxIffSearchList* list, const char* name, const char* mode, std::string& directory)
{
    if (!name || !*name) {
        qxIffSetError(kQxIffNoName);
        return false;
    }
    if (!mode || mode[0] != 'r') {
        qxIffSetError(kQxIffBadMode);
        return false;
    }
    const int access = std::strchr(mode, '+') ? (kVykAccessRead | kVykAccessWrite) : kVykAccessRead;
    const bool searched = list && name[0] != '0' && name[0] != '/' && name[0] != '\\' && name[1] != ':';
    if (searched) {
        bool denied = false;
        // Stored names end in '/', so plain joining works: "img/" and "a.rgb" give "img/a.rgb".
        for (qxIffNode* node = list->list.head; node->next; node = node->next) {
            const std::string path = std::string(node->name) + name;
            if (Usable(path, access)) {
                qxIffSetSystemError(0);
                directory = node->name;
                // Relinking changes the links being walked, which is why the function returns
                // right after it.
                if (gMoveToFront.load())
                    qxIffListAddHead(&list->list, node);
                return true;
            }
            if (errno == EACCES)
                denied = true;
        }
        // A later directory may have overwritten errno with another failure, so a permission
        // refused earlier is put back as the cause.
        if (denied)
            errno = EACCES;
    } else if (Usable(name, access)) {
        directory.clear();
        return true;
    }
    qxIffSystemFailure();
    return false;
}

} // namespace

int qxIffSetOption(int option, int value)
{
    if (option < 1 || option > 4)
        return 0;
    return gOptions[option].exchange(value);
}

int qxIffGetOption(int option)
{
    return option < 1 || option > 4 ? 0 : gOptions[option].load();
}

void qxIffSetMoveToFront(bool flag)
{
    gMoveToFront.store(flag);
}

qxIffSearchList* qxIffNewSearchList(const char* text)
{
    // Zeroed flags mean the list is not kept once replaced. Null text gives an empty list, and
    // refused entries do not prevent its return.
    auto* list = static_cast<qxIffSearchList*>(std::calloc(1, sizeof(qxIffSearchList)));
    if (!list) {
        qxIffSetError(kQxIffNoMemory);
        return nullptr;
    }
    qxIffListInit(&list->list);
    qxIffAddPaths(list, text);
    return list;
}

int qxIffAddPaths(qxIffSearchList* list, const char* text)
{
    // Takes no lock, since qxIffAddSearchPath calls it with the mutex held. Extend the current
    // list through that function.
    return AddSplit(list, text, "\t;");
}

void qxIffFreeSearchList(qxIffSearchList* list)
{
    // The shared state is not told about this, so a list that is current has to be swapped out
    // before it is freed here.
    if (!list)
        return;
    qxIffListFreeAll(&list->list);
    std::free(list);
}

void qxIffSetSearchPath(const char* text)
{
    // The list is built before the lock is taken, so splitting the text does not hold up searches.
    qxIffSearchList* list = qxIffNewSearchList(text);
    SearchState& state = State();
    std::lock_guard<std::mutex> lock(state.guard);
    ReplaceCurrent(state, list);
}

void qxIffAddSearchPath(const char* text)
{
    SearchState& state = State();
    std::lock_guard<std::mutex> lock(state.guard);
    if (!state.current)
        state.current = qxIffNewSearchList(nullptr);
    qxIffAddPaths(state.current, text);
}

void qxIffUseSearchList(qxIffSearchList* list)
{
    SearchState& state = State();
    std::lock_guard<std::mutex> lock(state.guard);
    // From here on the state frees list when another replaces it, unless flag 1 is set. Null is
    // accepted and makes names be tried as they stand.
    ReplaceCurrent(state, list);
}

qxIffSearchList* qxIffSwapSearchList(qxIffSearchList* list)
{
    SearchState& state = State();
    std::lock_guard<std::mutex> lock(state.guard);
    // Neither list is freed, whatever the flags say; the former one is the caller's to free or put
    // back.
    qxIffSearchList* former = state.current;
    state.current = list;
    return former;
}

bool qxIffFindFile(const char* name, const char* mode, std::string& directory)
{
    SearchState& state = State();
    // Held for the whole search, because another thread could otherwise free or reorder the nodes
    // being walked.
    std::lock_guard<std::mutex> lock(state.guard);
    return FindIn(state.current, name, mode, directory);
}

bool qxIffFindProgram(const char* commandLine, std::string& directory)
{
    if (!commandLine) {
        qxIffSetError(kQxIffNoName);
        return false;
    }
    // "viewer -x a.rgb" is cut to "viewer". A leading blank gives an empty word, which FindIn
    // refuses as a missing name.
    const char* end = commandLine + std::strcspn(commandLine, " \t");
    const std::string word(commandLine, end);
    SearchState& state = State();
    std::lock_guard<std::mutex> lock(state.guard);
    // PATH is split on the first call, so later changes to it are not seen.
    if (!state.pathList) {
        state.pathList = qxIffNewSearchList(nullptr);
        const char* path = std::getenv("PATH");
        AddSplit(state.pathList, path ? path : "", ":");
    }
    return FindIn(state.pathList, word.c_str(), "r", directory);
}

bool qxIffFindDriver(const char* prefix, std::string& directory)
{
    if (!prefix || !*prefix) {
        qxIffSetError(kQxIffNoName);
        return false;
    }
    // A list private to this call needs no lock, and none may be held here because qxIffDataPath
    // takes the mutex itself.
    qxIffSearchList* list = qxIffNewSearchList(nullptr);
    if (!list)
        return false;
    const std::string dirs = qxIffDataPath("drivers");
    AddSplit(list, dirs.c_str(), " ");
    const bool found = FindIn(list, prefix, "r", directory) &&
                       VykPlatformCheckAccess((directory + prefix).c_str(), kVykAccessExists);
    qxIffFreeSearchList(list);
    return found;
}

std::string qxIffDataPath(const char* name)
{
    const char* home = std::getenv("HOME");
    const char* flib = std::getenv("FLIB");
    const char* psoft = std::getenv("PSOFT");
    const std::string h = home ? home : "";
    const std::string graph = qxIffGetProjectDirs(nullptr);
    const std::string n = name ? name : "";
    // With HOME "/h", the GRAPH directory "." and name "drivers", the text starts ".
    // /h/.flib/drivers /h/.psoft/drivers ./flib/drivers". An unset FLIB leaves "/drivers" in its
    // place, so the number of entries does not change.
    return ". " + h + "/.flib/" + n + " " + h + "/.psoft/" + n + " " + graph + "/flib/" + n + " " + graph +
           "/psoft/" + n + " " + (flib ? flib : "") + "/" + n + " " + (psoft ? psoft : "") + "/" + n +
           " /usr/lib/flib/" + n + " /usr/lib/psoft/" + n + " /usr/local/psoft/lib/" + n + " /usr/local/spi/lib/" + n;
}

std::string qxIffGetProjectDirs(std::string* proj)
{
    SearchState& state = State();
    std::lock_guard<std::mutex> lock(state.guard);
    ReadProjectDirs(state);
    if (proj)
        *proj = state.proj;
    return state.graph;
}

void qxIffSetProjectDirs(const char* graph, const char* proj)
{
    SearchState& state = State();
    std::lock_guard<std::mutex> lock(state.guard);
    // Loading both first gives a directory passed as null its environment value, and keeps a later
    // first read from replacing what is set here.
    ReadProjectDirs(state);
    if (graph) {
        state.graph = graph;
        VykPlatformSetEnvironment("GRAPH", graph);
    }
    if (proj) {
        state.proj = proj;
        VykPlatformSetEnvironment("PROJ", proj);
    }
}

int qxIffAccess(const char* name, int access)
{
    return name && VykPlatformCheckAccess(name, access) ? 0 : -1;
}

int qxIffStat(const char* name, VykFileStatus& status)
{
    if (!name)
        return -1;
    std::string path = name;
    // "dir/" becomes "dir", while "c:/" and a lone "/" keep their slash. At most one character is
    // removed.
    if (path.size() > 1 && (path.back() == '/' || path.back() == '\\') && path[path.size() - 2] != ':')
        path.pop_back();
    return VykPlatformStatPath(path.c_str(), status) ? 0 : -1;
}

int qxIffHasSuffix(const char* name, const char* suffix)
{
    if (!name || !suffix || name[0] == '|' || std::strncmp(name, "pipe:", 5) == 0)
        return 0;
    const std::string wanted = std::string(".") + suffix;
    // For suffix "rgb", "a.rgb,2" matches and "a.rgba" does not. The search resumes one character
    // after a failed match, so "a.rgba.rgb" matches at its second dot.
    for (const char* at = std::strstr(name, wanted.c_str()); at; at = std::strstr(at + 1, wanted.c_str())) {
        const char after = at[wanted.size()];
        if (after == '\0' || after == ',' || after == '.')
            return 1;
    }
    return 0;
}

void qxIffSplitName(const char* path, std::string& stem, std::string& extension, std::string& frame)
{
    stem.clear();
    extension.clear();
    frame.clear();
    if (!path)
        return;
    const char* slash = std::strrchr(path, '/');
    const char* backslash = std::strrchr(path, '\\');
    const char* last = slash > backslash ? slash : backslash;
    const std::string name = last ? last + 1 : path;
    auto beginsFrame = [&](size_t dot) {
        const size_t n = name.size();
        if (dot + 1 >= n)
            return false;
        const char c = name[dot + 1];
        if (std::isdigit(static_cast<unsigned char>(c)) || c == ',')
            return true;
        return c == '-' && dot + 2 < n && std::isdigit(static_cast<unsigned char>(name[dot + 2]));
    };
    size_t frameDot = std::string::npos;
    size_t extensionDot = std::string::npos;
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] != '.')
            continue;
        // The first frame-like dot is the frame's; any other dot may start the extension and the
        // last one wins, so "a.1.2" has frame "1" and extension "2".
        if (frameDot == std::string::npos && beginsFrame(i))
            frameDot = i;
        else if (i != frameDot)
            extensionDot = i;
    }
    // npos is the largest size_t, so a missing dot loses to one that was found; with both missing
    // the whole name is the stem.
    const size_t stemEnd = std::min(frameDot, extensionDot);
    stem = name.substr(0, stemEnd == std::string::npos ? name.size() : stemEnd);
    if (extensionDot != std::string::npos) {
        // Each part stops at the other dot when that one follows, so "pic.0012.rgb" and
        // "pic.rgb.0012" both give "pic", "rgb" and "0012".
        const size_t stop = frameDot != std::string::npos && frameDot > extensionDot ? frameDot : name.size();
        extension = name.substr(extensionDot + 1, stop - extensionDot - 1);
    }
    if (frameDot != std::string::npos) {
        const size_t stop = extensionDot != std::string::npos && extensionDot > frameDot ? extensionDot : name.size();
        frame = name.substr(frameDot + 1, stop - frameDot - 1);
    }
}

bool qxIffCanCreate(const char* name)
{
    if (!name)
        return false;
    FILE* file = VykPlatformOpenFile(name, "wb");
    if (!file)
        return false;
    std::fclose(file);
    return true;
}

bool qxIffIsTerminal(const char* name)
{
    if (!name)
        return false;
    // Must come before the test for ':' below, which would turn "fd:1" away.
    if (std::strncmp(name, "fd:", 3) == 0) {
        const long fd = std::strtol(name + 3, nullptr, 10);
        return fd >= 0 && fd <= INT32_MAX && VykPlatformIsTerminal(int(fd));
    }
    if (std::strcmp(name, "stdin") == 0)
        return VykPlatformIsTerminal(0);
    if (std::strcmp(name, "stdout") == 0)
        return VykPlatformIsTerminal(1);
    if (std::strcmp(name, "stderr") == 0)
        return VykPlatformIsTerminal(2);
    if (std::strchr(name, ':'))
        return false;
    FILE* file = VykPlatformOpenFile(name, "rb");
    if (!file)
        return false;
    const bool terminal = VykPlatformIsTerminal(VykPlatformStreamDescriptor(file));
    std::fclose(file);
    return terminal;
}

const std::string& qxIffTempDirectory()
{
    // The initializer runs once even when several threads arrive together. A variable set to an
    // empty text counts as unset.
    static const std::string directory = [] {
        const char* value = std::getenv("FLTMPDIR");
        if (!value || !*value)
            value = std::getenv("TMPDIR");
        return std::string(value && *value ? value : "/tmp");
    }();
    return directory;
}

std::string qxIffTempName(const char* prefix)
{
    char* path = nullptr;
    FILE* file = VykPlatformCreateTempFile(qxIffTempDirectory().c_str(), prefix ? prefix : "", &path);
    if (!file) {
        qxIffSystemFailure();
        return std::string();
    }
    // The file stays on disk, which keeps its name taken; removing it is left to the caller.
    std::fclose(file);
    std::string name = path ? path : "";
    VykFree(path);
    return name;
}

int qxIffTempFile()
{
    const int fd = VykPlatformCreateAnonymousFile(qxIffTempDirectory().c_str(), "floc");
    if (fd < 0)
        qxIffSystemFailure();
    return fd;
}

int64_t qxIffWriteAll(int fd, const void* data, int64_t count)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    int64_t written = 0;
    // A write may take fewer bytes than asked: if 6 of 10 are taken, the next call starts at byte
    // 6 with 4 left. A result of 0 ends the loop, which could otherwise spin without progress.
    while (written < count) {
        const int64_t put = VykPlatformWriteDescriptor(fd, bytes + written, count - written);
        if (put <= 0) {
            qxIffSystemFailure();
            break;
        }
        written += put;
    }
    return written;
}

int64_t qxIffStartProcess(const char* command, int input, int output)
{
    if (!command || !*command) {
        qxIffSetError(kQxIffNoName);
        return -1;
    }
    auto beginsWith = [&](const char* word) {
        const size_t n = std::strlen(word);
        for (size_t i = 0; i < n; ++i) {
            // Only command is lowered, so word must be in lower case. A shorter command fails at
            // its NUL before anything beyond is read. A matching beginning is enough: "moreinfo"
            // counts as "more".
            if (std::tolower(static_cast<unsigned char>(command[i])) != word[i])
                return false;
        }
        return true;
    };
    int64_t process = -1;
    if (std::strpbrk(command, "<>|") || beginsWith("more") || beginsWith("dir")) {
        process = VykPlatformStartShellCommand(command, input, output);
    } else {
        std::vector<std::string> words;
        const std::string text = command;
        // Runs of blanks separate words, so "cat  a b" gives "cat", "a" and "b". Quotes have no
        // special meaning and stay in the words.
        size_t start = text.find_first_not_of(" \t");
        while (start != std::string::npos) {
            const size_t stop = text.find_first_of(" \t", start);
            words.push_back(text.substr(start, stop == std::string::npos ? std::string::npos : stop - start));
            start = stop == std::string::npos ? stop : text.find_first_not_of(" \t", stop);
        }
        std::vector<const char*> argv;
        // Pointers are taken once words is complete, since a growing vector may move its strings.
        // The strings must outlive the start call.
        for (const std::string& word : words)
            argv.push_back(word.c_str());
        argv.push_back(nullptr);
        process = VykPlatformStartProcess(argv.data(), input, output);
    }
    if (process < 0)
        qxIffSystemFailure();
    return process;
}

int64_t qxIffSpawn(const char* command, int input, int output)
{
    return qxIffStartProcess(command, input, output);
}

int qxIffSystem(const char* command)
{
    const int64_t process = qxIffStartProcess(command, -1, -1);
    if (process < 0)
        return -1;
    // A wait result of 0 or more becomes 0, so callers cannot tell such results apart.
    return VykPlatformWaitProcess(process) < 0 ? -1 : 0;
}
