/*
 * Supplies the system random source on POSIX by reading /dev/urandom, which is opened anew on each
 * Fill; a short read counts as failure.
 */
#include <cstdio>

#include "common/keyfile/key_maker.h"

namespace {

class DevRandom : public RandomSource {
  public:
    bool Fill(unsigned char* out, size_t size) override {
        FILE* f = std::fopen("/dev/urandom", "rb");
        if (f == nullptr) return false;
        const bool ok = std::fread(out, 1, size, f) == size;
        std::fclose(f);
        return ok;
    }
};

}  // namespace

RandomSource& SystemRandom() {
    static DevRandom random;
    return random;
}
