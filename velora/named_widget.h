// The main window's controls carry the names the options file and the
// remote control use for them.
#pragma once

#include <QString>

template <class T>
T* Named(T* Widget, const char* Name) {
  Widget->setObjectName(QString::fromLatin1(Name));
  return Widget;
}
