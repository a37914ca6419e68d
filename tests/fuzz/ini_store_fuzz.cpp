// prog.ini of any content through the configuration program's IniStore: Load, Save, and Load
// and Save again must write the same bytes (the saved form is a fixed point). A section
// without keys is saved as a bare empty line, which the next Load cannot see; so when the
// first Load kept such a section, the fixed point is reached one round later. A file that is
// not text the programs can read is refused and left exactly as it was.
#include "fuzz_support.h"
#include "gui/data/ini_store.h"

namespace {

// Loads data\prog.ini, saves it and returns what was written.
std::string LoadAndSave(const ScratchDir& dir, bool* keylessSection) {
    IniStore store;
    FUZZ_CHECK(store.Load(dir.Path().c_str()));
    *keylessSection = false;
    for (const IniSection& section : store.Sections()) {
        FUZZ_CHECK(!section.name.empty());
        if (section.keys.empty()) *keylessSection = true;
        for (const IniKey& key : section.keys) {
            FUZZ_CHECK(!key.name.empty() && !key.value.empty());
            FUZZ_CHECK(key.value.find_first_of("\r\n") == std::string::npos);
        }
    }
    FUZZ_CHECK(store.Save());
    return dir.Get("data/prog.ini");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ScratchDir dir;
    dir.Put("data/prog.ini", data, size);
    {
        IniStore store;
        if (!store.Load(dir.Path().c_str())) {
            const IniTextProblem problem = CheckIniText(reinterpret_cast<const char*>(data), size);
            FUZZ_CHECK(size == 0 || problem != IniTextProblem::kNone);
            FUZZ_CHECK(store.Problem() == problem);
            // A file that is not our text is never written over.
            if (size != 0) {
                FUZZ_CHECK(!store.SetValue("#install", "date", "1.1.2026", true));
                FUZZ_CHECK(dir.Get("data/prog.ini") ==
                           std::string(reinterpret_cast<const char*>(data), size));
            }
            return 0;
        }
    }
    bool keyless = false;
    bool keylessAgain = false;
    const std::string first = LoadAndSave(dir, &keyless);
    if (first.empty()) return 0;  // nothing to load again
    std::string second = LoadAndSave(dir, &keylessAgain);
    FUZZ_CHECK(!keylessAgain);
    if (keyless) {
        if (second.empty()) return 0;  // only keyless sections: nothing left to load
        const std::string third = LoadAndSave(dir, &keylessAgain);
        FUZZ_CHECK(third == second);
    } else {
        FUZZ_CHECK(second == first);
    }
    return 0;
}
