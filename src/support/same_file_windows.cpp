// same_file() on Windows: one file is one volume serial number and file ID
// (GetFileInformationByHandleEx with FileIdInfo, whose 128-bit IDs hold
// ReFS's too), for the standard handle and for the name opened with no
// access to its contents.
//
// Wine gives a program started from a Unix shell standard handles made from
// the shell's descriptors. Those have no name inside wine, so it cannot tell
// their volume: the serial number reads as 0, and GetFileInformationByHandle
// fails on them with ERROR_INVALID_HANDLE. For such a handle the file ID (the
// Unix inode number) must match, and so must the file's times and size, which
// two files of one inode number on two file systems do not share.
//
// Whether the handle appends (cmd's >>) cannot be read back from the handle:
// cmd opens the file for writing and moves to its end, which leaves no mark
// but the position. What tells the two apart is what the shell left: `>`
// empties the file, `>>` keeps its bytes. So a settings file that still holds
// bytes is reported as appended to; an empty one as emptied (or created).
#include <windows.h>

#include <cstring>

#include "support/output.hpp"
#include "support/same_file.hpp"
#include "support/windows_text.hpp"

namespace onramp {
namespace {

struct FileFacts {
  FILE_ID_INFO id;
  FILE_BASIC_INFO times;
  FILE_STANDARD_INFO size;
};

std::optional<FileFacts> facts_of(HANDLE handle) {
  FileFacts facts{};
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE ||
      ::GetFileInformationByHandleEx(handle, FileIdInfo, &facts.id, sizeof(facts.id)) == 0 ||
      ::GetFileInformationByHandleEx(handle, FileBasicInfo, &facts.times, sizeof(facts.times)) == 0 ||
      ::GetFileInformationByHandleEx(handle, FileStandardInfo, &facts.size, sizeof(facts.size)) == 0) {
    return std::nullopt;
  }
  return facts;
}

bool one_file(const FileFacts& open_file, const FileFacts& named_file) {
  if (std::memcmp(&open_file.id.FileId, &named_file.id.FileId, sizeof(FILE_ID_128)) != 0) {
    return false;
  }
  if (open_file.id.VolumeSerialNumber != 0) {
    return open_file.id.VolumeSerialNumber == named_file.id.VolumeSerialNumber;
  }
  // A handle wine made from a Unix descriptor (see above).
  return open_file.times.CreationTime.QuadPart == named_file.times.CreationTime.QuadPart &&
         open_file.times.LastWriteTime.QuadPart == named_file.times.LastWriteTime.QuadPart &&
         open_file.times.ChangeTime.QuadPart == named_file.times.ChangeTime.QuadPart &&
         open_file.size.EndOfFile.QuadPart == named_file.size.EndOfFile.QuadPart;
}

}  // namespace

std::optional<SameFile> same_file(int fd, const std::string& path) {
  const std::optional<FileFacts> open_file =
      facts_of(::GetStdHandle(fd == kStandardOutput ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE));
  if (!open_file) {
    return std::nullopt;
  }
  // Reading its attributes is all: the file is neither opened for reading
  // nor locked against the shell that is writing it.
  const HANDLE named =
      ::CreateFileW(widen(path).c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  const std::optional<FileFacts> named_file = facts_of(named);
  if (named != INVALID_HANDLE_VALUE) {
    ::CloseHandle(named);
  }
  if (!named_file || !one_file(*open_file, *named_file)) {
    return std::nullopt;
  }
  return SameFile{named_file->size.EndOfFile.QuadPart != 0};
}

}  // namespace onramp
