#include <windows.h>
// After windows.h: declares RtlGenRandom (advapi32's SystemFunction036, present since XP).
#include <ntsecapi.h>

#include "common/keyfile/key_maker.h"

namespace {

class Win32Random : public RandomSource {
  public:
    bool Fill(unsigned char* out, size_t size) override {
        return RtlGenRandom(out, static_cast<ULONG>(size)) != FALSE;
    }
};

}  // namespace

RandomSource& SystemRandom() {
    static Win32Random random;
    return random;
}
