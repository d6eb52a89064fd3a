// Shows QString values as text in test failure messages.
#pragma once

#include <QString>

#include <ostream>

inline void PrintTo(const QString& S, std::ostream* Out) { *Out << '"' << S.toStdString() << '"'; }
