#include "common/system/adapter_addresses_win32.h"

#include <cstdlib>
#include <cstring>

namespace {

// Room for an adapter or two more, so that a list that grows a little needs no new block.
constexpr ULONG kSlack = 1024;
// The list may grow again while it is asked for; a few rounds are enough for any real change.
constexpr int kAttempts = 4;

}  // namespace

AdapterAddresses::AdapterAddresses(AdapterAddressesCall call)
    : call_(call != nullptr ? call : &GetAdaptersAddresses) {}

void AdapterAddresses::Release() {
    std::free(block_);
    block_ = nullptr;
    size_ = 0;
    filled_ = false;
}

bool AdapterAddresses::Grow(ULONG size) {
    Release();
    block_ = static_cast<IP_ADAPTER_ADDRESSES*>(std::malloc(size));
    if (block_ == nullptr) return false;
    size_ = size;
    return true;
}

ULONG AdapterAddresses::Read(ULONG family, ULONG flags) {
    filled_ = false;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (block_ != nullptr) std::memset(block_, 0, size_);
        ULONG size = size_;
        const ULONG result = call_(family, flags, nullptr, block_, &size);
        if (result == NO_ERROR) {
            filled_ = block_ != nullptr;
            return NO_ERROR;
        }
        if (result != ERROR_BUFFER_OVERFLOW) return result;
        if (!Grow(size + kSlack)) return ERROR_NOT_ENOUGH_MEMORY;
    }
    return ERROR_BUFFER_OVERFLOW;
}
