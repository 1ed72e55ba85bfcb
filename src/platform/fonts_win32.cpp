#include "platform/fonts.h"

#include <map>
#include <memory>
#include <utility>

#include "platform/win32_text.h"
#include "trace/trace.h"

#include <dwrite_2.h>

namespace {

// Later choices are only tried when an earlier face cannot be drawn.
constexpr size_t max_choices = 3;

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

// The family of the system's message font as GDI resolves it: Segoe UI on
// Windows; under Wine what its font substitution picks for "MS Shell Dlg".
std::wstring ui_family_name()
{
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
        return L"Segoe UI";
    wchar_t name[LF_FACESIZE] = L"";
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = CreateFontIndirectW(&metrics.lfMessageFont);
    if (dc && font) {
        HGDIOBJ old = SelectObject(dc, font);
        GetTextFaceW(dc, LF_FACESIZE, name);
        SelectObject(dc, old);
    }
    if (font)
        DeleteObject(font);
    if (dc)
        DeleteDC(dc);
    return name[0] ? name : metrics.lfMessageFont.lfFaceName;
}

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

// A family's face closest to the weight, upright and of normal width.
Com<IDWriteFont> family_font(IDWriteFontCollection* collection, UINT32 index, DWRITE_FONT_WEIGHT weight)
{
    IDWriteFontFamily* raw_family = nullptr;
    IDWriteFont* raw_font = nullptr;
    if (FAILED(collection->GetFontFamily(index, &raw_family)))
        return nullptr;
    Com<IDWriteFontFamily> family(raw_family);
    if (FAILED(family->GetFirstMatchingFont(weight, DWRITE_FONT_STRETCH_NORMAL, DWRITE_FONT_STYLE_NORMAL, &raw_font)))
        return nullptr;
    return Com<IDWriteFont>(raw_font);
}

bool has_character(IDWriteFont* font, char32_t c)
{
    BOOL exists = FALSE;
    return font && SUCCEEDED(font->HasCharacter(c, &exists)) && exists;
}

}  // namespace

// DirectWrite's system fallback (MapCharacters) with the family of the
// message font as base. Where it offers no face that has a character, every
// family of the system collection is asked in turn. Under Wine that second
// path is what runs: its MapCharacters offers no face for the characters of
// other scripts (its table names Windows families a prefix lacks), and its
// system collection is the fonts named in the registry's Fonts key.
FontFaces platform_font_faces(const std::u32string& chars, bool bold)
{
    FontFaces out;
    out.choices.resize(chars.size());
    IDWriteFactory* raw_factory = nullptr;
    {
        ZYL_TRACE_SCOPE("fonts", "directwrite: factory");
        if (FAILED(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                                       reinterpret_cast<IUnknown**>(&raw_factory))))
            return out;
    }
    Com<IDWriteFactory> factory(raw_factory);
    IDWriteFontCollection* raw_collection = nullptr;
    {
        ZYL_TRACE_SCOPE("fonts", "directwrite: system font collection");
        if (FAILED(factory->GetSystemFontCollection(&raw_collection, FALSE)))
            return out;
    }
    Com<IDWriteFontCollection> collection(raw_collection);
    Com<IDWriteFontFallback> fallback;  // Windows 8.1 and later
    IDWriteFactory2* raw_factory2 = nullptr;
    if (SUCCEEDED(factory->QueryInterface(__uuidof(IDWriteFactory2), reinterpret_cast<void**>(&raw_factory2)))) {
        Com<IDWriteFactory2> factory2(raw_factory2);
        IDWriteFontFallback* raw_fallback = nullptr;
        if (SUCCEEDED(factory2->GetSystemFontFallback(&raw_fallback)))
            fallback.reset(raw_fallback);
    }
    const DWRITE_FONT_WEIGHT weight = bold ? DWRITE_FONT_WEIGHT_BOLD : DWRITE_FONT_WEIGHT_NORMAL;

    // The user-interface family's face, and every family's face of this weight.
    std::wstring ui_name;
    Com<IDWriteFont> ui_font;
    {
        ZYL_TRACE_SCOPE("fonts", "directwrite: message font's family (GDI)");
        ui_name = ui_family_name();
        UINT32 ui_index = 0;
        BOOL ui_exists = FALSE;
        if (SUCCEEDED(collection->FindFamilyName(ui_name.c_str(), &ui_index, &ui_exists)) && ui_exists)
            ui_font = family_font(collection.get(), ui_index, weight);
    }
    std::vector<Com<IDWriteFont>> families;
    {
        ZYL_TRACE_SCOPE("fonts", "directwrite: every family's face");
        for (UINT32 i = 0; i < collection->GetFontFamilyCount(); ++i)
            if (Com<IDWriteFont> font = family_font(collection.get(), i, weight))
                families.push_back(std::move(font));
    }

    std::map<std::pair<std::string, int>, int> known;
    auto add_choice = [&](IDWriteFont* font, std::vector<int>& choices) {
        FontFace face;
        if (!face_of(font, face))
            return;
        auto [at, fresh] = known.emplace(std::make_pair(face.path, face.index), static_cast<int>(out.faces.size()));
        if (fresh)
            out.faces.push_back(std::move(face));
        for (int chosen : choices)
            if (chosen == at->second)
                return;
        choices.push_back(at->second);
    };
    std::vector<int> unused;
    if (ui_font)
        add_choice(ui_font.get(), unused);  // faces[0]: the family's own face
    else if (!families.empty())
        add_choice(families.front().get(), unused);

    ZYL_TRACE_SCOPE("fonts", "directwrite: characters' faces (fallback lookups)");
    for (size_t i = 0; i < chars.size(); ++i) {
        const char32_t c = chars[i];
        std::vector<int>& choices = out.choices[i];
        if (has_character(ui_font.get(), c))
            add_choice(ui_font.get(), choices);
        if (choices.empty() && fallback) {
            OneCharacter text(c);
            UINT32 mapped_length = 0;
            IDWriteFont* raw_mapped = nullptr;
            float scale = 1.0f;
            if (SUCCEEDED(fallback->MapCharacters(&text, 0, text.length(), collection.get(), ui_name.c_str(), weight,
                                                  DWRITE_FONT_STYLE_NORMAL, DWRITE_FONT_STRETCH_NORMAL,
                                                  &mapped_length, &raw_mapped, &scale))
                && raw_mapped) {
                Com<IDWriteFont> mapped(raw_mapped);
                if (has_character(mapped.get(), c))
                    add_choice(mapped.get(), choices);
            }
        }
        if (!choices.empty())
            continue;
        for (size_t f = 0; f < families.size() && choices.size() < max_choices; ++f)
            if (has_character(families[f].get(), c))
                add_choice(families[f].get(), choices);
    }
    return out;
}

// DirectWrite's collections live in its own service process; nothing of
// ours to let go.
void platform_font_faces_done() {}
