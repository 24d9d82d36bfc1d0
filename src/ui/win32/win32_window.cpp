// SPDX-License-Identifier: Apache-2.0
#include "ui/win32/win32_window.hpp"

#include "ui/bar_scale.hpp"
#include "ui/win32/elided_label.hpp"
#include "ui/win32/folder_dialog.hpp"
#include "core/wide_text.hpp"
#include "ui/win32/window_controls.hpp"
#include "ui/win32/window_font.hpp"
#include "ui/win32/window_layout.hpp"

#include <stdexcept>
#include <string>

#include <commctrl.h>

namespace {

// Creates the top-level window with its two lists and status panel, sizes them, and turns window
// messages into calls on the logic. The constructor makes the logic, the window, the controls, the
// font and the layout in that order, and starts the logic last. From then on handle_message does
// the work: timers drive the logic, size and font changes run lay_out, and drawing requests go to
// the functions that paint labels and rows. The elided labels share line_labels_, which holds
// their text, their colour and whether the last drawing cut them.
constexpr wchar_t window_class[] = L"ZembrillWindow";
// How often the panel shows what workers changed: about display rate.
constexpr UINT_PTR panel_timer = 1;
// WM_TIMER carries this number in wparam, so it must differ from panel_timer.
constexpr UINT_PTR drain_timer = 2;

HINSTANCE instance() { return ::GetModuleHandleW(nullptr); }

void register_window_class()
{
    WNDCLASSEXW description{};
    if (::GetClassInfoExW(instance(), window_class, &description)) {
        // A class name can be registered once per module, so a second window in the same process
        // uses the first registration.
        return;
    }
    description.cbSize = sizeof(description);
    description.lpfnWndProc = DefWindowProcW; // replaced at creation
    description.hInstance = instance();
    description.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    // A system colour brush belongs to Windows and is never deleted by the program.
    description.hbrBackground = ::GetSysColorBrush(COLOR_BTNFACE);
    description.lpszClassName = window_class;
    // The program's icon (resource 1) where the executable carries one.
    description.hIcon = ::LoadIconW(instance(), MAKEINTRESOURCEW(1));
    description.hIconSm = static_cast<HICON>(::LoadImageW(instance(), MAKEINTRESOURCEW(1), IMAGE_ICON,
                                                          ::GetSystemMetrics(SM_CXSMICON),
                                                          ::GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
    ::RegisterClassExW(&description);
}

UINT window_dpi(HWND window)
{
    // Windows 10 answers per monitor; older systems give the system's.
    using DpiForWindow = UINT(WINAPI*)(HWND);
    // Looked up at run time, once, because importing the function directly would keep the program
    // from starting on systems whose user32.dll lacks it.
    static const auto dpi_for_window = reinterpret_cast<DpiForWindow>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    if (dpi_for_window != nullptr) {
        // Zero means the call did not accept the window; the device context below then gives the
        // answer.
        if (const UINT dpi = dpi_for_window(window); dpi != 0) {
            return dpi;
        }
    }
    HDC context = ::GetDC(window);
    const int dpi = ::GetDeviceCaps(context, LOGPIXELSY);
    ::ReleaseDC(window, context);
    // 96 dots per inch is the Windows setting for 100 % scaling.
    return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

HWND child(HWND parent, const wchar_t* control_class, const wchar_t* text, DWORD style, int id = 0)
{
    // The control starts with no size, and lay_out places it later. For a child window the menu
    // argument is its identifier, which comes back in the low word of WM_COMMAND's wparam.
    return ::CreateWindowExW(0, control_class, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, parent,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance(), nullptr);
}

// A label whose text is drawn as it is: "&" is no mnemonic, "\n" breaks the line.
HWND plain_label(HWND parent, const wchar_t* text)
{
    return child(parent, WC_STATICW, text, SS_LEFTNOWORDWRAP | SS_NOPREFIX);
}

// The work area of the primary monitor: the window's size before it is
// maximised, so that it fills the screen even where nothing maximises it
// (Wine on a bare X server, with no window manager).
RECT work_area()
{
    // These values stay in place when the system call fails, giving a 1024 by 768 window at the
    // origin.
    RECT area{0, 0, 1024, 768};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    return area;
}

// The right and bottom edges lie just outside the rectangle, so a left of 10 and a right of 110
// make a control 100 pixels wide.
void move(HWND control, const RECT& area)
{
    ::MoveWindow(control, area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
}

} // namespace

Win32Window::Win32Window(const RootPair& roots, FileUtils::ConfigLocation settings, DiskAccess disk)
{
    // window_ is still null here; the lambda reads it when called, so the dialog gets the owner
    // the window has by then.
    choose_folder_dialog = [this](const std::string& start) { return pick_folder(window_, start); };
    // The progress bars and the tooltip belong to classes that must be registered before
    // create_controls asks for them.
    INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS | ICC_BAR_CLASSES};
    ::InitCommonControlsEx(&controls);
    register_window_class();

    // The logic must exist before the controls, because create_controls asks it for
    // keep_versions(). Its start() waits until there are controls to draw on.
    logic_ = std::make_unique<Interface>(*this, roots, std::move(settings), std::move(disk));
    const RECT area = work_area();
    // The window is created hidden and shown once its controls and font are ready. Messages sent
    // during this call get the default handling, as the class still has DefWindowProcW.
    window_ = ::CreateWindowExW(0, window_class, L"Zembrill - Velmoranth", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                                area.left, area.top, area.right - area.left, area.bottom - area.top, nullptr,
                                nullptr, instance(), nullptr);
    if (window_ == nullptr) {
        // The destructor does not run when a constructor throws; at this point there is only
        // logic_ to release, and its unique_ptr does that.
        throw std::runtime_error("The window could not be created (error " + std::to_string(::GetLastError()) + ")");
    }
    ::SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    ::SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Win32Window::window_procedure));
    // The object's address was stored before the procedure was replaced, so window_procedure finds
    // it from its first message on. Handlers can therefore run while the controls are still being
    // made.
    try {
        create_controls();
        // This comes before showing and laying out, which both need the measured line_height_ and
        // the real dpi_.
        apply_font(window_dpi(window_));
        ::ShowWindow(window_, SW_SHOWMAXIMIZED);
        // Maximising normally sends WM_SIZE, which lays out too; this call makes the layout
        // independent of that message.
        lay_out();
        ::SetFocus(sides_[0].list);
        ::UpdateWindow(window_);
        ::SetTimer(window_, panel_timer, panel_interval_ms, nullptr);
        ::SetTimer(window_, drain_timer, drain_interval_ms, nullptr);
        // Started last, so whatever the logic shows finds its control, and a failure here is still
        // cleaned up below.
        logic_->start();
    } catch (...) {
        // No half-built window may outlive this object.
        logic_->close();
        ::DestroyWindow(window_);
        // The font goes after the window, because controls keep using the handle given by
        // WM_SETFONT without owning it.
        if (font_ != nullptr) {
            ::DeleteObject(font_);
        }
        throw;
    }
}

// DestroyWindow sends WM_DESTROY, whose handler calls logic_->close() again, so close() has to
// accept a second call. Among the members logic_ is declared last and thus destroyed first, while
// the data its view functions use still exists.
Win32Window::~Win32Window()
{
    // Every worker stops and is joined while the controls are still there.
    logic_->close();
    // Destroyed by its owner, not closed by the person: no quitting.
    on_destroyed = nullptr;
    // After the person has closed the window, WM_NCDESTROY has already set window_ to null and
    // nothing is left to destroy.
    if (window_ != nullptr && ::IsWindow(window_)) {
        ::DestroyWindow(window_);
    }
    if (font_ != nullptr) {
        ::DeleteObject(font_);
    }
}

void Win32Window::create_controls()
{
    for (const SideId which : {SideId::left, SideId::right}) {
        SideControls& controls = sides_[index(which)];
        const bool left = which == SideId::left;
        controls.button = child(window_, WC_BUTTONW, L"Changer de directory", WS_TABSTOP | BS_PUSHBUTTON,
                                left ? left_button_id : right_button_id);
        controls.label = create_line_label();
        // No scroll bar: the wheel moves both lists together. No strings
        // either: the rows are the logic's, drawn by the window (a marker
        // is then one row drawn again, whatever the width of the list).
        controls.list = ::CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTBOXW, L"",
                                          WS_CHILD | WS_VISIBLE | WS_TABSTOP | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT |
                                              LBS_OWNERDRAWFIXED | LBS_NODATA,
                                          0,
                                          0, 0, 0, window_,
                                          reinterpret_cast<HMENU>(static_cast<INT_PTR>(left ? left_list_id : right_list_id)),
                                          instance(), nullptr);
        ::SetWindowSubclass(controls.list, &Win32Window::list_procedure, list_subclass,
                            reinterpret_cast<DWORD_PTR>(this));
    }
    status_label = plain_label(window_, FileUtils::to_wide(FileSync::at_rest_status).c_str());
    spacer_label_ = plain_label(window_, L"");
    stats_first_path_label = create_line_label();
    stats_second_path_label = create_line_label();
    stats_compare_label = plain_label(window_, L"\n\n");
    stats_action_label = create_line_label();
    stats_sync_label = plain_label(window_, L"\n\n\n\n");
    for (HWND* bar : {&files_progress_bar, &size_progress_bar}) {
        *bar = child(window_, PROGRESS_CLASSW, L"", 0);
        ::SendMessageW(*bar, PBM_SETRANGE32, 0, 100);
        ::SendMessageW(*bar, PBM_SETPOS, 0, 0);
    }
    stats_sync_button = child(window_, WC_BUTTONW, L"Synchroniser", WS_TABSTOP | BS_PUSHBUTTON, sync_button_id);
    // Always there, working only when they can: the line never moves.
    stop_button = child(window_, WC_BUTTONW, L"Arrêter", WS_TABSTOP | BS_PUSHBUTTON | WS_DISABLED, stop_button_id);
    problems_button = child(window_, WC_BUTTONW, L"Voir les problèmes", WS_TABSTOP | BS_PUSHBUTTON | WS_DISABLED,
                            problems_button_id);
    keep_versions_box = child(window_, WC_BUTTONW, L"Garder les versions (30 jours)", WS_TABSTOP | BS_AUTOCHECKBOX,
                              keep_versions_id);
    ::SendMessageW(keep_versions_box, BM_SETCHECK, logic_->keep_versions() ? BST_CHECKED : BST_UNCHECKED, 0);
    compare_times_box = child(window_, WC_BUTTONW, FileUtils::to_wide(compare_times_box_text).c_str(),
                              WS_TABSTOP | BS_AUTOCHECKBOX, compare_times_id);
    ::SendMessageW(compare_times_box, BM_SETCHECK, logic_->compare_times() ? BST_CHECKED : BST_UNCHECKED, 0);
    exclusions_button = child(window_, WC_BUTTONW, FileUtils::to_wide(exclusions_button_text).c_str(),
                              WS_TABSTOP | BS_PUSHBUTTON, exclusions_button_id);
    exclusions_label = child(window_, WC_STATICW, L"", SS_LEFTNOWORDWRAP | SS_NOPREFIX | SS_CENTERIMAGE);

    // The whole text of an elided line shows when the pointer rests on it.
    tooltip_ = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr,
                                 instance(), nullptr);
    ::SendMessageW(tooltip_, TTM_SETMAXTIPWIDTH, 0, 1200);
    for (const auto& [label, state] : line_labels_) {
        TOOLINFOW tool{};
        tool.cbSize = sizeof(tool);
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = window_;
        tool.uId = reinterpret_cast<UINT_PTR>(label);
        tool.lpszText = LPSTR_TEXTCALLBACKW;
        ::SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

HWND Win32Window::create_line_label()
{
    // SS_NOTIFY: the label takes the pointer, so its tooltip can show.
    HWND label = child(window_, WC_STATICW, L"", SS_OWNERDRAW | SS_NOTIFY);
    // Starting with cut as false keeps the tooltip empty until a drawing has found the line too
    // long.
    line_labels_[label] = LineLabel{L"", ::GetSysColor(COLOR_BTNTEXT), false};
    return label;
}

// Replaces the font and measures its line height. It does not move anything: callers run lay_out
// afterwards, because the panel's sizes depend on line_height_ and dpi_.
void Win32Window::apply_font(UINT dpi)
{
    // The old font is kept until the controls have received the new one, then deleted at the end.
    HFONT old = font_;
    dpi_ = dpi;
    font_ = create_window_font(dpi);
    HDC context = ::GetDC(window_);
    const HGDIOBJ previous = ::SelectObject(context, font_);
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(context, &metrics);
    // A font 20 pixels high with 1 pixel of external leading gives rows of 21.
    line_height_ = metrics.tmHeight + metrics.tmExternalLeading;
    ::SelectObject(context, previous);
    ::ReleaseDC(window_, context);
    // A fixed-height list asks for its row height only when created, so a new font must set it
    // explicitly.
    for (const SideControls& controls : sides_) {
        if (controls.list != nullptr) {
            ::SendMessageW(controls.list, LB_SETITEMHEIGHT, 0, line_height_);
        }
    }
    ::EnumChildWindows(
        window_,
        [](HWND control, LPARAM font) {
            ::SendMessageW(control, WM_SETFONT, static_cast<WPARAM>(font), FALSE);
            // Returning FALSE would end the enumeration after the first control. The tooltip is an
            // owned popup, not a child, so it is not visited.
            return TRUE;
        },
        reinterpret_cast<LPARAM>(font_));
    if (old != nullptr) {
        ::DeleteObject(old);
    }
}

void Win32Window::lay_out()
{
    RECT client{};
    ::GetClientRect(window_, &client);
    const WindowLayout layout = lay_out_window({client.right, client.bottom, line_height_, dpi_});
    for (std::size_t column = 0; column < 2; ++column) {
        move(sides_[column].button, layout.buttons[column]);
        move(sides_[column].label, layout.root_labels[column]);
        move(sides_[column].list, layout.lists[column]);
    }
    const HWND panel[panel_elements] = {status_label,        spacer_label_,      stats_first_path_label,
                                        stats_second_path_label, stats_compare_label, stats_action_label,
                                        stats_sync_label,    files_progress_bar, size_progress_bar,
                                        stats_sync_button};
    for (std::size_t i = 0; i < panel_elements; ++i) {
        move(panel[i], layout.panel[i]);
    }
    move(stop_button, layout.stop_button);
    move(problems_button, layout.problems_button);
    move(keep_versions_box, layout.keep_versions_box);
    move(compare_times_box, layout.compare_times_box);
    move(exclusions_button, layout.exclusions_button);
    move(exclusions_label, layout.exclusions_label);
}

COLORREF Win32Window::text_colour(HWND label) const
{
    const auto found = line_labels_.find(label);
    // A label outside the map is not drawn by this window and has the system's text colour.
    return found == line_labels_.end() ? ::GetSysColor(COLOR_BTNTEXT) : found->second.colour;
}

LRESULT Win32Window::handle_message(UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_SIZE:
        if (wparam != SIZE_MINIMIZED) {
            lay_out();
            // Every control moved: all of it drawn again, not only the
            // strips a window manager reports as uncovered (under Wine,
            // maximising left old pixels behind).
            ::RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
        }
        return 0;
    case WM_GETMINMAXINFO: {
        // Below this the lists would vanish.
        const SIZE client = minimum_client_size({0, 0, line_height_, dpi_});
        RECT frame{0, 0, client.cx, client.cy};
        ::AdjustWindowRectEx(&frame, static_cast<DWORD>(::GetWindowLongPtrW(window_, GWL_STYLE)), FALSE,
                             static_cast<DWORD>(::GetWindowLongPtrW(window_, GWL_EXSTYLE)));
        auto* limits = reinterpret_cast<MINMAXINFO*>(lparam);
        limits->ptMinTrackSize = {frame.right - frame.left, frame.bottom - frame.top};
        return 0;
    }
    case WM_CLOSE:
        // During a mirror the person is asked first; "Continuer" keeps the window.
        if (!logic_->may_close()) {
            return 0;
        }
        break;
    case WM_SETTINGCHANGE:
        // The text size may have changed.
        apply_font(dpi_);
        lay_out();
        break;
    case WM_ACTIVATE:
        if (remember_focus(LOWORD(wparam) != WA_INACTIVE)) {
            return 0;
        }
        break;
    case WM_MOUSEWHEEL:
        // The wheel turned with the focus on a button or the window itself.
        wheel(wparam, lparam);
        return 0;
    case WM_TIMER:
        if (wparam == panel_timer) {
            logic_->apply_panel();
        } else if (wparam == drain_timer) {
            batching_rows_ = true;
            try {
                logic_->process_queue();
            } catch (...) {
                batching_rows_ = false;
                draw_held_rows();
                throw;
            }
            batching_rows_ = false;
            draw_held_rows();
        }
        return 0;
    case WM_COMMAND:
        if (HIWORD(wparam) == BN_CLICKED) {
            on_button(LOWORD(wparam));
        }
        return 0;
    case WM_MEASUREITEM: {
        // Asked once as each list is made; the font's own height follows.
        auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lparam);
        if (item->CtlType == ODT_LISTBOX) {
            item->itemHeight = static_cast<UINT>(line_height_);
            return TRUE;
        }
        break;
    }
    case WM_DRAWITEM:
        if (draw_line_label(*reinterpret_cast<const DRAWITEMSTRUCT*>(lparam)) ||
            draw_list_row(*reinterpret_cast<const DRAWITEMSTRUCT*>(lparam))) {
            return TRUE;
        }
        break;
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lparam);
        if (header->hwndFrom == tooltip_ && header->code == TTN_GETDISPINFOW) {
            answer_tooltip(*reinterpret_cast<NMTTDISPINFOW*>(lparam));
            return 0;
        }
        break;
    }
    case WM_DPICHANGED: {
        // Moved to a monitor of another resolution: fonts and sizes follow.
        apply_font(HIWORD(wparam));
        const RECT* suggested = reinterpret_cast<const RECT*>(lparam);
        ::SetWindowPos(window_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                       suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        lay_out();
        return 0;
    }
    case WM_DESTROY:
        ::KillTimer(window_, panel_timer);
        ::KillTimer(window_, drain_timer);
        // Counts, marking passes and a running mirror stop; nothing more
        // reaches the controls.
        logic_->close();
        if (on_destroyed) {
            on_destroyed();
        }
        return 0;
    case WM_NCDESTROY: {
        HWND window = window_;
        ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        window_ = nullptr;
        return ::DefWindowProcW(window, message, wparam, lparam);
    }
    default:
        break;
    }
    return ::DefWindowProcW(window_, message, wparam, lparam);
}

bool Win32Window::draw_line_label(const DRAWITEMSTRUCT& item)
{
    const auto found = line_labels_.find(item.hwndItem);
    if (item.CtlType != ODT_STATIC || found == line_labels_.end()) {
        return false;
    }
    LineLabel& label = found->second;
    // Recorded at each drawing, so a wider window that makes the line fit also silences its
    // tooltip.
    label.cut = draw_elided_label(item.hDC, item.rcItem, label.text,
                                  {font_, label.colour, ::GetSysColorBrush(COLOR_BTNFACE)});
    return true;
}

void Win32Window::answer_tooltip(NMTTDISPINFOW& request)
{
    const auto found = line_labels_.find(reinterpret_cast<HWND>(request.hdr.idFrom));
    // The tooltip reads the pointer after this function returns, so the buffer must outlive the
    // call. Empty text shows no tooltip.
    static wchar_t nothing[] = L"";
    request.lpszText = nothing;
    if (found != line_labels_.end() && found->second.cut) {
        // Points into the map's own string, which stays put until set_line_text replaces it.
        request.lpszText = found->second.text.data();
    }
}

void Win32Window::set_line_text(HWND label, const std::string& text)
{
    LineLabel& state = line_labels_[label];
    std::wstring wide = FileUtils::to_wide(text);
    // The panel is shown again on a timer; leaving an unchanged line alone avoids repainting it
    // each time.
    if (wide == state.text) {
        return;
    }
    state.text = std::move(wide);
    // The window text holds the whole line too, for anyone reading it back.
    ::SetWindowTextW(label, state.text.c_str());
    ::InvalidateRect(label, nullptr, FALSE);
}

void Win32Window::set_colour(HWND label, COLORREF colour)
{
    LineLabel& state = line_labels_[label];
    if (state.colour != colour) {
        state.colour = colour;
        ::InvalidateRect(label, nullptr, FALSE);
    }
}
