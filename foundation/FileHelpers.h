#pragma once

#include <cstdio>
#include <functional>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

// Binary records of wide strings and grids of them, path helpers, and a
// stream adapter that recognises byte-order marks.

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

}  // namespace nk
