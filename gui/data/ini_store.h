// The configuration program's copy of data\prog.ini: sections and keys in sorted order, looked
// up by the hash of their names, written back whole after each change that asks for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/text/ini_text.h"
#include "gui/data/ini_file.h"

// The store's lower-case table: "A" to "Z" and the code-page 1252 capital umlauts (C4, D6, DC)
// become their small forms; every other byte stays as it is.
unsigned char FoldCase(unsigned char c);

// 64-bit FNV-1a of the bytes, with the store's own start value; 0 for an empty or null text.
// Case-sensitive.
uint64_t NameHash(const char* text);

// The sort order of sections and keys: one leading "+" is ignored in each name, letters are
// compared through FoldCase, a name that ends first is the smaller. <0, 0 or >0.
int CompareNames(const char* a, const char* b);

struct IniKey {
    std::string name;   // never empty
    std::string value;  // never empty; no CR or LF
    uint64_t hash = 0;  // NameHash(name)
};

struct IniSection {
    std::string name;  // never empty
    uint64_t hash = 0;
    std::vector<IniKey> keys;  // sorted; may be empty (written as a bare empty line)
};

class IniStore {
  public:
    // files: where Save writes; the platform's file access unless a test passes its own.
    explicit IniStore(IniFileAccess* files = nullptr);

    // Sets the paths to installDir\data\prog.ini and its .bak, then replaces the content with
    // the file's. False (content unchanged) when the file is missing, empty or unreadable, and
    // when it is not text the programs can read (Problem() then says why).
    bool Load(const char* installDir);

    // Writes the whole content to data\prog.ini.tmp, flushes it, puts it in place of prog.ini
    // and refreshes prog.ini.bak. False when any step before the replacement fails; prog.ini is
    // then exactly as it was. A failed backup copy does not fail the save.
    // When prog.ini was changed by someone else since it was read (its size or last-write time
    // differ), it is read again first and the changes made here since are applied to what it
    // holds now, so a hand edit is never lost. False without writing when it cannot be read
    // then, or is no longer text the programs can read (Problem() says why).
    bool Save();

    // Why the last Load or Save refused prog.ini as text the programs cannot read; kNone when
    // it was read, or failed for another reason.
    IniTextProblem Problem() const { return problem_; }
    // The last successful Save read prog.ini again first (someone else had changed it), so the
    // content now holds more than the changes made here.
    bool ReadAgain() const { return readAgain_; }

    void Clear();

    // Copies the value (at most size characters and a NUL: out holds size + 1 bytes) and
    // returns the number of characters. When the key is missing: def followed by def2 (when
    // def is given), else the empty text and 0.
    size_t GetValue(const char* section, const char* key, char* out, size_t size,
                    const char* def = nullptr, const char* def2 = nullptr) const;

    // Stores value cut at its first CR, LF or TAB; an empty value removes the key (its section
    // stays, perhaps without keys). True, or Save's result when save.
    bool SetValue(const char* section, const char* key, const char* value, bool save);

    // On: SetValue(section, key, "1", save). Off: DeleteKey(section, key, true).
    bool SetFlag(const char* section, const char* key, bool on, bool save);

    // Removes the key, and its section when that was the last key. Without save: whether the
    // key existed; with save: Save's result.
    bool DeleteKey(const char* section, const char* key, bool save);

    // Removes a section that has keys. False (and nothing saved) when the section is missing
    // or has no keys; else true, or Save's result when save.
    bool DeleteSection(const char* section, bool save);

    bool HasKey(const char* section, const char* key) const;
    bool SectionHasKeys(const char* section) const;

    // The section after previous (the first when previous is null), or null at the end. Its
    // name goes to out (when given) with at most size characters and a NUL; out is emptied
    // first. A handle stays valid until the store changes.
    const IniSection* NextSection(const IniSection* previous, char* out, size_t size) const;

    const std::string& FilePath() const { return filePath_; }
    const std::string& BackupPath() const { return backupPath_; }
    const std::vector<IniSection>& Sections() const { return sections_; }

  private:
    // One change made since the file was last read or written, kept to be made again on what
    // the file holds when someone else has changed it meanwhile.
    struct Change {
        enum Kind { kSetValue, kDeleteKey, kDeleteSection } kind;
        std::string section;
        std::string key;
        std::string value;
    };

    IniSection* FindSection(const char* name);
    const IniSection* FindSection(const char* name) const;
    // Reads the file at filePath_ into sections; false (problem_ set when it is not text the
    // programs can read) when it cannot be read.
    bool ReadIniFile(std::vector<IniSection>* sections);
    void Apply(const Change& change);

    IniFileAccess* files_;
    std::string filePath_;
    std::string backupPath_;
    std::vector<IniSection> sections_;  // sorted by CompareNames; one per hash
    std::vector<Change> changes_;       // since the file was last read or written
    IniFileStamp stamp_;                // the file as it was then
    bool stampKnown_ = false;
    IniTextProblem problem_ = IniTextProblem::kNone;
    bool readAgain_ = false;
};
