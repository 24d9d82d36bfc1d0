// SPDX-License-Identifier: Apache-2.0
#include "ui/win32/window_font.hpp"

#include <string>
#include <vector>

namespace {

// Finds a font by making one face after another and testing whether it really holds the window's
// signs. One description, taken from the system's message font and resized for the given dpi, is
// the template for each try; only the face name changes. A candidate that fails is deleted before
// the next is made, so a single handle is left for the caller to own.
HFONT font_with_face(LOGFONTW description, const wchar_t* face)
{
    if (face != nullptr) {
        lstrcpynW(description.lfFaceName, face, LF_FACESIZE);
    }
    return ::CreateFontIndirectW(&description);
}

} // namespace

bool font_holds(HFONT font, std::wstring_view text)
{
    HDC context = ::GetDC(nullptr);
    // The lookup reads whatever font is selected in the context. The earlier one is put back
    // before the release, so the tested font is free to be deleted.
    const HGDIOBJ previous = ::SelectObject(context, font);
    std::vector<WORD> glyphs(text.size(), 0);
    const DWORD found = ::GetGlyphIndicesW(context, std::wstring(text).c_str(), static_cast<int>(text.size()),
                                           glyphs.data(), GGI_MARK_NONEXISTING_GLYPHS);
    ::SelectObject(context, previous);
    ::ReleaseDC(nullptr, context);
    if (found == GDI_ERROR) {
        return false;
    }
    for (const WORD glyph : glyphs) {
        // GGI_MARK_NONEXISTING_GLYPHS gives 0xFFFF for a character the font lacks, so a single one
        // rejects the face.
        if (glyph == 0xFFFF) {
            return false;
        }
    }
    return true;
}

HFONT create_window_font(UINT dpi)
{
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    LOGFONTW description{};
    if (::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) {
        description = metrics.lfMessageFont;
    } else {
        lstrcpynW(description.lfFaceName, L"Segoe UI", LF_FACESIZE);
    }
    // 9 points at the window's own resolution.
    description.lfHeight = -::MulDiv(9, static_cast<int>(dpi), 72);
    // Zero lets GDI derive the width from the new height; a width kept from the system's metrics
    // could distort the letters.
    description.lfWidth = 0;
    description.lfQuality = CLEARTYPE_QUALITY;

    // The system's face first; then faces that carry geometric shapes.
    const wchar_t* faces[] = {nullptr,           L"Segoe UI",        L"Segoe UI Symbol", L"Lucida Sans Unicode",
                              L"Arial Unicode MS", L"DejaVu Sans",   L"Tahoma"};
    for (const wchar_t* face : faces) {
        HFONT font = font_with_face(description, face);
        // GDI substitutes another face when the named one is not installed, so a valid handle
        // alone proves nothing about the glyphs.
        if (font != nullptr && font_holds(font, window_signs)) {
            return font;
        }
        if (font != nullptr) {
            ::DeleteObject(font);
        }
    }
    // None holds them: the system's face, whatever it draws.
    return font_with_face(description, nullptr);
}
