#include "model/safe_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "model/report.h"
#include "model/stale_temporaries.h"

namespace quarzel {

namespace {

// Reads until the end or until more than max_bytes have come (a file that grows while it is read).
bool read_all(int fd, std::size_t max_bytes, std::string& text, bool& too_large) {
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got == 0) return true;
    if (got < 0) {
      // A signal that interrupts read before data has come is no failure, so the read is repeated.
      if (errno == EINTR) continue;
      return false;
    }
    // The total is tested before the append, so text never grows past max_bytes: with a limit of
    // 100 and 90 bytes held, a chunk of 10 is kept, while one of 11 is dropped and sets too_large.
    // The result is still true then, so the caller has to look at both.
    if (text.size() + static_cast<std::size_t>(got) > max_bytes) {
      too_large = true;
      return true;
    }
    text.append(buffer, static_cast<std::size_t>(got));
  }
}

double megabytes(std::size_t bytes) {
  return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

ReadStatus refuse_size(const char* path, std::size_t max_bytes, std::string& text) {
  report_error("ERROR: %s: the file is larger than %.0f MB; it is not read\n", path,
               megabytes(max_bytes));
  text.clear();
  return ReadStatus::kTooLarge;
}

// The running process that the owner file names, or -1 when it names none that runs (the
// holder has not written it yet, or it is left from a holder that was killed).
long lock_holder(const std::string& owner_file) {
  std::string text;
  if (read_regular_file(owner_file.c_str(), 64, text) != ReadStatus::kOk) return -1;
  char* end = nullptr;
  const long pid = std::strtol(text.c_str(), &end, 10);
  return end != text.c_str() && process_runs(pid) ? pid : -1;
}

// The holder's process id, written under a temporary name and renamed into place, so that a
// process refused the folder reads a whole id, never a file being written.
void write_lock_owner(const std::string& owner_file) {
  write_file_safely(owner_file,
                    [](std::FILE* fp) { std::fprintf(fp, "%ld\n", static_cast<long>(getpid())); });
}

void report_incomplete(SafeWrite& w, int error) {
  report_error(
      "ERROR: %s: the file could not be written completely (%s); the previous file is kept\n",
      w.path.c_str(), std::strerror(error));
  std::remove(w.temporary.c_str());
}

}  // namespace

ReadStatus read_regular_file(const char* path, std::size_t max_bytes, std::string& text) {
  text.clear();
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return ReadStatus::kCannotOpen;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    report_error("ERROR: %s: not a regular file (a folder, pipe or device); it is not read\n",
                 path);
    return ReadStatus::kNotRegular;
  }
  if (static_cast<unsigned long long>(st.st_size) > max_bytes) {
    close(fd);
    return refuse_size(path, max_bytes, text);
  }
  text.reserve(static_cast<std::size_t>(st.st_size));
  bool too_large = false;
  const bool read_ok = read_all(fd, max_bytes, text, too_large);
  const bool close_ok = close(fd) == 0;
  if (too_large) return refuse_size(path, max_bytes, text);
  if (!read_ok || !close_ok) {
    report_error("ERROR: %s: reading failed after %zu bytes (%s); it is not read\n", path,
                 text.size(), std::strerror(errno));
    text.clear();
    return ReadStatus::kReadError;
  }
  return ReadStatus::kOk;
}

bool begin_safe_write(const std::string& path, SafeWrite& w) {
  w.path = path;
  // The process id keeps two writers of the same name apart; the dot-free suffix keeps it in
  // the same folder, so the rename never crosses file systems.
  w.temporary = path + ".part" + std::to_string(static_cast<long>(getpid()));
  w.file = std::fopen(w.temporary.c_str(), "wb");
  if (w.file == nullptr) {
    report_error("ERROR: %s: cannot create the temporary file %s (%s)\n", path.c_str(),
                 w.temporary.c_str(), std::strerror(errno));
    return false;
  }
  return true;
}

namespace {

// Flush, sync and close; on a failure the message and the temporary removed.
bool complete_safe_write(SafeWrite& w) {
  if (w.file == nullptr) return false;
  bool ok = std::fflush(w.file) == 0 && std::ferror(w.file) == 0;
  int saved_errno = ok ? 0 : errno;
  if (ok && fsync(fileno(w.file)) != 0) {
    ok = false;
    saved_errno = errno;
  }
  if (std::fclose(w.file) != 0 && ok) {
    ok = false;
    saved_errno = errno;
  }
  w.file = nullptr;
  if (!ok) report_incomplete(w, saved_errno);
  return ok;
}

bool rename_into_place(SafeWrite& w) {
  if (std::rename(w.temporary.c_str(), w.path.c_str()) == 0) return true;
  report_incomplete(w, errno);
  return false;
}

}  // namespace

bool finish_safe_write(SafeWrite& w) {
  return complete_safe_write(w) && rename_into_place(w);
}

void abandon_safe_write(SafeWrite& w) {
  if (w.file != nullptr) std::fclose(w.file);
  w.file = nullptr;
  if (!w.temporary.empty()) std::remove(w.temporary.c_str());
}

FileGroup::~FileGroup() {
  for (SafeWrite& w : files) abandon_safe_write(w);
}

bool complete_in_group(SafeWrite& w, FileGroup& group) {
  if (!complete_safe_write(w)) {
    group.complete = false;
    return false;
  }
  group.files.push_back(w);
  w = SafeWrite();
  return true;
}

bool commit_file_group(FileGroup& group) {
  bool ok = group.complete;
  for (SafeWrite& w : group.files) {
    if (ok) ok = rename_into_place(w);
    abandon_safe_write(w);
  }
  group.files.clear();
  if (!group.complete)
    report_error(
        "ERROR: not every result file could be written; none of them is replaced, the "
        "previous ones are kept\n");
  return ok;
}

bool write_file_safely(const std::string& path, const std::function<void(std::FILE*)>& body,
                       FileGroup* group) {
  SafeWrite w;
  if (!begin_safe_write(path, w)) {
    if (group != nullptr) group->complete = false;
    return false;
  }
  body(w.file);
  return group != nullptr ? complete_in_group(w, *group) : finish_safe_write(w);
}

FolderLock::FolderLock(const char* folder) {
  const std::string name = std::string(folder) + "/.lock";
  // The lock is the flock on the file, which needs only read access: a file another user made
  // serves as well. One this process makes (or owns) is left readable and writable by all.
  fd_ = open(name.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    report_error("ERROR: cannot create the lock file %s (%s); the analysis is not started\n",
                 name.c_str(), std::strerror(errno));
    return;
  }
  struct stat st {};
  if (fstat(fd_, &st) == 0 && st.st_uid == geteuid()) fchmod(fd_, 0666);
  owner_file_ = name + ".owner";
  if (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    const long holder = lock_holder(owner_file_);
    if (holder > 0)
      report_error(
          "ERROR: the folder %s is in use by another analysis (process %ld); this analysis "
          "is not started\n",
          folder, holder);
    else
      report_error(
          "ERROR: the folder %s is in use by another analysis (its process is starting); this "
          "analysis is not started\n",
          folder);
    close(fd_);
    fd_ = -1;
    return;
  }
  held = true;
  write_lock_owner(owner_file_);
  remove_stale_temporaries(folder);
}

FolderLock::~FolderLock() {
  if (fd_ < 0) return;
  std::remove(owner_file_.c_str());
  close(fd_);  // closing the descriptor releases the lock
}

}  // namespace quarzel
