// Text plumbing of the project files: numbers written so that they read back to the
// same double, a scanner for the whitespace-separated layout the readers accept, and
// a writer that replaces a file only after the new content is completely on disk.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

// Appends v as "%g" prints it when six significant digits reproduce v exactly, and
// otherwise with just enough more digits (at most 17) to read back to the same double:
// 100000 -> "100000", 0.5 -> "0.5", 0.1+0.2 -> "0.30000000000000004".
void AppendDouble(std::string& out, double v);
std::string FormatDouble(double v);

// Reads whitespace-separated tokens the way a formatted scan with blanks in its format
// does, but strictly: a number must be a whole token, integers are decimal.
class TextScanner {
public:
    explicit TextScanner(std::string_view text) : text_(text) {}
    // Next token equals word.
    bool Word(std::string_view word);
    bool Int(int* out);
    bool Double(double* out);
    // Only white space remains.
    bool AtEnd();
    // Bytes not yet read (after skipping white space): bounds how many values can remain.
    size_t Remaining();
    // What the failed call found: empty at the end of the text, else the token (shortened).
    const std::string& Found() const;

private:
    std::string_view NextToken();
    std::string_view text_;
    size_t pos_ = 0;
    std::string_view last_;  // the token read last (a view into the text)
    // Found() is built from last_ when asked for: a file of millions of numbers is read
    // without copying each of them.
    mutable std::string found_;
};

// Reads the whole file; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string* text);

// Outcome of WriteFileReplacing.
enum class WriteResult {
    kOk,          // the file holds the new content
    kCannotOpen,  // no new file could be created there (missing folder, target is a folder, ...)
    kFailed       // writing, flushing, closing or the final rename failed; see *error
};

// Writes the content produced by fill (which returns false on its own failure) into a
// new file beside path and renames it over path only when every write, the flush, the
// sync and the close succeeded; on any failure the new file is removed and an existing
// file at path is untouched. The new file keeps the permissions of the file it replaces.
// Hands what has been written to f so far to the system's writeback, without waiting for
// it: a large file's sync at the end of its save then finds little left to write, the disk
// having worked while the rest was formed. For writers of many megabytes, between pieces.
void StartWriteBack(std::FILE* f);

WriteResult WriteFileReplacing(const std::string& path, const std::function<bool(std::FILE*)>& fill,
                               std::string* error);
