// Metafile probes: placeable and plain WMF headers, EMF headers, short data,
// and the stream position afterwards.
#include "imaging/codecs/metafile_probes.h"

#include "platform/rtl/streams.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

void LE16(Bytes& B, uint16_t V) { B.push_back(uint8_t(V)), B.push_back(uint8_t(V >> 8)); }
void LE32(Bytes& B, uint32_t V) { LE16(B, uint16_t(V)), LE16(B, uint16_t(V >> 16)); }

Bytes WMF(bool Placeable, uint16_t HeaderWords, uint16_t Params) {
  Bytes b;
  if (Placeable) {
    LE32(b, 0x9AC6CDD7u);
    b.resize(22, 0);
  }
  LE16(b, 1), LE16(b, HeaderWords), LE16(b, 0x300), LE32(b, 100), LE16(b, 0), LE32(b, 20), LE16(b, Params);
  return b;
}

bool Probe(bool (*Fn)(TStream*), const Bytes& Data) {
  Bytes withLead = {0x11};
  withLead.insert(withLead.end(), Data.begin(), Data.end());
  TReadOnlyMemoryStream s(withLead.data(), int64_t(withLead.size()));
  s.SetPosition(1);
  const bool r = Fn(&s);
  EXPECT_EQ(s.Position(), 1);
  return r;
}

TEST(MetafileProbes, WindowsMetafiles) {
  struct TCase {
    bool Placeable;
    uint16_t Words, Params;
    bool Expected;
  } cases[] = {{true, 9, 0, true}, {false, 9, 0, true}, {true, 10, 0, false}, {false, 9, 1, false}};
  for (const TCase& c : cases)
    EXPECT_EQ(Probe(&ProbeWMFStream, WMF(c.Placeable, c.Words, c.Params)), c.Expected)
        << c.Placeable << " " << c.Words << " " << c.Params;
  EXPECT_FALSE(Probe(&ProbeWMFStream, {1, 0, 9}));
  EXPECT_FALSE(Probe(&ProbeWMFStream, {}));
}

TEST(MetafileProbes, EnhancedMetafiles) {
  Bytes emf(108, 0);
  emf[0] = 1;
  emf[40] = ' ', emf[41] = 'E', emf[42] = 'M', emf[43] = 'F';
  EXPECT_TRUE(Probe(&ProbeEMFStream, emf));
  EXPECT_TRUE(Probe(&ProbeEMFStream, Bytes(emf.begin(), emf.begin() + 44)));
  EXPECT_FALSE(Probe(&ProbeEMFStream, Bytes(emf.begin(), emf.begin() + 43)));
  emf[0] = 2;
  EXPECT_FALSE(Probe(&ProbeEMFStream, emf));
  EXPECT_FALSE(Probe(&ProbeWMFStream, emf));
}

}  // namespace
