// data\prog.ini of any content through the service's LoadIniData. The key table is a fixed
// one, so the seeds' "data" lines (scrambled with it) decode.
#include "common/keyfile/key_file.h"
#include "common/text/ini_text.h"
#include "fuzz_support.h"
#include "service/config/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ScratchDir dir;
    static const bool keyed = [] {
        for (size_t i = 0; i < kKeyTableSize; ++i)
            KeyTable[i] = static_cast<unsigned char>(255 - i * 2);
        return true;
    }();
    (void)keyed;
    dir.Put("data/prog.ini", data, size);

    ServiceSettings settings;
    const int result = LoadIniData(dir.Path().c_str(), &settings);
    FUZZ_CHECK((result >= kIniOk && result <= kIniNoSection) && result != 5);
    if (size == 0) FUZZ_CHECK(result == kIniUnreadable);
    // The same recognition as the window's: a file refused there is refused here.
    const IniTextProblem problem = CheckIniText(reinterpret_cast<const char*>(data), size);
    FUZZ_CHECK((problem == IniTextProblem::kUtf16) == (result == kIniUtf16));
    FUZZ_CHECK((problem == IniTextProblem::kNulByte) == (result == kIniNulByte));
    FUZZ_CHECK((problem == IniTextProblem::kNoSection) == (result == kIniNoSection));
    // A failed load stops the start-up; what it read so far is not used.
    if (result != kIniOk) return 0;
    FUZZ_CHECK(!settings.ipServers.empty());
    for (const IpServer& server : settings.ipServers) FUZZ_CHECK(!server.url.empty());
    FUZZ_CHECK(settings.updateUrlTemplate.size() <= 511);
    FUZZ_CHECK(settings.tlsLevel >= 0 && settings.tlsLevel <= 12);
    for (const Account& account : settings.accounts) {
        FUZZ_CHECK(!account.key.empty());
        FUZZ_CHECK(account.key == account.domain || account.key == "+" + account.domain);
        FUZZ_CHECK(account.family == kFamilyIpv4 || account.family == kFamilyIpv6);
        FUZZ_CHECK(account.family == kFamilyIpv4 || !account.adapterId.empty());
    }
    return 0;
}
