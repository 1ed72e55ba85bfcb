#include "platform/fonts.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform_parts.h"
#include "platform/win32_text.h"
#include "trace/trace.h"

#include <dwrite_2.h>

namespace {

// Later choices are only tried when an earlier face cannot be drawn.
constexpr size_t max_choices = 3;

// How many fonts no DC has selected Wine's GDI keeps loaded (win32u's
// UNUSED_CACHE_SIZE); the next one let go frees the oldest.
constexpr LONG wine_unused_fonts_kept = 10;

struct Release {
    void operator()(IUnknown* object) const { object->Release(); }
};
template <class T>
using Com = std::unique_ptr<T, Release>;

// The text that MapCharacters reads: one character, on the stack.
class OneCharacter final : public IDWriteTextAnalysisSource {
public:
    explicit OneCharacter(char32_t c)
    {
        if (c > 0xFFFF) {
            text_[length_++] = static_cast<WCHAR>(0xD800 + ((c - 0x10000) >> 10));
            text_[length_++] = static_cast<WCHAR>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            text_[length_++] = static_cast<WCHAR>(c);
        }
    }
    UINT32 length() const { return length_; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (iid == __uuidof(IUnknown) || iid == __uuidof(IDWriteTextAnalysisSource)) {
            *out = this;
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetTextAtPosition(UINT32 position, const WCHAR** text, UINT32* length) override
    {
        *text = position < length_ ? text_ + position : nullptr;
        *length = position < length_ ? length_ - position : 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTextBeforePosition(UINT32 position, const WCHAR** text, UINT32* length) override
    {
        *text = position > 0 && position <= length_ ? text_ : nullptr;
        *length = position <= length_ ? position : 0;
        return S_OK;
    }
    DWRITE_READING_DIRECTION STDMETHODCALLTYPE GetParagraphReadingDirection() override
    {
        return DWRITE_READING_DIRECTION_LEFT_TO_RIGHT;
    }
    HRESULT STDMETHODCALLTYPE GetLocaleName(UINT32 position, UINT32* length, const WCHAR** locale) override
    {
        *locale = L"";
        *length = length_ - (position < length_ ? position : length_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetNumberSubstitution(UINT32 position, UINT32* length,
                                                    IDWriteNumberSubstitution** substitution) override
    {
        *substitution = nullptr;
        *length = length_ - (position < length_ ? position : length_);
        return S_OK;
    }

private:
    WCHAR text_[2] = {};
    UINT32 length_ = 0;
};

// The file and face index of a font, when it is a local file.
bool face_of(IDWriteFont* font, FontFace& out)
{
    IDWriteFontFace* raw_face = nullptr;
    if (FAILED(font->CreateFontFace(&raw_face)))
        return false;
    Com<IDWriteFontFace> face(raw_face);
    UINT32 count = 1;
    IDWriteFontFile* raw_file = nullptr;
    if (FAILED(face->GetFiles(&count, &raw_file)) || !raw_file)
        return false;
    Com<IDWriteFontFile> file(raw_file);
    const void* key = nullptr;
    UINT32 key_size = 0;
    IDWriteFontFileLoader* raw_loader = nullptr;
    if (FAILED(file->GetReferenceKey(&key, &key_size)) || FAILED(file->GetLoader(&raw_loader)))
        return false;
    Com<IDWriteFontFileLoader> loader(raw_loader);
    IDWriteLocalFontFileLoader* raw_local = nullptr;
    if (FAILED(loader->QueryInterface(__uuidof(IDWriteLocalFontFileLoader), reinterpret_cast<void**>(&raw_local))))
        return false;  // a font in memory or from a service: no file to map
    Com<IDWriteLocalFontFileLoader> local(raw_local);
    UINT32 length = 0;
    if (FAILED(local->GetFilePathLengthFromKey(key, key_size, &length)))
        return false;
    std::wstring path(length + 1, L'\0');
    if (FAILED(local->GetFilePathFromKey(key, key_size, path.data(), length + 1)))
        return false;
    out.path = narrow(path.c_str(), length);
    out.index = static_cast<int>(face->GetIndex());
    out.embolden = (font->GetSimulations() & DWRITE_FONT_SIMULATIONS_BOLD) != 0;
    return true;
}

bool has_character(IDWriteFont* font, char32_t c)
{
    BOOL exists = FALSE;
    return font && SUCCEEDED(font->HasCharacter(c, &exists)) && exists;
}

// Which of gdi32's fonts a DC has selected. Exported since Windows 8.1 (and
// by Wine) and what DirectWrite's own GDI interoperation uses, but declared by
// no header of mingw-w64; the layouts are those of Wine's gdi32.
struct FontRealizationInfo {
    DWORD size;
    DWORD flags;
    DWORD cache_number;
    DWORD instance_id;
    DWORD file_count;
    WORD face_index;
    WORD simulations;  // as DWRITE_FONT_SIMULATIONS: 1 bold, 2 oblique
};
struct FontFileInfo {
    FILETIME write_time;
    LARGE_INTEGER size;
    WCHAR path[1];
};
extern "C" {
BOOL WINAPI GetFontRealizationInfo(HDC dc, FontRealizationInfo* info);
BOOL WINAPI GetFontFileInfo(DWORD instance_id, DWORD file_index, FontFileInfo* info, SIZE_T size, SIZE_T* needed);
}

constexpr DWORD table_tag(char a, char b, char c, char d)
{
    return static_cast<DWORD>(static_cast<unsigned char>(a)) | static_cast<DWORD>(static_cast<unsigned char>(b)) << 8
           | static_cast<DWORD>(static_cast<unsigned char>(c)) << 16
           | static_cast<DWORD>(static_cast<unsigned char>(d)) << 24;
}

uint32_t big_endian(const std::vector<unsigned char>& data, size_t at, int bytes)
{
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = value << 8 | data[at + static_cast<size_t>(i)];
    return value;
}

// Characters beyond U+FFFF, which GDI's glyph calls cannot take, from the
// face's own character map: its format 12 subtable (the one OpenType has for
// them), groups of consecutive characters, in ascending order.
std::vector<std::pair<char32_t, char32_t>> supplementary_groups(HDC dc)
{
    std::vector<std::pair<char32_t, char32_t>> groups;
    const DWORD cmap = table_tag('c', 'm', 'a', 'p');
    const DWORD size = GetFontData(dc, cmap, 0, nullptr, 0);
    if (size == GDI_ERROR || size < 4)
        return groups;
    std::vector<unsigned char> data(size);
    if (GetFontData(dc, cmap, 0, data.data(), size) != size)
        return groups;
    const uint32_t tables = big_endian(data, 2, 2);
    for (uint32_t t = 0; t < tables && 4 + 8 * (t + 1) <= size; ++t) {
        const size_t record = 4 + 8 * t;
        const uint32_t platform = big_endian(data, record, 2), encoding = big_endian(data, record + 2, 2);
        const size_t at = big_endian(data, record + 4, 4);
        const bool unicode_full =
            (platform == 3 && encoding == 10) || (platform == 0 && (encoding == 4 || encoding == 6));
        if (!unicode_full || at + 16 > size || big_endian(data, at, 2) != 12)
            continue;
        const size_t count = big_endian(data, at + 12, 4);
        if (count > (size - at - 16) / 12)
            continue;
        for (size_t g = 0; g < count; ++g) {
            const size_t group = at + 16 + 12 * g;
            groups.push_back({big_endian(data, group, 4), big_endian(data, group + 4, 4)});
        }
        break;
    }
    return groups;
}

// One memory DC and the font selected into it, as GDI answers for it: which
// file, which characters.
class GdiFont {
public:
    GdiFont() = default;
    ~GdiFont()
    {
        select(nullptr);
        if (dc_)
            DeleteDC(dc_);
    }
    GdiFont(const GdiFont&) = delete;
    GdiFont& operator=(const GdiFont&) = delete;

    // Selects the font GDI matches to `wanted` (nullptr: none); its family's
    // name, empty when it fails.
    std::wstring select(const LOGFONTW* wanted)
    {
        if (font_) {
            SelectObject(dc_, original_);
            DeleteObject(font_);
            font_ = nullptr;
        }
        ranges_.clear();
        groups_.clear();
        ranges_read_ = groups_read_ = false;
        if (wanted && !dc_)
            dc_ = CreateCompatibleDC(nullptr);
        if (!wanted || !dc_ || !(font_ = CreateFontIndirectW(wanted)))
            return std::wstring();
        original_ = SelectObject(dc_, font_);
        wchar_t name[LF_FACESIZE] = L"";
        GetTextFaceW(dc_, LF_FACESIZE, name);
        return name;
    }

    // The selected font's file, when it is a file of scalable outlines
    // (TrueType or CFF: no bitmap-only faces such as colour emoji).
    bool face(FontFace& out) const
    {
        TEXTMETRICW metrics{};
        if (!GetTextMetricsW(dc_, &metrics) || !(metrics.tmPitchAndFamily & TMPF_TRUETYPE))
            return false;
        if (GetFontData(dc_, table_tag('g', 'l', 'y', 'f'), 0, nullptr, 0) == GDI_ERROR
            && GetFontData(dc_, table_tag('C', 'F', 'F', ' '), 0, nullptr, 0) == GDI_ERROR
            && GetFontData(dc_, table_tag('C', 'F', 'F', '2'), 0, nullptr, 0) == GDI_ERROR)
            return false;
        FontRealizationInfo info{};
        info.size = sizeof info;
        if (!GetFontRealizationInfo(dc_, &info))
            return false;
        SIZE_T needed = 0;
        GetFontFileInfo(info.instance_id, 0, nullptr, 0, &needed);
        if (needed < sizeof(FontFileInfo))
            return false;
        std::vector<unsigned char> buffer(needed);
        auto* file = reinterpret_cast<FontFileInfo*>(buffer.data());
        if (!GetFontFileInfo(info.instance_id, 0, file, needed, &needed) || !file->path[0])
            return false;  // a font in memory: no file to map
        std::wstring path = file->path;
        // Wine names its files by their NT path (\??\Z:\usr\share\fonts\...).
        if (path.rfind(L"\\??\\UNC\\", 0) == 0)
            path = L"\\\\" + path.substr(8);
        else if (path.rfind(L"\\??\\", 0) == 0)
            path = path.substr(4);
        out.path = narrow(path.c_str(), path.size());
        out.index = info.face_index;
        out.embolden = (info.simulations & DWRITE_FONT_SIMULATIONS_BOLD) != 0;
        return true;
    }

    // Whether the selected font has a glyph for c. Below U+10000 GDI's own
    // ranges (cheap), then its glyph index; above, the character map.
    bool has(char32_t c)
    {
        if (c > 0xFFFF) {
            if (!groups_read_) {
                groups_ = supplementary_groups(dc_);
                groups_read_ = true;
            }
            for (const auto& [first, last] : groups_)
                if (c >= first && c <= last)
                    return true;
            return false;
        }
        if (!ranges_read_) {
            read_ranges();
            ranges_read_ = true;
        }
        bool in_range = false;
        for (const auto& [first, last] : ranges_)
            in_range = in_range || (c >= first && c <= last);
        const WCHAR text = static_cast<WCHAR>(c);
        WORD glyph = 0xFFFF;
        return in_range && GetGlyphIndicesW(dc_, &text, 1, &glyph, GGI_MARK_NONEXISTING_GLYPHS) == 1
               && glyph != 0xFFFF;
    }

    HDC dc() const { return dc_; }

private:
    // Ranges of 16-bit code units; a font's characters beyond U+FFFF show
    // here cut to 16 bits (under Wine), so they only say where to look.
    void read_ranges()
    {
        const DWORD size = GetFontUnicodeRanges(dc_, nullptr);
        if (!size)
            return;
        std::vector<unsigned char> buffer(size);
        auto* set = reinterpret_cast<GLYPHSET*>(buffer.data());
        set->cbThis = size;
        if (!GetFontUnicodeRanges(dc_, set))
            return;
        for (DWORD i = 0; i < set->cRanges; ++i) {
            if (set->ranges[i].cGlyphs == 0)
                continue;
            const char32_t first = set->ranges[i].wcLow;
            ranges_.push_back({first, first + set->ranges[i].cGlyphs - 1});
        }
    }

    HDC dc_ = nullptr;
    HFONT font_ = nullptr;
    HGDIOBJ original_ = nullptr;
    std::vector<std::pair<char32_t, char32_t>> ranges_, groups_;
    bool ranges_read_ = false, groups_read_ = false;
};

// OS/2 Unicode subrange 57: the font has characters beyond U+FFFF.
bool has_supplementary(const FONTSIGNATURE& sig) { return (sig.fsUsb[1] & (1u << (57 - 32))) != 0; }

struct Family {
    std::wstring name;
    bool supplementary = false;
};

int CALLBACK add_family(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD type, LPARAM to)
{
    auto& families = *reinterpret_cast<std::vector<Family>*>(to);
    // Outline fonts only; no vertical (@) names, no symbol-encoded fonts
    // (their glyphs sit at code points of other characters).
    if (!(type & TRUETYPE_FONTTYPE) || font->lfFaceName[0] == L'@' || font->lfCharSet == SYMBOL_CHARSET)
        return 1;
    const auto& extended = *reinterpret_cast<const NEWTEXTMETRICEXW*>(metrics);
    for (Family& known : families)
        if (known.name == font->lfFaceName) {
            known.supplementary = known.supplementary || has_supplementary(extended.ntmFontSig);
            return 1;
        }
    families.push_back({font->lfFaceName, has_supplementary(extended.ntmFontSig)});
    return 1;
}

// Every outline family GDI has, one entry each: the families named after
// the user-interface family first (Noto Sans Thai before FreeSerif beside
// Noto Sans), then the rest in GDI's order.
std::vector<Family> gdi_families(HDC dc, const std::wstring& ui_name)
{
    std::vector<Family> families;
    LOGFONTW all{};
    all.lfCharSet = DEFAULT_CHARSET;
    EnumFontFamiliesExW(dc, &all, add_family, reinterpret_cast<LPARAM>(&families), 0);
    std::stable_partition(families.begin(), families.end(), [&](const Family& family) {
        return !ui_name.empty() && family.name.rfind(ui_name, 0) == 0;
    });
    return families;
}

// Wine's MapCharacters offers no face for the characters of other scripts
// or pictographs (its table names Windows families), and building the system
// collection it needs opens every font file (150-210 ms), where GDI has its
// font list already loaded with user32.
bool fallback_offers_nothing()
{
    return running_on_wine();
}

// DirectWrite, loaded when a character first needs its fallback: a process
// that never asks it (all of them under Wine) does not load it at all.
decltype(&DWriteCreateFactory) directwrite()
{
    static const auto create = [] {
        HMODULE dll = LoadLibraryW(L"dwrite.dll");
        return dll ? reinterpret_cast<decltype(&DWriteCreateFactory)>(
                         reinterpret_cast<void*>(GetProcAddress(dll, "DWriteCreateFactory")))
                   : nullptr;
    }();
    return create;
}

}  // namespace

// The user-interface family's face from GDI (the message font, as the
// system's dialogs draw it). The characters it lacks go to DirectWrite's
// system fallback (MapCharacters: on Windows the font cache service answers
// at once, with Microsoft's choice of face per script); what that offers no
// face for, and everything under Wine, to every family GDI has. DirectWrite
// is only started for characters the family lacks.
FontFaces platform_font_faces(const std::u32string& chars, bool bold)
{
    FontFaces out;
    out.choices.resize(chars.size());
    std::map<std::pair<std::string, int>, int> known;
    auto add_choice = [&](const FontFace& face, std::vector<int>& choices) {
        auto [at, fresh] = known.emplace(std::make_pair(face.path, face.index), static_cast<int>(out.faces.size()));
        if (fresh)
            out.faces.push_back(face);
        for (int chosen : choices)
            if (chosen == at->second)
                return;
        choices.push_back(at->second);
    };
    const LONG weight = bold ? FW_BOLD : FW_NORMAL;

    LOGFONTW wanted{};
    {
        ZYL_TRACE_SCOPE("fonts", "gdi: message font (SystemParametersInfo)");
        NONCLIENTMETRICSW metrics{};
        metrics.cbSize = sizeof metrics;
        if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
            wanted = metrics.lfMessageFont;
        else
            wcscpy_s(wanted.lfFaceName, L"Segoe UI");
    }
    GdiFont gdi;
    wanted.lfWeight = weight;
    wanted.lfItalic = FALSE;
    wanted.lfOutPrecision = OUT_OUTLINE_PRECIS;

    // faces[0]: the message font's face; what GDI substitutes for it under
    // Wine ("MS Shell Dlg": Noto Sans, DejaVu Sans, ...).
    std::wstring ui_name;
    std::vector<char32_t> lacking;  // in the order of chars
    std::vector<size_t> lacking_at;
    {
        ZYL_TRACE_SCOPE("fonts", "gdi: message font's face, its characters");
        ui_name = gdi.select(&wanted);
        FontFace ui;
        if (!ui_name.empty() && gdi.face(ui)) {
            std::vector<int> unused;
            add_choice(ui, unused);
        } else {
            ui_name.clear();
        }
        for (size_t i = 0; i < chars.size(); ++i) {
            if (!ui_name.empty() && gdi.has(chars[i])) {
                out.choices[i].push_back(0);
            } else {
                lacking.push_back(chars[i]);
                lacking_at.push_back(i);
            }
        }
    }
    if (lacking.empty() && !out.faces.empty())
        return out;

    if (!fallback_offers_nothing() && !ui_name.empty()) {
        ZYL_TRACE_SCOPE("fonts", "directwrite: system fallback (MapCharacters)");
        IDWriteFactory* raw_factory = nullptr;
        IDWriteFactory2* raw_factory2 = nullptr;
        IDWriteFontFallback* raw_fallback = nullptr;
        IDWriteFontCollection* raw_collection = nullptr;
        const auto create_factory = directwrite();
        if (create_factory
            && SUCCEEDED(create_factory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                                        reinterpret_cast<IUnknown**>(&raw_factory)))) {
            Com<IDWriteFactory> factory(raw_factory);
            if (SUCCEEDED(factory->QueryInterface(__uuidof(IDWriteFactory2), reinterpret_cast<void**>(&raw_factory2)))
                && SUCCEEDED(Com<IDWriteFactory2>(raw_factory2)->GetSystemFontFallback(&raw_fallback))
                && SUCCEEDED(factory->GetSystemFontCollection(&raw_collection, FALSE))) {
                Com<IDWriteFontFallback> fallback(raw_fallback);
                Com<IDWriteFontCollection> collection(raw_collection);
                const auto dwrite_weight = static_cast<DWRITE_FONT_WEIGHT>(weight);
                for (size_t l = 0; l < lacking.size(); ++l) {
                    OneCharacter text(lacking[l]);
                    UINT32 mapped_length = 0;
                    IDWriteFont* raw_mapped = nullptr;
                    float scale = 1.0f;
                    if (FAILED(fallback->MapCharacters(&text, 0, text.length(), collection.get(), ui_name.c_str(),
                                                       dwrite_weight, DWRITE_FONT_STYLE_NORMAL,
                                                       DWRITE_FONT_STRETCH_NORMAL, &mapped_length, &raw_mapped,
                                                       &scale))
                        || !raw_mapped)
                        continue;
                    Com<IDWriteFont> mapped(raw_mapped);
                    FontFace face;
                    if (has_character(mapped.get(), lacking[l]) && face_of(mapped.get(), face))
                        add_choice(face, out.choices[lacking_at[l]]);
                }
            }
        }
    }

    // The rest from every family GDI has, in turn, up to max_choices each.
    ZYL_TRACE_SCOPE("fonts", "gdi: characters' faces (every family)");
    std::vector<size_t> open;  // into lacking: still without a face
    for (size_t l = 0; l < lacking.size(); ++l)
        if (out.choices[lacking_at[l]].empty())
            open.push_back(l);
    if (open.empty() && !out.faces.empty())
        return out;
    // Whether a family may have the l-th lacking character, and it wants more choices.
    auto asks = [&](const Family& family, size_t l) {
        return out.choices[lacking_at[l]].size() < max_choices && (lacking[l] <= 0xFFFF || family.supplementary);
    };
    for (const Family& family : gdi_families(gdi.dc(), ui_name)) {
        if (family.name == ui_name)
            continue;
        bool wants = out.faces.empty();
        for (size_t l : open)
            wants = wants || asks(family, l);
        if (!wants)
            continue;
        LOGFONTW asked = wanted;
        wcsncpy_s(asked.lfFaceName, LF_FACESIZE, family.name.c_str(), _TRUNCATE);
        asked.lfCharSet = DEFAULT_CHARSET;
        if (_wcsicmp(gdi.select(&asked).c_str(), family.name.c_str()) != 0)
            continue;  // GDI substituted another family
        FontFace face;
        bool resolved = false;
        if (out.faces.empty() && (resolved = gdi.face(face))) {
            std::vector<int> unused;
            add_choice(face, unused);  // faces[0] when the message font has no file
        }
        for (size_t l : open) {
            if (!asks(family, l) || !gdi.has(lacking[l]))
                continue;
            if (!resolved && !(resolved = gdi.face(face)))
                break;
            add_choice(face, out.choices[lacking_at[l]]);
        }
    }
    return out;
}

// GDI answers in the fonts' thread well before the window is up, and a
// process of its own would cost more than it saves (under Wine, a whole
// second start).
bool platform_font_faces_ahead(const std::function<std::vector<FontQuery>()>&)
{
    return false;
}

// GDI's fonts and DirectWrite's collections are the system's (its font
// cache service on Windows). Wine's GDI, though, keeps in the process the
// last fonts let go (ten of them), each with its file mapped and FreeType's
// face of it: after the lookups above, those of the last families asked
// (under Debian's fonts 1.4 MiB of font files). Fonts of the message font's
// face at as many sizes take their places: its file stays mapped anyway,
// for the window's own text.
void platform_font_faces_done()
{
    if (!running_on_wine())
        return;
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
        return;
    GdiFont gdi;
    for (LONG height = 1; height <= wine_unused_fonts_kept + 1; ++height) {
        LOGFONTW wanted = metrics.lfMessageFont;
        wanted.lfHeight = -height;
        gdi.select(&wanted);
    }
}
