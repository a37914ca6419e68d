/*
 * Holds prog.ini in memory as a vector of sections, each holding a vector of keys. Both are looked
 * up by a 64-bit hash of the exact name and kept ordered by a case-folded comparison. Load reads
 * the file through the mapped-file and INI text helpers and records its stamp. Each SetValue,
 * DeleteKey or DeleteSection is applied at once and also queued in changes_. Save first compares
 * the stamp: if another writer changed the file, it rereads it and replays the queue. It then
 * writes the whole content to a temporary file, swaps that in, refreshes the stamp and copies a
 * backup.
 */
#include "gui/data/ini_store.h"

#include <cstring>

#include "common/runtime/product.h"
#include "common/text/mapped_file.h"

namespace {

constexpr uint64_t kHashStart = 0x1E9DFB082CD6FF75ull;
constexpr uint64_t kHashPrime = 0x100000001B3ull;

// The temporary file is prog.ini's own path with ".tmp" appended, so it sits in the same folder as
// the file it replaces.
constexpr char kTempSuffix[] = ".tmp";

// Position before which a node named `name` goes: before the first node that compares greater
// than or equal to it, so among equal names the newest comes first. Loading places a node after
// its equals instead: the file's order then survives, and a saved file loads and saves again
// to the same bytes (names equal but for case would otherwise swap places on every save).
enum class Equal { kNewestFirst, kKeepOrder };

template <class Node>
typename std::vector<Node>::iterator InsertionPoint(std::vector<Node>* nodes, const char* name,
                                                    Equal equal = Equal::kNewestFirst) {
    auto it = nodes->begin();
    for (; it != nodes->end(); ++it) {
        const int order = CompareNames(it->name.c_str(), name);
        // Among existing "abc" and "abd", a new "ABC" goes before "abc" when newest-first, and
        // after it when keeping the file order.
        if (order > 0 || (order == 0 && equal == Equal::kNewestFirst)) break;
    }
    return it;
}

template <class Node>
Node* FindByHash(std::vector<Node>* nodes, uint64_t hash) {
    // Matches by hash alone, which is the hash of the exact bytes, so "Konto" and "konto" are
    // different names here even though they sort together.
    for (Node& node : *nodes)
        if (node.hash == hash) return &node;
    return nullptr;
}

void InsertKey(IniSection* section, const char* name, size_t nameLength, const char* value,
               size_t valueLength, Equal equal = Equal::kNewestFirst) {
    IniKey key;
    key.name.assign(name, nameLength);
    key.value.assign(value, valueLength);
    key.hash = NameHash(key.name.c_str());
    // The key is placed by CompareNames, keeping the section's keys ordered.
    section->keys.insert(InsertionPoint(&section->keys, key.name.c_str(), equal), std::move(key));
}

void AppendLine(std::string* out, const std::string& a, const char* between = nullptr,
                const std::string* b = nullptr) {
    out->append(a);
    if (between != nullptr) out->append(between);
    if (b != nullptr) out->append(*b);
    // Every line ends in CR LF.
    out->append("\r\n");
}

}  // namespace

unsigned char FoldCase(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + ('a' - 'A'));
    // Ä, Ö and Ü sit 0x20 below ä, ö and ü in code page 1252. ß and all other bytes stay as they
    // are.
    if (c == 0xC4 || c == 0xD6 || c == 0xDC) return static_cast<unsigned char>(c + 0x20);
    return c;
}

uint64_t NameHash(const char* text) {
    // Null and empty names hash to 0, which every lookup treats as no name at all.
    if (text == nullptr || *text == '\0') return 0;
    uint64_t h = kHashStart;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p)
        h = (h ^ *p) * kHashPrime;
    return h;
}

int CompareNames(const char* a, const char* b) {
    // One leading kIpv6SectionPrefix is skipped on each side, so an IPv6 account sorts by its name
    // among the others.
    if (*a == kIpv6SectionPrefix) ++a;
    if (*b == kIpv6SectionPrefix) ++b;
    const unsigned char* x = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
    for (;; ++x, ++y) {
        const unsigned char fx = FoldCase(*x);
        const unsigned char fy = FoldCase(*y);
        // Folded bytes compare unsigned: "Zeta" sorts before "äb" because 'z' is 0x7A and ä is
        // 0xE4.
        if (fx != fy) return fx < fy ? -1 : 1;
        if (fx == 0) return 0;
    }
}

IniStore::IniStore(IniFileAccess* files)
    : files_(files != nullptr ? files : SystemIniFileAccess()) {}

IniSection* IniStore::FindSection(const char* name) {
    const uint64_t hash = NameHash(name);
    // A null or empty name finds nothing.
    return hash == 0 ? nullptr : FindByHash(&sections_, hash);
}

const IniSection* IniStore::FindSection(const char* name) const {
    return const_cast<IniStore*>(this)->FindSection(name);
}

bool IniStore::ReadIniFile(std::vector<IniSection>* sections) {
    MappedFile file;
    // A missing or unopenable file fails without setting problem_.
    if (file.Open(filePath_.c_str()) == nullptr) return false;
    problem_ = CheckIniText(file.Data(), file.Size());
    if (problem_ != IniTextProblem::kNone) return false;

    // The caller's vector is emptied only after the text check passes, so a rejected file leaves
    // it as it was.
    sections->clear();
    TextCursor cursor = IniTextCursor(file.Data(), file.Size());
    char line[kIniLineCapacity + 2];
    IniSection* current = nullptr;
    bool skippedHeader = false;
    for (size_t length; (length = ReadIniLine(&cursor, line, &skippedHeader)) != 0;) {
        if (skippedHeader) {
            // The key lines under a header too long to read are nobody's, as for the service.
            current = nullptr;
            skippedHeader = false;
        }
        const char* headerName = nullptr;
        size_t headerLength = 0;
        if (IniHeaderName(line, &headerName, &headerLength)) {
            current = nullptr;
            const std::string name(headerName, headerLength);
            // An empty header also leaves current null, so the keys below it are dropped.
            if (name.empty()) continue;
            const uint64_t hash = NameHash(name.c_str());
            // The later copy of a repeated section is ignored together with its keys, because
            // current stays null.
            if (FindByHash(sections, hash) != nullptr) continue;  // the first one wins
            IniSection section;
            section.name = name;
            section.hash = hash;
            auto at = sections->insert(InsertionPoint(sections, name.c_str(), Equal::kKeepOrder),
                                       std::move(section));
            // current stays valid because sections changes only at the next header, which replaces
            // current.
            current = &*at;
            continue;
        }
        if (current == nullptr) continue;
        const char* equals = std::strchr(line, '=');
        // Lines without '=', with an empty name or with an empty value are skipped.
        if (equals == nullptr || equals == line || equals[1] == '\0') continue;
        const size_t nameLength = static_cast<size_t>(equals - line);
        const std::string name(line, nameLength);
        // A repeated key keeps its first value.
        if (FindByHash(&current->keys, NameHash(name.c_str())) != nullptr) continue;
        // The value runs from after the '=' to the line's length, which is length minus the name
        // and the '=' itself.
        InsertKey(current, line, nameLength, equals + 1, length - nameLength - 1,
                  Equal::kKeepOrder);
    }
    return true;
}

bool IniStore::Load(const char* installDir) {
    // installDir is joined directly, so it must already end with a separator.
    filePath_ = std::string(installDir != nullptr ? installDir : "") + kIniFileName;
    backupPath_ = filePath_ + kIniBackupSuffix;
    problem_ = IniTextProblem::kNone;
    readAgain_ = false;

    // Taken before reading: a change made meanwhile then shows at the next save.
    IniFileStamp stamp;
    const bool stampKnown = files_->Stamp(filePath_.c_str(), &stamp);
    std::vector<IniSection> sections;
    // A failed read keeps the sections and queued changes held before.
    if (!ReadIniFile(&sections)) {
        // A later save must look at the file again rather than trust the content held.
        stampKnown_ = false;
        return false;
    }
    sections_ = std::move(sections);
    changes_.clear();
    // The stamp is kept only together with the content it belongs to.
    stamp_ = stamp;
    stampKnown_ = stampKnown;
    return true;
}

bool IniStore::Save() {
    // Save before any Load has no path and fails.
    if (filePath_.empty()) return false;
    problem_ = IniTextProblem::kNone;
    readAgain_ = false;

    // Somebody else wrote prog.ini since we read it (a hand edit of "#ipserver", say): take
    // what it holds now and make our changes on that, instead of writing over it. A file gone
    // or emptied meanwhile holds nothing to keep.
    IniFileStamp now;
    if (files_->Stamp(filePath_.c_str(), &now) && now.size != 0 &&
        (!stampKnown_ || now != stamp_)) {
        std::vector<IniSection> onDisk;
        // A file that can no longer be read fails the save without touching the held content.
        // problem_ then says why, for SaveFailedNotice.
        if (!ReadIniFile(&onDisk)) return false;
        sections_ = std::move(onDisk);
        // Every change made since the last successful save is replayed in its original order on
        // the fresh content.
        for (const Change& change : changes_) Apply(change);
        readAgain_ = true;
    }

    std::string content;
    for (const IniSection& section : sections_) {
        // A section without keys writes no header, only the blank line, so it disappears from the
        // file.
        if (!section.keys.empty()) {
            AppendLine(&content, "[" + section.name + "]");
            for (const IniKey& key : section.keys) AppendLine(&content, key.name, "=", &key.value);
        }
        content.append("\r\n");
    }

    // The new content goes to a file of its own first: prog.ini is replaced only once that is
    // complete on disk, so a full disk or a crash never leaves a half-written prog.ini.
    const std::string temp = filePath_ + kTempSuffix;
    bool written = files_->Create(temp.c_str());
    if (written) {
        written =
            files_->Write(content.data(), static_cast<uint32_t>(content.size())) && files_->Flush();
        // Close runs even after a failed write, so the handle is never left open.
        written = files_->Close() && written;
        // The swap happens only once the temporary file is written, flushed and closed.
        written = written && files_->Replace(temp.c_str(), filePath_.c_str());
    }
    if (!written) {
        // Closing again is harmless, and removing the temporary file leaves nothing behind.
        files_->Close();
        files_->Remove(temp.c_str());
        return false;
    }
    // The queue is cleared only after the swap, so a failed save keeps every change for the next
    // attempt.
    changes_.clear();
    // Taking the new stamp keeps the store's own write from looking like somebody else's at the
    // next save.
    stampKnown_ = files_->Stamp(filePath_.c_str(), &stamp_);
    // The backup is a convenience copy nothing reads; prog.ini is already safe.
    if (!backupPath_.empty()) files_->Copy(filePath_.c_str(), backupPath_.c_str());
    return true;
}

// Only the sections are dropped; queued changes and the stamp stay.
void IniStore::Clear() { sections_.clear(); }

// out must hold size + 1 bytes. With no such key, the text is def followed by def2; with def null,
// it is empty.
size_t IniStore::GetValue(const char* section, const char* key, char* out, size_t size,
                          const char* def, const char* def2) const {
    std::string text;
    const IniSection* s = FindSection(section);
    const IniKey* k = nullptr;
    if (s != nullptr) {
        const uint64_t hash = NameHash(key);
        // The loop does not stop at a match, so if several keys share the hash, the last one wins.
        for (const IniKey& candidate : s->keys)
            if (candidate.hash == hash && hash != 0) k = &candidate;
    }
    if (k != nullptr) {
        text = k->value;
    } else if (def != nullptr) {
        text = std::string(def) + (def2 != nullptr ? def2 : "");
    }
    // A value "abcdef" with size 4 yields "abcd", and 4 is returned.
    const size_t length = text.size() < size ? text.size() : size;
    std::memcpy(out, text.data(), length);
    out[length] = '\0';
    return length;
}

void IniStore::Apply(const Change& change) {
    const char* section = change.section.c_str();
    const char* key = change.key.c_str();
    IniSection* s = FindSection(section);
    switch (change.kind) {
        case Change::kSetValue: {
            const char* value = change.value.c_str();
            const size_t valueLength = change.value.size();
            if (s != nullptr) {
                const uint64_t hash = NameHash(key);
                IniKey* k = hash == 0 ? nullptr : FindByHash(&s->keys, hash);
                if (k != nullptr) {
                    // An empty value deletes the key. Unlike kDeleteKey, it keeps a section that
                    // becomes empty; Save then writes no header for it.
                    if (valueLength == 0)
                        s->keys.erase(s->keys.begin() + (k - s->keys.data()));
                    else
                        k->value.assign(value, valueLength);
                } else if (valueLength != 0 && hash != 0) {
                    InsertKey(s, key, std::strlen(key), value, valueLength);
                }
            } else if (valueLength != 0 && key[0] != '\0' && section[0] != '\0') {
                IniSection created;
                created.name = section;
                created.hash = NameHash(section);
                InsertKey(&created, key, std::strlen(key), value, valueLength);
                sections_.insert(InsertionPoint(&sections_, section), std::move(created));
            }
            break;
        }
        case Change::kDeleteKey:
            if (s != nullptr) {
                const uint64_t hash = NameHash(key);
                IniKey* k = hash == 0 ? nullptr : FindByHash(&s->keys, hash);
                if (k != nullptr) {
                    s->keys.erase(s->keys.begin() + (k - s->keys.data()));
                    // Removing the last key also removes the section.
                    if (s->keys.empty())
                        sections_.erase(sections_.begin() + (s - sections_.data()));
                }
            }
            break;
        case Change::kDeleteSection:
            // A section without keys is left in place.
            if (s != nullptr && !s->keys.empty())
                sections_.erase(sections_.begin() + (s - sections_.data()));
            break;
    }
}

bool IniStore::SetValue(const char* section, const char* key, const char* value, bool save) {
    // The value is cut at its first CR, LF or TAB, so "abc\ndef" is stored as "abc" and cannot
    // break the line format.
    Change change{Change::kSetValue, section, key,
                  std::string(value, std::strcspn(value, "\r\n\t"))};
    Apply(change);
    changes_.push_back(std::move(change));
    return save ? Save() : true;
}

bool IniStore::SetFlag(const char* section, const char* key, bool on, bool save) {
    // Turning a flag off always saves, whatever save says.
    return on ? SetValue(section, key, "1", save) : DeleteKey(section, key, true);
}

bool IniStore::DeleteKey(const char* section, const char* key, bool save) {
    const bool existed = HasKey(section, key);
    Change change{Change::kDeleteKey, section, key, std::string()};
    Apply(change);
    changes_.push_back(std::move(change));
    // Without a save, the result tells whether the key existed; with one, it is the save's result.
    return save ? Save() : existed;
}

bool IniStore::DeleteSection(const char* section, bool save) {
    // A missing or keyless section returns false and queues nothing.
    if (!SectionHasKeys(section)) return false;
    Change change{Change::kDeleteSection, section, std::string(), std::string()};
    Apply(change);
    changes_.push_back(std::move(change));
    return save ? Save() : true;
}

bool IniStore::HasKey(const char* section, const char* key) const {
    const IniSection* s = FindSection(section);
    if (s == nullptr) return false;
    const uint64_t hash = NameHash(key);
    // An empty key name is never found.
    if (hash == 0) return false;
    for (const IniKey& k : s->keys)
        if (k.hash == hash) return true;
    return false;
}

bool IniStore::SectionHasKeys(const char* section) const {
    const IniSection* s = FindSection(section);
    return s != nullptr && !s->keys.empty();
}

// Iteration starts with previous null and ends with null. out, when given, needs size + 1 bytes
// and receives the name cut to size.
const IniSection* IniStore::NextSection(const IniSection* previous, char* out, size_t size) const {
    if (out != nullptr) out[0] = '\0';
    size_t index = 0;
    // previous must point into sections_ as it is now; any change to the sections invalidates it.
    if (previous != nullptr) index = static_cast<size_t>(previous - sections_.data()) + 1;
    if (index >= sections_.size()) return nullptr;
    const IniSection* next = &sections_[index];
    if (out != nullptr) {
        const size_t length = next->name.size() < size ? next->name.size() : size;
        std::memcpy(out, next->name.data(), length);
        out[length] = '\0';
    }
    return next;
}
