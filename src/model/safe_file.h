// Safe handling of the files the program reads and writes: readers open regular files only and
// hold at most a given size; writers build a file under a temporary name and rename it into
// place when it is complete; an analysis holds an exclusive lock on its log folder.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace quarzel {

// What the model, analysis-information, mesh and result readers will hold of one file.
constexpr std::size_t kMaxTextFileBytes = std::size_t{2} << 30;

enum class ReadStatus { kOk, kCannotOpen, kNotRegular, kTooLarge, kReadError };

// Reads the whole of path into text when it is a regular file of at most max_bytes. The file is
// opened without blocking, so a FIFO or a device given by mistake is refused at once instead of
// waiting for a writer or reading forever. Prints an "ERROR: <path>: ..." line for every status
// but kOk and kCannotOpen (the caller has its own line for a file that is not there); text is
// empty unless the status is kOk.
ReadStatus read_regular_file(const char* path, std::size_t max_bytes, std::string& text);

// A file being written: `file` writes to `temporary` (in the folder of `path`) until
// finish_safe_write renames it to `path`.
struct SafeWrite {
  std::FILE* file = nullptr;
  std::string path;
  std::string temporary;
};

// Opens a temporary file beside path for writing. False (with a message naming path) when it
// cannot be created; w.file is then null.
bool begin_safe_write(const std::string& path, SafeWrite& w);

// Flushes, syncs and closes the temporary file, and renames it to w.path only when every write,
// the flush and the close succeeded. On any failure the temporary file is removed, the previous
// file under w.path stays as it was, a message names the file, and the result is false.
bool finish_safe_write(SafeWrite& w);

// Closes and removes the temporary file (a run that failed part-way keeps the previous file).
void abandon_safe_write(SafeWrite& w);

// Files that belong together, such as the result and history files of one run: each is written
// complete under its temporary name, and commit_file_group renames them all into place only when
// every one was complete; otherwise, or when the group is dropped uncommitted, it removes them
// and the previous files stay as they were.
struct FileGroup {
  std::vector<SafeWrite> files;
  bool complete = true;
  FileGroup() = default;
  FileGroup(const FileGroup&) = delete;
  FileGroup& operator=(const FileGroup&) = delete;
  ~FileGroup();
};

// Flushes, syncs and closes w's temporary file and hands it to the group to be renamed with the
// others; false, with a message, the temporary removed and the group incomplete, on a failure.
bool complete_in_group(SafeWrite& w, FileGroup& group);

// Renames every file of a complete group to its name (false, with a message, if a rename
// fails); removes every temporary of an incomplete one and returns false.
bool commit_file_group(FileGroup& group);

// begin_safe_write, body(file), finish_safe_write: the whole file or none. With a group the file
// is completed into it instead and renamed when the group is committed.
bool write_file_safely(const std::string& path, const std::function<void(std::FILE*)>& body,
                       FileGroup* group = nullptr);

// An exclusive lock on a folder (flock on FOLDER/.lock, whoever made that file; the holder's
// process id is written whole to FOLDER/.lock.owner), released when the object goes out of
// scope. `held` is false when another process (or another lock in this one) holds the folder or
// the lock file cannot be opened; a message then names the folder and the holder. Once held, the
// temporaries that writers which died left in the folder are removed (remove_stale_temporaries).
struct FolderLock {
  explicit FolderLock(const char* folder);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  bool held = false;

 private:
  int fd_ = -1;
  std::string owner_file_;
};

}  // namespace quarzel
