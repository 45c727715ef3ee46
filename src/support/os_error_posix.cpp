/*
 * Turns an errno value into text for a user: the C library's message, then the number and a
 * category, as in "Permission denied (os error 13, PermissionDenied)". The number has to be
 * captured right after the failed call, before another call overwrites errno; the text is then
 * made from the stored copy.
 */
#include "support/os_error.hpp"

#include <cerrno>
#include <cstring>

namespace onramp {

OsError OsError::last() { return OsError{errno}; }

std::string_view OsError::kind() const {
  switch (number) {
    case ENOENT: return "NotFound";
    case EACCES:
    case EPERM: return "PermissionDenied";
    case EEXIST: return "AlreadyExists";
    case EPIPE: return "BrokenPipe";
    case EINTR: return "Interrupted";
    case EINVAL: return "InvalidInput";
    case EAGAIN: return "WouldBlock";
    case ETIMEDOUT: return "TimedOut";
    case ENOSPC: return "StorageFull";
    case EDQUOT: return "QuotaExceeded";
    case EROFS: return "ReadOnlyFilesystem";
    case ENOTDIR: return "NotADirectory";
    case EISDIR: return "IsADirectory";
    case ELOOP: return "FilesystemLoop";
    case ENAMETOOLONG: return "InvalidFilename";
    case E2BIG: return "ArgumentListTooLong";
    case ETXTBSY: return "ExecutableFileBusy";
    case ENOMEM: return "OutOfMemory";
    case EFBIG: return "FileTooLarge";
    case ECONNRESET: return "ConnectionReset";
    case ECONNREFUSED: return "ConnectionRefused";
    default: return "Uncategorized";
  }
}

std::string OsError::describe() const {
  // strerror may reuse its buffer on a later call, so the message is copied at once.
  std::string text = std::strerror(number);
  text.append(" (os error ").append(std::to_string(number)).append(", ").append(kind()).append(")");
  return text;
}

}  // namespace onramp
