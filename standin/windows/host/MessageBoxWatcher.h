#pragma once
// Watches for message boxes of this process from a thread of its own, reads
// each one (caption, text, buttons, owner), when given a folder has its
// picture taken (see askForPicture) and closes it with OK, so that a program
// showing them runs on without a user.

#include <windows.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

struct CapturedMessageBox
{
    std::wstring caption;
    std::wstring text;
    std::vector<std::wstring> buttons;
    bool hasOwner = false;
};

class MessageBoxWatcher
{
public:
    explicit MessageBoxWatcher(const std::wstring& pictureFolder = std::wstring());
    ~MessageBoxWatcher();

    MessageBoxWatcher(const MessageBoxWatcher&) = delete;
    MessageBoxWatcher& operator=(const MessageBoxWatcher&) = delete;

    // Ends the watch; the boxes seen, in the order they appeared.
    std::vector<CapturedMessageBox> stop();

private:
    void run();
    void answer(HWND dialog);

    const std::wstring m_pictureFolder;
    std::atomic<bool> m_stopping{false};
    std::mutex m_mutex;
    std::vector<CapturedMessageBox> m_seen;
    std::set<HWND> m_answered;
    std::thread m_thread;
};
