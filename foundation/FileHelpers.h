#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// Binary records of wide strings and grids of them, path helpers, a stream
// adapter that recognises byte-order marks, and a reader of regular files.

namespace nk {

// Record: count (length + 1, 4 bytes), width (4 bytes, written as 4), then
// the characters and a NUL, each `width` bytes.
void saveStringToFile(const std::wstring& text, FILE* file);
void saveStringToFile(const std::wstring& text, std::ostream& out);
// Leaves the text unchanged when the record fails its checks (count 1 to
// 1,000,000, a usable width, data that holds what the record announces).
void loadStringFromFile(std::wstring& text, FILE* file);
void loadStringFromFile(std::wstring& text, std::istream& in);

typedef std::vector<std::vector<std::wstring>> StringGrid;
void saveStringGridToFile(const StringGrid& grid, std::ostream& out);
// Row and cell counts above 100,000, or above what the data can hold, stop
// the read.
void loadStringGridFromFile(StringGrid& grid, std::istream& in);

// Cuts the folder (and the separator after it) off the front of the path.
bool cutFolderPath(std::wstring& path, const std::wstring& folder);
// The path up to and including its last "/" or "\\"; the whole path without one.
void extractFolder(const std::wstring& path, std::wstring& folder);

// Calls `fn` once with a stream that reads the content as UTF-8: UTF-16
// content (after its byte-order mark) is converted; a UTF-8 mark is skipped.
void streamToUTF8Stream(std::istream& in, std::function<void(std::istream&)> fn);

// Opens a file for binary reading only when it is a regular file. A folder,
// a pipe, a device or a socket is refused without blocking: a pipe's open
// waits for a writer for ever, a device may never end, and a folder's read
// error would look like an empty file. The check is made on the opened file
// itself, so a name swapped for a pipe in between is refused too. A read
// error sets the stream's badbit, so an unreadable file never passes for an
// empty one.
class RegularFileReader
{
public:
    explicit RegularFileReader(const std::filesystem::path& file);
    ~RegularFileReader();
    RegularFileReader(const RegularFileReader&) = delete;
    RegularFileReader& operator=(const RegularFileReader&) = delete;

    bool isOpen() const { return m_descriptor >= 0; }
    // Why the file was not opened ("not a regular file: a folder", "cannot
    // open: No such file or directory" ...); empty when it was.
    const std::string& error() const { return m_error; }
    // Reads (and seeks) through the file; failed at once when it is not open.
    std::istream& stream() { return *m_stream; }

private:
    class Buffer;

    int m_descriptor = -1;
    std::string m_error;
    std::unique_ptr<Buffer> m_buffer;
    std::unique_ptr<std::istream> m_stream;
};

}  // namespace nk
