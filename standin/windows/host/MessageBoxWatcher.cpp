/*
 * A background thread polls every 10 ms for visible top-level windows of this process with the
 * dialog class. It reads each new one into a CapturedMessageBox, asks for its picture when a
 * folder was given, posts OK and waits for the box to close before polling again. m_seen is shared
 * with stop and guarded by m_mutex, while m_answered is touched only by the watching thread. stop
 * sets the flag, joins the thread and returns a copy of what was seen.
 */
#include "MessageBoxWatcher.h"


#include <chrono>
#include <cstdio>

namespace {

const wchar_t kDialogClass[] = L"#32770";

std::wstring windowClass(HWND window)
{
    wchar_t name[64] = L"";
    GetClassNameW(window, name, 64);
    return name;
}

std::wstring windowText(HWND window)
{
    std::wstring text(GetWindowTextLengthW(window) + 1, L'\0');
    // The buffer is one longer than the reported length to hold the terminator, then cut to the
    // characters actually copied.
    text.resize(GetWindowTextW(window, &text[0], static_cast<int>(text.size())));
    return text;
}

BOOL CALLBACK readControl(HWND control, LPARAM into)
{
    auto& box = *reinterpret_cast<CapturedMessageBox*>(into);
    const std::wstring kind = windowClass(control);
    const std::wstring text = windowText(control);
    // Every button is kept, even one with empty text; static controls with text are joined with no
    // separator, and an empty one, such as an icon, adds nothing.
    if (_wcsicmp(kind.c_str(), L"Button") == 0)
        box.buttons.push_back(text);
    else if (_wcsicmp(kind.c_str(), L"Static") == 0 && !text.empty())
        box.text += text;
    return TRUE;
}

bool fileExists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A picture of the box has to come from the X screen, outside Wine: write
// where it is into "<stem>.rect" ("left top width height") and wait, two
// seconds at most, for whoever watches the folder to leave "<stem>.png".
void askForPicture(HWND dialog, const std::wstring& stem)
{
    RECT frame;
    if (!GetWindowRect(dialog, &frame))
        return;
    // The rectangle is written under a temporary name and then renamed into place, so whoever
    // watches the folder sees only a complete ".rect" file.
    const std::wstring partial = stem + L".rect.part";
    FILE* file = _wfopen(partial.c_str(), L"wb");
    if (!file)
        return;
    std::fprintf(file, "%ld %ld %ld %ld\n", frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top);
    if (std::fclose(file) != 0 || !MoveFileExW(partial.c_str(), (stem + L".rect").c_str(), MOVEFILE_REPLACE_EXISTING))
        return;
    for (int i = 0; i < 200 && !fileExists(stem + L".png"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

BOOL CALLBACK collectDialog(HWND window, LPARAM into)
{
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    // Windows of other processes, hidden windows and non-dialog windows are all left out.
    if (process == GetCurrentProcessId() && IsWindowVisible(window) && windowClass(window) == kDialogClass)
        reinterpret_cast<std::vector<HWND>*>(into)->push_back(window);
    return TRUE;
}

}

// m_thread is declared last, so it starts only after the folder, flag, mutex and containers have
// been constructed.
MessageBoxWatcher::MessageBoxWatcher(const std::wstring& pictureFolder)
    : m_pictureFolder(pictureFolder)
    , m_thread([this] { run(); })
{
}

MessageBoxWatcher::~MessageBoxWatcher()
{
    stop();
}

// A second call, such as the one from the destructor, finds the thread no longer joinable and
// returns the list again.
std::vector<CapturedMessageBox> MessageBoxWatcher::stop()
{
    m_stopping = true;
    if (m_thread.joinable())
        m_thread.join();
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_seen;
}

void MessageBoxWatcher::run()
{
    while (!m_stopping) {
        std::vector<HWND> dialogs;
        EnumWindows(collectDialog, reinterpret_cast<LPARAM>(&dialogs));
        for (HWND dialog : dialogs)
            if (!m_answered.count(dialog))
                answer(dialog);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void MessageBoxWatcher::answer(HWND dialog)
{
    CapturedMessageBox box;
    box.caption = windowText(dialog);
    box.hasOwner = GetWindow(dialog, GW_OWNER) != nullptr;
    EnumChildWindows(dialog, readControl, reinterpret_cast<LPARAM>(&box));
    size_t number = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_seen.push_back(box);
        // Read after the push, so pictures are numbered from 1: message-1, message-2 and so on.
        number = m_seen.size();
    }
    if (!m_pictureFolder.empty())
        askForPicture(dialog, m_pictureFolder + L"\\message-" + std::to_wstring(number));
    m_answered.insert(dialog);
    // WM_COMMAND with IDOK acts like a press of the OK button.
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    // Wait for it to go, so that the next box is not taken for this one.
    for (int i = 0; i < 500 && IsWindow(dialog); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}
