/* A stand-in for Windows' bcryptprimitives.dll, which wine 8.0 lacks: Rust's
 * standard library (since 1.78) takes its random numbers from its
 * ProcessPrng, and a Rust program such as ruff.exe stops at once (exit code
 * 53) when the DLL is not there. This one exports ProcessPrng and asks
 * BCryptGenRandom, which wine has. It goes into the test prefix's system32
 * only (scripts/wine-prefix.sh). */
#include <windows.h>
#include <bcrypt.h>

/* Always TRUE on Windows; FALSE here only when BCryptGenRandom fails. */
__declspec(dllexport) BOOL WINAPI ProcessPrng(PBYTE data, SIZE_T size) {
  while (size > 0) {
    ULONG part = size > 0x40000000 ? 0x40000000 : (ULONG)size;
    if (!BCRYPT_SUCCESS(BCryptGenRandom(NULL, data, part, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
      return FALSE;
    }
    data += part;
    size -= part;
  }
  return TRUE;
}
