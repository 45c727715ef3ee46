// same_file() on Windows: one file is one volume serial number and file
// index (GetFileInformationByHandle), for the standard handle and for the
// name opened with no access to its contents. Whether the handle appends
// (cmd's >>) is not asked: Windows keeps no such flag on the handle that a
// program can read back, so `appends` stays false.
#include <windows.h>

#include "support/output.hpp"
#include "support/same_file.hpp"
#include "support/windows_text.hpp"

namespace onramp {
namespace {

struct FileId {
  DWORD volume;
  DWORD high;
  DWORD low;
};

std::optional<FileId> file_id(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE || ::GetFileInformationByHandle(handle, &information) == 0) {
    return std::nullopt;
  }
  return FileId{information.dwVolumeSerialNumber, information.nFileIndexHigh, information.nFileIndexLow};
}

}  // namespace

std::optional<SameFile> same_file(int fd, const std::string& path) {
  const std::optional<FileId> open_file =
      file_id(::GetStdHandle(fd == kStandardOutput ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE));
  if (!open_file) {
    return std::nullopt;
  }
  // Reading its attributes is all: the file is neither opened for reading
  // nor locked against the shell that is writing it.
  const HANDLE named =
      ::CreateFileW(widen(path).c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  const std::optional<FileId> named_file = file_id(named);
  if (named != INVALID_HANDLE_VALUE) {
    ::CloseHandle(named);
  }
  if (!named_file || named_file->volume != open_file->volume || named_file->high != open_file->high ||
      named_file->low != open_file->low) {
    return std::nullopt;
  }
  return SameFile{};
}

}  // namespace onramp
