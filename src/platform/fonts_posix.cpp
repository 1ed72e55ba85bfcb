#include "platform/fonts.h"

#include <dlfcn.h>
#include <fcntl.h>
#if __has_include(<sys/single_threaded.h>)
#include <sys/single_threaded.h>  // glibc 2.32 and later
#endif
#include <sys/wait.h>
#include <unistd.h>
#include <fontconfig/fontconfig.h>

#include "platform/font_faces_wire.h"
#include "trace/trace.h"

#include <cerrno>
#include <mutex>
#include <numeric>
#include <set>
#include <utility>

namespace {

// Later choices are only tried when an earlier face cannot be drawn.
constexpr size_t max_choices = 3;

// fontconfig is loaded when first asked, by the thread that builds the fonts:
// it and what it brings (FreeType, expat, libpng, ...) stay off the start-up
// path, where the keyboard is taken and the window made.
#define ZYL_FONTCONFIG_FUNCTIONS(X)                                                                          \
    X(FcConfigGetCurrent) X(FcNameParse) X(FcPatternAddInteger) X(FcConfigSubstitute) X(FcDefaultSubstitute) \
    X(FcFontSort) X(FcFontSetDestroy) X(FcPatternGetBool) X(FcPatternGetString) X(FcPatternGetCharSet)       \
    X(FcPatternGetInteger) X(FcFontRenderPrepare) X(FcPatternDestroy) X(FcCharSetHasChar) X(FcFini)

struct Fontconfig {
#define ZYL_FONTCONFIG_POINTER(name) decltype(&::name) name = nullptr;
    ZYL_FONTCONFIG_FUNCTIONS(ZYL_FONTCONFIG_POINTER)
#undef ZYL_FONTCONFIG_POINTER
};

// The library while loaded; the fonts are built on one thread at a time.
std::mutex library_mutex;
void* library = nullptr;
Fontconfig functions;

// The library's functions, or nullptr without it (then there are no fonts).
const Fontconfig* fontconfig()
{
    std::lock_guard<std::mutex> lock(library_mutex);
    if (!library) {
        library = dlopen("libfontconfig.so.1", RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return nullptr;
#define ZYL_FONTCONFIG_LOAD(name) functions.name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name));
        ZYL_FONTCONFIG_FUNCTIONS(ZYL_FONTCONFIG_LOAD)
#undef ZYL_FONTCONFIG_LOAD
    }
    bool complete = true;
#define ZYL_FONTCONFIG_COMPLETE(name) complete = complete && functions.name;
    ZYL_FONTCONFIG_FUNCTIONS(ZYL_FONTCONFIG_COMPLETE)
#undef ZYL_FONTCONFIG_COMPLETE
    return complete ? &functions : nullptr;
}

// fontconfig's order for the family: FcFontSort puts the faces of the family
// (sans-serif, as the system configures it) first, then every other face by
// its closeness to the request. Each character goes to the first faces of
// that order whose character set has it.
FontFaces ask_fontconfig(const std::u32string& chars, bool bold)
{
    FontFaces out;
    out.choices.resize(chars.size());
    const Fontconfig* fc = nullptr;
    FcConfig* config = nullptr;
    {
        ZYL_TRACE_SCOPE("fonts", "fontconfig: library, configuration, caches");
        fc = fontconfig();
        config = fc ? fc->FcConfigGetCurrent() : nullptr;  // the first call reads the configuration and caches
    }
    ZYL_TRACE_SCOPE("fonts", "fontconfig: sort and pick faces");
    FcPattern* pattern = config ? fc->FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif")) : nullptr;
    if (!pattern)
        return out;
    fc->FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    fc->FcConfigSubstitute(config, pattern, FcMatchPattern);
    fc->FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcFontSet* sorted = fc->FcFontSort(config, pattern, FcFalse, nullptr, &result);

    std::vector<size_t> waiting(chars.size());  // characters with fewer than max_choices faces
    std::iota(waiting.begin(), waiting.end(), size_t{0});
    std::set<std::pair<std::string, int>> seen;
    for (int f = 0; sorted && f < sorted->nfont && (out.faces.empty() || !waiting.empty()); ++f) {
        FcPattern* font = sorted->fonts[f];
        FcBool outline = FcFalse;
        FcChar8* file = nullptr;
        FcCharSet* charset = nullptr;
        int index = 0;
        // Bitmap faces (colour emoji among them) cannot be rasterised at any size.
        if (fc->FcPatternGetBool(font, FC_OUTLINE, 0, &outline) != FcResultMatch || !outline
            || fc->FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch
            || fc->FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) != FcResultMatch)
            continue;
        fc->FcPatternGetInteger(font, FC_INDEX, 0, &index);
        index &= 0xFFFF;  // the upper bits name a variable font's instance; its default outlines are used
        if (!seen.emplace(reinterpret_cast<const char*>(file), index).second)
            continue;

        int face = -1;  // added once it has a character, the family's own face always
        auto add_face = [&] {
            if (face >= 0)
                return face;
            FontFace entry{reinterpret_cast<const char*>(file), index, false};
            if (bold) {
                // The system's own rules say when a face is thickened (90-synthetic.conf).
                if (FcPattern* prepared = fc->FcFontRenderPrepare(config, pattern, font)) {
                    FcBool embolden = FcFalse;
                    fc->FcPatternGetBool(prepared, FC_EMBOLDEN, 0, &embolden);
                    entry.embolden = embolden;
                    fc->FcPatternDestroy(prepared);
                }
            }
            out.faces.push_back(std::move(entry));
            return face = static_cast<int>(out.faces.size()) - 1;
        };
        if (out.faces.empty())
            add_face();
        size_t kept = 0;
        for (size_t i : waiting) {
            if (fc->FcCharSetHasChar(charset, chars[i]))
                out.choices[i].push_back(add_face());
            if (out.choices[i].size() < max_choices)
                waiting[kept++] = i;
        }
        waiting.resize(kept);
    }
    if (sorted)
        fc->FcFontSetDestroy(sorted);
    fc->FcPatternDestroy(pattern);
    return out;
}

// The answers asked of a child process (platform_font_faces_ahead): its pipe
// until read, then what it said, each answer taken once.
struct Ahead {
    int pipe = -1;
    pid_t child = -1;
    std::vector<FontQuery> queries;  // once read
    std::vector<FontFaces> answers;  // beside them
};
Ahead ahead;  // under library_mutex

void write_all(int fd, const std::string& bytes)
{
    for (size_t at = 0; at < bytes.size();) {
        const ssize_t n = write(fd, bytes.data() + at, bytes.size() - at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        at += static_cast<size_t>(n);
    }
}

// Whether the process has had no other thread; not known: no.
bool one_thread()
{
#if __has_include(<sys/single_threaded.h>)
    return __libc_single_threaded != 0;
#else
    return false;
#endif
}

// The child's answers, all of them or none (it ended midway).
void read_ahead()
{
    std::string bytes;
    char buffer[16384];
    for (;;) {
        const ssize_t n = read(ahead.pipe, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    close(ahead.pipe);
    ahead.pipe = -1;
    waitpid(ahead.child, nullptr, 0);  // where children are reaped by the kernel, it waits for the end
    ahead.child = -1;
    decode_font_answers(bytes, ahead.queries, ahead.answers);
}

}  // namespace

bool platform_font_faces_ahead(const std::function<std::vector<FontQuery>()>& queries)
{
    // After a fork only the forking thread goes on: with other threads the
    // child could find a lock (malloc's, the loader's) taken for good. With
    // one thread, nothing here can be used at the same time either.
    if (!one_thread() || ahead.pipe >= 0 || library)
        return false;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return false;
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        std::string bytes;
        for (const FontQuery& query : queries())
            encode_font_answer(query, ask_fontconfig(query.chars, query.bold), bytes);
        write_all(ends[1], bytes);
        _exit(0);  // nothing of the launcher's to flush or destroy twice
    }
    close(ends[1]);
    if (child < 0) {
        close(ends[0]);
        return false;
    }
    ahead = Ahead{ends[0], child, {}, {}};
    return true;
}

FontFaces platform_font_faces(const std::u32string& chars, bool bold)
{
    {
        std::lock_guard<std::mutex> lock(library_mutex);
        if (ahead.pipe >= 0) {
            ZYL_TRACE_SCOPE("fonts", "fontconfig: the child's answers read");
            read_ahead();
        }
        for (size_t i = 0; i < ahead.queries.size(); ++i)
            if (ahead.queries[i].bold == bold && ahead.queries[i].chars == chars) {
                FontFaces answer = std::move(ahead.answers[i]);
                ahead.queries.erase(ahead.queries.begin() + static_cast<std::ptrdiff_t>(i));
                ahead.answers.erase(ahead.answers.begin() + static_cast<std::ptrdiff_t>(i));
                return answer;
            }
    }
    return ask_fontconfig(chars, bold);
}

// FcFini frees the configuration and the caches; then the library and what
// it brought (FreeType, libpng, expat, ...) go too, and the next call loads
// them again.
void platform_font_faces_done()
{
    std::lock_guard<std::mutex> lock(library_mutex);
    if (ahead.pipe >= 0)
        read_ahead();
    ahead = Ahead{};
    if (!library)
        return;
    if (functions.FcFini)
        functions.FcFini();
    dlclose(library);
    library = nullptr;
    functions = Fontconfig{};
}
