// Table-definition block and the program image.
#include <cstring>

#include "compiler.h"
#include "text_util.h"

namespace lumacomp {

namespace {
constexpr std::size_t kTdbLimit = 15360;
constexpr std::size_t kHeaderSize = 46;
constexpr std::size_t kVersionSize = 108;
constexpr std::size_t kTableHeaderSize = 46;
constexpr std::size_t kFieldSize = 24;
constexpr std::size_t kImageLimit = 9216;

// Copies text into a fixed area: the characters, a NUL when there is room, then `fill`.
void putText(uint8_t* p, std::size_t width, const std::string& text, uint8_t fill) {
    std::size_t n = std::min(text.size(), width);
    std::memcpy(p, text.data(), n);
    if (n < width) p[n++] = 0;
    std::memset(p + n, fill, width - n);
}

std::size_t fileNameStart(const std::string& path) {
    std::size_t p = path.find_last_of("\\/:");
    return p == std::string::npos ? 0 : p + 1;
}
}  // namespace

bool Compiler::buildTableDefinitions() {
    tdb_.clear();
    bool full = false;
    auto add = [&](const void* bytes, std::size_t n) {
        if (full) return;
        if (tdb_.size() + n > kTdbLimit) {
            reportError("Table definitions exceed max size of %d.", int(kTdbLimit));
            full = true;
            return;
        }
        const uint8_t* b = static_cast<const uint8_t*>(bytes);
        tdb_.insert(tdb_.end(), b, b + n);
    };
    auto addByte = [&](uint8_t b) { add(&b, 1); };
    auto addText = [&](const std::string& s) { add(s.c_str(), s.size() + 1); };
    auto addBe32 = [&](uint32_t v) {
        uint8_t b[4];
        put32be(b, v);
        add(b, 4);
    };
    static const uint8_t kZeros[16] = {};
    addByte(1);
    for (Table& t : tables_) {
        t.tdbEntry = uint32_t(tdb_.size());
        addText(t.name);
        t.tdbMarker = uint32_t(tdb_.size());
        add(kZeros, 4);
        addByte(12);
        add(kZeros, 16);
        for (const FieldRec& f : t.fields) {
            addByte(f.type);
            addText(f.name);
            addByte(0);
            addText(f.desc);
            addText(f.units);
            addByte(0);
            addBe32(f.firstIndex);
            addBe32(f.count);
            if (f.dim > 1) addBe32(f.dim);
            add(kZeros, 4);
        }
        addByte(0);
        if (full) return false;
        t.tdbEnd = uint32_t(tdb_.size());
        put32(&tdb_[t.tdbMarker], t.tdbEnd - t.tdbMarker);
    }
    return true;
}

void Compiler::writeImage(bool noImage) {
    // Version block.
    uint8_t version[kVersionSize];
    putText(version, 32, build_.model, 0xFF);
    putText(version + 32, 8, build_.date, 0);
    version[40] = version[41] = 0xFF;
    std::string progName = sourcePath_.substr(fileNameStart(sourcePath_));
    if (progName.size() > 63) progName.resize(63);
    if (!progName.empty() && progName.find('.') == std::string::npos) progName.back() = '.';
    putText(version + 42, 64, progName, 0);
    put16(version + 106, sourceSignature_);

    std::size_t fieldTotal = 0;
    for (const Table& t : tables_) fieldTotal += t.fields.size();
    const std::size_t poolOff = kHeaderSize + code_.size();
    const std::size_t versionOff = poolOff + pool_.size();
    const std::size_t headersOff = versionOff + kVersionSize;
    const std::size_t fieldsOff = headersOff + kTableHeaderSize * tables_.size();
    const std::size_t tdbOff = fieldsOff + kFieldSize * fieldTotal;
    const std::size_t length = tdbOff + tdb_.size();

    std::vector<uint8_t> img(length, 0);
    uint8_t* h = img.data();
    put16(h + 0, 0x5AFE);
    put16(h + 2, signature(0xAAAA, reinterpret_cast<const uint8_t*>(build_.model.data()),
                           build_.model.size()));
    put16(h + 4, 0xFFFF);
    put16(h + 10, uint16_t(kHeaderSize));
    put16(h + 12, hdrProgramStart_);
    put16(h + 14, hdrScanOffset_);
    put16(h + 16, uint16_t(poolOff));
    put16(h + 18, hdrScanInterval_);
    put16(h + 20, uint16_t(publicFieldCount_));
    put16(h + 22, uint16_t(reserveMark_));
    put16(h + 24, uint16_t(kVarLocations));
    put16(h + 26, uint16_t(headersOff));
    put16(h + 28, 0xFFFF);
    put16(h + 30, uint16_t(tables_.size()));
    put16(h + 32, uint16_t(tables_.size()));
    put16(h + 34, uint16_t(tdbOff));
    put16(h + 36, uint16_t(tdb_.size()));
    put16(h + 38, optionBits_);
    put32(h + 40, 0xFFFFFFFFu);
    put16(h + 44, interrupt_ ? hdrInterrupt_ : 0);
    std::copy(code_.begin(), code_.end(), img.begin() + kHeaderSize);
    std::copy(pool_.begin(), pool_.end(), img.begin() + std::ptrdiff_t(poolOff));
    std::memcpy(&img[versionOff], version, kVersionSize);

    std::size_t fieldPos = fieldsOff;
    for (std::size_t i = 0; i < tables_.size(); ++i) {
        Table& t = tables_[i];
        bool fixedEntry = i == 0 || i + 1 == tables_.size();  // Status and Public
        bool last = i + 1 == tables_.size();
        // Final marker in place of the entry length.
        if (t.tdbMarker + 4 <= tdb_.size()) put32be(&tdb_[t.tdbMarker], fixedEntry ? 1u : 0xFFFFFFFFu);
        uint8_t* th = &img[headersOff + kTableHeaderSize * i];
        put16(th + 0, i == 0 ? uint16_t(versionOff) : 0xFFFF);
        put16(th + 2, 0xFFFF);
        put16(th + 4, uint16_t(t.recordSize));
        put16(th + 6, uint16_t(t.spare));
        put32(th + 8, uint32_t(t.interval));
        put32(th + 12, uint32_t(t.intervalOffset));
        put16(th + 16, fixedEntry ? 1 : uint16_t(t.size));
        put16(th + 18, uint16_t(fieldPos));
        put16(th + 20, uint16_t(t.tdbMarker));
        put16(th + 22, uint16_t(t.tdbEntry));
        put16(th + 24, uint16_t(t.tdbEnd));
        uint16_t sig = 0xFFFF;
        if (fixedEntry && t.tdbEnd <= tdb_.size() && t.tdbEntry <= t.tdbEnd)
            sig = signature(0xAAAA, tdb_.data() + t.tdbEntry, t.tdbEnd - t.tdbEntry);
        put16(th + 26, sig);
        putText(th + 28, 16, t.name, 0xFF);
        th[44] = t.flags;
        th[45] = uint8_t(t.fields.size());
        for (const FieldRec& f : t.fields) {
            if (last ? f.size > 4 * 128 : f.size >= 256)
                reportError("%s exceeds max array size of %d", f.name.c_str(), last ? 128 : 64);
            uint8_t* fr = &img[fieldPos];
            put16(fr + 0, uint16_t(f.offset));
            put16(fr + 2, uint16_t(f.size));
            put16(fr + 4, f.type);
            putText(fr + 6, 17, f.name, 0xFF);
            fr[23] = 0xFF;
            fieldPos += kFieldSize;
        }
    }
    std::copy(tdb_.begin(), tdb_.end(), img.begin() + std::ptrdiff_t(tdbOff));
    if (length > kImageLimit) {
        reportError("Binary image exceeds max size by %d bytes.", int(length - kImageLimit));
        return;
    }
    if (errorCount_ > 0) return;
    put16(h + 8, uint16_t(length - 8));
    uint16_t imageSig = signature(0xAAAA, img.data() + 8, length - 8);
    if (noImage) return;
    put16(h + 6, imageSig);

    std::string binPath = imagePathFor(sourcePath_);
    std::unique_ptr<OutputFile> out = fs_.create(binPath);
    if (out)
        out->write(std::string_view(reinterpret_cast<const char*>(img.data()), img.size()));
    // The previous image stays unless the new one was written whole.
    if (!out || !out->finish())
        reportError("Unable to create binary image file: %s", binPath.c_str());
}

std::string imagePathFor(const std::string& sourcePath) {
    std::size_t nameStart = fileNameStart(sourcePath);
    std::size_t dot = sourcePath.find_last_of('.');
    std::string binPath = (dot != std::string::npos && dot >= nameStart)
                              ? sourcePath.substr(0, dot) : sourcePath;
    return binPath + ".bin";
}

}  // namespace lumacomp
