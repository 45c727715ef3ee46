// Preloaded into ruff-onramp by fault_test.cpp: posix_spawnp as glibc before
// 2.24 has it, which reports success before it knows whether the program can
// be run, and whose child then exits with status 127, writing nothing. The
// child is exec_or_127, which searches PATH for the program and becomes it,
// or exits 127. The preload itself is not handed on to the child.
#include <dlfcn.h>
#include <spawn.h>

#include <cstring>
#include <vector>

extern "C" int posix_spawnp(pid_t* pid, const char* file, const posix_spawn_file_actions_t* actions,
                            const posix_spawnattr_t* attributes, char* const argv[], char* const envp[]) {
  std::vector<char*> args = {const_cast<char*>(ONRAMP_EXEC_OR_127), const_cast<char*>(file)};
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
  environment.push_back(nullptr);
  return posix_spawn(pid, ONRAMP_EXEC_OR_127, actions, attributes, args.data(), environment.data());
}
