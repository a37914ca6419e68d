#include "gui/data/ini_store.h"

#include <cstring>

#include "common/runtime/product.h"
#include "common/text/line_reader.h"
#include "common/text/mapped_file.h"
#include "gui/data/ini_file.h"

namespace {

constexpr uint64_t kHashStart = 0x1E9DFB082CD6FF75ull;
constexpr uint64_t kHashPrime = 0x100000001B3ull;
constexpr size_t kLineCapacity = 2046;  // in a buffer of 2048 bytes

constexpr char kTempSuffix[] = ".tmp";

bool AtEnd(const char* p, const char* end) { return p >= end || *p == '\0'; }

// After ReadLine returned 0: true at the end of the text; otherwise the cursor is moved past
// the overlong line so that reading goes on with the next one.
bool SkipOverlongLine(TextCursor* cursor) {
    const char* p = cursor->pos;
    while (!AtEnd(p, cursor->end) && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')) ++p;
    if (AtEnd(p, cursor->end)) return true;
    while (!AtEnd(p, cursor->end) && *p != '\r' && *p != '\n') ++p;
    cursor->pos = p;
    return false;
}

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
        if (order > 0 || (order == 0 && equal == Equal::kNewestFirst)) break;
    }
    return it;
}

template <class Node>
Node* FindByHash(std::vector<Node>* nodes, uint64_t hash) {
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
    section->keys.insert(InsertionPoint(&section->keys, key.name.c_str(), equal), std::move(key));
}

void AppendLine(std::string* out, const std::string& a, const char* between = nullptr,
                const std::string* b = nullptr) {
    out->append(a);
    if (between != nullptr) out->append(between);
    if (b != nullptr) out->append(*b);
    out->append("\r\n");
}

}  // namespace

unsigned char FoldCase(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + ('a' - 'A'));
    if (c == 0xC4 || c == 0xD6 || c == 0xDC) return static_cast<unsigned char>(c + 0x20);
    return c;
}

uint64_t NameHash(const char* text) {
    if (text == nullptr || *text == '\0') return 0;
    uint64_t h = kHashStart;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p)
        h = (h ^ *p) * kHashPrime;
    return h;
}

int CompareNames(const char* a, const char* b) {
    if (*a == kIpv6SectionPrefix) ++a;
    if (*b == kIpv6SectionPrefix) ++b;
    const unsigned char* x = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
    for (;; ++x, ++y) {
        const unsigned char fx = FoldCase(*x);
        const unsigned char fy = FoldCase(*y);
        if (fx != fy) return fx < fy ? -1 : 1;
        if (fx == 0) return 0;
    }
}

IniStore::IniStore(IniFileAccess* files)
    : files_(files != nullptr ? files : SystemIniFileAccess()) {}

IniSection* IniStore::FindSection(const char* name) {
    const uint64_t hash = NameHash(name);
    return hash == 0 ? nullptr : FindByHash(&sections_, hash);
}

const IniSection* IniStore::FindSection(const char* name) const {
    return const_cast<IniStore*>(this)->FindSection(name);
}

bool IniStore::Load(const char* installDir) {
    filePath_ = std::string(installDir != nullptr ? installDir : "") + kIniFileName;
    backupPath_ = filePath_ + kIniBackupSuffix;

    MappedFile file;
    if (file.Open(filePath_.c_str()) == nullptr) return false;
    Clear();

    TextCursor cursor{file.Data(), file.Data() + file.Size()};
    char line[kLineCapacity + 2];
    IniSection* current = nullptr;
    for (;;) {
        const size_t length = ReadLine(&cursor, line, kLineCapacity);
        if (length == 0) {
            // One overlong line must not cost every section after it.
            if (SkipOverlongLine(&cursor)) break;
            continue;
        }
        const char* close = line[0] == '[' ? std::strchr(line, ']') : nullptr;
        if (close != nullptr) {
            if (close[1] == ']') ++close;
            current = nullptr;
            const std::string name(line + 1, static_cast<size_t>(close - line - 1));
            if (name.empty()) continue;
            const uint64_t hash = NameHash(name.c_str());
            if (FindByHash(&sections_, hash) != nullptr) continue;  // the first one wins
            IniSection section;
            section.name = name;
            section.hash = hash;
            auto at = sections_.insert(InsertionPoint(&sections_, name.c_str(), Equal::kKeepOrder),
                                       std::move(section));
            current = &*at;
            continue;
        }
        if (current == nullptr) continue;
        const char* equals = std::strchr(line, '=');
        if (equals == nullptr || equals == line || equals[1] == '\0') continue;
        const size_t nameLength = static_cast<size_t>(equals - line);
        const std::string name(line, nameLength);
        if (FindByHash(&current->keys, NameHash(name.c_str())) != nullptr) continue;
        InsertKey(current, line, nameLength, equals + 1, length - nameLength - 1,
                  Equal::kKeepOrder);
    }
    return true;
}

bool IniStore::Save() {
    if (filePath_.empty()) return false;

    std::string content;
    for (const IniSection& section : sections_) {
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
        written = files_->Close() && written;
        written = written && files_->Replace(temp.c_str(), filePath_.c_str());
    }
    if (!written) {
        files_->Close();
        files_->Remove(temp.c_str());
        return false;
    }
    // The backup is a convenience copy nothing reads; prog.ini is already safe.
    if (!backupPath_.empty()) files_->Copy(filePath_.c_str(), backupPath_.c_str());
    return true;
}

void IniStore::Clear() { sections_.clear(); }

size_t IniStore::GetValue(const char* section, const char* key, char* out, size_t size,
                          const char* def, const char* def2) const {
    std::string text;
    const IniSection* s = FindSection(section);
    const IniKey* k = nullptr;
    if (s != nullptr) {
        const uint64_t hash = NameHash(key);
        for (const IniKey& candidate : s->keys)
            if (candidate.hash == hash && hash != 0) k = &candidate;
    }
    if (k != nullptr) {
        text = k->value;
    } else if (def != nullptr) {
        text = std::string(def) + (def2 != nullptr ? def2 : "");
    }
    const size_t length = text.size() < size ? text.size() : size;
    std::memcpy(out, text.data(), length);
    out[length] = '\0';
    return length;
}

bool IniStore::SetValue(const char* section, const char* key, const char* value, bool save) {
    const size_t valueLength = std::strcspn(value, "\r\n\t");
    IniSection* s = FindSection(section);
    if (s != nullptr) {
        const uint64_t hash = NameHash(key);
        IniKey* k = hash == 0 ? nullptr : FindByHash(&s->keys, hash);
        if (k != nullptr) {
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
    return save ? Save() : true;
}

bool IniStore::SetFlag(const char* section, const char* key, bool on, bool save) {
    return on ? SetValue(section, key, "1", save) : DeleteKey(section, key, true);
}

bool IniStore::DeleteKey(const char* section, const char* key, bool save) {
    bool existed = false;
    IniSection* s = FindSection(section);
    if (s != nullptr) {
        const uint64_t hash = NameHash(key);
        IniKey* k = hash == 0 ? nullptr : FindByHash(&s->keys, hash);
        if (k != nullptr) {
            existed = true;
            s->keys.erase(s->keys.begin() + (k - s->keys.data()));
            if (s->keys.empty()) sections_.erase(sections_.begin() + (s - sections_.data()));
        }
    }
    return save ? Save() : existed;
}

bool IniStore::DeleteSection(const char* section, bool save) {
    IniSection* s = FindSection(section);
    if (s == nullptr || s->keys.empty()) return false;
    sections_.erase(sections_.begin() + (s - sections_.data()));
    return save ? Save() : true;
}

bool IniStore::HasKey(const char* section, const char* key) const {
    const IniSection* s = FindSection(section);
    if (s == nullptr) return false;
    const uint64_t hash = NameHash(key);
    if (hash == 0) return false;
    for (const IniKey& k : s->keys)
        if (k.hash == hash) return true;
    return false;
}

bool IniStore::SectionHasKeys(const char* section) const {
    const IniSection* s = FindSection(section);
    return s != nullptr && !s->keys.empty();
}

const IniSection* IniStore::NextSection(const IniSection* previous, char* out, size_t size) const {
    if (out != nullptr) out[0] = '\0';
    size_t index = 0;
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
