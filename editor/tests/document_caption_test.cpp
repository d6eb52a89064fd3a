#include "editor/document_caption.h"

#include <gtest/gtest.h>

TEST(DocumentCaption, ZoomIsWholePercentLeftAlignedInThreeCharacters) {
  struct Case {
    double Zoom;
    const char* Caption;
  };
  const Case cases[] = {
      {100, "/p/a.jpg - (640 x 480) @ 100 %"},
      {33.333, "/p/a.jpg - (640 x 480) @ 33  %"},
      {25, "/p/a.jpg - (640 x 480) @ 25  %"},
      {5, "/p/a.jpg - (640 x 480) @ 5   %"},
      {1600, "/p/a.jpg - (640 x 480) @ 1600 %"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DocumentCaption(QStringLiteral("/p/a.jpg"), 640, 480, c.Zoom), QString::fromLatin1(c.Caption)) << c.Zoom;
}

TEST(DocumentCaption, NameIsReadBackWhereItWasWrittenEvenWhenThePathHoldsTheSeparator) {
  const QString names[] = {QStringLiteral("/photos/a.jpg"), QStringLiteral("/photos/Trip - (2024)/b.png"),
                           QStringLiteral("New3"), QStringLiteral("/x/ - ( - (.tif")};
  for (const QString& name : names) {
    const QString caption = DocumentCaption(name, 10, 20, 50);
    EXPECT_EQ(DocumentNameOf(caption), name) << caption.toStdString();
    // Renewing keeps the name whole, however often it runs.
    EXPECT_EQ(DocumentNameOf(RenewedCaption(RenewedCaption(caption, 30, 40, 200), 1, 2, 3)), name);
  }
  // A caption that is a bare path (a document being made) is all name.
  EXPECT_EQ(DocumentNameOf(QStringLiteral("/p/c.jpg")), QStringLiteral("/p/c.jpg"));
  EXPECT_EQ(RenewedCaption(QStringLiteral("New1"), 800, 600, 100), QStringLiteral("New1 - (800 x 600) @ 100 %"));
}
