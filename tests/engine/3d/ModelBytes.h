// Builds binary model files byte by byte for the loader's tests and the fuzz corpus: sections are
// written on their own, then placed after a header whose reference table points at them.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace engine::testing {

class Bytes {
  public:
    Bytes& u8(uint8_t v) {
        bytes_.push_back(v);
        return *this;
    }
    Bytes& u16(uint16_t v) { return raw(&v, 2); }
    Bytes& u32(uint32_t v) { return raw(&v, 4); }
    Bytes& f32(float v) { return raw(&v, 4); }
    Bytes& floats(std::initializer_list<float> values) {
        for (float v : values)
            f32(v);
        return *this;
    }
    Bytes& str(const std::string& s) {
        u32(static_cast<uint32_t>(s.size()));
        return raw(s.data(), s.size());
    }
    // A matrix: identity, or a translation when given.
    Bytes& matrix(float tx = 0, float ty = 0, float tz = 0) {
        return floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, tx, ty, tz, 1});
    }
    Bytes& append(const Bytes& other) {
        bytes_.insert(bytes_.end(), other.bytes_.begin(), other.bytes_.end());
        return *this;
    }
    Bytes& raw(const void* data, size_t size) {
        const auto* p = static_cast<const uint8_t*>(data);
        bytes_.insert(bytes_.end(), p, p + size);
        return *this;
    }
    const std::vector<uint8_t>& bytes() const { return bytes_; }
    size_t size() const { return bytes_.size(); }

  private:
    std::vector<uint8_t> bytes_;
};

struct Section {
    std::string id;
    uint32_t type;
    Bytes body;
};

// A whole file: magic, version, the reference table, then the sections in order.
inline Bytes modelFile(uint8_t major, uint8_t minor, const std::vector<Section>& sections) {
    size_t offset = 4 + 2 + 4;
    for (const auto& s : sections)
        offset += 4 + s.id.size() + 8;
    Bytes out;
    out.raw("C3B", 4).u8(major).u8(minor).u32(static_cast<uint32_t>(sections.size()));
    for (const auto& s : sections) {
        out.str(s.id).u32(s.type).u32(static_cast<uint32_t>(offset));
        offset += s.body.size();
    }
    for (const auto& s : sections)
        out.append(s.body);
    return out;
}

// A mesh list with one mesh of three positions (0,0,0), (1,2,3), (-1,5,0) and one part "part"
// indexing all three; with a stored box when box is set.
inline Bytes oneMeshSection(bool box, const std::vector<float>& storedBox = {}) {
    Bytes b;
    b.u32(1).u32(1).u32(3).str("GL_FLOAT").str("VERTEX_ATTRIB_POSITION");
    b.u32(9).floats({0, 0, 0, 1, 2, 3, -1, 5, 0});
    b.u32(1).str("part").u32(3).u16(0).u16(1).u16(2);
    if (box) {
        for (float v : storedBox)
            b.f32(v);
    }
    return b;
}

}  // namespace engine::testing
