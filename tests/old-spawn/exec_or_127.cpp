// exec_or_127 FILE ARGV0 ARG...: runs the file FILE with the argument list
// ARGV0 ARG...; when it cannot, exits with status 127 and writes nothing, as
// the child of glibc's posix_spawn before 2.24 did.
#include <unistd.h>

#include <span>

int main(int argc, char** argv) {
  const std::span<char*> args(argv, static_cast<std::size_t>(argc));
  if (args.size() >= 3) {
    ::execv(args[1], &args[2]);
  }
  ::_exit(127);
}
