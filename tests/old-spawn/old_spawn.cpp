// Preloaded into ruff-onramp by fault_test.cpp: posix_spawn as glibc before
// 2.24 has it, which reports success before it knows whether the program can
// be run, and whose child then exits with status 127, writing nothing. The
// child is exec_or_127, which becomes the program or exits 127. The preload
// itself is not handed on to the child; ONRAMP_STARTED_BY_OLD_SPAWN=yes is,
// so that a test can tell the preload was in effect.
#include <dlfcn.h>
#include <spawn.h>

#include <cstring>
#include <vector>

extern "C" int posix_spawn(pid_t* pid, const char* path, const posix_spawn_file_actions_t* actions,
                           const posix_spawnattr_t* attributes, char* const argv[], char* const envp[]) {
  using Spawn = int (*)(pid_t*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*, char* const[],
                        char* const[]);
  // The C library's own posix_spawn, the next in the search order after this one.
  static const auto real = reinterpret_cast<Spawn>(::dlsym(RTLD_NEXT, "posix_spawn"));
  std::vector<char*> args = {const_cast<char*>(ONRAMP_EXEC_OR_127), const_cast<char*>(path)};
  for (char* const* arg = argv; *arg != nullptr; ++arg) {
    args.push_back(*arg);
  }
  args.push_back(nullptr);
  std::vector<char*> environment;
  for (char* const* entry = envp; *entry != nullptr; ++entry) {
    if (std::strncmp(*entry, "LD_PRELOAD=", 11) != 0) {
      environment.push_back(*entry);
    }
  }
  environment.push_back(const_cast<char*>("ONRAMP_STARTED_BY_OLD_SPAWN=yes"));
  environment.push_back(nullptr);
  return real(pid, ONRAMP_EXEC_OR_127, actions, attributes, args.data(), environment.data());
}
