#include "imaging/metadata/xmp_app1.h"

#include "imaging/metadata/io_params.h"
#include "platform/rtl/tests/qstring_printer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

TEST(XmpApp1, PacketSearchAndPayload) {
  const std::string id(kIEXMPAPP1Identifier, kIEXMPAPP1IdentifierSize);
  const std::string payload = id + "<x:xmpmeta/>";
  const auto* data = reinterpret_cast<const uint8_t*>(payload.data());
  EXPECT_EQ(IEFindXMPPacket(data, int64_t(payload.size())), data + 29);
  EXPECT_EQ(IEFindXMPPacket(data, 29), nullptr);  // 29 bytes are too few
  const std::string other = "http://ns.example.com/other/" + std::string(1, '\0') + "<x/>";
  EXPECT_EQ(IEFindXMPPacket(reinterpret_cast<const uint8_t*>(other.data()), int64_t(other.size())), nullptr);
  // No zero byte anywhere: nothing found, nothing read beyond the length.
  const std::string unterminated = std::string(kIEXMPAPP1Identifier, 28) + "xxxxxx";
  EXPECT_EQ(IEFindXMPPacket(reinterpret_cast<const uint8_t*>(unterminated.data()), int64_t(unterminated.size())),
            nullptr);

  TIOParams p;
  ASSERT_TRUE(IEReadXMPFromAPP1(data, int64_t(payload.size()), &p));
  EXPECT_EQ(p.XMP_Info(), "<x:xmpmeta/>");
  const std::vector<uint8_t> made = IEMakeXMPAPP1(&p);
  EXPECT_EQ(std::string(made.begin(), made.end()), payload);
}

}  // namespace
