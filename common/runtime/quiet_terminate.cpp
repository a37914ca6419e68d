// Linked into the shipped programs only. The runtime's default terminate handler prints the
// demangled name of an uncaught exception, which pulls the whole demangler (about 45 KB) into
// every program. Nothing here throws, and neither program has a console to print to, so an
// unexpected termination simply aborts.
#include <cstdlib>
#include <exception>

namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx
