/*
 * Turns a record of saved variables into a checksummed binary file and back. Encode appends
 * header, lists and digest to a Writer; Decode checks magic, version, exact length and digest
 * first, and only then parses the body with a Reader. Write and Read wrap these two with the file
 * access and put the path into their errors. The order and sizes on the writing side must match
 * those on the reading side, so a change to one needs the same change in the other.
 */
#include "engine/fsm/VariablesFile.h"

#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "engine/core/AppFolders.h"
#include "engine/core/AtomicFile.h"
#include "engine/data/Digest.h"
#include "engine/data/Text.h"

namespace engine::fsm {

namespace {

constexpr std::array<uint8_t, 8> kMagic = {'F', 'S', 'M', 'V', 'A', 'R', 'S', 0x1A};
constexpr size_t kDigestSize = 16;
// Magic, version and body length: 8 + 2 + 4 = 14 bytes.
constexpr size_t kHeaderSize = kMagic.size() + 2 + 4;

class Writer {
public:
    void U8(uint8_t v) { bytes.push_back(v); }
    // Lowest byte first whatever the machine's own byte order, so 0x0102 becomes 02 01.
    void U16(uint16_t v) {
        for (int i = 0; i < 2; ++i) bytes.push_back(uint8_t(v >> (8 * i)));
    }
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(v >> (8 * i)));
    }
    void I32(int32_t v) { U32(uint32_t(v)); }
    // Stores the bit pattern, so -0.0 and infinities come back exactly.
    void F32(float v) { U32(std::bit_cast<uint32_t>(v)); }
    // A size beyond 32 bits would be cut here, but then the body is also longer than UINT32_MAX
    // and Encode refuses it.
    void Str(std::string_view s) {
        U32(uint32_t(s.size()));
        bytes.insert(bytes.end(), s.begin(), s.end());
    }
    void PatchU32(size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(v >> (8 * i));
    }
    std::vector<uint8_t> bytes;
};

// Consumes a byte view it does not own, front to back. A failed read may leave the position
// advanced, so callers must stop at the first false.
class Reader {
public:
    explicit Reader(std::string_view data) : data_(data) {}

    bool U8(uint8_t& v) {
        if (Left() < 1) return false;
        v = uint8_t(data_[pos_++]);
        return true;
    }
    bool U16(uint16_t& v) {
        if (Left() < 2) return false;
        v = uint16_t(Byte(0) | Byte(1) << 8);
        pos_ += 2;
        return true;
    }
    bool U32(uint32_t& v) {
        if (Left() < 4) return false;
        v = Byte(0) | Byte(1) << 8 | Byte(2) << 16 | Byte(3) << 24;
        pos_ += 4;
        return true;
    }
    bool I32(int32_t& v) {
        uint32_t u;
        if (!U32(u)) return false;
        v = int32_t(u);
        return true;
    }
    bool F32(float& v) {
        uint32_t u;
        if (!U32(u)) return false;
        v = std::bit_cast<float>(u);
        return true;
    }
    bool Str(std::string& s) {
        uint32_t n;
        if (!U32(n) || Left() < n) return false;
        s.assign(data_.substr(pos_, n));
        pos_ += n;
        return engine::data::IsValidUtf8(s);
    }
    // A count of entries each at least `minSize` bytes long cannot exceed what is left; checking
    // it first keeps a damaged count from reserving gigabytes.
    bool Count(uint32_t& n, size_t minSize) { return U32(n) && n <= Left() / minSize; }
    size_t Left() const { return data_.size() - pos_; }

private:
    // The cast to uint8_t keeps a byte such as 0xFF at 255; a signed char would widen to
    // 0xFFFFFFFF and spoil the other bytes of the number.
    uint32_t Byte(size_t i) const { return uint8_t(data_[pos_ + i]); }
    std::string_view data_;
    size_t pos_ = 0;
};

Result<void> CheckText(std::string_view what, std::string_view name, std::string_view text) {
    if (!engine::data::IsValidUtf8(text)) return Fail(std::string(what) + " '" + std::string(name) + "' is not UTF-8 text");
    return {};
}

std::string Quoted(const std::string& name) { return "'" + name + "'"; }

// An error leaves the list half written in the Writer, which Encode then discards.
template <class T, class WriteValue>
Result<void> WriteList(Writer& w, const std::vector<SavedValue<T>>& list, WriteValue writeValue) {
    w.U32(uint32_t(list.size()));
    for (const auto& entry : list) {
        if (auto ok = CheckText("the variable name", entry.name, entry.name); !ok) return ok;
        w.Str(entry.name);
        if (auto ok = writeValue(entry); !ok) return ok;
    }
    return {};
}

Result<void> WriteArray(Writer& w, const SavedValue<ArrayValue>& entry) {
    const ArrayValue& array = entry.value;
    w.U8(uint8_t(array.type));
    w.U32(uint32_t(array.values.size()));
    for (size_t i = 0; i < array.values.size(); ++i) {
        const ArrayElement& e = array.values[i];
        // std::get below throws when the element holds another type, so a mismatch is refused
        // first.
        if (!array.Accepts(e))
            return Fail("array " + Quoted(entry.name) + " element " + std::to_string(i) + " does not match its " +
                        std::string(ElementTypeName(array.type)) + " element type");
        // Index 0 is the empty element. It is handled before the object check, so an object array
        // whose elements are all empty can still be saved.
        if (e.index() == 0) {
            w.U8(0);
            continue;
        }
        if (array.type == ElementType::Object)
            return Fail("array " + Quoted(entry.name) + " element " + std::to_string(i) +
                        " holds an object, which cannot be saved");
        w.U8(1);
        switch (array.type) {
            case ElementType::Float: w.F32(std::get<float>(e)); break;
            case ElementType::Text: {
                const auto& text = std::get<std::string>(e);
                if (auto ok = CheckText("a text of array", entry.name, text); !ok) return ok;
                w.Str(text);
                break;
            }
            case ElementType::Int: w.I32(std::get<int32_t>(e)); break;
            case ElementType::Bool: w.U8(std::get<bool>(e) ? 1 : 0); break;
            case ElementType::Object: break;
        }
    }
    return {};
}

// An entry takes at least 4 bytes for its name length plus minValueSize. With 20 bytes left, a
// list of floats (4 + 4) may claim 2 entries; a count of 3 is refused before the resize.
template <class T, class ReadValue>
bool ReadList(Reader& r, std::vector<SavedValue<T>>& list, size_t minValueSize, ReadValue readValue) {
    uint32_t n;
    if (!r.Count(n, 4 + minValueSize)) return false;
    list.resize(n);
    for (auto& entry : list)
        if (!r.Str(entry.name) || !readValue(entry.value)) return false;
    return true;
}

bool ReadArray(Reader& r, ArrayValue& array) {
    uint8_t type;
    uint32_t n;
    // The type is range-checked before it is cast to the enum. An element takes at least its one
    // presence byte, hence the minimum of 1.
    if (!r.U8(type) || type > uint8_t(ElementType::Object) || !r.Count(n, 1)) return false;
    array.type = ElementType(type);
    array.values.resize(n);
    for (auto& e : array.values) {
        uint8_t present;
        if (!r.U8(present) || present > 1) return false;
        if (present == 0) continue;
        switch (array.type) {
            case ElementType::Float: {
                float v;
                if (!r.F32(v)) return false;
                e = v;
                break;
            }
            case ElementType::Text: {
                std::string v;
                if (!r.Str(v)) return false;
                e = std::move(v);
                break;
            }
            case ElementType::Int: {
                int32_t v;
                if (!r.I32(v)) return false;
                e = v;
                break;
            }
            case ElementType::Bool: {
                uint8_t v;
                if (!r.U8(v) || v > 1) return false;
                e = v == 1;
                break;
            }
            case ElementType::Object: return false;  // never written
        }
    }
    return true;
}

// Must be called before anything else can change errno.
std::string ErrnoText() { return std::strerror(errno); }

}  // namespace

// The body length is known only once the body is written, so a zero holds its place until then. An
// empty record gives five zero counts: a 20-byte body and 14 + 20 + 16 = 50 bytes in all.
Result<std::vector<uint8_t>> VariablesFile::Encode(const SavedVariables& record) {
    Writer w;
    w.bytes.insert(w.bytes.end(), kMagic.begin(), kMagic.end());
    w.U16(kVersion);
    w.U32(0);  // body length, patched below
    const size_t bodyStart = w.bytes.size();

    Result<void> ok = WriteList(w, record.floats, [&](const auto& e) { w.F32(e.value); return Result<void>(); });
    if (ok) ok = WriteList(w, record.ints, [&](const auto& e) { w.I32(e.value); return Result<void>(); });
    if (ok)
        ok = WriteList(w, record.strings, [&](const auto& e) {
            auto checked = CheckText("the text of variable", e.name, e.value);
            if (checked) w.Str(e.value);
            return checked;
        });
    if (ok) ok = WriteList(w, record.bools, [&](const auto& e) { w.U8(e.value ? 1 : 0); return Result<void>(); });
    if (ok) ok = WriteList(w, record.arrays, [&](const auto& e) { return WriteArray(w, e); });
    // Once a list has failed the later ones are skipped, so the first error is the one returned.
    if (!ok) return ok.failure();

    const size_t bodyLength = w.bytes.size() - bodyStart;
    if (bodyLength > UINT32_MAX) return Fail("the variables are too large to save");
    // The length field is the last 4 bytes before the body. It must be patched before hashing,
    // since the digest covers the header too.
    w.PatchU32(bodyStart - 4, uint32_t(bodyLength));
    auto digest = engine::data::Md5(w.bytes);
    w.bytes.insert(w.bytes.end(), digest.begin(), digest.end());
    return std::move(w.bytes);
}

Result<SavedVariables> VariablesFile::Decode(std::string_view bytes) {
    if (bytes.size() < kMagic.size() || std::memcmp(bytes.data(), kMagic.data(), kMagic.size()) != 0)
        return Fail("not a variables file");
    Reader header(bytes.substr(kMagic.size()));
    uint16_t version = 0;
    uint32_t bodyLength = 0;
    if (!header.U16(version) || !header.U32(bodyLength)) return Fail("the variables file is truncated");
    // Compared before the length is used, because another version may lay out the rest
    // differently.
    if (version != kVersion)
        return Fail("the variables file has version " + std::to_string(version) + ", this build reads version " +
                    std::to_string(kVersion));
    // Widened to size_t so that on a 64-bit platform the sum cannot wrap, even for a length of
    // 0xFFFFFFFF.
    const size_t total = kHeaderSize + size_t(bodyLength) + kDigestSize;
    if (bytes.size() < total) return Fail("the variables file is truncated");
    if (bytes.size() > total) return Fail("the variables file has unexpected bytes after its end");

    const auto* raw = reinterpret_cast<const uint8_t*>(bytes.data());
    auto digest = engine::data::Md5(std::span(raw, total - kDigestSize));
    if (std::memcmp(digest.data(), raw + total - kDigestSize, kDigestSize) != 0)
        return Fail("the variables file is damaged (checksum mismatch)");

    SavedVariables record;
    // The view ends where the body does, so no count or length inside it can reach into the
    // digest.
    Reader r(bytes.substr(kHeaderSize, bodyLength));
    // The first list that fails stops the chain. The number after each list is the smallest
    // encoded value: 4 for a number or a text's length, 1 for a bool, 5 for an array's type and
    // count.
    bool ok = ReadList(r, record.floats, 4, [&](float& v) { return r.F32(v); }) &&
              ReadList(r, record.ints, 4, [&](int32_t& v) { return r.I32(v); }) &&
              ReadList(r, record.strings, 4, [&](std::string& v) { return r.Str(v); }) &&
              ReadList(r, record.bools, 1,
                       [&](bool& v) {
                           uint8_t b;
                           if (!r.U8(b) || b > 1) return false;
                           v = b == 1;
                           return true;
                       }) &&
              ReadList(r, record.arrays, 5, [&](ArrayValue& v) { return ReadArray(r, v); });
    // A checksum that matches over a malformed body means the writer was not this one.
    if (!ok || r.Left() != 0) return Fail("the variables file is damaged (malformed content)");
    return record;
}

Result<void> VariablesFile::Write(const std::filesystem::path& path, const SavedVariables& record) {
    // Encoding comes first, so a record that cannot be saved leaves an existing file untouched.
    auto encoded = Encode(record);
    if (!encoded) return Fail("cannot save " + path.string() + ": " + encoded.error());
    const std::vector<uint8_t>& bytes = *encoded;

    if (Status written = WriteFileAtomically(path, bytes); !written)
        return Fail("cannot save " + path.string() + ": " + written.error());
    return {};
}

Result<SavedVariables> VariablesFile::Read(const std::filesystem::path& path) {
    const std::string name = path.string();
    int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Fail("cannot read " + name + ": " + ErrnoText());
    std::string bytes;
    char buffer[64 * 1024];
    bool failed = false;
    for (;;) {
        // A read may return less than asked for; only 0 means the end. A call interrupted by a
        // signal is repeated, and other errors end the loop.
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) failed = true;
        if (n <= 0) break;
        bytes.append(buffer, size_t(n));
    }
    // Taken before close, which may overwrite errno.
    std::string why = failed ? ErrnoText() : std::string();
    ::close(fd);
    if (failed) return Fail("cannot read " + name + ": " + why);
    auto record = Decode(bytes);
    if (!record) return Fail(name + ": " + record.error());
    return record;
}

Result<std::filesystem::path> VariablesFile::InDataFolder(std::string_view fileName) {
    if (fileName.empty()) return Fail("no file name given");
    const std::string text(fileName);
    // Both kinds of slash are refused whatever the platform, and so is a NUL, at which the C
    // string given to open would end.
    if (text.find('/') != std::string::npos || text.find('\\') != std::string::npos || text == "." ||
        text == ".." || text.find('\0') != std::string::npos)
        return Fail("the file name '" + text + "' must name a file directly inside the data folder");
    return std::filesystem::path(engine::AppFolders::PersistentDataPath()) / text;
}

}  // namespace engine::fsm
