// Paths shortened folder by folder after their root, never inside a name.
#include "platform/widgets/base/path_ellipsis.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>

namespace {

const QString E = QString(QChar(0x2026));

TEST(PathEllipsis, StepsKeepTheRootAndTheName) {
  struct Case {
    QString Path;
    QStringList Steps;
  };
  const Case cases[] = {
      {QStringLiteral("C:\\Photos\\2024\\img.jpg"),
       {QStringLiteral("C:\\Photos\\2024\\img.jpg"), "C:\\" + E + "\\2024\\img.jpg", "C:\\" + E + "\\img.jpg",
        E + "\\img.jpg"}},
      {QStringLiteral("/home/ann/a.jpg"),
       {QStringLiteral("/home/ann/a.jpg"), "/" + E + "/ann/a.jpg", "/" + E + "/a.jpg", E + "/a.jpg"}},
      {QStringLiteral("\\\\server\\share\\x\\a.jpg"),
       {QStringLiteral("\\\\server\\share\\x\\a.jpg"), "\\\\server\\share\\" + E + "\\a.jpg", E + "\\a.jpg"}},
      {QStringLiteral("a.jpg"), {QStringLiteral("a.jpg")}},
      {QStringLiteral("dir/a.jpg"), {QStringLiteral("dir/a.jpg"), E + "/a.jpg"}},
  };
  for (const Case& c : cases) EXPECT_EQ(PathEllipsisSteps(c.Path), c.Steps) << c.Path.toStdString();
}

TEST(PathEllipsis, MinimizeNameTakesTheFirstFormThatFits) {
  auto chars = [](const QString& s) { return int(s.size()); };
  const QString path = QStringLiteral("C:\\Photos\\2024\\Summer\\img.jpg");
  EXPECT_EQ(MinimizeName(path, chars, 100), path);
  EXPECT_EQ(MinimizeName(path, chars, 20), "C:\\" + E + "\\Summer\\img.jpg");
  EXPECT_EQ(MinimizeName(path, chars, 12), "C:\\" + E + "\\img.jpg");
  // Too narrow for anything: the shortest form, the name whole.
  EXPECT_EQ(MinimizeName(path, chars, 3), E + "\\img.jpg");
  const QFontMetrics metrics{QFont()};
  const QString shortened = MinimizeName(path, metrics, metrics.horizontalAdvance(QStringLiteral("C:\\xx\\img.jpg")));
  EXPECT_TRUE(shortened.startsWith(QStringLiteral("C:\\") + E)) << shortened.toStdString();
  EXPECT_TRUE(shortened.endsWith(QStringLiteral("\\img.jpg")));
}

}  // namespace
